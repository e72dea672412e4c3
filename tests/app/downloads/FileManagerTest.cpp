// Showing files in the file manager on a session bus of the test's own: a fake
// org.freedesktop.FileManager1 hears ShowItems with the files' URLs; without one, each file's
// folder is opened instead.
#include "desktop/FileManager.h"

#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public Q_SLOTS:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId)
        shown += uris;
    }
};

TEST(FileManagerTest, HandsTheFilesToTheFileManagerOrOpensTheirFolders)
{
    QTemporaryDir folder;
    const QStringList files{folder.filePath(QStringLiteral("a b.mp3")),
                            folder.filePath(QStringLiteral("c.mp3"))};
    QList<QUrl> opened;
    const auto recordFolder = [&opened](const QUrl &url) { opened.append(url); };

    // No file manager on the bus: the folder is opened, once for both files.
    {
        zv::FileManager manager;
        manager.setFolderOpener(recordFolder);
        QSignalSpy finished(&manager, &zv::FileManager::finished);
        manager.showItems(files);
        ZV_WAIT_UNTIL(finished.size() == 1);
        EXPECT_FALSE(finished.first().first().toBool());
        EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(folder.path())});
    }

    // A file manager on its own connection takes them, as file URLs.
    QDBusConnection service
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-fm"));
    ASSERT_TRUE(service.isConnected());
    FakeFileManager fake;
    ASSERT_TRUE(service.registerObject(zv::FileManager::kObjectPath, &fake,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(zv::FileManager::kServiceName));
    opened.clear();
    zv::FileManager manager;
    manager.setFolderOpener(recordFolder);
    QSignalSpy finished(&manager, &zv::FileManager::finished);
    manager.showItems(files);
    ZV_WAIT_UNTIL(finished.size() == 1);
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(fake.shown, (QStringList{QUrl::fromLocalFile(files.at(0)).toString(QUrl::FullyEncoded),
                                       QUrl::fromLocalFile(files.at(1)).toString(QUrl::FullyEncoded)}));
    EXPECT_TRUE(opened.isEmpty());
    service.unregisterService(zv::FileManager::kServiceName);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-fm"));
}

} // namespace

#include "FileManagerTest.moc"
