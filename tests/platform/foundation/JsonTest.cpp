/*
 * Checks that variant values survive being written as JSON and read back, and that bad text is
 * refused with the byte offset where reading stopped. The tests call the reader and writer
 * directly and share nothing but a small helper that takes the offset out of an error. A failed
 * read gives an invalid value and a failed write gives a null byte array, each with the error
 * filled in, so success has to be judged by the error wherever an empty result is also legal. The
 * later tests cover the limits on size and nesting and the values that have no JSON form.
 */
#include "foundation/Json.h"
#include "foundation/ErrorDomains.h"

#include "TextPrinters.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zv;

namespace {

// The offset travels in the error's user info and not only in its message, so a caller can use it
// without parsing text.
qint64 errorOffset(const Error &error)
{
    return error.userInfoValue(kJsonErrorOffsetKey).toLongLong();
}

} // namespace

// Writes one document in both formats and reads it back. Numbers are compared after conversion,
// because the reader may choose a wider integer type than the one written.
TEST(Json, RoundTripsNestedValues)
{
    const QVariantMap document{
        {"name", QString::fromUtf8("Caf\xC3\xA9 \"Tunes\" \\ \xF0\x9F\x98\x80\n")},
        {"version", 2},
        {"big", qint64(9007199254740993LL)}, // not exact as a double
        {"ratio", 1.5},
        {"shared", true},
        {"nothing", QVariant::fromValue(nullptr)},
        {"tracks", QVariantList{QVariantMap{{"id", 1}}, QVariantMap{{"id", 2}}}},
        {"tags", QStringList{"a", "b"}},
        {"empty", QVariantMap()},
    };
    for (const JsonFormat format : {JsonFormat::Compact, JsonFormat::Indented}) {
        Error error;
        const QByteArray text = writeJson(document, format, &error);
        ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
        // The name contains a line feed, so this also shows that it is escaped inside the string:
        // in compact form no raw line feed may appear.
        EXPECT_EQ(text.contains('\n'), format == JsonFormat::Indented);
        const QVariant back = readJson(text, &error);
        ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
        const QVariantMap map = back.toMap();
        EXPECT_EQ(map.value("name"), document.value("name"));
        EXPECT_EQ(map.value("version").toLongLong(), 2);
        // This is 2^53 + 1. If the number passed through a double it would come back one lower, as
        // 9007199254740992.
        EXPECT_EQ(map.value("big").toLongLong(), 9007199254740993LL);
        EXPECT_EQ(map.value("ratio").toDouble(), 1.5);
        EXPECT_EQ(map.value("shared"), QVariant(true));
        // The key is checked on its own, because looking up a missing key also gives a null value
        // and would hide a dropped entry.
        EXPECT_TRUE(map.contains("nothing"));
        EXPECT_TRUE(map.value("nothing").isNull());
        EXPECT_EQ(map.value("tracks").toList().size(), 2);
        EXPECT_EQ(map.value("tracks").toList().at(1).toMap().value("id").toInt(), 2);
        // JSON has one kind of array, so a string list comes back as a list of variants.
        EXPECT_EQ(map.value("tags").toList(), (QVariantList{"a", "b"}));
        // The type is checked because converting some other value to a map would give an empty map
        // too.
        EXPECT_EQ(map.value("empty").metaType().id(), QMetaType::QVariantMap);
    }
    EXPECT_EQ(writeJson(QVariantMap{{"a", 1}, {"b", QVariantList{true, QVariant()}}}),
              QByteArray("{\"a\":1,\"b\":[true,null]}"));
}

TEST(Json, ReadsAnyTopLevelValue)
{
    Error error;
    EXPECT_EQ(readJson("[1, \"two\"]", &error), QVariant(QVariantList{1, "two"}));
    EXPECT_EQ(readJson(" 42 ", &error).toLongLong(), 42);
    EXPECT_TRUE(error.isNull());
    EXPECT_EQ(readJson("\"text\"", &error), QVariant(QStringLiteral("text")));
    EXPECT_EQ(readJson("true", &error), QVariant(true));
    const QVariant null = readJson("null", &error);
    EXPECT_TRUE(error.isNull());
    // A JSON null is a valid variant that holds null, which is how a caller tells it from a failed
    // read, whose result is invalid.
    EXPECT_TRUE(null.isValid());
    EXPECT_TRUE(null.isNull());
    // And writes them.
    EXPECT_EQ(writeJson(QStringLiteral("a\"b")), QByteArray("\"a\\\"b\""));
    EXPECT_EQ(writeJson(7), QByteArray("7"));
    EXPECT_EQ(writeJson(QVariant()), QByteArray("null"));
}

