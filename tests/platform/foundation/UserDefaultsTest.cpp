/*
 * Checks UserDefaults together with the property list file behind it: typed reads, registered
 * fallbacks, observers, writers on several threads, failed writes and unreadable files. Where the
 * disk matters, a test changes a store, lets the change reach the file through synchronize(),
 * destruction, reload() or the store's own writer, and then reads the file directly or through a
 * second store. One test crosses into another process by running a helper program. Setters take
 * the value first and the key second, while observers receive the key first.
 */
#include "ArchiveTestSupport.h"

#include "foundation/PropertyList.h"
#include "foundation/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using zv::UserDefaults;

namespace {

// Only builds the path; the file itself is left for the test or the store to write.
QString freshPath()
{
    return QDir(zv::test::makeScratchFolder(QStringLiteral("defaults")))
        .filePath(QStringLiteral("Zarvel.plist"));
}

TEST(UserDefaults, ValuesWrittenByOneProcessAreReadByTheNext)
{
    // The child's standard store: <configuration home>/Zarvel/Zarvel.plist.
    const QString path = QDir(zv::test::makeScratchFolder(QStringLiteral("config-home")))
                             .filePath(QStringLiteral("Zarvel/Zarvel.plist"));
    {
        // The scope ends this store before the child starts. Nothing calls synchronize(), so
        // destruction alone has to bring both values to the file.
        UserDefaults defaults(path);
        // The value comes first: the keys are "gone", which the child removes, and "untouched",
        // which it must leave as it is.
        defaults.setString(QStringLiteral("old"), QStringLiteral("gone"));
        defaults.setString(QStringLiteral("kept"), QStringLiteral("untouched"));
    }
    // The child sets values in its standard store and ends without flushing anything.
    QByteArray out, err;
    ASSERT_EQ(zv::test::runProcess(QStringLiteral(ZV_DEFAULTS_TOOL),
                                   {QStringLiteral("write"), path}, &out, &err),
              0)
        << err.toStdString();

    // Opened after the child has ended, so these values can only come from the file.
    UserDefaults reread(path);
    EXPECT_EQ(reread.stringForKey(QStringLiteral("name")), QStringLiteral("from child"));
    EXPECT_EQ(reread.integerForKey(QStringLiteral("count")), 42);
    EXPECT_TRUE(reread.boolForKey(QStringLiteral("flag")));
    EXPECT_EQ(reread.doubleForKey(QStringLiteral("ratio")), 2.5);
    EXPECT_EQ(reread.stringArrayForKey(QStringLiteral("list")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(reread.dictionaryForKey(QStringLiteral("map")).value(QStringLiteral("k")),
              QVariant(QStringLiteral("v")));
    // The length is given because the data starts with a zero byte, which would otherwise end it
    // at once.
    EXPECT_EQ(reread.dataForKey(QStringLiteral("data")), QByteArray("\x00\x01", 2));
    EXPECT_FALSE(reread.objectForKey(QStringLiteral("gone")).isValid());
    EXPECT_EQ(reread.stringForKey(QStringLiteral("untouched")), QStringLiteral("kept"));

    // And the other way: what this process sets, a new process reads.
    reread.setInteger(7, QStringLiteral("count"));
    // This store stays alive while the next child runs, so its destruction cannot do the writing;
    // the new value must be on disk before the child looks.
    ASSERT_TRUE(reread.synchronize());
    ASSERT_EQ(zv::test::runProcess(QStringLiteral(ZV_DEFAULTS_TOOL),
                                   {QStringLiteral("read"), path, QStringLiteral("count")}, &out),
              0);
    EXPECT_EQ(out, "7");

    // The file is an XML property list that only the user can read.
    EXPECT_TRUE(zv::test::readWholeFile(path).startsWith("<?xml"));
    // The mask covers the group and other bits of Qt's permission flags, so reading, writing and
    // executing must be off for both.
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
    // A missing resource returns false and fills the error, and the checks below show that the
    // defaults registered before it stay in place.
    EXPECT_FALSE(
        defaults.registerDefaultsFromResource(resource + QStringLiteral(".missing"), &error));
    EXPECT_TRUE(error);
    // A second registration adds to the first one; apiUrl is still answered below.
    defaults.registerDefaults({{QStringLiteral("startupCount"), 0}});

    EXPECT_EQ(defaults.stringForKey(QStringLiteral("apiUrl")),
              QStringLiteral("http://api.example/"));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("resultsPerPage")), 25);
    defaults.setInteger(50, QStringLiteral("resultsPerPage"));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("resultsPerPage")), 50);
    defaults.removeObjectForKey(QStringLiteral("resultsPerPage"));
    // Removing the user's 50 uncovers the registered 25 again.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("resultsPerPage")), 25);
    defaults.setBool(true, QStringLiteral("switchToNewTabImmediately"));
    EXPECT_TRUE(defaults.hasUserValueForKey(QStringLiteral("switchToNewTabImmediately")));
    // A registered value can be read but does not count as one the user has set.
    EXPECT_FALSE(defaults.hasUserValueForKey(QStringLiteral("apiUrl")));
    // Three keys from the resource and startupCount. The key that is both set and registered
    // counts once.
    EXPECT_EQ(defaults.dictionaryRepresentation().size(), 4);

    ASSERT_TRUE(defaults.synchronize());
    const QVariantMap onDisk = zv::PropertyListSerialization::readFile(path).toMap();
    // resultsPerPage is missing from the file too, since its user value was removed before the
    // write.
    EXPECT_EQ(onDisk, (QVariantMap{{QStringLiteral("switchToNewTabImmediately"), true}}));
}

