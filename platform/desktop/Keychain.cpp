/*
 * Stores, finds, changes and deletes passwords in the Secret Service through libsecret, which is
 * loaded at run time. Each public operation gets the library, connects to the service, searches by
 * the service and account attributes and then works on the items found; the first step that does
 * not succeed gives the returned status. The holder structs release the GLib objects on every
 * return path. The calls are synchronous, so the calling thread waits for the service, and perhaps
 * for the user to answer an unlock prompt.
 */
#include "Keychain.h"

#include "DesktopLogging.h"
#include "SecretLibrary.h"
#include "foundation/Logging.h"

#include <vector>

namespace zv {
namespace {

// The content type given with each secret written by add and update.
const char kContentType[] = "text/plain";

// libsecret, opened by the first call of any thread and kept to the end of the process (never
// freed, as calls may come from other threads while it exits); null when it cannot be opened,
// the reason logged once. Every keychain call then fails as without a Secret Service.
const SecretLibrary *secretLibrary(const char *operation)
{
    // The initializer of a function-local static runs once even when threads race. A failed load
    // is therefore not tried again, and the log line names the operation that came first.
    static const SecretLibrary *const library = [operation] {
        Error error;
        std::unique_ptr<const SecretLibrary> loaded
            = SecretLibrary::load(SecretLibrary::kFileName, &error);
        if (!loaded)
            ZV_LOG_CLASS(lcDesktop, QStringLiteral("Keychain"), QString::fromLatin1(operation),
                         QStringLiteral("no keychain, libsecret did not load:"),
                         error.localizedDescription());
        return loaded.release();
    }();
    return library;
}

// Owners of the GLib and libsecret values used below.
struct GErrorHolder
{
    GError *error = nullptr;
    GErrorHolder() = default;
    GErrorHolder(const GErrorHolder &) = delete;
    GErrorHolder &operator=(const GErrorHolder &) = delete;
    ~GErrorHolder() { clear(); }
    void clear()
    {
        if (error)
            g_error_free(error);
        error = nullptr;
    }
    // GLib wants the error pointer to be null when a call starts, so an earlier error is freed
    // before the address is handed out.
    GError **out()
    {
        clear();
        return &error;
    }
};

// Owns the reference to the service that connect() puts here; it stays null when connecting
// failed.
struct ServiceHolder
{
    const SecretLibrary &lib;
    SecretService *service = nullptr;
    explicit ServiceHolder(const SecretLibrary &l)
        : lib(l)
    {}
    ServiceHolder(const ServiceHolder &) = delete;
    ServiceHolder &operator=(const ServiceHolder &) = delete;
    ~ServiceHolder()
    {
        if (service)
            lib.g_object_unref(service);
    }
};

// Owns the list from a search along with one reference to each item in it.
struct ItemList
{
    const SecretLibrary &lib;
    GList *items = nullptr;
    explicit ItemList(const SecretLibrary &l)
        : lib(l)
    {}
    ItemList(const ItemList &) = delete;
    ItemList &operator=(const ItemList &) = delete;
    ~ItemList() { g_list_free_full(items, lib.g_object_unref); }
    // The pointers are borrowed from the list: they are valid only while this ItemList lives, and
    // must not be unreferenced by the caller.
    std::vector<SecretItem *> all() const
    {
        std::vector<SecretItem *> result;
        for (GList *node = items; node; node = node->next)
            result.push_back(static_cast<SecretItem *>(node->data));
        return result;
    }
};

// Takes over the caller's reference to the value. It may start with null and be filled later, as
// findGenericPassword() does.
struct ValueHolder
{
    const SecretLibrary &lib;
    SecretValue *value = nullptr;
    ValueHolder(const SecretLibrary &l, SecretValue *v)
        : lib(l)
        , value(v)
    {}
    ValueHolder(const ValueHolder &) = delete;
    ValueHolder &operator=(const ValueHolder &) = delete;
    ~ValueHolder()
    {
        if (value)
            lib.secret_value_unref(value);
    }
};

// The two attributes that identify a generic password, and nothing else: no schema name
// is stored with the item, so any Secret Service client finds it by service and account.
struct Attributes
{
    // The table stores bare pointers into these two arrays and copies nothing, so they must stay
    // unchanged for as long as the table is used.
    QByteArray service;
    QByteArray account;
    // Declared after the byte arrays so that they are set up first. It has no free functions for
    // keys or values, so releasing it leaves the literals and the arrays alone.
    GHashTable *table = nullptr;
    Attributes(const QString &s, const QString &a)
        : service(s.toUtf8())
        , account(a.toUtf8())
        , table(g_hash_table_new(g_str_hash, g_str_equal))
    {
        g_hash_table_insert(table, const_cast<char *>("service"), service.data());
        g_hash_table_insert(table, const_cast<char *>("account"), account.data());
    }
    // A copy would release the same table twice and point into the other object's arrays.
    Attributes(const Attributes &) = delete;
    Attributes &operator=(const Attributes &) = delete;
    ~Attributes() { g_hash_table_unref(table); }
};

// Tells a service that is absent, cannot be started or has dropped the connection from one that
// answered with a refusal. Codes have a meaning only within their domain, so the domain is
// compared first.
bool isUnreachable(const SecretLibrary &lib, const GError *error)
{
    if (error->domain == lib.g_dbus_error_quark()) {
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_UNKNOWN_METHOD:
        case G_DBUS_ERROR_UNKNOWN_OBJECT:
        case G_DBUS_ERROR_UNKNOWN_INTERFACE:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FORK_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_NO_MEMORY:
            return true;
        default:
            return false;
        }
    }
    // These codes report a closed or missing connection, which GLib raises in its I/O domain and
    // not in the D-Bus one.
    return error->domain == lib.g_io_error_quark()
           && (error->code == G_IO_ERROR_CLOSED || error->code == G_IO_ERROR_CONNECTION_CLOSED
               || error->code == G_IO_ERROR_NOT_CONNECTED);
}

// Anything that is neither an unreachable service nor a locked keyring becomes Failed, so a new
// status needs its own test above the last return.
Keychain::Status statusForError(const SecretLibrary &lib, const GError *error)
{
    if (isUnreachable(lib, error))
        return Keychain::NotAvailable;
    if (error->domain == lib.secret_error_get_quark() && error->code == SECRET_ERROR_IS_LOCKED)
        return Keychain::Locked;
    return Keychain::Failed;
}

// Takes the status from the caller, for connect(), where any error means that there is no service.
// The other overload derives it from the error. The error must not be null, as its message is
// read.
Keychain::Status failure(const SecretLibrary &lib, const char *operation, const GError *error,
                         Keychain::Status status)
{
    qCDebug(lcDesktop).noquote() << classLogLine(
        QStringLiteral("Keychain"), QString::fromLatin1(operation),
        Keychain::statusDescription(status), QString::fromUtf8(error->message));
    // A service that went away (or was never there) is looked up afresh next time, so a
    // keyring daemon started later is found.
    if (status == Keychain::NotAvailable)
        lib.secret_service_disconnect();
    return status;
}

Keychain::Status failure(const SecretLibrary &lib, const char *operation, const GError *error)
{
    return failure(lib, operation, error, statusForError(lib, error));
}

// The default Secret Service with an open session for transferring secrets.
Keychain::Status connect(const char *operation, ServiceHolder &holder)
{
    GErrorHolder error;
    // Opening the session here means that a failure to set it up also shows as NotAvailable,
    // before any item is touched.
    holder.service
        = holder.lib.secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out());
    if (!holder.service) {
        // No bus, or nothing on it that answers as a Secret Service.
        if (error.error)
            failure(holder.lib, operation, error.error, Keychain::NotAvailable);
        return Keychain::NotAvailable;
    }
    return Keychain::Success;
}

