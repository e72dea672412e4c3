/*
 * Exercises the record of played items, which keeps identifiers in play order for each class and
 * stores them as a keyed archive. Tests add items, save, and then read the file through a second
 * history object, an unarchiver or Python, so that the answers come from disk and not from memory.
 * Most use a scratch file of their own; the last test uses the shared history at its default path.
 * Damaged files, old formats and the size limit are covered as well.
 */
#include "ZVPlayerHistory.h"
#include "OrderedDictionary.h"
#include "ZVChart.h"
#include "ZVIndicatorImage.h"
#include "ZVPlayedTransformer.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Makes a new object on each call, so a positive answer from the history shows that it matches by
// class and identifier, not by pointer.
template<class T>
std::shared_ptr<T> object(qint64 identifier)
{
    auto item = std::make_shared<T>();
    item->setIdentifier(identifier);
    return item;
}

QVariantList ids(std::initializer_list<qint64> values)
{
    QVariantList list;
    for (qint64 value : values)
        list.append(QVariant::fromValue(value));
    return list;
}

// Brings keys into the same form that ids() builds, so a comparison does not depend on which
// integer type a key had when it was read back.
QVariantList asInt64(const QVariantList &keys)
{
    QVariantList list;
    for (const QVariant &key : keys)
        list.append(QVariant::fromValue(key.toLongLong()));
    return list;
}

// Returns void because the ASSERT macros need it. A failed assertion leaves this helper but does
// not stop the calling test.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(data), data.size());
}

class PlayerHistoryTest : public testing::Test
{
protected:
    // The folder is made for each test, and the file does not exist until a test writes it.
    QString path = QDir(zv::test::makeScratchFolder(QStringLiteral("history")))
                       .filePath(ZVPlayerHistory::kFileName);
};

TEST_F(PlayerHistoryTest, SaveThenLoadKeepsEachClassInPlayOrder)
{
    {
        ZVPlayerHistory history(path);
        // Playing 1, 2 and then 1 again must give [2, 1]: a repeated play moves the identifier to
        // the end and does not add a second entry.
        history.addItemToHistory(object<ZVTrack>(1));
        history.addItemToHistory(object<ZVTrack>(2));
        history.addItemToHistory(object<ZVRelease>(10));
        history.addItemToHistory(object<ZVChart>(20));
        history.addItemToHistory(object<ZVTrack>(1)); // played again: now the newest
        history.save();
    }

    ZVPlayerHistory loaded(path);
    EXPECT_EQ(asInt64(loaded.identifiersForClassName(QStringLiteral("ZVTrack"))), ids({2, 1}));
    EXPECT_EQ(asInt64(loaded.identifiersForClassName(QStringLiteral("ZVRelease"))), ids({10}));
    EXPECT_TRUE(loaded.hasItemBeenPlayed(object<ZVTrack>(1)));
    EXPECT_TRUE(loaded.hasItemBeenPlayed(object<ZVRelease>(10)));
    EXPECT_TRUE(loaded.hasItemBeenPlayed(object<ZVChart>(20)));
    // Identifiers count within their own class only.
    EXPECT_FALSE(loaded.hasItemBeenPlayed(object<ZVRelease>(1)));
    EXPECT_FALSE(loaded.hasItemBeenPlayed(object<ZVTrack>(10)));
    EXPECT_FALSE(loaded.hasItemBeenPlayed(object<ZVTrack>(3)));
    EXPECT_FALSE(loaded.hasItemBeenPlayed(nullptr));
}