TEST(UserDefaults, TypedGettersConvertLikeTheirCallersExpect)
{
    // No path is given, and no check in this test depends on a file.
    UserDefaults defaults{QString()};
    defaults.setObject(QStringLiteral("YES"), QStringLiteral("yesText"));
    defaults.setObject(QStringLiteral("12"), QStringLiteral("numberText"));
    defaults.setObject(3.75, QStringLiteral("real"));
    defaults.setObject(qint64(5), QStringLiteral("int"));
    defaults.setObject(QStringList{QStringLiteral("x")}, QStringLiteral("strings"));

    // The text "YES" and the number 5 both read as true, and a missing key as false.
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("yesText")));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("int")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("missing")));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("numberText")), 12);
    // The fraction is dropped and not rounded: 3.75 gives 3.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("real")), 3);
    EXPECT_EQ(defaults.doubleForKey(QStringLiteral("real")), 3.75);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("int")), QStringLiteral("5"));
    // A value of the wrong kind gives a null or empty result: a list is not joined into a string,
    // and the number 5 does not become a list of one. Numbers and strings do convert into each
    // other.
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
    // Gives the key something to fall back to, so that removing the user value later is a change
    // with a value to report.
    defaults.registerDefaults({{QStringLiteral("volume"), 0.5}});
    std::vector<QVariant> volumes;
    std::vector<QString> everything;
    // The token is kept because this observer is removed by hand further down.
    const auto token = defaults.addObserver(QStringLiteral("volume"),
                                            [&](const QString &key, const QVariant &value) {
                                                EXPECT_EQ(key, QStringLiteral("volume"));
                                                // Called outside the lock: reading is fine.
                                                EXPECT_EQ(defaults.objectForKey(key), value);
                                                volumes.push_back(value);
                                            });
    // With a null key the observer hears changes of "volume" and "other" alike.
    defaults.addObserver(QString(),
                         [&](const QString &key, const QVariant &) { everything.push_back(key); });
    // Ties an observer to the life of an object. It is deleted by hand halfway through the test,
    // after which the observer must stay silent.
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

    // The two calls are the first 0.8 and the fall back to 0.5. The repeated 0.8 changes nothing,
    // and 0.1 comes after the observer was removed.
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0], QVariant(0.8));
    EXPECT_EQ(volumes[1], QVariant(0.5));
    // Only the first 0.8 arrives while the context object still exists.
    EXPECT_EQ(contextCalls, 1);
    // In order: 0.8 is set, "other" is set, the user's volume is removed, and 0.1 is set. This
    // observer is still there for the last change.
    EXPECT_EQ(everything,
              (std::vector<QString>{QStringLiteral("volume"), QStringLiteral("other"),
                                    QStringLiteral("volume"), QStringLiteral("volume")}));
}

