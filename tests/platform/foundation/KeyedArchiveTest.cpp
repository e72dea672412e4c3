/*
 * Exercises the keyed archiver and unarchiver against each other, against archives built or
 * inspected by Python's plistlib, and against damaged input. Small archivable classes write
 * themselves key by key and rebuild themselves in a constructor that takes the unarchiver. The
 * fixture enters the readable ones in the class registry before its tests run, since decoding
 * finds a class by the name in the archive. Most checks turn on a few rules: objects referenced
 * twice stay shared, a failed read gives no root and an error, and limits on size, object count
 * and depth hold. The last tests compare different ways to write or read the same archive, byte
 * for byte or error for error.
 */
#include "ArchiveTestSupport.h"

#include "foundation/ErrorDomains.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

#include <QDateTime>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using zv::KeyedArchiver;
using zv::KeyedUnarchiver;
using zv::PropertyListFormat;

namespace {

// A small archivable class in the shape of the catalogue model: scalars, a date, a nested
// object and an array of objects.
class TestItem : public zv::Archivable
{
public:
    // Used by the tests to build items by hand; the unarchiver uses the other constructor.
    TestItem() = default;
    // Reads by key, so the order here needn't match the order of writing, and a key that is absent
    // leaves a default. A constructor can't return a failure: the coder records it, and the caller
    // has to look there. Decoding parent and children runs this same constructor for the nested
    // records.
    explicit TestItem(zv::KeyedUnarchiver &coder)
    {
        identifier = coder.decodeInt64ForKey(QStringLiteral("identifier"));
        name = coder.decodeStringForKey(QStringLiteral("name"));
        price = coder.decodeNumberForKey(QStringLiteral("price"));
        hidden = coder.decodeBoolForKey(QStringLiteral("isHidden"));
        added = coder.decodeDateForKey(QStringLiteral("dateAdded"));
        parent = coder.decodeObjectOfClass<TestItem>(QStringLiteral("parent"));
        children = coder.decodeArrayOfObjectsOfClass<TestItem>(QStringLiteral("children"));
        extra = coder.decodeDictionaryForKey(QStringLiteral("extra"));
        dollar = coder.decodeStringForKey(QStringLiteral("$weird"));
        images = coder.decodeDictionaryOfObjectsOfClass<TestItem>(QStringLiteral("images"));
        // Read last on purpose. The nested items have been decoded by now, so the coder must have
        // gone back to this record's class, or the parent's name would show up here.
        readClassName = coder.currentClassName();
        readHierarchy = coder.currentClassHierarchy();
    }

    // Must equal the name the class is registered under, or its own archives couldn't be read
    // back.
    QString archiveClassName() const override { return QStringLiteral("ZVTestItem"); }
    // Runs from the class itself to its root. ZVTestBase exists only as a name in the archive; no
    // such class is registered.
    QStringList archiveClassHierarchy() const override
    {
        return {QStringLiteral("ZVTestItem"), QStringLiteral("ZVTestBase"),
                QStringLiteral("NSObject")};
    }
    // Optional values are left out when unset, so their keys are missing from the record. A null
    // parent is still written, as a reference to entry 0, the null object.
    void encodeWithCoder(zv::KeyedArchiver &coder) const override
    {
        // Written as an object of its own, so the record holds a reference to the number. The
        // decoding call also accepts a number stored inline, which some of the Python archives
        // use.
        coder.encodeObject(identifier, QStringLiteral("identifier"));
        coder.encodeString(name, QStringLiteral("name"));
        if (price.isValid())
            coder.encodeNumber(price, QStringLiteral("price"));
        coder.encodeBool(hidden, QStringLiteral("isHidden"));
        coder.encodeDate(added, QStringLiteral("dateAdded"));
        coder.encodeObject(parent, QStringLiteral("parent"));
        coder.encodeArrayOfObjects(children, QStringLiteral("children"));
        if (!extra.isEmpty())
            coder.encodeObject(extra, QStringLiteral("extra"));
        if (!dollar.isNull())
            coder.encodeString(dollar, QStringLiteral("$weird"));
        if (!images.isEmpty())
            coder.encodeDictionaryOfObjects(images, QStringLiteral("images"));
    }

    // Defaults for items the tests build by hand; the decoding constructor assigns over them.
    qint64 identifier = 0;
    QString name;
    QString readClassName; // as the coder gave them while decoding
    QStringList readHierarchy;
    // A variant so that "no price" can be told from a price of 0, and so that whole and fractional
    // prices both fit.
    QVariant price;
    bool hidden = false;
    QDateTime added;
    // A shared pointer, because several items may refer to one parent and the tests check that
    // they still do after decoding. Two items that are each other's parent keep themselves alive
    // until one link is cut.
    std::shared_ptr<TestItem> parent;
    QList<std::shared_ptr<TestItem>> children;
    QVariantMap extra;
    QString dollar;
    QMap<QString, std::shared_ptr<TestItem>> images;
};

// Another registered class, for wrong-class checks.
class OtherItem : public zv::Archivable
{
public:
    OtherItem() = default;
    // Reads nothing: this class is only there to be found where another one is expected.
    explicit OtherItem(zv::KeyedUnarchiver &) {}
    QString archiveClassName() const override { return QStringLiteral("ZVOtherItem"); }
    void encodeWithCoder(zv::KeyedArchiver &) const override {}
};

// Keys in no order, sharing long prefixes, one of them outside ASCII, one written twice (the
// later value counts), and how many of them depends on the object: records of a few layouts.
class WideItem : public zv::Archivable
{
public:
    // This class is not registered, so its archives can be written but not decoded to objects. The
    // tests look at them as property lists instead.
    QString archiveClassName() const override { return QStringLiteral("ZVWideItem"); }
    void encodeWithCoder(zv::KeyedArchiver &coder) const override
    {
        coder.encodeInt64(number, QStringLiteral("priceUSD"));
        coder.encodeString(QStringLiteral("first"), QStringLiteral("title"));
        coder.encodeBool(number % 2 == 0, QStringLiteral("discountPriceUSD"));
        coder.encodeDouble(number / 4.0, QStringLiteral("discountPriceEUR"));
        coder.encodeString(QStringLiteral("n%1").arg(number), QStringLiteral("price"));
        // Present only for multiples of 3, which gives objects of this one class records with
        // different sets of keys.
        if (number % 3 == 0)
            coder.encodeBool(true, QStringLiteral("zone"));
        coder.encodeInt64(-number, QStringLiteral("größe"));
        coder.encodeObject(next, QStringLiteral("$next"));
        // Writes the title a second time. The record must keep this value and not "first", with
        // one entry for the key.
        coder.encodeString(QStringLiteral("last %1").arg(number), QStringLiteral("title"));
        coder.encodeBool(number % 5 == 0, QStringLiteral("a"));
    }

