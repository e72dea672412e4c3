#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace zv {

// Shows files in the desktop's file manager: the session bus's org.freedesktop.FileManager1
// is asked to show and select them (ShowItems); where no file manager answers, the folder
// of each file is opened instead (with the desktop's opener, DesktopLauncher). The call never
// waits on the bus or on the opener.
class FileManager : public QObject
{
    Q_OBJECT

public:
    static const QString kServiceName;
    static const QString kObjectPath;
    static const QString kInterfaceName;

    explicit FileManager(QObject *parent = nullptr);
    explicit FileManager(const QDBusConnection &connection, QObject *parent = nullptr);

    // Shows the files (absolute paths); nothing for none.
    void showItems(const QStringList &paths);

    // How this manager opens a folder when no file manager takes the files (unset: the
    // desktop's handler of the folder's URL).
    void setFolderOpener(std::function<void(const QUrl &folder)> opener);

Q_SIGNALS:
    // The files were handed over: to the file manager (true), or their folders were opened.
    void finished(bool shownByFileManager);
    // Neither a file manager nor the desktop's opener showed these files (sent before
    // finished).
    void notShown(const QStringList &paths);

private:
    void openFolders(const QStringList &paths);

    QDBusConnection _connection;
    std::function<void(const QUrl &)> _folderOpener;
};

} // namespace zv
