#include "foundation/FileSaving.h"
#include "foundation/Folders.h"
#include "foundation/UserDefaults.h"

#include "support/FullDisk.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace zv;

namespace {

void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The entries of a folder, hidden ones included, without the test's filler.
QStringList entriesOf(const QString &folder)
{
    QStringList entries
        = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    entries.removeAll(QStringLiteral(".filler"));
    return entries;
}

const QString kFullDiskReason = QString::fromLocal8Bit(std::strerror(ENOSPC));

} // namespace

TEST(FileSaving, SavesTheWholeFileKeepingItsModeAndItsLink)
{
    const QString folder = test::makeScratchFolder(QStringLiteral("saving"));
    const QString path = QDir(folder).filePath(QStringLiteral("a.data"));
    Error error;
    ASSERT_TRUE(saveFile(path, "first", &error)) << qPrintable(error.localizedDescription());
    EXPECT_EQ(bytesOf(path), "first");
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0777, 0x0644);

    ::chmod(QFile::encodeName(path).constData(), 0600);
    const QByteArray large(100000, 'x');
    ASSERT_TRUE(saveFile(path, large, &error));
    EXPECT_EQ(bytesOf(path), large);
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A link saves the file it points to and stays a link.
    const QString link = QDir(folder).filePath(QStringLiteral("link.data"));
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(saveFile(link, "through the link", &error));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(bytesOf(path), "through the link");
    EXPECT_EQ(entriesOf(folder),
              (QStringList{QStringLiteral("a.data"), QStringLiteral("link.data")}));

    // A file made read-only stays as it is (the superuser writes it all the same).
    if (::geteuid() != 0) {
        ::chmod(QFile::encodeName(path).constData(), 0400);
        EXPECT_FALSE(saveFile(path, "refused", &error));
        EXPECT_EQ(failureReason(error), QString::fromLocal8Bit(std::strerror(EACCES)));
        EXPECT_EQ(bytesOf(path), "through the link");
        ::chmod(QFile::encodeName(path).constData(), 0600);
    }

    // A folder that is not there: the reason, and nothing made.
    const QString nowhere = QDir(folder).filePath(QStringLiteral("none/a.data"));
    EXPECT_FALSE(saveFile(nowhere, "x", &error));
    EXPECT_EQ(failureReason(error), QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_EQ(error.userInfoValue(kFilePathErrorKey).toString(), nowhere);
}

// Every writer kind of this layer on a full disk: the file keeps its old content, the caller
// gets the system's reason, and no temporary file is left. Once on a real full file system
// (where one can be mounted) and once with the failure injected.
TEST(FileSaving, AFullDiskKeepsEveryOldFileAndGivesTheReason)
{
    for (const bool inject : {false, true}) {
        SCOPED_TRACE(inject ? "injected" : "tmpfs");
        test::FullDisk disk;
        std::unique_ptr<FileSaveFailureForTesting> injected;
        const QString data = disk.filePath(QStringLiteral("Playlist.data"));
        const QString plist = disk.filePath(QStringLiteral("Zarvel.plist"));
        const QByteArray old(3900, 'o');
        put(data, old);
        {
            UserDefaults defaults(plist);
            defaults.setString(QStringLiteral("kept"), QStringLiteral("setting"));
            ASSERT_TRUE(defaults.synchronize());
        }
        const QByteArray oldPlist = bytesOf(plist);
        if (inject)
            injected = std::make_unique<FileSaveFailureForTesting>(disk.path(), ENOSPC);
        else if (!disk.mounted())
            continue; // the injected round shows it
        disk.fill();

        for (const QByteArray &bytes : {QByteArray("small"), QByteArray(64 * 1024, 'n')}) {
            Error error;
            EXPECT_FALSE(saveFile(data, bytes, &error));
            EXPECT_EQ(failureReason(error), kFullDiskReason);
            EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("Playlist.data")))
                << qPrintable(error.localizedDescription());
            EXPECT_EQ(bytesOf(data), old);
        }

        // The property lists, the defaults among them: synchronize() says so.
        Error error;
        {
            UserDefaults defaults(plist);
            EXPECT_EQ(defaults.stringForKey(QStringLiteral("setting")), QStringLiteral("kept"));
            defaults.setString(QStringLiteral("changed"), QStringLiteral("setting"));
            EXPECT_FALSE(defaults.synchronize(&error));
            EXPECT_EQ(failureReason(error), kFullDiskReason);
        }
        EXPECT_EQ(bytesOf(plist), oldPlist);

        // A copy kept aside is whole or not made.
        EXPECT_TRUE(keepUnreadableFileAside(data).isEmpty());

        // The last steps of a temporary file written some other way.
        EXPECT_FALSE(replaceFileWithTemporary(data + QStringLiteral(".x"), data, &error));
        EXPECT_EQ(bytesOf(data), old);

        EXPECT_EQ(entriesOf(disk.path()),
                  (QStringList{QStringLiteral("Playlist.data"), QStringLiteral("Zarvel.plist")}));
    }
}

TEST(FileSaving, AnInjectedFailureStaysInsideItsFolder)
{
    const QString folder = test::makeScratchFolder(QStringLiteral("injected"));
    const QString inside = QDir(folder).filePath(QStringLiteral("in/a"));
    const QString beside = folder + QStringLiteral("-not/a");
    QDir().mkpath(QFileInfo(inside).path());
    QDir().mkpath(QFileInfo(beside).path());
    {
        FileSaveFailureForTesting failure(QFileInfo(inside).path(), EIO);
        Error error;
        EXPECT_FALSE(saveFile(inside, "x", &error));
        EXPECT_EQ(failureReason(error), QString::fromLocal8Bit(std::strerror(EIO)));
        EXPECT_TRUE(saveFile(beside, "x"));
    }
    EXPECT_TRUE(saveFile(inside, "x"));
}