    qint64 number = 0;
    zv::ArchivablePtr next;
};

// Registers the classes and holds the helpers that the tests share.
class KeyedArchive : public testing::Test
{
protected:
    // Runs before the first test of a suite. The parameterised suite inherits it, so the same
    // classes get registered more than once in a process, which the registry has to accept.
    static void SetUpTestSuite()
    {
        zv::ArchiveRegistry::registerClass<TestItem>(QStringLiteral("ZVTestItem"));
        zv::ArchiveRegistry::registerClass<OtherItem>(QStringLiteral("ZVOtherItem"));
    }

    // A shared item with just the two fields that most tests need; the rest keep their defaults.
    static std::shared_ptr<TestItem> item(qint64 id, const QString &name)
    {
        auto result = std::make_shared<TestItem>();
        result->identifier = id;
        result->name = name;
        return result;
    }

    // Runs a plistlib script on an archive file; fails the test unless it prints OK.
    static void checkWithPython(const QByteArray &archive, const QString &checks)
    {
        const QString folder = zv::test::makeScratchFolder(QStringLiteral("archive"));
        const QString path
            = zv::test::writeScratchFile(folder, QStringLiteral("a.archive"), archive);
        // The helpers hide how a reference looks: a UID object in a binary archive, a dictionary
        // with the one key CF$UID in XML. The same checks can so run on both formats. The checks
        // are pasted in after them at the top level, so they must not be indented, and OK is
        // printed only if no assertion stopped the script.
        const QString script = QStringLiteral(R"(
import plistlib, sys
from plistlib import UID
with open(sys.argv[1], 'rb') as f:
    p = plistlib.load(f)
objs = p['$objects']
def uidval(uid):
    if isinstance(uid, dict):  # XML form
        assert list(uid) == ['CF$UID'], uid
        return uid['CF$UID']
    assert isinstance(uid, UID), uid
    return uid.data
def obj(uid):
    return objs[uidval(uid)]
def cls(record):
    return obj(record['$class'])
)") + checks + QStringLiteral("\nprint('OK')\n");
        QByteArray out, err;
        // Inside a helper a failed ASSERT leaves only the helper. The test that called it is
        // marked as failed but goes on with its next line.
        ASSERT_EQ(zv::test::runPython(script, {path}, &out, &err), 0) << err.toStdString();
        EXPECT_EQ(out.trimmed(), "OK");
    }
};

// Runs each of its tests once for binary and once for XML, with the format taken from GetParam().
class KeyedArchiveFormats : public KeyedArchive,
                            public testing::WithParamInterface<PropertyListFormat>
{
};

// Builds a small graph with a shared label, repeated nulls and an unset parent, and lets an
// independent reader check the raw records. A round trip alone would miss a mistake that the
// archiver and unarchiver both make.
TEST_P(KeyedArchiveFormats, PythonReadsTheStandardLayout)
{
    auto label = item(77, QStringLiteral("Shared Label"));
    auto release = item(1000, QStringLiteral("Release"));
    release->price = 9.99;
    // One day after the start of 2001, the moment from which archive dates count, so the script
    // expects exactly 86,400 seconds.
    release->added = QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0), Qt::UTC);
    release->parent = label;
    // Two entries hold null, to show that a null inside a dictionary is an object of its own,
    // written once, and not a reference to entry 0.
    release->extra = {{QStringLiteral("large"), QStringLiteral("http://img/l.jpg")},
                      {QStringLiteral("count"), 3},
                      {QStringLiteral("none"), QVariant::fromValue(nullptr)},
                      {QStringLiteral("nothing"), QVariant::fromValue(nullptr)}};
    release->dollar = QStringLiteral("dollar");
    auto track1 = item(1, QStringLiteral("One"));
    track1->parent = label;
    auto track2 = item(2, QStringLiteral("Two"));
    // The first track shares the release's label and the second has no parent, so one archive
    // shows both a shared and a null reference.
    release->children = {track1, track2};

    zv::Error error;
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(release, GetParam(), &error);
    ASSERT_FALSE(error) << error.localizedDescription().toStdString();
    // The eight characters open each binary property list of this version, so they tell which
    // writer ran.
    EXPECT_EQ(data.startsWith("bplist00"), GetParam() == PropertyListFormat::Binary);

    // References are compared directly where sharing matters: equal references mean one record,
    // which equal names alone wouldn't show. The key "$weird" must appear as "$$weird", because
    // keys that start with a dollar sign are the archive's own. The last lines make sure that a
    // class used by several objects is described once.
    checkWithPython(data, QStringLiteral(R"(
assert p['$archiver'] == 'NSKeyedArchiver'
assert p['$version'] == 100000
assert objs[0] == '$null'
root = obj(p['$top']['root'])
c = cls(root)
assert c['$classname'] == 'ZVTestItem', c
assert c['$classes'] == ['ZVTestItem', 'ZVTestBase', 'NSObject'], c
assert obj(root['identifier']) == 1000
assert obj(root['name']) == 'Release'
assert abs(obj(root['price']) - 9.99) < 1e-12
assert root['isHidden'] is False
date = obj(root['dateAdded'])
assert cls(date)['$classname'] == 'NSDate'
assert date['NS.time'] == 86400.0, date
assert obj(root['$$weird']) == 'dollar'
extra = obj(root['extra'])
assert cls(extra)['$classname'] == 'NSDictionary'
keys = [obj(k) for k in extra['NS.keys']]
refs = dict(zip(keys, extra['NS.objects']))
# The null object is one NSNull record, referenced twice.
assert refs['none'] == refs['nothing'] and uidval(refs['none']) != 0
assert cls(obj(refs['none']))['$classes'] == ['NSNull', 'NSObject']
assert list(obj(refs['none'])) == ['$class']
assert {k: obj(refs[k]) for k in ('large', 'count')} == {'large': 'http://img/l.jpg', 'count': 3}
children = obj(root['children'])
assert cls(children)['$classname'] == 'NSArray'
one, two = [obj(u) for u in children['NS.objects']]
assert obj(one['name']) == 'One' and obj(two['name']) == 'Two'
# The label is written once and referenced from the release and the first track.
assert root['parent'] == one['parent'], (root['parent'], one['parent'])
assert uidval(two['parent']) == 0
# One class record per class.
assert root['$class'] == one['$class'] == two['$class']
names = [o['$classname'] for o in objs if isinstance(o, dict) and '$classname' in o]
assert len(names) == len(set(names)), names
)"));
}