TEST(Json, BadInputFailsWithTheOffset)
{
    // Offsets count bytes from 0. In "[1, 2, x]" the x is byte 7, and in the text with trailing
    // words the closing brace is byte 7 and the first stray letter byte 9. Blank input fails at
    // its end, so three spaces give 3.
    const struct
    {
        const char *text;
        qint64 offset;
    } cases[] = {
        {"{\"a\": 1,, \"b\": 2}", 9}, // just after the second comma
        {"[1, 2, x]", 7},
        {"{\"a\": 1} trailing", 9},
        {"1, 2", 1},
        {"", 0},
        {"   ", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Error error;
        const QVariant value = readJson(QByteArray(c.text), &error);
        EXPECT_FALSE(value.isValid());
        ASSERT_FALSE(error.isNull());
        EXPECT_EQ(error.domain(), kCocoaErrorDomain);
        EXPECT_EQ(error.code(), CocoaError::PropertyListReadCorrupt);
        EXPECT_EQ(errorOffset(error), c.offset);
        EXPECT_TRUE(
            error.localizedDescription().contains(QStringLiteral("offset %1").arg(c.offset)))
            << error.localizedDescription().toStdString();
    }
    // Cut inside a string or a value.
    for (const char *text : {"{\"name\": \"unfinished", "[1, 2", "tru", "\"x"}) {
        // Text that stops too early must fail as well; only the failure is checked here, not where
        // it is reported.
        SCOPED_TRACE(text);
        Error error;
        EXPECT_FALSE(readJson(QByteArray(text), &error).isValid());
        EXPECT_FALSE(error.isNull());
    }
}

TEST(Json, ObjectReaderRefusesOtherTopLevelValues)
{
    for (const char *text : {"[1, 2]", "42", "\"text\"", "null"}) {
        SCOPED_TRACE(text);
        Error error;
        EXPECT_TRUE(readJsonObject(QByteArray(text), &error).isEmpty());
        ASSERT_FALSE(error.isNull());
        EXPECT_EQ(error.code(), CocoaError::PropertyListReadCorrupt);
        // The text itself is good JSON, so the blame falls on the top-level value, at the start of
        // the text.
        EXPECT_EQ(errorOffset(error), 0);
    }
    Error error;
    EXPECT_EQ(readJsonObject("{\"error\": 404, \"message\": \"gone\"}", &error),
              (QVariantMap{{"error", 404}, {"message", "gone"}}));
    EXPECT_TRUE(error.isNull());
    // An empty object and a failure both return an empty map. Only the error tells them apart, as
    // the unfinished "{" below shows.
    EXPECT_TRUE(readJsonObject("{}", &error).isEmpty());
    EXPECT_TRUE(error.isNull());
    EXPECT_TRUE(readJsonObject("{", &error).isEmpty());
    EXPECT_FALSE(error.isNull());
}

TEST(Json, LimitsOnSizeAndDepth)
{
    JsonLimits limits;
    limits.maxDepth = 10;
    Error error;
    const QByteArray ten = QByteArray(10, '[') + QByteArray(10, ']');
    EXPECT_TRUE(readJson(ten, &error, limits).isValid());
    EXPECT_TRUE(error.isNull());
    // The object is the first level and the ten arrays inside it make eleven. The prefix takes
    // bytes 0 to 5, so the tenth bracket, the one too many, is byte 15.
    const QByteArray eleven
        = QByteArray("{\"a\": ") + QByteArray(10, '[') + QByteArray(10, ']') + '}';
    EXPECT_FALSE(readJson(eleven, &error, limits).isValid());
    EXPECT_EQ(errorOffset(error), 15);
    // Brackets inside strings do not count.
    EXPECT_TRUE(readJson("[\"[[[[[[[[[[[[[[[[[[\\\"[[[[[\"]", &error, limits).isValid());
    // The same error object held a failure from the read before, so a successful read must clear
    // it.
    EXPECT_TRUE(error.isNull());

    // The default depth stops a deep document long before the stack would.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    EXPECT_FALSE(readJson(deep, &error).isValid());
    EXPECT_FALSE(error.isNull());

    limits = JsonLimits();
    // The accepted text is 9 bytes long and the refused one 11, on either side of the limit.
    limits.maxSize = 10;
    EXPECT_TRUE(readJson("[1,2,3,4]", &error, limits).isValid());
    EXPECT_FALSE(readJson("[1,2,3,4,5]", &error, limits).isValid());
    EXPECT_FALSE(error.isNull());
}

TEST(Json, WritingRefusesValuesWithoutAJsonForm)
{
    // The last value hides a byte array two levels down: one such value anywhere makes the whole
    // write fail, where leaving it out or writing null would lose data without notice.
    const QVariant values[] = {
        QDateTime::currentDateTimeUtc(),
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        QVariantMap{{"nested", QVariantList{QByteArray("bytes")}}},
    };
    for (const QVariant &value : values) {
        SCOPED_TRACE(value.metaType().name());
        Error error;
        EXPECT_TRUE(writeJson(value, JsonFormat::Compact, &error).isNull());
        EXPECT_EQ(error.code(), CocoaError::Validation);
    }
}
