/*
 * Checks that property lists survive writing and reading in binary and XML, and that bad values,
 * bad bytes and missing files give errors. Shared sample values go through the serializer and
 * back, and through Python's plistlib in both directions as an independent judge. Small builders
 * assemble binary lists byte by byte for forms the writer is not asked to produce. Those bytes are
 * read by the serializer and, for comparison, by the libplist route or by a reader that looks keys
 * up in place. Error objects are tested together with the returned value, since a failed read
 * gives an invalid value.
 */
#include "ArchiveTestSupport.h"

#include "foundation/BinaryPropertyListReader.h"
#include "foundation/ErrorDomains.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/PropertyList.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <gtest/gtest.h>

using zv::PropertyListFormat;
using zv::PropertyListSerialization;

namespace {

// Gives one value of each kind the format tests rely on. The Python script repeats these values
// literally, so a change here needs the same change there.
QVariant sampleValue()
{
    QVariantMap nested{{QStringLiteral("empty list"), QVariantList()},
                       {QStringLiteral("empty map"), QVariantMap()}};
    // Enough objects for two-byte references and long length markers.
    QVariantList many;
    // Even positions hold numbers and odd ones text: 4 gives 4000 and 5 gives "entry 5". The 300
    // entries are all different, so sharing equal objects cannot bring the count down to what
    // one-byte references can address.
    for (int i = 0; i < 300; ++i)
        many.append(i % 2 ? QVariant(QStringLiteral("entry %1").arg(i)) : QVariant(i * 1000));
    // Several entries sit on an edge. The text of 70000 characters is longer than a two-byte
    // length can express, "big" is 2^53 + 1 and would lose its last unit if it passed through a
    // double, and the text mixes characters outside ASCII with ones XML must escape. The byte
    // array is given its length of 11 because it begins with a NUL, which would otherwise end it
    // at once.
    return QVariantMap{
        {QStringLiteral("many"), many},
        {QStringLiteral("long text"), QString(70000, QLatin1Char('x'))},
        {QStringLiteral("text"), QStringLiteral("Ünïcødé – 日本 \"<&>\"")},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("negative"), qint64(-42)},
        {QStringLiteral("big"), qint64(9007199254740993LL)},
        {QStringLiteral("int"), 7},
        {QStringLiteral("real"), 9.99},
        {QStringLiteral("yes"), true},
        {QStringLiteral("no"), false},
        {QStringLiteral("date"),
         QDateTime::fromString(QStringLiteral("2009-03-14T15:09:26.535Z"), Qt::ISODateWithMs)},
        {QStringLiteral("data"), QByteArray("\x00\x01\xff payload", 11)},
        {QStringLiteral("list"), QStringList{QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("nested"), nested},
    };
}

// Carries the format as the test parameter, so each test body below runs once for binary and once
// for XML.
class PropertyListFormats : public testing::TestWithParam<PropertyListFormat>
{
};

TEST_P(PropertyListFormats, RoundTripKeepsEveryType)
{
    zv::Error error;
    const QVariant value = sampleValue();
    const QByteArray data
        = PropertyListSerialization::dataFromPropertyList(value, GetParam(), &error);
    ASSERT_FALSE(error) << error.localizedDescription().toStdString();
    ASSERT_FALSE(data.isEmpty());
    EXPECT_EQ(data.startsWith("bplist00"), GetParam() == PropertyListFormat::Binary);

    // Starts as Binary, so the XML run shows that reading really sets it.
    PropertyListFormat found = PropertyListFormat::Binary;
    const QVariant back = PropertyListSerialization::propertyListFromData(data, &error, &found);
    ASSERT_FALSE(error) << error.localizedDescription().toStdString();
    EXPECT_EQ(found, GetParam());
    // The sample holds forms such as QStringList and int, so the result is compared with the
    // normalized value. Dates are taken out of both maps because XML drops the 535 milliseconds;
    // they are checked separately below.
    QVariantMap expectedMap = PropertyListSerialization::normalized(value).toMap();
    QVariantMap backMap = back.toMap();
    expectedMap.remove(QStringLiteral("date"));
    backMap.remove(QStringLiteral("date"));
    EXPECT_EQ(backMap, expectedMap);
    const QVariantMap map = back.toMap();
    EXPECT_EQ(map.value(QStringLiteral("negative")).toLongLong(), -42);
    EXPECT_EQ(map.value(QStringLiteral("date")).toDateTime().timeSpec(), Qt::UTC);
    // Binary dates keep milliseconds; XML dates are whole seconds.
    const qint64 expected
        = QDateTime::fromString(QStringLiteral("2009-03-14T15:09:26.535Z"), Qt::ISODateWithMs)
              .toMSecsSinceEpoch();
    // For XML the expected time is cut to whole seconds by integer division: 1237043366535 becomes
    // 1237043366000.
    const qint64 ms = map.value(QStringLiteral("date")).toDateTime().toMSecsSinceEpoch();
    if (GetParam() == PropertyListFormat::Binary)
        EXPECT_EQ(ms, expected);
    else
        EXPECT_EQ(ms, expected / 1000 * 1000);
}

TEST_P(PropertyListFormats, PythonReadsWhatWeWrite)
{
    const QString folder = zv::test::makeScratchFolder(QStringLiteral("plist"));
    const QByteArray data
        = PropertyListSerialization::dataFromPropertyList(sampleValue(), GetParam());
    const QString path = zv::test::writeScratchFile(folder, QStringLiteral("sample.plist"), data);
    // A raw string, so the backslashes reach Python untouched and Python itself decodes the byte
    // escapes. The date may differ by less than a second, which covers the 0.535 seconds missing
    // from XML.
    const QString script = QStringLiteral(R"(
import plistlib, sys, datetime
with open(sys.argv[1], 'rb') as f:
    p = plistlib.load(f)
assert p['text'] == 'Ünïcødé – 日本 "<&>"', p['text']
assert p['empty'] == ''
assert p['negative'] == -42 and p['big'] == 9007199254740993 and p['int'] == 7
assert abs(p['real'] - 9.99) < 1e-12
assert p['yes'] is True and p['no'] is False
assert abs((p['date'] - datetime.datetime(2009, 3, 14, 15, 9, 26, 535000)).total_seconds()) < 1, p['date']
assert p['data'] == b'\x00\x01\xff payload', p['data']
assert p['list'] == ['a', 'b']
assert p['nested'] == {'empty list': [], 'empty map': {}}
assert p['many'] == [f'entry {i}' if i % 2 else i * 1000 for i in range(300)]
assert p['long text'] == 'x' * 70000
print('OK')
)");
    QByteArray out, err;
    // A failed assertion ends Python with a nonzero code, and its traceback is shown through the
    // error output. The OK below proves that the script ran to its last line.
    ASSERT_EQ(zv::test::runPython(script, {path}, &out, &err), 0) << err.toStdString();
    EXPECT_EQ(out.trimmed(), "OK");
}

TEST_P(PropertyListFormats, WeReadWhatPythonWrites)
{
    // The constant's name is pasted into the script after "plistlib.", so it must match Python's
    // spelling.
    const QString fmt = GetParam() == PropertyListFormat::Binary ? QStringLiteral("FMT_BINARY")
                                                                 : QStringLiteral("FMT_XML");
    const QByteArray data = zv::test::pythonBytes(
        QStringLiteral("import datetime\n"
                       "data = plistlib.dumps({'s': 'héllo', 'i': -3, 'r': 0.5, 'b': True,"
                       " 'd': datetime.datetime(2001, 1, 1, 0, 0, 1), 'x': b'\\x01\\x02',"
                       " 'a': [1, [2, {'k': 'v'}]]}, fmt=plistlib.%1)")
            .arg(fmt));
    zv::Error error;
    const QVariantMap map = PropertyListSerialization::propertyListFromData(data, &error).toMap();
    ASSERT_FALSE(error) << error.localizedDescription().toStdString();
    EXPECT_EQ(map.value(QStringLiteral("s")).toString(), QStringLiteral("héllo"));
    EXPECT_EQ(map.value(QStringLiteral("i")).toLongLong(), -3);
    EXPECT_EQ(map.value(QStringLiteral("r")).toDouble(), 0.5);
    // Checks the stored type, because a number 1 would also convert to true.
    EXPECT_EQ(map.value(QStringLiteral("b")).metaType().id(), QMetaType::Bool);
    EXPECT_EQ(map.value(QStringLiteral("d")).toDateTime(),
              QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1), Qt::UTC));
    EXPECT_EQ(map.value(QStringLiteral("x")).toByteArray(), QByteArray("\x01\x02"));
    const QVariantList list = map.value(QStringLiteral("a")).toList();
    // Stops the test on a wrong size, since the at(1) below must not go past the end.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(1).toList().at(1).toMap().value(QStringLiteral("k")).toString(),
              QStringLiteral("v"));
}