TEST(UserDefaults, ConcurrentWritersLoseNothing)
{
    const QString path = freshPath();
    {
        // The inner scope destroys the store before the file is opened again, so pending changes
        // have to be written by then.
        UserDefaults defaults(path);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&defaults, t] {
                for (int i = 0; i < 25; ++i) {
                    // Each thread has its own key prefix, so no write replaces another and 4 * 25
                    // = 100 values must remain.
                    defaults.setInteger(i, QStringLiteral("t%1-%2").arg(t).arg(i));
                    // Mixes reads with the writes of other threads. The result is ignored, since
                    // the key may not be there yet.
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

// Changes of a few threads, each with its own keys: a large value, numbers, and removals.
void makeChanges(int thread, int count,
                 const std::function<void(const QString &key, const QVariant &value)> &set)
{
    set(QStringLiteral("t%1-blob").arg(thread), QByteArray(4096, char('a' + thread)));
    // With a count of 300 this sets 300 numbers and removes 100 of them again, which leaves 200
    // and the blob.
    for (int i = 0; i < count; ++i) {
        set(QStringLiteral("t%1-%2").arg(thread).arg(i), qint64(i));
        // At i = 2, 5, 8 and so on the key set one step before is removed again; an invalid
        // QVariant stands for removal. A removal that got lost or was applied too early would
        // leave a key behind.
        if (i % 3 == 2)
            set(QStringLiteral("t%1-%2").arg(thread).arg(i - 1), QVariant());
    }
}

// However a run of changes ends, the file then holds exactly the store's values, and a reader
// of the file never meets a partly written one.
TEST(UserDefaults, EveryChangeReachesTheFile)
{
    // The ways a run of changes can end. In the last one the test calls nothing, and the store has
    // to write the file by itself.
    enum class End { Synchronize, Destroy, Reload, LeftToTheWriter };
    const struct
    {
        const char *name;
        int threads;
        int changesPerThread;
        End end;
    } cases[] = {
        {"many changes, then synchronize", 1, 300, End::Synchronize},
        {"one change, then the store is destroyed", 1, 1, End::Destroy},
        {"many changes, then the store is destroyed", 1, 300, End::Destroy},
        {"changes from several threads, then synchronize", 6, 80, End::Synchronize},
        {"changes from several threads, then the store is destroyed", 6, 80, End::Destroy},
        {"changes from several threads, then reload", 6, 80, End::Reload},
        {"one change, left to the writer", 1, 1, End::LeftToTheWriter},
        {"changes from several threads, left to the writer", 6, 80, End::LeftToTheWriter},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = freshPath();
        // Held by pointer so that the Destroy case can end the store inside the switch while the
        // test goes on.
        auto defaults = std::make_unique<UserDefaults>(path);
        QVariantMap expected;
        for (int t = 0; t < c.threads; ++t) {
            // Replays the same changes on a plain map to get the expected result. The order
            // between threads does not matter, as no two threads share a key, but the order within
            // one thread does.
            makeChanges(t, c.changesPerThread, [&](const QString &key, const QVariant &value) {
                if (value.isValid())
                    expected.insert(key, value);
                else
                    expected.remove(key);
            });
        }

        std::atomic<bool> done = false;
        std::atomic<bool> torn = false;
        // Reads the file over and over while the store writes it and through the ending step, so a
        // file replaced in more than one step would be caught half done.
        std::thread reader([&] {
            while (!done) {
                // Before the first write there is no file, which is not a torn one. Once it
                // exists, a read that fails or gives something other than a map counts as torn.
                if (!QFileInfo::exists(path)) {
                    std::this_thread::yield();
                    continue;
                }
                zv::Error error;
                const QVariant read = zv::PropertyListSerialization::readFile(path, &error);
                if (error || read.metaType().id() != QMetaType::QVariantMap)
                    torn = true;
            }
        });
        std::vector<std::thread> threads;
        for (int t = 0; t < c.threads; ++t) {
            threads.emplace_back([&, t] {
                makeChanges(t, c.changesPerThread, [&](const QString &key, const QVariant &value) {
                    defaults->setObject(value, key);
                });
            });
        }
        for (auto &thread : threads)
            thread.join();
        // Compared in memory before the ending step, so a change lost between threads is told
        // apart from one lost on the way to the file.
        EXPECT_EQ(defaults->persistentValues(), expected);

        // Reads the file anew on each call, which lets it be polled as well as checked once.
        const auto onDisk = [&] { return zv::PropertyListSerialization::readFile(path).toMap(); };
        switch (c.end) {
        case End::Synchronize: {
            zv::Error error;
            EXPECT_TRUE(defaults->synchronize(&error))
                << error.localizedDescription().toStdString();
            break;
        }
        case End::Destroy:
            defaults.reset();
            break;
        case End::Reload:
            defaults->reload();
            // Reloading takes the values from the file, so changes not yet written must reach it
            // first or they would be lost here.
            EXPECT_EQ(defaults->persistentValues(), expected);
            break;
        case End::LeftToTheWriter:
            // Nothing tells the test when the writer is done, so it polls until the file matches.
            EXPECT_TRUE(zv::test::waitUntil([&] { return onDisk() == expected; }));
            break;
        }
        // The reader leaves its loop only when this is set, so it must come before the join. The
        // join in turn comes before torn is checked, so the last read is included.
        done = true;
        reader.join();
        EXPECT_FALSE(torn);
        EXPECT_EQ(onDisk(), expected);
    }
}

// A write that fails is reported by synchronize() and tried again: by the next synchronize(),
// or by the writer after the next change.
TEST(UserDefaults, AFailedWriteIsReportedAndTriedAgain)
{
    enum class Retry { Synchronize, NextChange };
    const struct
    {
        const char *name;
        Retry retry;
    } cases[] = {
        {"by synchronize", Retry::Synchronize},
        {"after the next change", Retry::NextChange},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A file where the folder should be: the folder can be neither made nor written in,
        // whoever runs the test.
        const QString blocker
            = zv::test::writeScratchFile(zv::test::makeScratchFolder(QStringLiteral("defaults")),
                                         QStringLiteral("Zarvel"), "not a folder");
        const QString path = blocker + QStringLiteral("/Zarvel.plist");
        UserDefaults defaults(path);
        // The value is "kept" and the key is "name".
        defaults.setString(QStringLiteral("kept"), QStringLiteral("name"));
        zv::Error error;
        EXPECT_FALSE(defaults.synchronize(&error));
        EXPECT_EQ(error.userInfoValue(zv::kFilePathErrorKey).toString(), path);
        // The failed write does not cost the value in memory.
        EXPECT_EQ(defaults.stringForKey(QStringLiteral("name")), QStringLiteral("kept"));

        // With the file out of the way the folder can be made, but the test does not make it: the
        // store has to do so on its next try.
        ASSERT_TRUE(QFile::remove(blocker));
        QVariantMap expected{{QStringLiteral("name"), QStringLiteral("kept")}};
        const auto onDisk = [&] { return zv::PropertyListSerialization::readFile(path).toMap(); };
        switch (c.retry) {
        case Retry::Synchronize:
            // Nothing has changed since the failure, so the store must remember that a write is
            // still due and not report success for having nothing to do.
            EXPECT_TRUE(defaults.synchronize(&error)) << error.localizedDescription().toStdString();
            break;
        case Retry::NextChange:
            // The new change must bring the old one with it: the file has to hold both "name" and
            // "flag".
            defaults.setBool(true, QStringLiteral("flag"));
            expected.insert(QStringLiteral("flag"), true);
            EXPECT_TRUE(zv::test::waitUntil([&] { return onDisk() == expected; }));
            break;
        }
        EXPECT_EQ(onDisk(), expected);
    }
}

TEST(UserDefaults, AnUnreadableFileIsKeptAside)
{
    // The second entry passes its length because the bytes contain zeros, which would cut it
    // short.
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
        // Closing flushes the bytes, so the store below sees the whole content.
        file.close();

        UserDefaults defaults(path);
        EXPECT_TRUE(defaults.persistentValues().isEmpty());
        // The original bytes are kept under a second name, so the write that follows does not
        // destroy them.
        EXPECT_EQ(zv::test::readWholeFile(path + QStringLiteral(".corrupt")), content);
        defaults.setBool(true, QStringLiteral("fresh"));
        ASSERT_TRUE(defaults.synchronize());
        // A new store can read the file, so the unreadable content has been replaced by a proper
        // list.
        EXPECT_TRUE(UserDefaults(path).boolForKey(QStringLiteral("fresh")));
    }
}

TEST(UserDefaults, StandardLivesInTheConfigurationFolder)
{
    UserDefaults &defaults = UserDefaults::standard();
    // Compares addresses: both calls must return the same object.
    EXPECT_EQ(&defaults, &UserDefaults::standard());
    EXPECT_EQ(defaults.filePath(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Zarvel/Zarvel.plist"));
    // This writes into the real standard store, in the folder that XDG_CONFIG_HOME names for the
    // test run.
    defaults.setString(QStringLiteral("1.0"), QStringLiteral("lastRunVersion"));
    ASSERT_TRUE(defaults.synchronize());
    // Read through a separate store on the same path, so the value must come from the file and not
    // from the shared object's memory.
    EXPECT_EQ(UserDefaults(defaults.filePath()).stringForKey(QStringLiteral("lastRunVersion")),
              QStringLiteral("1.0"));
}

} // namespace
