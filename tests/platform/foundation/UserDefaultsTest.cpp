#include "ArchiveTestSupport.h"

#include "foundation/PropertyList.h"
#include "foundation/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using zv::UserDefaults;

namespace {

QString freshPath()
{
    return QDir(zv::test::makeScratchFolder(QStringLiteral("defaults")))
        .filePath(QStringLiteral("Zarvel.plist"));
}

TEST(UserDefaults, ValuesWrittenByOneProcessAreReadByTheNext)
{
    const QString path = freshPath();
    {
        UserDefaults defaults(path);
        defaults.setString(QStringLiteral("old"), QStringLiteral("gone"));
        defaults.setString(QStringLiteral("kept"), QStringLiteral("untouched"));
    }
    // The child sets values and ends without flushing anything.
    QByteArray out, err;
    ASSERT_EQ(zv::test::runProcess(QStringLiteral(ZV_DEFAULTS_TOOL),
                                   {QStringLiteral("write"), path}, &out, &err),
              0)
        << err.toStdString();

    UserDefaults reread(path);
    EXPECT_EQ(reread.stringForKey(QStringLiteral("name")), QStringLiteral("from child"));
    EXPECT_EQ(reread.integerForKey(QStringLiteral("count")), 42);
    EXPECT_TRUE(reread.boolForKey(QStringLiteral("flag")));
    EXPECT_EQ(reread.doubleForKey(QStringLiteral("ratio")), 2.5);
    EXPECT_EQ(reread.stringArrayForKey(QStringLiteral("list")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(reread.dictionaryForKey(QStringLiteral("map")).value(QStringLiteral("k")),
              QVariant(QStringLiteral("v")));
    EXPECT_EQ(reread.dataForKey(QStringLiteral("data")), QByteArray("\x00\x01", 2));
    EXPECT_FALSE(reread.objectForKey(QStringLiteral("gone")).isValid());
    EXPECT_EQ(reread.stringForKey(QStringLiteral("untouched")), QStringLiteral("kept"));

    // And the other way: what this process sets, a new process reads.
    reread.setInteger(7, QStringLiteral("count"));
    ASSERT_EQ(zv::test::runProcess(QStringLiteral(ZV_DEFAULTS_TOOL),
                                   {QStringLiteral("read"), path, QStringLiteral("count")}, &out),
              0);
    EXPECT_EQ(out, "7");

    // The file is an XML property list that only the user can read.
    EXPECT_TRUE(zv::test::readWholeFile(path).startsWith("<?xml"));
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, 0);
}

TEST(UserDefaults, RegisteredDefaultsAreFallbacksAndNeverWritten)
{
    const QString path = freshPath();
    const QString resource = zv::test::writeScratchFile(
        QFileInfo(path).absolutePath(), QStringLiteral("Defaults.plist"),
        zv::PropertyListSerialization::dataFromPropertyList(
            QVariantMap{{QStringLiteral("apiUrl"), QStringLiteral("http://api.example/")},
                        {QStringLiteral("resultsPerPage"), 25},
                        {QStringLiteral("switchToNewTabImmediately"), false}},
            zv::PropertyListFormat::Xml));
    UserDefaults defaults(path);
    zv::Error error;
    ASSERT_TRUE(defaults.registerDefaultsFromResource(resource, &error))
        << error.localizedDescription().toStdString();
    EXPECT_FALSE(
        defaults.registerDefaultsFromResource(resource + QStringLiteral(".missing"), &error));
    EXPECT_TRUE(error);
    defaults.registerDefaults({{QStringLiteral("startupCount"), 0}});

    EXPECT_EQ(defaults.stringForKey(QStringLiteral("apiUrl")),
              QStringLiteral("http://api.example/"));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("resultsPerPage")), 25);
    defaults.setInteger(50, QStringLiteral("resultsPerPage"));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("resultsPerPage")), 50);
    defaults.removeObjectForKey(QStringLiteral("resultsPerPage"));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("resultsPerPage")), 25);
    defaults.setBool(true, QStringLiteral("switchToNewTabImmediately"));
    EXPECT_TRUE(defaults.hasUserValueForKey(QStringLiteral("switchToNewTabImmediately")));
    EXPECT_FALSE(defaults.hasUserValueForKey(QStringLiteral("apiUrl")));
    EXPECT_EQ(defaults.dictionaryRepresentation().size(), 4);

    const QVariantMap onDisk = zv::PropertyListSerialization::readFile(path).toMap();
    EXPECT_EQ(onDisk, (QVariantMap{{QStringLiteral("switchToNewTabImmediately"), true}}));
}