INSTANTIATE_TEST_SUITE_P(Both, PropertyListFormats,
                         testing::Values(PropertyListFormat::Binary, PropertyListFormat::Xml),
                         [](const auto &info) {
                             // The returned name becomes the end of the test's name, where
                             // GoogleTest accepts no spaces or dashes.
                             return info.param == PropertyListFormat::Binary ? "Binary" : "Xml";
                         });

TEST(PropertyList, ValuesThatAreNoPropertyListAreRefused)
{
    struct Case
    {
        const char *name;
        QVariant value;
    };
    // One list, then 600 more around it: 601 levels, with a plain number inside that would be
    // accepted by itself. Depth is the only reason to refuse it.
    QVariant deep = QVariantList{1};
    for (int i = 0; i < 600; ++i)
        deep = QVariantList{deep};
    // The nested entries show that the check goes into lists and hashes. The unsigned value is
    // 2^63, one more than the largest signed 64-bit integer.
    const Case cases[] = {
        {"null", QVariant()},
        {"url", QVariant(QUrl(QStringLiteral("http://example.com/")))},
        {"nested null", QVariantList{1, QVariant()}},
        {"invalid date", QDateTime()},
        {"unsigned above the signed range", QVariant(quint64(1) << 63)},
        {"url in a hash", QVariantHash{{QStringLiteral("u"), QUrl(QStringLiteral("http://x/"))}}},
        {"nested too deeply", deep},
    };
    for (const PropertyListFormat format : {PropertyListFormat::Binary, PropertyListFormat::Xml}) {
        for (const Case &c : cases) {
            zv::Error error;
            // Refusal means empty data as well as an error, so a caller that looks at only one of
            // them still notices.
            EXPECT_TRUE(
                PropertyListSerialization::dataFromPropertyList(c.value, format, &error).isEmpty())
                << c.name;
            EXPECT_EQ(error.domain(), zv::kCocoaErrorDomain) << c.name;
            EXPECT_TRUE(
                error.localizedDescription().contains(QStringLiteral("not a property list")))
                << c.name << ": " << error.localizedDescription().toStdString();
            // The separate validity check has to agree with what the writer refuses.
            EXPECT_FALSE(PropertyListSerialization::isValidPropertyList(c.value)) << c.name;
        }
    }
}