TEST_F(PlayerHistoryTest, SavingReplacesTheFile)
{
    ZVPlayerHistory history(path);
    history.addItemToHistory(object<ZVTrack>(1));
    history.save();
    // After this load, identifier 1 comes from the file while 2 is added fresh, so the second save
    // has to write both kinds alike.
    history.load();
    history.addItemToHistory(object<ZVTrack>(2));
    history.save();

    EXPECT_EQ(asInt64(ZVPlayerHistory(path).identifiersForClassName(QStringLiteral("ZVTrack"))),
              ids({1, 2}));
    // As plistlib reads it: each identifier maps to the null object (an NSNull record), also
    // the one read back from the file before the second save.
    QByteArray out, err;
    // In a keyed archive, reference 0 stands for the plain null marker. The script therefore
    // checks that a value is not reference 0 and does point to an NSNull record.
    ASSERT_EQ(zv::test::runProcess(zv::test::systemPython(),
                                   {QStringLiteral("-c"), QStringLiteral(R"(
import plistlib, sys
a = plistlib.load(open(sys.argv[1], 'rb'))
o = a['$objects']
get = lambda u: o[u.data]
root = get(a['$top']['root'])
tracks = get(root['NS.objects'][[get(k) for k in root['NS.keys']].index('ZVTrack')])
assert get(tracks['$class'])['$classname'] == 'OrderedDictionary'
d = get(tracks['dictionary'])
assert [get(k) for k in d['NS.keys']] == [1, 2]
for v in d['NS.objects']:
    assert v.data != 0 and get(get(v)['$class'])['$classname'] == 'NSNull'
print('OK')
)"),
                                    path},
                                   &out, &err),
              0)
        << err.constData();
    EXPECT_EQ(out.trimmed(), "OK");
    // Nothing but the history is left in the folder.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{ZVPlayerHistory::kFileName});
}

// Fills the track class to its limit of 1000 and follows what happens to a repeated and to a new
// identifier.
TEST_F(PlayerHistoryTest, FullClassDropsTheOldestBeforeANewIdentifier)
{
    ZVPlayerHistory history(path);
    for (qint64 id = 1; id <= ZVPlayerHistory::kMaximumCount; ++id)
        history.addItemToHistory(object<ZVTrack>(id));
    // Classes are counted separately: release 1 neither takes room from the tracks nor goes when
    // track 1 is dropped.
    history.addItemToHistory(object<ZVRelease>(1));

    // Playing a track already held moves it without pruning.
    history.addItemToHistory(object<ZVTrack>(5));
    QVariantList tracks = history.identifiersForClassName(QStringLiteral("ZVTrack"));
    ASSERT_EQ(tracks.size(), 1000);
    EXPECT_EQ(tracks.last().toLongLong(), 5);

    // The class is full, so the 21 oldest go before the new one is added: 1000 - 21 + 1 = 980.
    history.addItemToHistory(object<ZVTrack>(1001));
    tracks = history.identifiersForClassName(QStringLiteral("ZVTrack"));
    ASSERT_EQ(tracks.size(), 980);
    // 1 to 4 and 6 to 22 were the 21 oldest; 5 was played again and stays.
    EXPECT_EQ(tracks.first().toLongLong(), 23);
    EXPECT_EQ(tracks.at(tracks.size() - 2).toLongLong(), 5);
    EXPECT_EQ(tracks.last().toLongLong(), 1001);
    EXPECT_FALSE(history.hasItemBeenPlayed(object<ZVTrack>(22)));
    EXPECT_TRUE(history.hasItemBeenPlayed(object<ZVRelease>(1)));
}

// Without an identifier there is no key to store, so adding does nothing and the question whether
// it was played is answered with no.
TEST_F(PlayerHistoryTest, ObjectWithoutIdentifierIsNotRecorded)
{
    ZVPlayerHistory history(path);
    history.addItemToHistory(std::make_shared<ZVTrack>());
    EXPECT_TRUE(history.identifiersForClassName(QStringLiteral("ZVTrack")).isEmpty());
    EXPECT_FALSE(history.hasItemBeenPlayed(std::make_shared<ZVTrack>()));
}