TEST_P(KeyedArchiveFormats, RoundTripSharesObjectsAndKeepsValues)
{
    auto label = item(77, QStringLiteral("Label"));
    // A null string, not an empty one: it has to come back null, so the difference must survive
    // the archive.
    auto release = item(1000, QString());
    release->price = qint64(5);
    release->hidden = true;
    // The time has 123 ms after the full second. Archives store seconds as a floating-point
    // number, so this checks that the fraction comes back to the exact millisecond.
    release->added = QDateTime::fromMSecsSinceEpoch(1234567890123, Qt::UTC);
    release->parent = label;
    auto track = item(1, QStringLiteral("One"));
    track->parent = label;
    // The same track twice: the decoded list must have two entries that point to one object.
    release->children = {track, track};
    release->dollar = QString();
    release->images = {{QStringLiteral("release"), label}};

    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(release, GetParam());
    zv::Error error;
    auto back = KeyedUnarchiver::unarchiveObjectOfClass<TestItem>(data, &error);
    ASSERT_FALSE(error) << error.localizedDescription().toStdString();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->identifier, 1000);
    EXPECT_TRUE(back->name.isNull());
    EXPECT_EQ(back->price, QVariant(qint64(5)));
    EXPECT_TRUE(back->hidden);
    EXPECT_EQ(back->added, release->added);
    EXPECT_EQ(back->added.timeSpec(), Qt::UTC);
    ASSERT_TRUE(back->parent);
    EXPECT_EQ(back->parent->name, QStringLiteral("Label"));
    ASSERT_EQ(back->children.size(), 2);
    // Compares pointers, not contents. Two equal copies would fail, and so would a label decoded
    // once for the release and again for the track.
    EXPECT_EQ(back->children[0], back->children[1]);
    EXPECT_EQ(back->children[0]->parent, back->parent);
    EXPECT_EQ(back->images.value(QStringLiteral("release")), back->parent);
}

TEST_P(KeyedArchiveFormats, PlainValuesAndTopLevelKeys)
{
    // A dictionary whose keys needn't be strings, here one integer and one string, which a plain
    // variant map couldn't hold.
    zv::ArchiveDictionary byId;
    byId.insert(qint64(42), QStringLiteral("answer"));
    byId.insert(QStringLiteral("name"), true);
    const QVariantList values{QStringLiteral("text"),
                              qint64(-1),
                              2.5,
                              true,
                              QByteArray("bytes"),
                              QDateTime(QDate(2020, 2, 29), QTime(12, 0), Qt::UTC),
                              QVariant(),
                              QVariantList{},
                              QVariant::fromValue(byId)};

    // Uses the archiver step by step, with several top-level keys and no "root". The order
    // matters: encode, finish, and only then ask for errors and data.
    KeyedArchiver archiver(GetParam());
    archiver.encodeString(QStringLiteral("My Crate"), QStringLiteral("name"));
    archiver.encodeString(QStringLiteral("1.0"), QStringLiteral("version"));
    archiver.encodeObject(values, QStringLiteral("items"));
    archiver.encodeInt64(12, QStringLiteral("count"));
    archiver.finishEncoding();
    ASSERT_FALSE(archiver.error());

    KeyedUnarchiver coder(archiver.encodedData());
    ASSERT_FALSE(coder.error());
    EXPECT_EQ(coder.decodeStringForKey(QStringLiteral("name")), QStringLiteral("My Crate"));
    EXPECT_EQ(coder.decodeStringForKey(QStringLiteral("version")), QStringLiteral("1.0"));
    EXPECT_EQ(coder.decodeIntForKey(QStringLiteral("count")), 12);
    EXPECT_FALSE(coder.containsValueForKey(QStringLiteral("missing")));
    // The second argument is returned because the key is absent. That isn't an error: the coder's
    // error is still unset a few lines below.
    EXPECT_EQ(coder.decodeInt64ForKey(QStringLiteral("missing"), 9), 9);
    const QVariantList back = coder.decodeArrayForKey(QStringLiteral("items"));
    ASSERT_FALSE(coder.error()) << coder.error().localizedDescription().toStdString();
    ASSERT_EQ(back.size(), values.size());
    // The first eight values compare directly, the null and the empty list among them. The ninth
    // is the dictionary with mixed keys, which is taken out and checked by lookup.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(back.at(i), values.at(i)) << i;
    const auto dictionary = back.at(8).value<zv::ArchiveDictionary>();
    EXPECT_EQ(dictionary.value(qint64(42)), QVariant(QStringLiteral("answer")));
    EXPECT_EQ(dictionary.value(QStringLiteral("name")), QVariant(true));
}

INSTANTIATE_TEST_SUITE_P(Both, KeyedArchiveFormats,
                         testing::Values(PropertyListFormat::Binary, PropertyListFormat::Xml),
                         [](const auto &info) {
                             // Gives the two runs readable names in place of the numbers 0 and 1.
                             return info.param == PropertyListFormat::Binary ? "Binary" : "Xml";
                         });

