/*
 * Tests a dictionary that remembers the order its keys were first set in, through edits, access by
 * index, mixed integer types and keyed archives. Most tests compare the output of keysOf, which
 * reads the order back index by index. The archive tests do more than a round trip: Python's
 * plistlib reads what the archiver wrote and writes what the unarchiver has to read, which pins
 * the stored layout itself. Those tests need a Python interpreter that the test support can find.
 */
#include "OrderedDictionary.h"

#include "foundation/ErrorDomains.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Goes by count() and keyAtIndex(), so a key that stands in the order without having a value is
// listed too.
QVariantList keysOf(const OrderedDictionary &d)
{
    QVariantList keys;
    for (qsizetype i = 0; i < d.count(); ++i)
        keys.append(d.keyAtIndex(i));
    return keys;
}

const QString A = QStringLiteral("A");
const QString B = QStringLiteral("B");
const QString C = QStringLiteral("C");

TEST(OrderedDictionary, KeepsTheOrderOfFirstInsertion)
{
    OrderedDictionary d;
    d.setObject(1, A);
    d.setObject(2, B);
    d.setObject(3, C);
    d.setObject(10, A); // existing key: new value, same place
    EXPECT_EQ(keysOf(d), (QVariantList{A, B, C}));
    EXPECT_EQ(d.objectForKey(A), QVariant(10));

    d.removeObjectForKey(A);
    d.setObject(11, A); // removed and set again: goes to the end
    EXPECT_EQ(keysOf(d), (QVariantList{B, C, A}));

    // An absent key is ignored, so the three keys stay.
    d.removeObjectForKey(QStringLiteral("absent"));
    EXPECT_EQ(d.count(), 3);
}

TEST(OrderedDictionary, RemovesByIndexOldestFirst)
{
    auto d = OrderedDictionary::dictionaryWithCapacity(3);
    d->setObject(true, A);
    d->setObject(true, B);
    d->setObject(true, C);
    // Drops the key and its value together and moves the later keys down by one: B is now at index
    // 0.
    d->removeObjectAtIndex(0);
    EXPECT_EQ(d->count(), 2);
    EXPECT_FALSE(d->objectForKey(A).isValid());
    EXPECT_EQ(keysOf(*d), (QVariantList{B, C}));

    // Past the end: nothing happens.
    d->removeObjectAtIndex(2);
    // With two entries the valid indexes are 0 and 1, so 2 is the first one past the end and -1
    // lies before the start.
    d->removeObjectAtIndex(-1);
    EXPECT_EQ(d->count(), 2);
    EXPECT_FALSE(d->keyAtIndex(2).isValid());
    EXPECT_FALSE(d->keyAtIndex(100).isValid());
}

TEST(OrderedDictionary, IdentifiersOfAnyIntegerTypeAreOneKey)
{
    OrderedDictionary d;
    d.setObject(QStringLiteral("first"), qint64(1234567));
    // Same number in another integer type, so this replaces the first value. The string with the
    // same digits, set next, is a key of its own, which makes two entries and not three.
    d.setObject(QStringLiteral("second"), int(1234567));
    d.setObject(QStringLiteral("text"), QStringLiteral("1234567"));
    EXPECT_EQ(d.count(), 2);
    // A double with a whole value finds the integer key as well.
    EXPECT_EQ(d.objectForKey(1234567.0), QVariant(QStringLiteral("second")));
    EXPECT_EQ(d.objectForKey(QStringLiteral("1234567")), QVariant(QStringLiteral("text")));
    d.removeObjectForKey(uint(1234567));
    EXPECT_EQ(keysOf(d), (QVariantList{QStringLiteral("1234567")}));
}