// The binary writer takes values in the forms callers hold them (hashes, string lists, any
// integer type, local dates) and writes what it writes for their normalized form, byte for byte.
TEST(PropertyList, BinaryFormDoesNotDependOnTheInputsForm)
{
    // A QHash has no fixed iteration order, so equal bytes require the writer to put the keys in
    // the order of the normalized map. The values repeat on purpose: positions 3 and 18 both hold
    // "v3".
    QVariantHash hash;
    for (int i = 0; i < 40; ++i)
        hash.insert(QStringLiteral("key %1").arg(i, 2, 10, QLatin1Char('0')),
                    i % 3 ? QVariant(i) : QVariant(QStringLiteral("v%1").arg(i % 5)));
    // The numbers come in several C++ types, among them 4000000000, which does not fit a signed
    // 32-bit integer. "v1" occurs here and in the hash, so repeated strings must be treated alike
    // in both forms for the bytes to match.
    const QVariantMap value{
        {QStringLiteral("hash"), hash},
        {QStringLiteral("strings"), QStringList{QStringLiteral("a"), QStringLiteral("é"), {}}},
        {QStringLiteral("numbers"),
         QVariantList{int(-1), uint(4000000000U), short(-3), quint64(7), 1.5f, char(65)}},
        {QStringLiteral("local date"), QDateTime(QDate(2009, 3, 14), QTime(15, 9, 26, 535))},
        {QStringLiteral("repeated"), QVariantList{QStringLiteral("v1"), QStringLiteral("v1"), 1}},
    };
    zv::Error error;
    const QByteArray direct = PropertyListSerialization::dataFromPropertyList(
        value, PropertyListFormat::Binary, &error);
    ASSERT_FALSE(error) << error.localizedDescription().toStdString();
    // Equal bytes alone could hide the same mistake on both sides, so the data is also read back
    // and compared below.
    EXPECT_EQ(direct,
              PropertyListSerialization::dataFromPropertyList(
                  PropertyListSerialization::normalized(value), PropertyListFormat::Binary));
    EXPECT_EQ(PropertyListSerialization::propertyListFromData(direct).toMap(),
              PropertyListSerialization::normalized(value).toMap());
}