// Fills the list with the matching items. The caller passes an empty ItemList, since the pointer
// in it is overwritten without being released.
Keychain::Status search(const char *operation, SecretService *service, const Attributes &attributes,
                        SecretSearchFlags flags, ItemList &list)
{
    GErrorHolder error;
    // The null schema leaves the attributes alone to decide the match.
    list.items = list.lib.secret_service_search_sync(service, nullptr, attributes.table, flags,
                                                     nullptr, error.out());
    // An empty result is also a null list, so the error has to be looked at first: null with an
    // error is a failure, null without one is ItemNotFound.
    if (error.error)
        return failure(list.lib, operation, error.error);
    return list.items ? Keychain::Success : Keychain::ItemNotFound;
}

// A search that asks for unlocking can still return locked items, for instance when the user
// dismisses the prompt, so the state is checked afterwards.
bool anyLocked(const SecretLibrary &lib, const std::vector<SecretItem *> &items)
{
    for (SecretItem *item : items) {
        if (lib.secret_item_get_locked(item))
            return true;
    }
    return false;
}

// Every item of a service and account, unlocked: all or nothing, so that a locked item
// leaves every copy as it was.
Keychain::Status unlockedItems(const char *operation, const QString &service,
                               const QString &account, ServiceHolder &secretService,
                               ItemList &list, std::vector<SecretItem *> &items)
{
    if (const Keychain::Status status = connect(operation, secretService);
        status != Keychain::Success)
        return status;
    const Attributes attributes(service, account);
    // Without SECRET_SEARCH_ALL the search returns one match at most, and further copies would
    // keep their old secret or survive a delete.
    const auto flags = SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK);
    if (const Keychain::Status status = search(operation, secretService.service, attributes, flags,
                                               list);
        status != Keychain::Success)
        return status;
    // The vector borrows from the list, so the caller must keep the list alive while it uses the
    // items.
    items = list.all();
    return anyLocked(list.lib, items) ? Keychain::Locked : Keychain::Success;
}

} // namespace