TEST(OrderedDictionary, MadeFromAPlainDictionary)
{
    EXPECT_EQ(OrderedDictionary::dictionaryWithDictionary(QVariantMap())->count(), 0);
    const QVariantMap plain{{B, 2}, {A, 1}};
    auto d = OrderedDictionary::dictionaryWithDictionary(plain);
    // QMap sorts its keys, so the B, A order of the initializer is already lost in plain. The
    // expected order is taken from keys(), which gives A, B.
    QVariantList expected;
    for (const QString &key : plain.keys())
        expected.append(key);
    EXPECT_EQ(keysOf(*d), expected);
    EXPECT_EQ(d->objectForKey(B), QVariant(2));
}

TEST(OrderedDictionary, ArchiveRoundTripKeepsEntriesAndOrder)
{
    // The capacity is no limit: made with 0, the dictionary still takes five keys below.
    auto d = OrderedDictionary::dictionaryWithCapacity(0);
    for (qint64 id : {qint64(9000001), qint64(17), qint64(42), qint64(5)})
        d->setObject(QStringLiteral("played"), id);
    d->setObject(QStringLiteral("named"), QStringLiteral("key"));
    d->removeObjectForKey(qint64(17));
    // Setting 17 again puts it last, so the order is 9000001, 42, 5, key, 17. That is not sorted,
    // so an archive that lost the order would show.
    d->setObject(QStringLiteral("again"), qint64(17));

    for (const auto format : {zv::PropertyListFormat::Binary, zv::PropertyListFormat::Xml}) {
        zv::Error error;
        const QByteArray data = zv::KeyedArchiver::archivedDataWithRootObject(d, format, &error);
        ASSERT_FALSE(error) << error.localizedDescription().toStdString();
        auto back = zv::KeyedUnarchiver::unarchiveObjectOfClass<OrderedDictionary>(data, &error);
        ASSERT_TRUE(back) << error.localizedDescription().toStdString();
        EXPECT_EQ(keysOf(*back), keysOf(*d));
        for (const QVariant &key : keysOf(*d))
            EXPECT_EQ(back->objectForKey(key), d->objectForKey(key))
                << key.toString().toStdString();
    }
}

// Runs Python with plistlib on a file; stdout is returned in out.
int python(const QString &script, const QString &path, QByteArray *out, QByteArray *err)
{
    // With -c the script's own name takes up sys.argv[0], so the path arrives as sys.argv[1].
    // Callers take a result of 0 as success; a failed Python assert ends with another code and
    // leaves its traceback in err.
    return zv::test::runProcess(zv::test::systemPython(), {QStringLiteral("-c"), script, path}, out,
                                err);
}

