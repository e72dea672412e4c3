/*
 * Reads and writes one secret that can sit in the user defaults or in the keyring. Both reads go
 * through lookUp, which tries the defaults first, while store writes to the keyring and then drops
 * the defaults' copy. The deferred calls capture copies of the service and key, so the setting
 * object may be gone before they run.
 */
#include "KeychainSetting.h"

#include "DesktopLogging.h"
#include "KeychainThread.h"

#include "foundation/Logging.h"
#include "foundation/UserDefaults.h"

namespace zv {

KeychainSetting::KeychainSetting(QString service, QString key)
    : _service(std::move(service))
    , _key(std::move(key))
{}

KeychainSetting::Lookup KeychainSetting::lookUp(const QString &service, const QString &key)
{
    Lookup lookup;
    const QVariant stored = UserDefaults::standard().objectForKey(key);
    // Bytes are taken as they are and other types go through their text, so a number 42 gives
    // "42". A missing key gives an empty value, which leads on to the keyring.
    lookup.value = stored.typeId() == QMetaType::QByteArray ? stored.toByteArray()
                                                             : stored.toString().toUtf8();
    if (!lookup.value.isEmpty())
        return lookup;
    lookup.status = Keychain::findGenericPassword(service, key, &lookup.value);
    if (lookup.status != Keychain::Success)
        lookup.value.clear();
    return lookup;
}

QByteArray KeychainSetting::value() const
{
    Lookup lookup;
    KeychainThread::runAndWait(
        [&lookup, service = _service, key = _key] { lookup = lookUp(service, key); });
    return lookup.value;
}

void KeychainSetting::fetch(QObject *receiver, ValueHandler done) const
{
    KeychainThread::runThen(receiver, [service = _service, key = _key,
                                       done = std::move(done)]() -> std::function<void()> {
        const Lookup lookup = lookUp(service, key);
        return [done, lookup] {
            if (done)
                done(lookup.value, lookup.status);
        };
    });
}

void KeychainSetting::store(const QByteArray &value, QObject *receiver, StatusHandler done) const
{
    KeychainThread::runThen(receiver, [service = _service, key = _key, value,
                                       done = std::move(done)]() -> std::function<void()> {
        Keychain::Status status;
        if (value.isEmpty()) {
            status = Keychain::deleteGenericPassword(service, key);
            // Nothing to remove is the wanted end state, so it counts as success and the defaults'
            // copy still goes.
            if (status == Keychain::ItemNotFound)
                status = Keychain::Success;
        } else {
            // Null data asks only whether the item exists, which picks update or add. Another
            // status, such as NotAvailable, skips both writes.
            status = Keychain::findGenericPassword(service, key, nullptr);
            if (status == Keychain::Success)
                status = Keychain::updateGenericPassword(service, key, value);
            else if (status == Keychain::ItemNotFound)
                status = Keychain::addGenericPassword(service, key, value);
        }
        // Removed only once the keyring has the value: an earlier removal could lose the sole
        // copy, and a copy left behind would hide the new value from lookUp.
        if (status == Keychain::Success)
            UserDefaults::standard().removeObjectForKey(key);
        else
            ZV_LOG_CLASS(lcDesktop, QStringLiteral("KeychainSetting"), QStringLiteral("store"),
                         key, Keychain::statusDescription(status));
        return [done, status] {
            if (done)
                done(status);
        };
    });
}

} // namespace zv