TEST(PropertyList, MalformedAndHostileDataGivesErrors)
{
    // A small list with text, an integer and a map. It is valid, so the failures further down come
    // from cutting it or from the size limit.
    const QByteArray good = PropertyListSerialization::dataFromPropertyList(
        QVariantList{QStringLiteral("one"), 2, QVariantMap{{QStringLiteral("k"), 3.5}}},
        PropertyListFormat::Binary);
    ASSERT_FALSE(good.isEmpty());

    // A list nested 40 deep that references its inner list twice at each level: 40 objects
    // in the file, 2^40 nodes once expanded.
    const QByteArray expanding = zv::test::pythonBytes(
        QStringLiteral("a = []\nfor i in range(40):\n    a = [a, a]\n"
                       "data = plistlib.dumps(a, fmt=plistlib.FMT_BINARY)"));
    // An array that holds itself: one object, its offset, and the trailer.
    QByteArray cycle("bplist00\xa1\x00", 10);
    // The offset table's single entry: the array starts at 8, right after the header. Its two
    // bytes say "one element" and "object 0", which is the array itself.
    cycle.append(char(8));
    // Multi-byte trailer fields are big-endian, so small numbers go in their last byte. The top
    // object's index stays zero and points at the array.
    QByteArray trailer(32, '\0');
    trailer[6] = 1;   // offset size
    trailer[7] = 1;   // reference size
    trailer[15] = 1;  // one object
    trailer[31] = 10; // offset table at 10
    cycle.append(trailer);

    QByteArray deepXml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // The tags are balanced, so the nesting depth is what makes this document unacceptable, not
    // its syntax.
    for (int i = 0; i < 2000; ++i)
        deepXml += "<array>";
    for (int i = 0; i < 2000; ++i)
        deepXml += "</array>";
    deepXml += "</plist>";

    struct Case
    {
        const char *name;
        QByteArray data;
    };
    // Binary data with embedded NULs is given explicit lengths, or it would be cut at the first
    // one. The UTF-16 key's marker 0x62 announces two code units, here "a" and NUL; 0x52 announces
    // two ASCII characters.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("this is not a property list at all")},
        {"binary header only", QByteArray("bplist00")},
        {"truncated binary", good.left(good.size() - 5)},
        {"binary cut in half", good.left(good.size() / 2)},
        {"exponential expansion", expanding},
        {"reference cycle", cycle},
        {"deep xml", deepXml},
        {"broken xml", QByteArray("<?xml version=\"1.0\"?><plist><dict><key>a</key>")},
        // Keys holding a NUL code unit trip the reader's C-string assumption.
        {"UTF-16 key with NUL", zv::test::binaryPlistWithKeyObject(QByteArray("\x62\0a\0\0", 5))},
        {"ASCII key with NUL", zv::test::binaryPlistWithKeyObject(QByteArray("\x52" "a\0", 3))},
    };
    for (const Case &c : cases) {
        zv::Error error;
        // Shared references and cycles must be caught while reading: expanding the 40-level list
        // fully would never finish in practice, and the cycle has no end at all.
        const QVariant value = PropertyListSerialization::propertyListFromData(c.data, &error);
        EXPECT_FALSE(value.isValid()) << c.name;
        EXPECT_EQ(error.domain(), zv::kCocoaErrorDomain) << c.name;
        EXPECT_EQ(error.code(), zv::CocoaError::PropertyListReadCorrupt) << c.name;
    }

    // The same frame with a clean key reads.
    EXPECT_EQ(PropertyListSerialization::propertyListFromData(
                  zv::test::binaryPlistWithKeyObject(QByteArray("\x62\0a\0b", 5))),
              QVariant(QVariantMap{{QStringLiteral("ab"), 1}}));

    // Every prefix of a good binary list fails cleanly.
    for (qsizetype n = 0; n < good.size(); ++n) {
        // A fresh error for each length, so that one left from a shorter prefix cannot satisfy the
        // check. The loop stops before the full size, which would read correctly.
        zv::Error error;
        PropertyListSerialization::propertyListFromData(good.left(n), &error);
        EXPECT_TRUE(error) << "prefix " << n;
    }

    zv::PropertyListLimits small;
    // The trailer alone takes 32 bytes, so the good list is sure to exceed this limit.
    small.maxBytes = 16;
    zv::Error error;
    PropertyListSerialization::propertyListFromData(good, &error, nullptr, small);
    EXPECT_TRUE(error);
}