TEST_F(KeyedArchive, ReadsAnArchiveMadeByPlistlib)
{
    // A root array referencing one item twice, the item's name as an NSMutableString record,
    // its identifier as an NSDecimalNumber (12345), a price as a decimal 9.99, its date as an
    // NSDate record, data as an NS.data record, and an inline integer.
    for (const QString &fmt : {QStringLiteral("FMT_BINARY"), QStringLiteral("FMT_XML")}) {
        // A UID is an index into objs, so inserting an entry would shift the references after it.
        // dec stores the mantissa as 16 bytes, lowest first, with a decimal exponent: 999 with
        // exponent -2 is 9.99. The hidden flag is the integer 1, which has to read as true.
        const QByteArray data = zv::test::pythonBytes(QStringLiteral(R"(
import struct
def dec(m, e, neg=False):
    return {'$class': UID(9), 'NS.mantissa': struct.pack('<Q', m) + bytes(8),
            'NS.mantissa.bo': 1, 'NS.exponent': e, 'NS.length': 4, 'NS.negative': neg,
            'NS.compact': True}
objs = ['$null',
        {'$class': UID(2), 'NS.objects': [UID(3), UID(3)]},
        {'$classname': 'NSMutableArray', '$classes': ['NSMutableArray', 'NSArray', 'NSObject']},
        {'$class': UID(4), 'identifier': UID(5), 'name': UID(6), 'price': UID(10),
         'dateAdded': UID(11), 'extra': UID(13), 'isHidden': 1},
        {'$classname': 'ZVTestItem', '$classes': ['ZVTestItem', 'NSObject']},
        dec(12345, 0),
        {'$class': UID(7), 'NS.string': 'Shared'},
        {'$classname': 'NSMutableString', '$classes': ['NSMutableString', 'NSString', 'NSObject']},
        'unused',
        {'$classname': 'NSDecimalNumber', '$classes': ['NSDecimalNumber', 'NSNumber', 'NSObject']},
        dec(999, -2),
        {'$class': UID(12), 'NS.time': 3600.5},
        {'$classname': 'NSDate', '$classes': ['NSDate', 'NSObject']},
        {'$class': UID(14), 'NS.keys': [UID(15)], 'NS.objects': [UID(16)]},
        {'$classname': 'NSMutableDictionary', '$classes': ['NSMutableDictionary', 'NSDictionary', 'NSObject']},
        'blob',
        {'$class': UID(17), 'NS.data': b'\x00\x01'},
        {'$classname': 'NSMutableData', '$classes': ['NSMutableData', 'NSData', 'NSObject']},
       ]
data = dumps({'$archiver': 'NSKeyedArchiver', '$version': 100000,
                       '$top': {'root': UID(1)}, '$objects': objs}, fmt=plistlib.%1)
)")
                                                          .arg(fmt));
        zv::Error error;
        const QVariant root = KeyedUnarchiver::unarchiveObjectWithData(data, &error);
        ASSERT_FALSE(error) << fmt.toStdString() << ": "
                            << error.localizedDescription().toStdString();
        const QVariantList list = root.toList();
        ASSERT_EQ(list.size(), 2);
        auto first = zv::archivableCast<TestItem>(list.at(0));
        auto second = zv::archivableCast<TestItem>(list.at(1));
        ASSERT_TRUE(first);
        EXPECT_EQ(first, second) << "a shared record decodes to one object";
        EXPECT_EQ(first->identifier, 12345);
        EXPECT_EQ(first->name, QStringLiteral("Shared"));
        EXPECT_DOUBLE_EQ(first->price.toDouble(), 9.99);
        EXPECT_TRUE(first->hidden);
        // The record says 3600.5 seconds after the start of 2001, which is one hour and 500 ms.
        EXPECT_EQ(first->added, QDateTime(QDate(2001, 1, 1), QTime(1, 0, 0, 500), Qt::UTC));
        EXPECT_EQ(first->extra.value(QStringLiteral("blob")).toByteArray(),
                  QByteArray("\x00\x01", 2));
    }
}

// Each archive is a well-formed property list except in what it says about objects, so the
// property-list reader lets it through and the unarchiver has to refuse it.
TEST_F(KeyedArchive, HostileArchivesGiveErrors)
{
    // Each entry: a name and the Python that builds `objs` (and optionally `top`).
    struct Case
    {
        const char *name;
        // Python source placed in the middle of a larger script, so it starts at the left margin
        // and leaves its result in objs.
        const char *objects;
    };
    // In the cycles entries 1 and 3 refer to each other, once through arrays and once through
    // constructors. In "wrong type for a key" the name refers to the number 12. "Too deep" nests
    // 300 arrays, each holding a reference to the next; the last is empty, so there is neither a
    // cycle nor a dangling reference and only the depth can stop it.
    const Case cases[] = {
        {"unknown class", "objs = ['$null', {'$class': UID(2)}, {'$classname': 'Evil', '$classes': "
                          "['Evil', 'NSObject']}]"},
        {"cycle through arrays", "objs = ['$null', {'$class': UID(2), 'NS.objects': [UID(3)]},"
                                 " {'$classname': 'NSArray', '$classes': ['NSArray', 'NSObject']},"
                                 " {'$class': UID(2), 'NS.objects': [UID(1)]}]"},
        {"cycle through objects",
         "objs = ['$null', {'$class': UID(2), 'parent': UID(3)},"
         " {'$classname': 'ZVTestItem', '$classes': ['ZVTestItem', 'NSObject']},"
         " {'$class': UID(2), 'parent': UID(1)}]"},
        {"wrong type for a key",
         "objs = ['$null', {'$class': UID(2), 'name': UID(3)},"
         " {'$classname': 'ZVTestItem', '$classes': ['ZVTestItem', 'NSObject']}, 12]"},
        {"wrong class for a key",
         "objs = ['$null', {'$class': UID(2), 'parent': UID(3)},"
         " {'$classname': 'ZVTestItem', '$classes': ['ZVTestItem', 'NSObject']},"
         " {'$class': UID(4)}, {'$classname': 'ZVOtherItem', '$classes': ['ZVOtherItem', "
         "'NSObject']}]"},
        {"reference out of range",
         "objs = ['$null', {'$class': UID(2), 'NS.objects': [UID(99)]},"
         " {'$classname': 'NSArray', '$classes': ['NSArray', 'NSObject']}]"},
        {"record without class", "objs = ['$null', {'name': UID(0)}]"},
        {"class that is no class record", "objs = ['$null', {'$class': UID(0)}]"},
        {"root out of range", "objs = ['$null']; top = {'root': UID(5)}"},
        {"dictionary with fewer values than keys",
         "objs = ['$null', {'$class': UID(2), 'NS.keys': [UID(3)], 'NS.objects': []},"
         " {'$classname': 'NSDictionary', '$classes': ['NSDictionary', 'NSObject']}, 'k']"},
        {"array entries that are no references",
         "objs = ['$null', {'$class': UID(2), 'NS.objects': [1, 2]},"
         " {'$classname': 'NSArray', '$classes': ['NSArray', 'NSObject']}]"},
        {"too deep",
         "objs = ['$null', {'$classname': 'NSArray', '$classes': ['NSArray', 'NSObject']}]\n"
         "for i in range(300):\n"
         "    objs.append({'$class': UID(1), 'NS.objects': [UID(len(objs) + 1)] if i < 299 else "
         "[]})\n"
         "top = {'root': UID(2)}"},
        {"not an archive", "objs = None"},
    };
    for (const Case &c : cases) {
        // The usual top is set first, so a case can replace it by assigning its own. Where objs is
        // None, an ordinary property list without any of the archive's keys is written instead.
        const QByteArray data = zv::test::pythonBytes(
            QStringLiteral(
                "top = {'root': UID(1)}\n%1\n"
                "if objs is None:\n"
                "    data = plistlib.dumps({'hello': 'world'}, fmt=plistlib.FMT_BINARY)\n"
                "else:\n"
                "    data = dumps({'$archiver': 'NSKeyedArchiver', "
                "'$version': 100000, '$top': top, '$objects': objs}, "
                "fmt=plistlib.FMT_BINARY)")
                .arg(QString::fromUtf8(c.objects)));
        // Shows that Python produced something; an empty result would also fail to decode and let
        // the case pass for the wrong reason.
        ASSERT_FALSE(data.isEmpty()) << c.name;
        zv::Error error;
        const QVariant root = KeyedUnarchiver::unarchiveObjectWithData(data, &error);
        EXPECT_FALSE(root.isValid()) << c.name;
        EXPECT_EQ(error.domain(), zv::kCocoaErrorDomain) << c.name;
        // All kinds of damage share one code, so callers needn't know the cases; the message
        // carries the detail.
        EXPECT_EQ(error.code(), zv::CocoaError::CoderReadCorrupt) << c.name;
        EXPECT_FALSE(error.localizedDescription().isEmpty()) << c.name;
    }
}