Keychain::Status Keychain::findGenericPassword(const QString &service, const QString &account,
                                               QByteArray *data)
{
    // Cleared before anything can fail, so a caller never reads an old password after an error.
    if (data)
        data->clear();
    const SecretLibrary *lib = secretLibrary("find");
    if (!lib)
        return NotAvailable;
    ServiceHolder secretService(*lib);
    if (const Status status = connect("find", secretService); status != Success)
        return status;
    const Attributes attributes(service, account);
    ItemList list(*lib);
    // With null data this only asks whether the item exists: no unlock prompt and no secret
    // loaded, so a locked item also counts as found.
    const auto flags = data ? SecretSearchFlags(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS)
                            : SECRET_SEARCH_NONE;
    if (const Status status = search("find", secretService.service, attributes, flags, list);
        status != Success || !data)
        return status;

    // Success from search() means that the list is not empty, so front() is valid.
    SecretItem *item = list.all().front();
    if (lib->secret_item_get_locked(item))
        return Locked;
    // The getter gives a new reference, or null when the search did not bring the secret along; in
    // that case it is loaded explicitly and read again.
    ValueHolder value(*lib, lib->secret_item_get_secret(item));
    if (!value.value) {
        GErrorHolder error;
        // A failed load may come without an error object; failure() reads the message, so that
        // case returns Failed directly.
        if (!lib->secret_item_load_secret_sync(item, nullptr, error.out()))
            return error.error ? failure(*lib, "find", error.error) : Failed;
        value.value = lib->secret_item_get_secret(item);
        if (!value.value)
            return Failed;
    }
    // The length comes from the value, so a secret with zero bytes inside is kept whole. The bytes
    // are copied into the array before ValueHolder releases them.
    gsize length = 0;
    const gchar *bytes = lib->secret_value_get(value.value, &length);
    *data = QByteArray(bytes, qsizetype(length));
    return Success;
}