// A binary list of the given objects (each its marker and payload, the first the top), with
// one-byte offsets and references.
static QByteArray binaryPlistOfObjects(const QList<QByteArray> &objects)
{
    QByteArray data("bplist00");
    QByteArray offsets;
    for (const QByteArray &object : objects) {
        // The offset is taken before the object is appended, so the first one is 8. Objects of 3,
        // 2 and 2 bytes get offsets 8, 11 and 13, and the table starts at 15. Offsets are single
        // bytes, so the objects must stay small enough for the table to start no later than 255.
        offsets.append(char(data.size()));
        data.append(object);
    }
    const auto tableOffset = char(data.size());
    data.append(offsets);
    QByteArray trailer(32, '\0');
    trailer[6] = 1; // offset size
    trailer[7] = 1; // reference size
    // The count is a single byte here too. The top object's index is left at zero, which makes the
    // first object the root.
    trailer[15] = char(objects.size());
    trailer[31] = tableOffset;
    data.append(trailer);
    return data;
}

TEST(PropertyList, BinaryReaderReadsWhatTheLibplistTreeRead)
{
    // The archive holds a repeated string, a null and a key beginning with a dollar sign. A bare
    // property list would refuse the null, so the archiver has to encode it in its own way.
    const QByteArray archive = zv::KeyedArchiver::archivedDataWithRootObject(
        QVariantMap{{QStringLiteral("rows"),
                     QVariantList{QStringLiteral("shared"), QStringLiteral("shared"), 3.5,
                                  QVariantMap{{QStringLiteral("$dollar"), QVariant()}}}},
                    {QStringLiteral("when"), QDateTime::fromMSecsSinceEpoch(1e12, Qt::UTC)}},
        PropertyListFormat::Binary);
    struct Case
    {
        const char *name;
        QByteArray data;
    };
    // The high half of a marker byte is the type, the low half a size or count. For integers,
    // reals and dates it is a power of two: 0x14 means 16 bytes, here 2^64 + 42, and 0x22 means 4
    // bytes, here 1.5. For a UID it is the byte count less one, so 0x82 with 1, 2, 3 is 66051. The
    // surrogate cases mix lone halves with a proper pair to compare how each reader decodes them.
    const Case cases[] = {
        {"every type, our writer", PropertyListSerialization::dataFromPropertyList(
                                       sampleValue(), PropertyListFormat::Binary)},
        {"a keyed archive", archive},
        {"Python's writer",
         zv::test::pythonBytes(QStringLiteral(
             "import datetime\n"
             "shared = {'k': [1, 2]}\n"
             "value = {'ints': [0, 255, 256, 65536, 2**32, -1, -2**63, 2**63, 2**64 - 1],\n"
             "         'reals': [0.5, -1e300, float('inf')], 'emoji': 'a\\U0001F600b',\n"
             "         'utf16': '\\u65e5\\u672c', 'empty': '', 'bytes': b'', 'uid': UID(7),\n"
             "         'date': datetime.datetime(2009, 3, 14, 15, 9, 26, 535000),\n"
             "         'a': shared, 'b': shared, 'CF': {'CF$UID': 4}, 'no': False}\n"
             "data = plistlib.dumps(value, fmt=plistlib.FMT_BINARY)"))},
        {"4-byte real", binaryPlistOfObjects({QByteArray("\x22\x3f\xc0\x00\x00", 5)})},
        {"16-byte integer",
         binaryPlistOfObjects({QByteArray("\x14\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0\x2a", 17)})},
        {"3-byte UID", binaryPlistOfObjects({QByteArray("\x82\x01\x02\x03", 4)})},
        {"UID past 32 bits", binaryPlistOfObjects({QByteArray("\x84\x01\0\0\0\0", 6)})},
        {"ASCII string with NUL", binaryPlistOfObjects({QByteArray("\x53\x61\x62\0c", 5)})},
        {"UTF-16 with NUL and stray surrogates",
         binaryPlistOfObjects({QByteArray("\x66\0a\0\0\xd8\x3d\0b\xde\x00\xdc\x00", 13)})},
        {"two leads, then a pair",
         binaryPlistOfObjects({QByteArray("\x64\xd8\x3d\xd8\x3d\xd8\x3d\xde\x00", 9)})},
        {"set", binaryPlistOfObjects({QByteArray("\xc2\x01\x02", 3), QByteArray("\x10\x05", 2),
                                      QByteArray("\x51x", 2)})},
        {"ordered set", binaryPlistOfObjects({QByteArray("\xb1\x01", 2), QByteArray("\x09", 1)})},
        {"null", binaryPlistOfObjects({QByteArray("\x00", 1)})},
        {"date of 4 bytes", binaryPlistOfObjects({QByteArray("\x32\0\0\0\0", 5)})},
        {"dictionary with a repeated key",
         binaryPlistOfObjects({QByteArray("\xd2\x01\x01\x02\x03", 5), QByteArray("\x51k", 2),
                               QByteArray("\x10\x01", 2), QByteArray("\x10\x02", 2)})},
    };
    for (const Case &c : cases) {
        QString oldProblem;
        const QVariant old = zv::detail::binaryPropertyListThroughLibplist(c.data, {}, &oldProblem);
        zv::Error error;
        const QVariant value = PropertyListSerialization::propertyListFromData(c.data, &error);
        // Both readers must agree on whether the data is readable at all, not just on the value;
        // an empty problem text counts as success.
        EXPECT_EQ(bool(error), !oldProblem.isEmpty()) << c.name;
        EXPECT_EQ(value, old) << c.name;
        if (error) {
            EXPECT_EQ(error.code(), zv::CocoaError::PropertyListReadCorrupt) << c.name;
        }
    }
}