// Asked to, the unarchiver leaves out the array elements it cannot read (an unknown class, a
// record whose parent cannot be read, and a second one sharing that parent) and keeps the
// rest; otherwise the archive fails as a whole.
TEST_F(KeyedArchive, UnreadableArrayElementsCanBeLeftOut)
{
    // The array refers to entries 3, 5, 6, 8 and 9. Entry 5 is of an unknown class. Entries 6 and
    // 8 share entry 11 as parent, and that one fails because its name refers to the number 12.
    // That leaves 3 and 9, named "first" and "last".
    const QByteArray data = zv::test::pythonBytes(QStringLiteral(R"(
item = {'$classname': 'ZVTestItem', '$classes': ['ZVTestItem', 'NSObject']}
objs = ['$null',
        {'$class': UID(2), 'NS.objects': [UID(3), UID(5), UID(6), UID(8), UID(9)]},
        {'$classname': 'NSArray', '$classes': ['NSArray', 'NSObject']},
        {'$class': UID(4), 'name': UID(10)},
        item,
        {'$class': UID(7)},
        {'$class': UID(4), 'parent': UID(11)},
        {'$classname': 'Evil', '$classes': ['Evil', 'NSObject']},
        {'$class': UID(4), 'parent': UID(11)},
        {'$class': UID(4), 'name': UID(12)},
        'first',
        {'$class': UID(4), 'name': UID(13)},
        'last',
        12]
data = dumps({'$archiver': 'NSKeyedArchiver', '$version': 100000,
              '$top': {'root': UID(1)}, '$objects': objs}, fmt=plistlib.FMT_BINARY)
)"));
    zv::Error error;
    // The default: one unreadable element fails the whole archive.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(data, &error).isValid());
    EXPECT_TRUE(error);

    KeyedUnarchiver coder(data);
    // Has to be set before the array is decoded.
    coder.setSkipsUnreadableArrayElements(true);
    const QVariantList list = coder.decodeObjectForKey(QStringLiteral("root")).toList();
    // Elements left out are counted and don't leave an error behind, so a caller who wants to know
    // about losses must ask for the count.
    EXPECT_FALSE(coder.error()) << coder.error().localizedDescription().toStdString();
    // The second item with the bad parent counts as well, although that parent had already failed
    // when it was reached.
    EXPECT_EQ(coder.skippedArrayElementCount(), 3);
    QStringList names;
    for (const QVariant &entry : list)
        names.append(zv::archivableCast<TestItem>(entry)->name);
    EXPECT_EQ(names, (QStringList{"first", "last"}));
}

TEST_F(KeyedArchive, ArrayElementsAreReadEachOnItsOwn)
{
    // Elements 2 and 4 of the root array are of a class no one registered; 1 and 3 share a
    // parent, which they still share when read.
    const QByteArray data = zv::test::pythonBytes(QStringLiteral(
        "objs = ['$null', {'$class': UID(2), 'NS.objects': [UID(3), UID(6), UID(8), UID(6)]},\n"
        "  {'$classname': 'NSMutableArray', '$classes': ['NSMutableArray', 'NSArray', "
        "'NSObject']},\n"
        "  {'$class': UID(4), 'identifier': 1, 'parent': UID(5)},\n"
        "  {'$classname': 'ZVTestItem', '$classes': ['ZVTestItem', 'NSObject']},\n"
        "  {'$class': UID(4), 'identifier': 9},\n"
        "  {'$class': UID(7)},\n"
        "  {'$classname': 'ZVFutureItem', '$classes': ['ZVFutureItem', 'NSObject']},\n"
        "  {'$class': UID(4), 'identifier': 3, 'parent': UID(5)}]\n"
        "data = dumps({'$archiver': 'NSKeyedArchiver', '$version': 100000,\n"
        "  '$top': {'root': UID(1)}, '$objects': objs}, fmt=plistlib.FMT_BINARY)"));
    ASSERT_FALSE(data.isEmpty());
    zv::Error error;
    QList<zv::Error> skipped;
    const QVariantList elements
        = KeyedUnarchiver::unarchiveArrayElementsWithData(data, &error, &skipped);
    // The error speaks for the archive as a whole. Trouble with single elements goes to the
    // separate list.
    EXPECT_FALSE(error);
    ASSERT_EQ(elements.size(), 2);
    const auto first = zv::archivableCast<TestItem>(elements.at(0));
    // The third element is at index 1: the readable ones move together and keep their order.
    const auto third = zv::archivableCast<TestItem>(elements.at(1));
    ASSERT_TRUE(first && third);
    EXPECT_EQ(first->identifier, 1);
    EXPECT_EQ(third->identifier, 3);
    ASSERT_TRUE(first->parent);
    EXPECT_EQ(first->parent->identifier, 9);
    // Elements 2 and 4 are the same reference, and each use is reported, so the list has as many
    // entries as there are gaps in the array.
    ASSERT_EQ(skipped.size(), 2);
    EXPECT_TRUE(skipped.first().localizedDescription().contains(QStringLiteral("ZVFutureItem")));

    // A readable array comes whole; anything that is no array of elements fails whole.
    const QVariantList list{zv::archivableVariant(item(5, QStringLiteral("A"))),
                            QStringLiteral("text")};
    // The list mixes an object and a plain string, so elements needn't be archivable objects to be
    // returned.
    EXPECT_EQ(KeyedUnarchiver::unarchiveArrayElementsWithData(
                  KeyedArchiver::archivedDataWithRootObject(QVariant(list)), &error, &skipped)
                  .size(),
              2);
    EXPECT_FALSE(error);
    // The second value is a good archive whose root is a single object. It is refused because
    // there are no elements to read one by one.
    for (const QByteArray &bad :
         {QByteArray("not an archive"), KeyedArchiver::archivedDataWithRootObject(
                                            zv::archivableVariant(item(5, QStringLiteral("A"))))}) {
        // Emptied first, so that the check below sees only what this call adds.
        skipped.clear();
        EXPECT_TRUE(
            KeyedUnarchiver::unarchiveArrayElementsWithData(bad, &error, &skipped).isEmpty());
        EXPECT_TRUE(error);
        EXPECT_TRUE(skipped.isEmpty());
    }
}

// Cuts an archive at many lengths, then reads the full one under limits that are each just too
// tight, and at last under the stricter preset, which it must pass.
TEST_F(KeyedArchive, TruncatedAndOversizedArchivesGiveErrors)
{
    auto release = item(1, QStringLiteral("Release"));
    release->children = {item(2, QStringLiteral("A")), item(3, QStringLiteral("B"))};
    for (const PropertyListFormat format : {PropertyListFormat::Binary, PropertyListFormat::Xml}) {
        const QByteArray data = KeyedArchiver::archivedDataWithRootObject(release, format);
        // Any cut of a binary archive, and any cut of an XML archive before its top-level
        // dictionary closes (a missing "</plist>" alone loses nothing).
        const bool xml = format == PropertyListFormat::Xml;
        // The loop stays below this length, so an XML archive is cut before its last closing
        // dictionary tag and a binary one loses at least its last byte.
        const qsizetype end = xml ? data.lastIndexOf("</dict>") : data.size();
        // Starts at 0, so empty input is covered. XML is cut at each seventh length, binary at
        // each one.
        for (qsizetype n = 0; n < end; n += (xml ? 7 : 1)) {
            zv::Error error;
            const QVariant root = KeyedUnarchiver::unarchiveObjectWithData(data.left(n), &error);
            EXPECT_TRUE(error) << "prefix " << n;
            EXPECT_FALSE(root.isValid()) << "prefix " << n;
        }

        zv::ArchiveLimits tiny;
        // The null entry, the release, its class, its strings and its children are already more
        // than five objects.
        tiny.maxObjects = 5;
        zv::Error error;
        KeyedUnarchiver::unarchiveObjectWithData(data, &error, tiny);
        EXPECT_EQ(error.code(), zv::CocoaError::CoderReadCorrupt);

        zv::ArchiveLimits small;
        // One byte less than the archive has, so the size is refused at the closest possible
        // limit.
        small.maxBytes = data.size() - 1;
        KeyedUnarchiver::unarchiveObjectWithData(data, &error, small);
        EXPECT_EQ(error.code(), zv::CocoaError::CoderReadCorrupt);

        zv::ArchiveLimits shallow;
        shallow.maxDepth = 2; // the release, its children array, a child: three levels
        KeyedUnarchiver::unarchiveObjectWithData(data, &error, shallow);
        EXPECT_EQ(error.code(), zv::CocoaError::CoderReadCorrupt);

        // The preset must leave room for ordinary archives, or the refusals above could come from
        // limits that nothing passes.
        EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(data, &error,
                                                             KeyedUnarchiver::untrustedLimits())
                        .isValid());
    }
}

