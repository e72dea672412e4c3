/*
 * Keeps one password in the keyring and gives both blocking and callback access to it. Reads go
 * through lookUp() and writes through write(), which the public methods hand to
 * zv::KeychainThread: password() and setPassword() wait for the result, while fetchPassword() and
 * storePassword() take a handler. One lock covers the reads and writes of all instances, and
 * passwordChanged() follows only a successful write.
 */
#include "ZVKeychain.h"

#include "foundation/Logging.h"
#include "desktop/KeychainThread.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QPointer>

#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcCredentials, "zarvel.shell.credentials")

QMutex g_sharedLock;
ZVKeychain *g_shared = nullptr;

// The keyring item's lock (reads and writes of every instance are serialised): the calls run
// on the keychain thread and touch no instance.
QMutex g_itemLock;

// Overwrites a copy of the password before its memory is given back.
void wipe(QByteArray &bytes)
{
    bytes.fill('\0');
    bytes.clear();
}

} // namespace

// Serves as both naming arguments of each keychain call, so changing it leaves a password stored
// earlier unfound.
const QString ZVKeychain::kServiceName = QStringLiteral("Zarvel");

ZVKeychain::ZVKeychain(QObject *parent)
    : QObject(parent)
{
    QMutexLocker locker(&g_sharedLock);
    g_shared = this;
}

ZVKeychain::~ZVKeychain()
{
    QMutexLocker locker(&g_sharedLock);
    // The newest instance is the shared one, so destroying an older one must leave the pointer
    // alone. Destroying the newest leaves null, and the next sharedInstance() creates another.
    if (g_shared == this)
        g_shared = nullptr;
}

ZVKeychain &ZVKeychain::sharedInstance()
{
    {
        // The lock ends with this block because the constructor takes the same non-recursive
        // mutex; still holding it there would deadlock.
        QMutexLocker locker(&g_sharedLock);
        if (g_shared)
            return *g_shared;
    }
    // Lives for the rest of the process (the constructor makes it the shared one).
    return *new ZVKeychain;
}

ZVKeychain::Lookup ZVKeychain::lookUp()
{
    QMutexLocker locker(&g_itemLock);
    QByteArray data;
    Lookup lookup;
    lookup.status = zv::Keychain::findGenericPassword(kServiceName, kServiceName, &data);
    if (lookup.status == zv::Keychain::Success)
        lookup.password = QString::fromUtf8(data);
    wipe(data);
    return lookup;
}

zv::Keychain::Status ZVKeychain::write(const QString &password)
{
    zv::Keychain::Status status;
    {
        QMutexLocker locker(&g_itemLock);
        QByteArray data = password.toUtf8();
        // The search decides between update and add, under one lock so that no other write() comes
        // between. Any other status skips both and is returned.
        status = zv::Keychain::findGenericPassword(kServiceName, kServiceName, nullptr);
        if (status == zv::Keychain::Success)
            status = zv::Keychain::updateGenericPassword(kServiceName, kServiceName, data);
        else if (status == zv::Keychain::ItemNotFound)
            status = zv::Keychain::addGenericPassword(kServiceName, kServiceName, data);
        wipe(data);
    }
    if (status != zv::Keychain::Success)
        ZV_LOG_CLASS(lcCredentials, QStringLiteral("ZVKeychain"), QStringLiteral("setPassword"),
                     QStringLiteral("Keychain error %1").arg(int(status)));
    return status;
}

std::optional<QString> ZVKeychain::password() const
{
    Lookup lookup;
    zv::KeychainThread::runAndWait([&lookup] { lookup = lookUp(); });
    // The status is dropped here, so a missing item and a keyring error look alike;
    // fetchPassword() passes it on.
    return lookup.password;
}

void ZVKeychain::setPassword(const QString &password)
{
    zv::Keychain::Status status = zv::Keychain::Failed;
    zv::KeychainThread::runAndWait([&password, &status] { status = write(password); });
    if (status == zv::Keychain::Success)
        Q_EMIT passwordChanged();
}

void ZVKeychain::fetchPassword(QObject *receiver, PasswordHandler done) const
{
    zv::KeychainThread::runThen(receiver, [done = std::move(done)]() -> std::function<void()> {
        Lookup lookup = lookUp();
        return [done, lookup = std::move(lookup)] {
            if (done)
                done(lookup.password, lookup.status);
        };
    });
}

void ZVKeychain::storePassword(const QString &password, QObject *receiver, StatusHandler done)
{
    // write() needs no instance, so the job can store the copied password after this object is
    // gone; the returned function then skips only the signal and still calls done.
    QPointer<ZVKeychain> self(this);
    zv::KeychainThread::runThen(receiver, [self, password, done = std::move(done)]()
                                              -> std::function<void()> {
        const zv::Keychain::Status status = write(password);
        return [self, status, done] {
            if (self && status == zv::Keychain::Success)
                Q_EMIT self->passwordChanged();
            if (done)
                done(status);
        };
    });
}
