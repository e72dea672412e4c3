#include "FileManager.h"

#include "DesktopLogging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QSet>

namespace zv {

const QString FileManager::kServiceName = QStringLiteral("org.freedesktop.FileManager1");
const QString FileManager::kObjectPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString FileManager::kInterfaceName = QStringLiteral("org.freedesktop.FileManager1");

namespace {

constexpr int kCallTimeoutMs = 5000;

} // namespace

FileManager::FileManager(QObject *parent)
    : FileManager(QDBusConnection::sessionBus(), parent)
{}

FileManager::FileManager(const QDBusConnection &connection, QObject *parent)
    : QObject(parent)
    , _connection(connection)
{}

void FileManager::setFolderOpener(std::function<void(const QUrl &)> opener)
{
    _folderOpener = std::move(opener);
}

void FileManager::showItems(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    if (!_connection.isConnected()) {
        openFolders(paths);
        return;
    }
    QStringList uris;
    for (const QString &path : paths)
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    QDBusMessage call
        = QDBusMessage::createMethodCall(kServiceName, kObjectPath, kInterfaceName,
                                         QStringLiteral("ShowItems"));
    call << uris << QString();
    auto *watcher
        = new QDBusPendingCallWatcher(_connection.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, paths](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<> reply = *finished;
                if (reply.isError()) {
                    qCInfo(lcDesktop).noquote()
                        << QStringLiteral("No file manager took the files (%1); opening their "
                                          "folders")
                               .arg(reply.error().name());
                    openFolders(paths);
                    return;
                }
                Q_EMIT this->finished(true);
            });
}

void FileManager::openFolders(const QStringList &paths)
{
    QSet<QString> opened;
    for (const QString &path : paths) {
        const QString folder = QFileInfo(path).absolutePath();
        if (opened.contains(folder))
            continue;
        opened.insert(folder);
        if (_folderOpener)
            _folderOpener(QUrl::fromLocalFile(folder));
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    }
    Q_EMIT finished(false);
}

} // namespace zv