// Writing a cycle works because an object is known by its reference before its fields are written.
// Reading it can't: an item decodes its parent inside its own constructor, so the first item
// doesn't exist yet when the second one asks for it.
TEST_F(KeyedArchive, CyclesAreWrittenButRefusedOnReading)
{
    auto a = item(1, QStringLiteral("A"));
    auto b = item(2, QStringLiteral("B"));
    a->parent = b;
    b->parent = a;
    zv::Error error;
    const QByteArray data
        = KeyedArchiver::archivedDataWithRootObject(a, PropertyListFormat::Binary, &error);
    // Done only after the archive is written, since the cycle is what it has to contain. Without
    // it the two shared pointers would hold each other and neither item would be freed.
    a->parent.reset(); // break the cycle of the test objects themselves
    ASSERT_FALSE(error);
    // The second item's parent must be the very reference the archive starts from, so the cycle is
    // in the file and wasn't cut while writing.
    checkWithPython(data, QStringLiteral(R"(
root = obj(p['$top']['root'])
other = obj(root['parent'])
assert other['parent'] == p['$top']['root']
)"));
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(data, &error).isValid());
    EXPECT_EQ(error.code(), zv::CocoaError::CoderReadCorrupt);
}

// Goes through the ways a root can disagree with what the caller asked for: another class, a plain
// value, null, or no root at all.
TEST_F(KeyedArchive, TypedDecodingChecksClasses)
{
    const QByteArray other
        = KeyedArchiver::archivedDataWithRootObject(std::make_shared<OtherItem>());
    zv::Error error;
    // Both classes are registered and the archive is intact, so only the class check can refuse
    // it.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectOfClass<TestItem>(other, &error));
    EXPECT_EQ(error.code(), zv::CocoaError::CoderReadCorrupt);

    const QByteArray text = KeyedArchiver::archivedDataWithRootObject(QStringLiteral("text"));
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectOfClass<TestItem>(text, &error));
    EXPECT_TRUE(error);
    // The same bytes read well when no class is demanded. The error from the typed call must be
    // gone afterwards.
    EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(text, &error),
              QVariant(QStringLiteral("text")));
    EXPECT_FALSE(error);

    // A null root is a value, not an error; a missing root is.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(
                     KeyedArchiver::archivedDataWithRootObject(QVariant()), &error)
                     .isValid());
    // A null root gives the same invalid variant as a failure, so the error is the only way to
    // tell them apart.
    EXPECT_FALSE(error);
    // Finished without encoding anything: a proper archive with no "root" key. It gets a code of
    // its own, since nothing in it is corrupt.
    KeyedArchiver empty;
    empty.finishEncoding();
    KeyedUnarchiver::unarchiveObjectWithData(empty.encodedData(), &error);
    EXPECT_EQ(error.code(), zv::CocoaError::CoderValueNotFound);
}

TEST_F(KeyedArchive, UnsupportedValuesFailTheArchive)
{
    zv::Error error;
    // A URL has no form in these archives. It sits inside a list, and the whole archive must come
    // out empty, not a list with a hole in it.
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(
        QVariantList{QUrl(QStringLiteral("http://example.com"))}, PropertyListFormat::Binary,
        &error);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(error.domain(), zv::kCocoaErrorDomain);
}

