/*
 * Asks the file manager on the session bus to show files, and opens their folders when that fails.
 * showItems() sends one asynchronous call; its reply either ends the request with finished(true)
 * or leads to openFolders(), which also runs at once when there is no bus. openFolders() uses the
 * opener that was set, or else DesktopLauncher, whose callbacks share one count so that
 * finished(false) comes once, after the last folder.
 */
#include "FileManager.h"

#include "DesktopLauncher.h"
#include "DesktopLogging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <memory>

namespace zv {

const QString FileManager::kServiceName = QStringLiteral("org.freedesktop.FileManager1");
const QString FileManager::kObjectPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString FileManager::kInterfaceName = QStringLiteral("org.freedesktop.FileManager1");

namespace {

// A call unanswered for five seconds ends as an error, and that starts the folder fallback.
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
    // No signal follows an empty list, so a caller must not wait for finished() then.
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
    // The watcher is a child of this object, so destroying the manager drops the pending reply and
    // the lambda never runs on a dead object.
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
                // The lambda's parameter hides the signal of the same name, hence the explicit
                // this.
                Q_EMIT this->finished(true);
            });
}

void FileManager::openFolders(const QStringList &paths)
{
    // The set drops repeats while the list keeps the order of first appearance: /a/x, /b/y, /a/z
    // give /a, /b.
    QSet<QString> opened;
    QStringList folders;
    for (const QString &path : paths) {
        const QString folder = QFileInfo(path).absolutePath();
        if (opened.contains(folder))
            continue;
        opened.insert(folder);
        folders.append(folder);
    }
    // A set opener reports no result, so this branch never emits notShown().
    if (_folderOpener) {
        for (const QString &folder : std::as_const(folders))
            _folderOpener(QUrl::fromLocalFile(folder));
        Q_EMIT finished(false);
        return;
    }
    // Each folder's opening ends on its own; the files of the folders none opened are told.
    struct Openings
    {
        int left = 0;
        QStringList notShown;
    };
    auto openings = std::make_shared<Openings>();
    // The full count is set before the first launch, so a callback that comes early cannot bring
    // it to zero while folders are still to be opened.
    openings->left = int(folders.size());
    const QPointer<FileManager> self(this);
    for (const QString &folder : std::as_const(folders)) {
        QStringList inFolder;
        for (const QString &path : paths)
            if (QFileInfo(path).absolutePath() == folder)
                inFolder.append(path);
        DesktopLauncher::openURL(QUrl::fromLocalFile(folder),
                                 [self, openings, inFolder](bool done) {
                                     if (!done)
                                         openings->notShown += inFolder;
                                     // The decrement stands first so that each answer counts; the
                                     // manager may be gone by the time an answer arrives, and then
                                     // nothing is emitted.
                                     if (--openings->left > 0 || !self)
                                         return;
                                     if (!openings->notShown.isEmpty())
                                         Q_EMIT self->notShown(openings->notShown);
                                     Q_EMIT self->finished(false);
                                 });
    }
}

} // namespace zv