TEST(UserDefaults, TypedGettersConvertLikeTheirCallersExpect)
{
    UserDefaults defaults{QString()};
    defaults.setObject(QStringLiteral("YES"), QStringLiteral("yesText"));
    defaults.setObject(QStringLiteral("12"), QStringLiteral("numberText"));
    defaults.setObject(3.75, QStringLiteral("real"));
    defaults.setObject(qint64(5), QStringLiteral("int"));
    defaults.setObject(QStringList{QStringLiteral("x")}, QStringLiteral("strings"));

    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("yesText")));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("int")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("missing")));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("numberText")), 12);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("real")), 3);
    EXPECT_EQ(defaults.doubleForKey(QStringLiteral("real")), 3.75);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("int")), QStringLiteral("5"));
    EXPECT_TRUE(defaults.stringForKey(QStringLiteral("strings")).isNull());
    EXPECT_TRUE(defaults.arrayForKey(QStringLiteral("int")).isEmpty());
    EXPECT_EQ(defaults.arrayForKey(QStringLiteral("strings")), (QVariantList{QStringLiteral("x")}));
    EXPECT_TRUE(defaults.dictionaryForKey(QStringLiteral("strings")).isEmpty());
    // Values that are no property list are refused and change nothing.
    EXPECT_FALSE(
        defaults.setObject(QVariant(QUrl(QStringLiteral("http://x/"))), QStringLiteral("int")));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("int")), 5);
    // A null value removes the key.
    EXPECT_TRUE(defaults.setObject(QVariant(), QStringLiteral("int")));
    EXPECT_FALSE(defaults.hasUserValueForKey(QStringLiteral("int")));
}

TEST(UserDefaults, ObserversHearChangesOfTheirKeyOnly)
{
    UserDefaults defaults(freshPath());
    defaults.registerDefaults({{QStringLiteral("volume"), 0.5}});
    std::vector<QVariant> volumes;
    std::vector<QString> everything;
    const auto token = defaults.addObserver(QStringLiteral("volume"),
                                            [&](const QString &key, const QVariant &value) {
                                                EXPECT_EQ(key, QStringLiteral("volume"));
                                                // Called outside the lock: reading is fine.
                                                EXPECT_EQ(defaults.objectForKey(key), value);
                                                volumes.push_back(value);
                                            });
    defaults.addObserver(QString(),
                         [&](const QString &key, const QVariant &) { everything.push_back(key); });
    auto *context = new QObject;
    int contextCalls = 0;
    defaults.addObserver(
        QStringLiteral("volume"), [&](const QString &, const QVariant &) { ++contextCalls; },
        context);

    defaults.setDouble(0.8, QStringLiteral("volume"));
    defaults.setDouble(0.8, QStringLiteral("volume")); // unchanged: no call
    defaults.setString(QStringLiteral("x"), QStringLiteral("other"));
    delete context;
    defaults.removeObjectForKey(QStringLiteral("volume")); // back to the registered 0.5
    defaults.removeObserver(token);
    defaults.setDouble(0.1, QStringLiteral("volume"));

    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0], QVariant(0.8));
    EXPECT_EQ(volumes[1], QVariant(0.5));
    EXPECT_EQ(contextCalls, 1);
    EXPECT_EQ(everything,
              (std::vector<QString>{QStringLiteral("volume"), QStringLiteral("other"),
                                    QStringLiteral("volume"), QStringLiteral("volume")}));
}

TEST(UserDefaults, ConcurrentWritersLoseNothing)
{
    const QString path = freshPath();
    {
        UserDefaults defaults(path);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&defaults, t] {
                for (int i = 0; i < 25; ++i) {
                    defaults.setInteger(i, QStringLiteral("t%1-%2").arg(t).arg(i));
                    defaults.integerForKey(QStringLiteral("t0-0"));
                }
            });
        }
        for (auto &thread : threads)
            thread.join();
    }
    UserDefaults reread(path);
    EXPECT_EQ(reread.persistentValues().size(), 100);
    EXPECT_EQ(reread.integerForKey(QStringLiteral("t3-24")), 24);
}

TEST(UserDefaults, AnUnreadableFileIsKeptAside)
{
    const QByteArray cases[] = {
        QByteArray("<?xml version=\"1.0\"?><plist><dict><key>broken"),
        // A binary list whose key is a UTF-16 string holding U+0000.
        zv::test::binaryPlistWithKeyObject(QByteArray("\x62\0a\0\0", 5)),
    };
    for (const QByteArray &content : cases) {
        const QString path = freshPath();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        UserDefaults defaults(path);
        EXPECT_TRUE(defaults.persistentValues().isEmpty());
        EXPECT_EQ(zv::test::readWholeFile(path + QStringLiteral(".corrupt")), content);
        defaults.setBool(true, QStringLiteral("fresh"));
        EXPECT_TRUE(UserDefaults(path).boolForKey(QStringLiteral("fresh")));
    }
}

TEST(UserDefaults, StandardLivesInTheConfigurationFolder)
{
    UserDefaults &defaults = UserDefaults::standard();
    EXPECT_EQ(&defaults, &UserDefaults::standard());
    EXPECT_EQ(defaults.filePath(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Zarvel/Zarvel.plist"));
    defaults.setString(QStringLiteral("1.0"), QStringLiteral("lastRunVersion"));
    EXPECT_EQ(UserDefaults(defaults.filePath()).stringForKey(QStringLiteral("lastRunVersion")),
              QStringLiteral("1.0"));
}

} // namespace