// A dictionary of the given keys (ASCII, or UTF-16 when marked "u:"), each under its position
// as an integer, as a binary list.
static QByteArray binaryPlistOfDictionary(const QStringList &keys)
{
    // The low half of the marker holds the count only up to 14, since 15 means that a length
    // follows. The same bound applies to the length of each key. Object 0 is the dictionary,
    // followed by n keys and then n values.
    QList<QByteArray> objects{QByteArray(1, char(0xd0 | keys.size()))};
    for (int i = 0; i < keys.size(); ++i) {
        objects[0].append(char(1 + i));
        QByteArray key;
        if (keys[i].startsWith(QLatin1String("u:"))) {
            const QString text = keys[i].mid(2);
            // The length counts UTF-16 code units, and each unit is written with its high byte
            // first.
            key.append(char(0x60 | text.size()));
            for (const QChar c : text)
                key.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
        } else {
            key = char(0x50 | keys[i].size()) + keys[i].toLatin1();
        }
        objects.append(key);
    }
    // A second loop, because all key references must come before the first value reference. With
    // 13 keys, the keys are objects 1 to 13 and the values 14 to 26.
    for (int i = 0; i < keys.size(); ++i) {
        objects[0].append(char(1 + keys.size() + i));
        // The marker 0x10 announces a one-byte integer, so each key's value is its position.
        objects.append(QByteArray("\x10", 1) + char(i));
    }
    return binaryPlistOfObjects(objects);
}