TEST_F(KeyedArchive, ClassesNotRegisteredFallBackAlongTheirHierarchyOnly)
{
    // "ZVSubItem" is unknown, but its $classes name the registered ZVTestItem; the decoder
    // sees the record's own class and hierarchy (its strings only).
    for (const char *format : {"FMT_XML", "FMT_BINARY"}) {
        // The first record's class is unknown, but the next name in its hierarchy is registered.
        // Its parent's hierarchy contains the number 7, which must be dropped without failing the
        // record.
        const QByteArray data = zv::test::pythonBytes(QStringLiteral(R"(
objs = ['$null', {'$class': UID(2), 'name': UID(3), 'parent': UID(4)},
        {'$classname': 'ZVSubItem', '$classes': ['ZVSubItem', 'ZVTestItem', 'NSObject']}, 'sub',
        {'$class': UID(5)}, {'$classname': 'ZVTestItem', '$classes': ['ZVTestItem', 7]}]
data = dumps({'$archiver': 'NSKeyedArchiver', '$version': 100000,
                       '$top': {'root': UID(1)}, '$objects': objs}, fmt=plistlib.%1)
)")
                                                          .arg(QLatin1String(format)));
        zv::Error error;
        auto object = KeyedUnarchiver::unarchiveObjectOfClass<TestItem>(data, &error);
        ASSERT_TRUE(object) << format << ": " << error.localizedDescription().toStdString();
        EXPECT_EQ(object->name, QStringLiteral("sub")) << format;
        EXPECT_EQ(object->readClassName, QStringLiteral("ZVSubItem")) << format;
        EXPECT_EQ(object->readHierarchy,
                  QStringList({QStringLiteral("ZVSubItem"), QStringLiteral("ZVTestItem"),
                               QStringLiteral("NSObject")}))
            << format;
        ASSERT_TRUE(object->parent) << format;
        EXPECT_EQ(object->parent->readHierarchy, QStringList{QStringLiteral("ZVTestItem")})
            << format;
    }
}

TEST_F(KeyedArchive, BinaryArchivesAreTheirPropertyListWrittenAgain)
{
    // The archiver writes its records as the property-list writer writes the same tree (keys
    // in order, the later of equal keys, equal values once), whatever records it wrote before,
    // in this archive or in earlier ones.
    QVariantList wide;
    // Links each object to the one before, so that records of different layouts get written inside
    // one another.
    std::shared_ptr<WideItem> previous;
    for (int i = 0; i < 12; ++i) {
        auto object = std::make_shared<WideItem>();
        // 7 shares no factor with 2, 3 or 5, so the numbers give many mixes of the conditions in
        // encodeWithCoder. Object 5 gets 35, which is odd, not a multiple of 3 and a multiple of
        // 5, as the last check expects.
        object->number = i * 7;
        // Objects 0, 4 and 8 refer to an item of the other class and so end the chain. Object 7,
        // for one, leads through 6 and 5 to 4.
        if (i % 4)
            object->next = previous;
        else
            object->next = item(i, QStringLiteral("Item %1").arg(i));
        previous = object;
        wide.append(zv::archivableVariant(object));
    }
    auto release = item(1, QStringLiteral("Release"));
    release->price = 2.5;
    release->added = QDateTime::fromMSecsSinceEpoch(1234567890123, Qt::UTC);
    release->dollar = QStringLiteral("dollar");
    for (int i = 0; i < 3; ++i)
        release->children.append(item(10 + i, QStringLiteral("Track %1").arg(i)));
    // Puts wide objects inside a dictionary of another class, so records of both classes alternate
    // in one archive.
    release->extra = {{QStringLiteral("flag"), true}, {QStringLiteral("other"), false},
                      {QStringLiteral("list"), wide.mid(0, 3)}};
    // The order of the rows matters. The same object is written twice in a row, then another
    // class, then a mix, so that anything the archiver keeps from one archive to the next would
    // show in the bytes.
    const struct
    {
        const char *name;
        QVariant root;
    } archives[] = {
        {"objects of several layouts", wide},
        {"one of them", wide.value(4)},
        {"the same again", wide.value(4)},
        {"another class", zv::archivableVariant(release)},
        {"both", QVariantList{zv::archivableVariant(release), wide.value(7), wide.value(6)}},
    };
    for (const auto &archive : archives) {
        SCOPED_TRACE(archive.name);
        zv::Error error;
        const QByteArray data = KeyedArchiver::archivedDataWithRootObject(archive.root,
                                                                          PropertyListFormat::Binary,
                                                                          &error);
        ASSERT_FALSE(error) << error.localizedDescription().toStdString();
        const QVariant tree = zv::PropertyListSerialization::propertyListFromData(data, &error);
        ASSERT_FALSE(error) << error.localizedDescription().toStdString();
        // The archive is read into a plain tree and written again by the general writer. Equal
        // bytes mean that both agree on key order, on shared values and on the layout of the file,
        // and not just on the content.
        EXPECT_EQ(zv::PropertyListSerialization::dataFromPropertyList(tree,
                                                                      PropertyListFormat::Binary),
                  data);
    }
    // The later of the two titles is the one written.
    checkWithPython(KeyedArchiver::archivedDataWithRootObject(wide.value(5)),
                    QStringLiteral("root = obj(p['$top']['root'])\n"
                                   "assert obj(root['title']) == 'last 35', root\n"
                                   "assert root['priceUSD'] == 35 and root['größe'] == -35, root\n"
                                   "assert root['discountPriceUSD'] is False, root\n"
                                   "assert 'zone' not in root and root['a'] is True, root\n"));
}

// Six threads decode one archive at the same time while one of them also writes to the class
// registry, so lookup and registration have to get along.
TEST_F(KeyedArchive, DecodesOnManyThreadsAtOnce)
{
    auto release = item(1, QStringLiteral("Release"));
    for (int i = 0; i < 20; ++i)
        release->children.append(item(100 + i, QStringLiteral("Track %1").arg(i)));
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(release);
    // The threads only count. The comparison happens after they have ended, in the test's own
    // thread.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // The thread number is captured by value because the loop changes it; the rest is captured
        // by reference and has to outlive the threads.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 30; ++i) {
                // Thread 0 registers at rounds 0, 10 and 20, under a name that is already taken by
                // the same class, so what the others decode must not change.
                if (t == 0 && i % 10 == 0) // registering while others decode
                    zv::ArchiveRegistry::registerClass<OtherItem>(QStringLiteral("ZVOtherItem"));
                auto back = KeyedUnarchiver::unarchiveObjectOfClass<TestItem>(data);
                if (back && back->children.size() == 20)
                    ++good;
            }
        });
    }
    // All threads must end before the count is read and before the data they refer to goes away.
    for (auto &thread : threads)
        thread.join();
    // 6 threads with 30 rounds each; one failed or incomplete decode makes the number smaller.
    EXPECT_EQ(good.load(), 180);
}

} // namespace

