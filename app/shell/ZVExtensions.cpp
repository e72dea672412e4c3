/*
 * Runs fetches, counts, inserts, deletions and saves on a context that the caller passes in. The
 * template functions with an Error argument only hand a failure back; the logging ones turn it
 * into a log line and a plain result such as null, an empty list, 0 or -1. Template requests are
 * built from the context's own model and then executed or counted by the context. Both paths that
 * save hold the coordinator's lock while they do so, and save() also presents its failure to the
 * user.
 */
#include "ZVExtensions.h"

#include "AppControllerInterface.h"
#include "ZVStoreLogging.h"

#include "foundation/Logging.h"
#include "foundation/MainThread.h"
#include "foundation/UserDefaults.h"


#include <mutex>

using namespace zv;

namespace ZVExtensions {

namespace {

// The request comes back by value, so callers can set a limit or a sort order on their own copy.
// It is empty when the template gives no request, and must be tested before use.
std::optional<FetchRequest> templateRequest(ManagedObjectContext &context,
                                            const QString &templateName,
                                            const QVariantMap &variables, Error *error)
{
    return context.managedObjectModel().fetchRequestFromTemplate(templateName, variables, error);
}

// The first object the template fetches; a failure is logged under method.
ManagedObjectPtr fetchFirstLogged(ManagedObjectContext &context, const QString &templateName,
                                  const QVariantMap &variables, const char *method)
{
    // A local error lets this tell a failure from an empty result, which are both null to the
    // caller. The method text names the public function in the log, since two of them share this
    // helper.
    Error error;
    ManagedObjectPtr object = fetchFirstUsingTemplate(context, templateName, variables, &error);
    if (error)
        ZV_LOG_CLASS(lcStore, context.className(), method, templateName,
                     error.localizedDescription());
    return object;
}

} // namespace

QString accountName()
{
    // Read again on each call, so a change of account counts from the next request on.
    const QString name = UserDefaults::standard().stringForKey("trackmoorUsername");
    return name.isEmpty() ? QStringLiteral("*") : name;
}

QList<ManagedObjectPtr> fetchUsingTemplate(ManagedObjectContext &context,
                                           const QString &templateName,
                                           const QVariantMap &variables, const QString &sortKey,
                                           bool ascending, Error *error)
{
    auto request = templateRequest(context, templateName, variables, error);
    if (!request)
        return {};
    // A given key replaces the sort order of the request; an empty one leaves it as it is and
    // makes the ascending flag meaningless. The shorter overload below relies on this when it
    // passes an empty key with true.
    if (!sortKey.isEmpty())
        request->sortDescriptors = {{sortKey, ascending}};
    return context.executeFetchRequest(*request, error);
}

QList<ManagedObjectPtr> fetchUsingTemplate(ManagedObjectContext &context,
                                           const QString &templateName,
                                           const QVariantMap &variables, Error *error)
{
    return fetchUsingTemplate(context, templateName, variables, QString(), true, error);
}

ManagedObjectPtr fetchFirstUsingTemplate(ManagedObjectContext &context, const QString &templateName,
                                         const QVariantMap &variables, Error *error)
{
    auto request = templateRequest(context, templateName, variables, error);
    if (!request)
        return nullptr;
    // One object is enough, so the store is asked for no more. On an empty list value(0) gives a
    // null pointer instead of failing, so no match needs no test of its own.
    request->fetchLimit = 1;
    return context.executeFetchRequest(*request, error).value(0);
}

ManagedObjectPtr fetchFirstFor(ManagedObjectContext &context, qint64 identifier,
                               const QString &templateName)
{
    return fetchFirstLogged(context, templateName, {{"IDENTIFIER", identifier}},
                            "fetchFirstFor:usingTemplate:");
}

ManagedObjectPtr fetchFirstUsingTemplate(ManagedObjectContext &context, const QString &templateName)
{
    return fetchFirstLogged(context, templateName, {}, "fetchFirstUsingTemplate:");
}

qint64 countUsingTemplate(ManagedObjectContext &context, const QString &templateName)
{
    Error error;
    auto request = templateRequest(context, templateName, {}, &error);
    // Without a request the count becomes -1, which sends a template failure into the same branch
    // as a failed count.
    const qint64 count = request ? context.countForFetchRequest(*request, &error) : -1;
    if (error || count < 0) {
        ZV_LOG_CLASS(lcStore, context.className(), "countUsingTemplate:", templateName,
                     error.localizedDescription());
        // The caller sees a failure as "nothing there"; only the log tells the two apart. countFor
        // below returns -1 instead.
        return 0;
    }
    return count;
}

qint64 countFor(ManagedObjectContext &context, qint64 identifier, const QString &templateName)
{
    Error error;
    // With no account stored, identifier 42 is counted with IDENTIFIER = 42 and USER = "*", where
    // ZVDataUtils::countFor would return 0 without a request.
    auto request = templateRequest(context, templateName,
                                   {{"IDENTIFIER", identifier}, {"USER", accountName()}}, &error);
    const qint64 count = request ? context.countForFetchRequest(*request, &error) : -1;
    if (error || count < 0) {
        ZV_LOG_CLASS(lcStore, context.className(), "countFor:usingTemplate:", templateName,
                     error.localizedDescription());
        return -1;
    }
    return count;
}

QList<ManagedObjectPtr> fetchForEntity(ManagedObjectContext &context, const QString &entityName,
                                       const Predicate &predicate)
{
    Error error;
    const auto objects
        = context.executeFetchRequest(FetchRequest::forEntity(entityName, predicate), &error);
    // The error is only logged; the caller gets the list the context returned and no sign of the
    // failure.
    if (error)
        ZV_LOG_CLASS(lcStore, context.className(), "fetchForEntity:usingPredicate:", entityName,
                     predicate.description(), error.localizedDescription());
    return objects;
}

QList<ManagedObjectPtr> fetchAllForEntity(ManagedObjectContext &context, const QString &entityName)
{
    Error error;
    const auto objects = context.executeFetchRequest(FetchRequest::forEntity(entityName), &error);
    if (error)
        ZV_LOG_CLASS(lcStore, context.className(), "fetchAllForEntity:", entityName,
                     error.localizedDescription());
    return objects;
}

ManagedObjectPtr managedObjectForEntity(ManagedObjectContext &context, const QString &entityName)
{
    return context.insertNewObjectForEntity(entityName);
}

void removeManagedObject(ManagedObjectContext &context, const ManagedObjectPtr &object)
{
    // Neither locks nor saves: the caller decides when to save, and can gather several removals
    // into one save.
    context.deleteObject(object);
}

void removeManagedObjects(ManagedObjectContext &context, const QList<ManagedObjectPtr> &objects)
{
    for (const ManagedObjectPtr &object : objects)
        context.deleteObject(object);
}

bool removeItemWithIdentifier(ManagedObjectContext &context, qint64 identifier,
                              const QString &itemDescription, const QString &templateName)
{
    Error error;
    const auto objects
        = fetchUsingTemplate(context, templateName, {{"IDENTIFIER", identifier}}, &error);
    // Leaves before anything is deleted. No match is not an error: the list is then empty, the
    // save still runs, and the result is true if it succeeds.
    if (error) {
        ZV_LOG_CLASS(lcStore, context.className(), "removeItem:usingTemplate:", itemDescription,
                     error.localizedDescription());
        return false;
    }
    removeManagedObjects(context, objects);
    const auto coordinator = context.persistentStoreCoordinator();
    // Taken after the fetch and the deletions, so it covers the save, and held until the function
    // returns.
    std::lock_guard lock(*coordinator);
    // Saves the whole context, so unsaved changes made before this call are written too. A failure
    // is logged but not presented, unlike in save(), so the caller has to act on false.
    if (!context.save(&error)) {
        ZV_LOG_CLASS(lcStore, context.className(), "removeItem:usingTemplate:", itemDescription,
                     error.localizedDescription());
        return false;
    }
    return true;
}

bool save(ManagedObjectContext &context)
{
    Error error;
    const auto coordinator = context.persistentStoreCoordinator();
    // Declared outside the block so that the result outlives the lock, which is released before
    // the failure is logged and presented.
    bool ok;
    {
        std::lock_guard lock(*coordinator);
        ok = context.save(&error);
    }
    if (!ok) {
        ZV_LOG_CLASS(lcStore, context.className(), "save", error.localizedDescription());
        presentError(error);
    }
    return ok;
}

// The lambda holds its own copy of the error, because the call does not wait and the caller's
// object may be gone when it runs.
void presentError(const Error &error)
{
    // The application is registered and asked on the main thread only.
    runOnMainThread([error] { ZVApplication::presentErrorMessage(error); }, false);
}

} // namespace ZVExtensions
