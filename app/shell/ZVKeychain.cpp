#include "ZVKeychain.h"

#include "desktop/Keychain.h"
#include "foundation/Logging.h"

#include <QLoggingCategory>
#include <QMutexLocker>

namespace {

Q_LOGGING_CATEGORY(lcCredentials, "zarvel.shell.credentials")

QMutex g_sharedLock;
ZVKeychain *g_shared = nullptr;

// Overwrites a copy of the password before its memory is given back.
void wipe(QByteArray &bytes)
{
    bytes.fill('\0');
    bytes.clear();
}

} // namespace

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
    if (g_shared == this)
        g_shared = nullptr;
}

ZVKeychain &ZVKeychain::sharedInstance()
{
    {
        QMutexLocker locker(&g_sharedLock);
        if (g_shared)
            return *g_shared;
    }
    // Lives for the rest of the process (the constructor makes it the shared one).
    return *new ZVKeychain;
}

std::optional<QString> ZVKeychain::password() const
{
    QMutexLocker locker(&_lock);
    QByteArray data;
    const zv::Keychain::Status status
        = zv::Keychain::findGenericPassword(kServiceName, kServiceName, &data);
    if (status != zv::Keychain::Success)
        return std::nullopt;
    QString password = QString::fromUtf8(data);
    wipe(data);
    return password;
}

void ZVKeychain::setPassword(const QString &password)
{
    zv::Keychain::Status status;
    {
        QMutexLocker locker(&_lock);
        QByteArray data = password.toUtf8();
        status = zv::Keychain::findGenericPassword(kServiceName, kServiceName, nullptr);
        if (status == zv::Keychain::Success)
            status = zv::Keychain::updateGenericPassword(kServiceName, kServiceName, data);
        else if (status == zv::Keychain::ItemNotFound)
            status = zv::Keychain::addGenericPassword(kServiceName, kServiceName, data);
        wipe(data);
    }
    if (status != zv::Keychain::Success) {
        ZV_LOG_CLASS(lcCredentials, QStringLiteral("ZVKeychain"), QStringLiteral("setPassword"),
                     QStringLiteral("Keychain error %1").arg(int(status)));
        return;
    }
    Q_EMIT passwordChanged();
}