TEST_F(PlayerHistoryTest, UnreadableFileGivesAnEmptyHistoryThatSavesAgain)
{
    ZVPlayerHistory good(path);
    // Writes a genuine archive first, so that the truncated case below starts from valid bytes.
    good.addItemToHistory(object<ZVTrack>(7));
    good.save();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray archive = saved.readAll();
    saved.close();

    // The first three cases are not complete archives. The last two unarchive properly but have
    // the wrong shape: a list where the dictionary of classes belongs, and the number 7 where a
    // class history belongs.
    const struct
    {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"empty file", QByteArray()},
        {"not an archive", QByteArray("this is not a keyed archive\n")},
        {"truncated archive", archive.left(archive.size() / 2)},
        {"root is a list", zv::KeyedArchiver::archivedDataWithRootObject(QVariantList{1, 2})},
        {"class history is a number", zv::KeyedArchiver::archivedDataWithRootObject(
                                          QVariantMap{{QStringLiteral("ZVTrack"), 7}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.data);
        // Removes the copy left by the previous case, so the one opened below must come from this
        // load.
        QFile::remove(path + QStringLiteral(".corrupt"));
        ZVPlayerHistory history(path);
        EXPECT_FALSE(history.hasItemBeenPlayed(object<ZVTrack>(7)));
        EXPECT_TRUE(history.identifiersForClassName(QStringLiteral("ZVTrack")).isEmpty());
        // The bytes that could not be read are kept beside the file.
        QFile aside(path + QStringLiteral(".corrupt"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        // The copy must match byte for byte. For the empty file that means an empty copy, not a
        // missing one.
        EXPECT_EQ(aside.readAll(), c.data);

        history.addItemToHistory(object<ZVTrack>(8));
        history.save();
        // The damaged file does not block later saves: a new history reads the fresh entry from
        // the same path.
        EXPECT_TRUE(ZVPlayerHistory(path).hasItemBeenPlayed(object<ZVTrack>(8)));
    }
}

TEST_F(PlayerHistoryTest, MissingFileGivesAnEmptyHistory)
{
    ZVPlayerHistory history(path);
    // Constructing a history reads but does not create the file.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(history.hasItemBeenPlayed(object<ZVTrack>(1)));
}

// A class history may also be stored as a plain dictionary. It has to load, and the next save has
// to write it as an ordered one.
TEST_F(PlayerHistoryTest, PlainDictionaryHistoryIsReadAndSavedOrdered)
{
    zv::ArchiveDictionary tracks;
    // 5 goes in before 3, so the expected [5, 3] shows that the stored order is kept and not
    // sorted.
    tracks.insert(QVariant::fromValue<qint64>(5), QVariant());
    tracks.insert(QVariant::fromValue<qint64>(3), QVariant());
    const QVariantMap root{{QStringLiteral("ZVTrack"), QVariant::fromValue(tracks)}};
    writeFile(path, zv::KeyedArchiver::archivedDataWithRootObject(root));

    ZVPlayerHistory history(path);
    EXPECT_TRUE(history.hasItemBeenPlayed(object<ZVTrack>(5)));
    EXPECT_TRUE(history.hasItemBeenPlayed(object<ZVTrack>(3)));
    // Nothing was added since loading, and the save must still rewrite the file.
    history.save();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    zv::Error error;
    const QVariantMap written
        = zv::KeyedUnarchiver::unarchiveObjectWithData(file.readAll(), &error).toMap();
    ASSERT_FALSE(error) << error.localizedDescription().toStdString();
    // The cast gives null for another class, so the assertion below proves that the entry changed
    // its type.
    const auto ordered = zv::archivableCast<OrderedDictionary>(written.value("ZVTrack"));
    ASSERT_TRUE(ordered);
    EXPECT_EQ(asInt64(ordered->keys()), ids({5, 3}));
}

TEST(PlayerHistorySharedTest, LivesInTheApplicationSupportFolder)
{
    const QString expected
        = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
              .filePath(QStringLiteral("Zarvel/Player.data"));
    EXPECT_EQ(ZVPlayerHistory::defaultFilePath(), expected);
    ZVPlayerHistory &shared = ZVPlayerHistory::sharedInstance();
    EXPECT_EQ(shared.filePath(), expected);
    EXPECT_EQ(&shared, &ZVPlayerHistory::sharedInstance());

    // The played mark asks the shared history: the purple dot once played, else no image.
    const ZVPlayedTransformer transformer;
    // The first check needs 4242 to be absent from the shared history, including whatever its file
    // held when it was loaded.
    const auto track = object<ZVTrack>(4242);
    const auto image = [&](const QVariant &value) {
        return transformer.transformedValue(value).value<QImage>();
    };
    EXPECT_TRUE(image(zvObjectVariant(track)).isNull());
    shared.addItemToHistory(track);
    EXPECT_EQ(image(zvObjectVariant(track)), ZVIndicatorImage::purpleIndicator());
    // A string with the same digits is not an item, so it gets no mark although track 4242 has
    // been played.
    EXPECT_TRUE(image(QStringLiteral("4242")).isNull());
    EXPECT_TRUE(image(QVariant()).isNull());

    shared.save();
    EXPECT_TRUE(ZVPlayerHistory(expected).hasItemBeenPlayed(track));
}

} // namespace