Keychain::Status Keychain::addGenericPassword(const QString &service, const QString &account,
                                              const QByteArray &data)
{
    const SecretLibrary *lib = secretLibrary("add");
    if (!lib)
        return NotAvailable;
    ServiceHolder secretService(*lib);
    if (const Status status = connect("add", secretService); status != Success)
        return status;
    const Attributes attributes(service, account);
    {
        // Storing replaces an item with the same attributes, so an existing one has to be found
        // first for add to report DuplicateItem. The search does not unlock, so a locked item
        // counts as a duplicate without a prompt.
        ItemList existing(*lib);
        const Status status
            = search("add", secretService.service, attributes, SECRET_SEARCH_NONE, existing);
        if (status == Success)
            return DuplicateItem;
        // Only ItemNotFound leads on to the store; after any other status it is not known whether
        // the item exists.
        if (status != ItemNotFound)
            return status;
    }
    ValueHolder value(*lib, lib->secret_value_new(data.constData(), data.size(), kContentType));
    // The label is what keyring programs show for the item. It is kept in a variable so that its
    // bytes outlive the call below.
    const QByteArray label = service.toUtf8();
    GErrorHolder error;
    if (!lib->secret_service_store_sync(secretService.service, nullptr, attributes.table,
                                        SECRET_COLLECTION_DEFAULT, label.constData(), value.value,
                                        nullptr, error.out()))
        return error.error ? failure(*lib, "add", error.error) : Failed;
    return Success;
}

Keychain::Status Keychain::updateGenericPassword(const QString &service, const QString &account,
                                                 const QByteArray &data)
{
    const SecretLibrary *lib = secretLibrary("update");
    if (!lib)
        return NotAvailable;
    ServiceHolder secretService(*lib);
    ItemList list(*lib);
    std::vector<SecretItem *> items;
    // Update never creates an item: no match returns ItemNotFound, and a single locked copy
    // returns Locked before anything is written.
    if (const Status status = unlockedItems("update", service, account, secretService, list, items);
        status != Success)
        return status;
    ValueHolder value(*lib, lib->secret_value_new(data.constData(), data.size(), kContentType));
    // One value is shared by all the copies. The loop stops at the first error, and the items
    // before it have the new secret by then.
    for (SecretItem *item : items) {
        // A fresh holder for each item, so that an error always belongs to the item at hand.
        GErrorHolder error;
        if (!lib->secret_item_set_secret_sync(item, value.value, nullptr, error.out()))
            return error.error ? failure(*lib, "update", error.error) : Failed;
    }
    return Success;
}

Keychain::Status Keychain::deleteGenericPassword(const QString &service, const QString &account)
{
    const SecretLibrary *lib = secretLibrary("delete");
    if (!lib)
        return NotAvailable;
    ServiceHolder secretService(*lib);
    ItemList list(*lib);
    std::vector<SecretItem *> items;
    // The same rule as for update: with one copy still locked, none is deleted.
    if (const Status status = unlockedItems("delete", service, account, secretService, list, items);
        status != Success)
        return status;
    // Deleting an item in the service does not release the local object; the list still does that
    // at the end of the scope.
    for (SecretItem *item : items) {
        GErrorHolder error;
        if (!lib->secret_item_delete_sync(item, nullptr, error.out()))
            return error.error ? failure(*lib, "delete", error.error) : Failed;
    }
    return Success;
}

QString Keychain::statusDescription(Status status)
{
    // There is no default, so a compiler can warn when a new status is not handled. Failed leaves
    // the switch and shares the last return with any value outside the enumeration.
    switch (status) {
    case Success:
        return QStringLiteral("success");
    case ItemNotFound:
        return QStringLiteral("no such item in the keyring");
    case DuplicateItem:
        return QStringLiteral("the item exists already");
    case NotAvailable:
        return QStringLiteral("no Secret Service on the session bus");
    case Locked:
        return QStringLiteral("the keyring is locked");
    case Failed:
        break;
    }
    return QStringLiteral("the Secret Service refused the request");
}

} // namespace zv