TEST(OrderedDictionary, ArchivedFormIsReadableByPlistlib)
{
    OrderedDictionary d;
    // The keys go in as 3, then 1, so the archived array must read [3, 1]; sorted keys would fail
    // the script's check.
    d.setObject(QStringLiteral("x"), qint64(3));
    d.setObject(QStringLiteral("y"), qint64(1));
    const QString path = QDir(zv::test::makeScratchFolder(QStringLiteral("ordered")))
                             .filePath(QStringLiteral("Player.data"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        zv::KeyedArchiver::archivedDataWithRootObject(std::make_shared<OrderedDictionary>(d)));
    // Closed before Python opens the file, so that no bytes are still waiting in the buffer.
    file.close();
    QByteArray out, err;
    // The script follows the UID references from the root and expects two fields: a dictionary
    // with the values and an array with the order. Only the array is compared as a sequence; the
    // dictionary's pairs may be stored in another order.
    ASSERT_EQ(python(QStringLiteral(R"(
import plistlib, sys
p = plistlib.load(open(sys.argv[1], 'rb'))
objs = p['$objects']
o = lambda u: objs[u.data]
root = o(p['$top']['root'])
assert o(root['$class'])['$classname'] == 'OrderedDictionary'
d = o(root['dictionary'])
a = o(root['array'])
assert o(d['$class'])['$classname'] == 'NSDictionary'
assert o(a['$class'])['$classname'] == 'NSArray'
assert [o(k) for k in a['NS.objects']] == [3, 1]
assert dict(zip([o(k) for k in d['NS.keys']], [o(v) for v in d['NS.objects']])) == {3: 'x', 1: 'y'}
print('OK')
)"),
                     path, &out, &err),
              0)
        << err.toStdString();
    EXPECT_EQ(out.trimmed(), "OK");
}

// In the script each UID(n) is an index into objs. The keys 30, 10 and 20 share the single 'yes'
// at index 8, while the order array names a fourth key, the 99 at index 11, which has no value.
TEST(OrderedDictionary, ReadsAnArchiveMadeByPlistlibAsWritten)
{
    // Mutable containers, keys 30 then 10 then 20, and an order array that does not match
    // the dictionary (kept as read, without rebuilding).
    const QString script = QStringLiteral(R"(
import plistlib, sys
from plistlib import UID
objs = ['$null',
        {'$class': UID(2), 'dictionary': UID(3), 'array': UID(9)},
        {'$classname': 'OrderedDictionary', '$classes': ['OrderedDictionary', 'NSObject']},
        {'$class': UID(4), 'NS.keys': [UID(5), UID(6), UID(7)], 'NS.objects': [UID(8), UID(8), UID(8)]},
        {'$classname': 'NSMutableDictionary', '$classes': ['NSMutableDictionary', 'NSDictionary', 'NSObject']},
        30, 10, 20, 'yes',
        {'$class': UID(10), 'NS.objects': [UID(5), UID(6), UID(7), UID(11)]},
        {'$classname': 'NSMutableArray', '$classes': ['NSMutableArray', 'NSArray', 'NSObject']},
        99]
sys.stdout.buffer.write(plistlib.dumps({'$archiver': 'NSKeyedArchiver', '$version': 100000,
    '$top': {'root': UID(1)}, '$objects': objs}, fmt=plistlib.FMT_BINARY))
)");
    QByteArray data, err;
    // The script reads no argument, hence the empty path, and writes the archive to stdout as raw
    // bytes.
    ASSERT_EQ(python(script, QString(), &data, &err), 0) << err.toStdString();
    zv::Error error;
    auto d = zv::KeyedUnarchiver::unarchiveObjectOfClass<OrderedDictionary>(data, &error);
    ASSERT_TRUE(d) << error.localizedDescription().toStdString();
    EXPECT_EQ(keysOf(*d), (QVariantList{qint64(30), qint64(10), qint64(20), qint64(99)}));
    EXPECT_EQ(d->objectForKey(10), QVariant(QStringLiteral("yes")));
    EXPECT_FALSE(d->objectForKey(99).isValid());
    // Working on the inconsistent entry does not fail.
    d->removeObjectAtIndex(3);
    d->removeObjectAtIndex(0);
    EXPECT_EQ(keysOf(*d), (QVariantList{qint64(10), qint64(20)}));
}

// The class name is right, but both fields point at the string at index 3. Decoding has to look at
// the type of each field and give a null result with an error, not a half-filled dictionary.
TEST(OrderedDictionary, ArchiveWithWrongFieldTypesIsRefused)
{
    const QString script = QStringLiteral(R"(
import plistlib, sys
from plistlib import UID
objs = ['$null',
        {'$class': UID(2), 'dictionary': UID(3), 'array': UID(3)},
        {'$classname': 'OrderedDictionary', '$classes': ['OrderedDictionary', 'NSObject']},
        'not a dictionary']
sys.stdout.buffer.write(plistlib.dumps({'$archiver': 'NSKeyedArchiver', '$version': 100000,
    '$top': {'root': UID(1)}, '$objects': objs}, fmt=plistlib.FMT_BINARY))
)");
    QByteArray data, err;
    ASSERT_EQ(python(script, QString(), &data, &err), 0) << err.toStdString();
    zv::Error error;
    EXPECT_FALSE(zv::KeyedUnarchiver::unarchiveObjectOfClass<OrderedDictionary>(data, &error));
    EXPECT_EQ(error.code(), zv::CocoaError::CoderReadCorrupt);
}

} // namespace
