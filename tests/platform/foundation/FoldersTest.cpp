/*
 * Checks how the application's private folder is found, created and vetted. The tests work on real
 * folders and compare the mode bits on disk, because a folder that others may write to must be
 * refused. A refusal shows as a false result with the error filled in.
 */
#include "foundation/Folders.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zv;

TEST(Folders, ApplicationSupportFolderIsPrivateBelowXdgDataHome)
{
    Error error;
    const QString path = applicationSupportFolder(&error);
    ASSERT_FALSE(path.isEmpty()) << error.localizedDescription().toStdString();
    // The expected path is built from XDG_DATA_HOME, so the variable must be set in the
    // environment the tests run in.
    EXPECT_EQ(path, QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath("Zarvel"));
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Asking again answers the same existing folder.
    EXPECT_EQ(applicationSupportFolder(), path);
}

TEST(Folders, RefusesAFileInTheWay)
{
    const QString scratch = test::makeScratchFolder();
    const QString path = QDir(scratch).filePath("Zarvel");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Error error;
    EXPECT_FALSE(ensurePrivateFolder(path, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(QFileInfo(path).isFile()); // left as it was
}

TEST(Folders, CreatesMissingParents)
{
    // Neither a nor b exists in the new scratch folder, so three levels have to be made.
    const QString path = QDir(test::makeScratchFolder()).filePath("a/b/Zarvel");
    EXPECT_TRUE(ensurePrivateFolder(path));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(Folders, RefusesAFolderOthersMayWriteToEvenThroughALink)
{
    const QDir scratch(test::makeScratchFolder());
    struct Case
    {
        const char *name;
        mode_t mode;
        bool throughLink;
        bool accepted;
    };
    // Reading by others is accepted, writing is not. The sticky bit does not help, since it limits
    // deleting and renaming but still lets others add entries.
    const Case cases[] = {
        {"private, linked", 0700, true, true},
        {"readable by all, linked", 0755, true, true},
        {"world-writable, linked", 0777, true, false},
        {"world-writable with the sticky bit, linked", 01777, true, false},
        {"group-writable", 0770, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = scratch.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(target));
        // The mode is set with chmod because the mode given when a folder is made is cut down by
        // the umask.
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.mode), 0);
        QString path = target;
        if (c.throughLink) {
            path = target + QStringLiteral(".link");
            ASSERT_TRUE(QFile::link(target, path));
        }
        Error error;
        // For a linked case the verdict must come from the folder behind the link, whose mode was
        // set above.
        EXPECT_EQ(ensurePrivateFolder(path, &error), c.accepted);
        EXPECT_EQ(error.isNull(), c.accepted) << error.localizedDescription().toStdString();
    }
}