// Looking a key up in place finds what reading the whole dictionary keeps (the last of equal
// keys), in small dictionaries and in large ones, whose look-ups go through a table.
TEST(PropertyList, BinaryReaderFindsKeysInPlaceAsAWholeReadDoes)
{
    QStringList many;
    for (int i = 0; i < 13; ++i)
        many.append(QStringLiteral("key%1").arg(i));
    QStringList repeated = many;
    // Here "key9" disappears, and "key2" must give 9 rather than 2.
    repeated[9] = QStringLiteral("key2"); // a second "key2": this one is kept
    QStringList utf16 = many;
    utf16[4] = QStringLiteral("u:key4"); // the same text as UTF-16: no table
    QStringList accented = many;
    accented[6] = QStringLiteral("u:k\u00e9y");
    // The first dictionary is the small one: "a" must give 2, its last position, and "bb" gives 1.
    const QList<QStringList> dictionaries{
        {QStringLiteral("a"), QStringLiteral("bb"), QStringLiteral("a")}, many, repeated,
        utf16, accented};
    // Some probes are near misses: "key13" is one past the last key, and "key" is only a prefix of
    // the others.
    const QStringList probes{QStringLiteral("key0"),  QStringLiteral("key2"),
                             QStringLiteral("key4"),  QStringLiteral("key9"),
                             QStringLiteral("key12"), QStringLiteral("key13"),
                             QStringLiteral("key"),   QStringLiteral("a"),
                             QStringLiteral("bb"),    QStringLiteral("k\u00e9y"),
                             QString()};
    for (const QStringList &keys : dictionaries) {
        const std::string name = keys.join(u' ').toStdString();
        const QByteArray data = binaryPlistOfDictionary(keys);
        const QVariantMap whole = PropertyListSerialization::propertyListFromData(data).toMap();
        // Equal keys collapse into one entry, so the expected size is the number of distinct keys.
        // This confirms the reference result before the look-ups are compared with it.
        ASSERT_EQ(whole.size(), QSet<QString>(keys.begin(), keys.end()).size()) << name;
        zv::BinaryPropertyListReader reader;
        QString problem;
        // The reader is opened and its values checked before the first look-up.
        ASSERT_TRUE(reader.open(data, {}, &problem) && reader.checkValues(&problem))
            << problem.toStdString();
        // Twice over: the second round reads the tables the first one made.
        for (int round = 0; round < 2; ++round) {
            for (const QString &probe : probes) {
                quint64 value = 0;
                // The look-up gives back a reference to the value rather than the value itself;
                // valueAt then decodes it.
                const bool found
                    = reader.dictionaryValue(reader.topIndex(), probe, &value, &problem);
                EXPECT_EQ(found, whole.contains(probe)) << name << " / " << probe.toStdString();
                if (found) {
                    EXPECT_EQ(reader.valueAt(value, &problem), whole.value(probe))
                        << name << " / " << probe.toStdString();
                }
                // A key that is not there is an ordinary answer, so it must leave the problem text
                // empty.
                EXPECT_TRUE(problem.isEmpty());
            }
        }
    }
}