// Two readers have to behave alike, on good archives and on damaged ones. The test doesn't say
// which changed archives should be readable, only that both readers come to the same result.
TEST_F(KeyedArchive, ReadingInPlaceGivesWhatTheValueTreeGave)
{
    // Binary archives are read in place; the same archives read through their whole
    // property-list value must give the same objects and refuse with the same errors.
    const auto expectSame = [](const QByteArray &data, const std::string &what,
                               const zv::ArchiveLimits &limits = {}) {
        // Each reader gets an error of its own, so one can't cover up what the other reports.
        zv::Error inPlaceError;
        zv::Error treeError;
        const QVariant inPlace
            = KeyedUnarchiver::unarchiveObjectWithData(data, &inPlaceError, limits);
        const QVariant tree = zv::detail::unarchiveThroughValueTree(data, &treeError, limits);
        EXPECT_EQ(inPlaceError.domain(), treeError.domain()) << what;
        EXPECT_EQ(inPlaceError.code(), treeError.code()) << what;
        // Even the wording must match, which means that both readers have to find the same problem
        // first when an archive has several.
        EXPECT_EQ(inPlaceError.localizedDescription(), treeError.localizedDescription()) << what;
        // Stops this comparison if only one reader succeeded; the loops that call it go on with
        // the next archive.
        ASSERT_EQ(inPlace.isValid(), tree.isValid()) << what;
        if (inPlace.isValid()) {
            // Decoded objects are separate instances and can't be compared directly, so both are
            // archived again. Sharing is compared as well, because an object referenced twice is
            // written once.
            EXPECT_EQ(KeyedArchiver::archivedDataWithRootObject(inPlace, PropertyListFormat::Xml),
                      KeyedArchiver::archivedDataWithRootObject(tree, PropertyListFormat::Xml))
                << what;
        }
    };

    auto label = item(77, QStringLiteral("Label"));
    auto release = item(1000, QStringLiteral("Release"));
    release->price = 9.99;
    release->hidden = true;
    release->added = QDateTime::fromMSecsSinceEpoch(1234567890123, Qt::UTC);
    release->parent = label;
    // The second title has a letter outside ASCII and a symbol that needs two UTF-16 units, so
    // both readers must decode such strings alike.
    release->children = {item(1, QStringLiteral("One")), item(2, QStringLiteral("Twö 𝄞"))};
    release->children[0]->parent = label;
    release->extra = {{QStringLiteral("count"), qint64(3)}, {QStringLiteral("blob"), QByteArray("\x00\x01", 2)}};
    release->dollar = QStringLiteral("dollar");
    release->images = {{QStringLiteral("release"), label}};
    zv::ArchiveDictionary byId;
    byId.insert(qint64(42), QStringLiteral("answer"));
    byId.insert(QStringLiteral("name"), true);
    // Puts plain values, a null, a dictionary with mixed keys and the whole release into one list,
    // for a root that isn't an object.
    const QVariantList values{QStringLiteral("text"), qint64(-1), 2.5, QVariant(),
                              QVariant::fromValue(byId), zv::archivableVariant(release)};
    const QByteArray ours
        = KeyedArchiver::archivedDataWithRootObject(release, PropertyListFormat::Binary);
    const QByteArray plain
        = KeyedArchiver::archivedDataWithRootObject(values, PropertyListFormat::Binary);
    // Python's writer: decimals, a mutable string, a date, data, a set, a repeated record.
    const QByteArray python = zv::test::pythonBytes(QStringLiteral(R"(
import struct
objs = ['$null',
        {'$class': UID(2), 'NS.objects': [UID(3), UID(3), UID(8)]},
        {'$classname': 'NSMutableSet', '$classes': ['NSMutableSet', 'NSSet', 'NSObject']},
        {'$class': UID(4), 'identifier': UID(5), 'name': UID(6), 'dateAdded': UID(9),
         'isHidden': 1, 'price': 1.5},
        {'$classname': 'ZVTestItem', '$classes': ['ZVTestItem', 'NSObject']},
        {'$class': UID(7), 'NS.mantissa': struct.pack('<Q', 12345) + bytes(8),
         'NS.mantissa.bo': 1, 'NS.exponent': 0, 'NS.length': 4, 'NS.negative': False},
        {'$class': UID(10), 'NS.string': 'Shared'},
        {'$classname': 'NSDecimalNumber', '$classes': ['NSDecimalNumber', 'NSObject']},
        {'$class': UID(11), 'NS.data': b'\x00\x01'},
        {'$class': UID(12), 'NS.time': 3600.5},
        {'$classname': 'NSMutableString', '$classes': ['NSMutableString', 'NSObject']},
        {'$classname': 'NSMutableData', '$classes': ['NSMutableData', 'NSObject']},
        {'$classname': 'NSDate', '$classes': ['NSDate', 'NSObject']}]
data = dumps({'$archiver': 'NSKeyedArchiver', '$version': 100000,
              '$top': {'root': UID(1)}, '$objects': objs}, fmt=plistlib.FMT_BINARY)
)"));
    // Without this, a failed Python run would leave nothing to cut or change and the loops below
    // would pass without a check.
    ASSERT_FALSE(python.isEmpty());
    const std::pair<const char *, QByteArray> archives[] = {
        {"ours", ours}, {"plain values", plain}, {"python", python}};
    for (const auto &[name, data] : archives) {
        expectSame(data, name);
        // The three limits are tried one at a time, so each refusal has a single cause, and both
        // readers must notice it in the same way.
        zv::ArchiveLimits tiny;
        tiny.maxObjects = 5;
        zv::ArchiveLimits shallow;
        shallow.maxDepth = 2;
        zv::ArchiveLimits small;
        small.maxBytes = data.size() - 1;
        for (const zv::ArchiveLimits &limits :
             {tiny, shallow, small, KeyedUnarchiver::untrustedLimits()})
            expectSame(data, std::string(name) + " within limits", limits);
        // Every cut, and every byte changed (to 0, to 0xff or its low bit flipped, in turn).
        for (qsizetype n = 0; n < data.size(); ++n)
            expectSame(data.left(n), std::string(name) + " cut at " + std::to_string(n));
        for (qsizetype at = 0; at < data.size(); ++at) {
            QByteArray changed = data;
            // The position decides the change: byte 0 becomes 0, byte 1 becomes 0xff, byte 2 has
            // its low bit flipped, and so on. The flip often gives a number that is off by one and
            // still plausible. A byte that already has the new value leaves the archive as it was,
            // which is still a fair comparison.
            changed[at] = at % 3 == 0 ? char(0) : at % 3 == 1 ? char(0xff) : char(data[at] ^ 1);
            expectSame(changed, std::string(name) + " byte " + std::to_string(at) + " changed");
        }
    }
}
