/*
 * Checks the path that applicationSupportFolderPath() answers for a missing folder, an existing
 * one and a plain file in its place. Each test prepares a scratch folder first and then makes a
 * DataHome, which points XDG_DATA_HOME there and routes Qt's messages into g_messages until the
 * scope ends. The next DataHome empties the list, so a test sees only the lines logged since its
 * own was made.
 */
#include "ApplicationSupport.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <mutex>
#include <sys/stat.h>

using namespace zv;

namespace {

QStringList g_messages;
std::mutex g_messagesMutex;

// Collects the kit's log lines only.
void collectMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (qstrcmp(context.category, "zarvel.kit") != 0)
        return;
    // Qt may call a message handler from several threads at once, so the append is guarded.
    std::lock_guard lock(g_messagesMutex);
    g_messages.append(message);
}

// Points XDG_DATA_HOME somewhere else for one test and collects the log lines meanwhile.
class DataHome
{
public:
    explicit DataHome(const QString &path)
        : _saved(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(path));
        // Emptied before the handler goes in, so lines left by an earlier test are not counted in
        // this one.
        g_messages.clear();
        _previous = qInstallMessageHandler(collectMessage);
    }
    ~DataHome()
    {
        qInstallMessageHandler(_previous);
        qputenv("XDG_DATA_HOME", _saved);
    }

private:
    QByteArray _saved;
    QtMessageHandler _previous = nullptr;
};

} // namespace

TEST(ApplicationSupport, CreatesThePrivateFolderWhenMissing)
{
    const QString home = test::makeScratchFolder(QStringLiteral("data"));
    DataHome scope(home);
    const QString path = applicationSupportFolderPath();
    EXPECT_EQ(path, home + QStringLiteral("/Zarvel"));
    EXPECT_TRUE(QFileInfo(path).isDir());
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // st_mode also holds the file type, so only the permission bits are compared: 0700 lets in the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(g_messages.isEmpty());
}

TEST(ApplicationSupport, AnswersAnExistingFolderAndCreatesNothing)
{
    const QString home = test::makeScratchFolder(QStringLiteral("data"));
    const QString existing = home + QStringLiteral("/Zarvel");
    ASSERT_TRUE(QDir().mkpath(existing));
    ASSERT_TRUE(
        QFile::setPermissions(existing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile marker(existing + QStringLiteral("/store.sqlite"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("kept");
    marker.close();

    DataHome scope(home);
    EXPECT_EQ(applicationSupportFolderPath(), existing);
    // Hidden entries are listed too, so a leftover probe or temporary file would show up beside
    // the folder.
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("Zarvel")});
    EXPECT_EQ(QDir(existing).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("store.sqlite")});
    EXPECT_TRUE(g_messages.isEmpty());
}

TEST(ApplicationSupport, RefusesAFileInTheWayAndLogsIt)
{
    const QString home = test::makeScratchFolder(QStringLiteral("data"));
    const QString inTheWay = home + QStringLiteral("/Zarvel");
    QFile file(inTheWay);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a folder");
    file.close();

    DataHome scope(home);
    const QString path = applicationSupportFolderPath();
    EXPECT_TRUE(path.isNull());
    EXPECT_TRUE(QFileInfo(inTheWay).isFile());
    ASSERT_EQ(g_messages.size(), 1);
    EXPECT_TRUE(
        g_messages.first().startsWith(QStringLiteral("Failed to create dir %1 - ").arg(inTheWay)))
        << g_messages.first().toStdString();
    // The message has to be longer than its prefix, so some reason must follow the dash.
    EXPECT_GT(g_messages.first().size(),
              QStringLiteral("Failed to create dir %1 - ").arg(inTheWay).size());
}