// Where libplist's tree read wrongly: dates past 2069 and fractional dates before 2001 (its
// seconds are 32 bits, truncated towards zero), and the empty UTF-16 string (refused).
TEST(PropertyList, BinaryReaderReadsWhatTheLibplistTreeMisread)
{
    // Binary dates are seconds from the start of 2001. The year 4001 is 63113904000 seconds later
    // and 1901 is 3155760000 earlier, both outside 32 bits. The 1999 date is -31622400.75;
    // truncated towards zero it would become the first second of 2000.
    const QByteArray dates = zv::test::pythonBytes(QStringLiteral(
        "import datetime\n"
        "data = plistlib.dumps([datetime.datetime(4001, 1, 1),\n"
        "                       datetime.datetime(1999, 12, 31, 23, 59, 59, 250000),\n"
        "                       datetime.datetime(1901, 1, 1)], fmt=plistlib.FMT_BINARY)"));
    EXPECT_EQ(
        PropertyListSerialization::propertyListFromData(dates),
        QVariant(QVariantList{
            QDateTime::fromString(QStringLiteral("4001-01-01T00:00:00Z"), Qt::ISODate),
            QDateTime::fromString(QStringLiteral("1999-12-31T23:59:59.250Z"), Qt::ISODateWithMs),
            QDateTime::fromString(QStringLiteral("1901-01-01T00:00:00Z"), Qt::ISODate)}));
    // The marker 0x60 is a UTF-16 string of zero units, so no payload follows it.
    EXPECT_EQ(PropertyListSerialization::propertyListFromData(
                  binaryPlistOfObjects({QByteArray("\x60", 1)})),
              QVariant(QString()));

    // A date no calendar holds (1e13 seconds, NaN) is refused, not made up.
    for (const QByteArray &seconds : {QByteArray("\x42\xa2\x30\x9c\xe5\x40\x00\x00", 8),
                                      QByteArray("\x7f\xf8\0\0\0\0\0\0", 8)}) {
        zv::Error error;
        // The marker 0x33 announces a date of eight bytes, which are the big-endian double chosen
        // by the loop.
        EXPECT_FALSE(PropertyListSerialization::propertyListFromData(
                         binaryPlistOfObjects({QByteArray("\x33", 1) + seconds}), &error)
                         .isValid());
        EXPECT_EQ(error.code(), zv::CocoaError::PropertyListReadCorrupt);
    }
}

TEST(PropertyList, FilesAreWrittenAtomicallyAndPrivately)
{
    const QString folder = zv::test::makeScratchFolder(QStringLiteral("plistfile"));
    const QString path = QDir(folder).filePath(QStringLiteral("x.plist"));
    zv::Error error;
    ASSERT_TRUE(PropertyListSerialization::writeFile(path, QVariantMap{{QStringLiteral("a"), 1}},
                                                     PropertyListFormat::Xml, &error));
    EXPECT_TRUE(zv::test::readWholeFile(path).startsWith("<?xml"));
    // Qt gives each class of user one hexadecimal digit, so the hexadecimal mask 0x0077 covers
    // read, write and execute for group and others.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, 0) << "group or others may read";
    // The number was written as an int and comes back as a 64-bit integer.
    EXPECT_EQ(PropertyListSerialization::readFile(path, &error).toMap().value(QStringLiteral("a")),
              QVariant(qint64(1)));
    // A value that cannot be written leaves the old file alone.
    EXPECT_FALSE(
        PropertyListSerialization::writeFile(path, QVariant(), PropertyListFormat::Xml, &error));
    EXPECT_EQ(PropertyListSerialization::readFile(path).toMap().value(QStringLiteral("a")),
              QVariant(qint64(1)));
    EXPECT_FALSE(
        PropertyListSerialization::readFile(QDir(folder).filePath(QStringLiteral("no")), &error)
            .isValid());
    // The error object still held the refused write's failure, so this code also shows that the
    // read replaced it. A missing file is told apart from a corrupt one.
    EXPECT_EQ(error.code(), zv::CocoaError::FileNoSuchFile);
}

} // namespace
