/*
 * Pins down how the text helpers behave: image paths, tag stripping, query splitting, lenient
 * reading of numbers, truth values and dates, and file type lookup. Most tests walk a table or
 * list of inputs and print the failing input. The number and date readers come in two forms, one
 * taking QString text and one reading the bytes in place and returning an optional. The in-place
 * form may decline, but when it answers it must agree with the QString form. One test changes the
 * process-wide locale and sets it again before it ends.
 */
#include "ModelTestSupport.h"

#include <QDir>
#include <QFile>

#include <charconv>
#include <clocale>
#include <cmath>
#include <string>
#include <vector>

using namespace modeltest;

TEST(StringAdditions, TrackmoorImageURLBuildsSixFolderLevels)
{
    // The expected addresses start with this value as it stands, so its trailing slash matters.
    ScopedDefaults defaults({{QStringLiteral("mediaUrl"), QStringLiteral("http://media.test/")}});
    const struct
    {
        // Each folder is one digit times its place value, taken from seven digits, and the units
        // digit gets no folder. 987 counts as 0000987 and gives 0/0/0/0/900/80, while 123456789
        // uses just its first seven digits. Leading folders in the input are dropped, and the file
        // name is kept whole at the end.
        const char *file;
        const char *url;
    } cases[] = {
        {"1234567.jpg",
         "http://media.test/items/imageCatalog/1000000/200000/30000/4000/500/60/1234567.jpg"},
        {"987.jpg", "http://media.test/items/imageCatalog/0/0/0/0/900/80/987.jpg"},
        {"some/path/0102030.png",
         "http://media.test/items/imageCatalog/0/100000/0/2000/0/30/0102030.png"},
        {"123456789.jpg",
         "http://media.test/items/imageCatalog/1000000/200000/30000/4000/500/60/123456789.jpg"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(trackmoorImageURL(QString::fromUtf8(c.file)).toStdString(), c.url) << c.file;
}

TEST(StringAdditions, FlattenHTMLRemovesEveryTag)
{
    // The last ones: a "<" inside a tag, a "<" left over, tags met again after a removal.
    const struct
    {
        // A tag runs from a "<" to the next ">", so "<<i>i>>" loses "<<i>" and leaves "i>>". In
        // "a<b>b<<b>>c" a plain left-to-right pass would give "ab>c"; the expected "ab<>c" needs
        // the text "<b>" to go wherever it occurs, even inside "<<b>>".
        const char *in;
        const char *out;
    } cases[] = {
        {"<b>Deep</b> House", "Deep House"},
        {"no tags here", "no tags here"},
        {"a < b without end", "a < b without end"},
        {"<i>x</i> and <i>y</i>", "x and y"},
        {"<a href=\"x\">link</a><br/>", "link"},
        {"", ""},
        {"<<i>i>>", "i>>"},
        {"x<i>y<i", "xy<i"},
        {"a<b>b<<b>>c", "ab<>c"},
        {"<x<y>>z<y>", ">z"},
        {"<i><i>>", ">"},
        {"a>b<c>d", "a>bd"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(flattenHTML(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

TEST(StringAdditions, QueryDictionarySplitsPairsAndUnescapes)
{
    // Both "&" and ";" separate pairs, and "c" is dropped because it has no "=".
    EXPECT_EQ(queryDictionaryUsingEncoding(QStringLiteral("a=1&b=2;c")),
              (QVariantMap{{"a", "1"}, {"b", "2"}}));
    // Empty pieces between doubled separators are skipped, and a repeated key keeps its last
    // value: %41 is "A", which replaces "deep house".
    EXPECT_EQ(queryDictionaryUsingEncoding(QStringLiteral("q=deep%20house&&type=release;;q=%41")),
              (QVariantMap{{"q", "A"}, {"type", "release"}}));
    // Three parts, an empty text and a broken escape give nothing.
    EXPECT_EQ(queryDictionaryUsingEncoding(QStringLiteral("a=b=c&x=%zz&=")),
              (QVariantMap{{"", ""}}));
    EXPECT_TRUE(queryDictionaryUsingEncoding(QString()).isEmpty());
    // "+" stays as it is; the encoding decides what the bytes mean.
    EXPECT_EQ(queryDictionaryUsingEncoding(QStringLiteral("n=caf%C3%A9+bar")),
              (QVariantMap{{"n", QStringLiteral("caf\u00e9+bar")}}));
    // The byte E9 alone is not valid UTF-8, so the whole pair is dropped instead of being kept
    // with a replacement character.
    EXPECT_TRUE(queryDictionaryUsingEncoding(QStringLiteral("n=caf%E9")).isEmpty());
    EXPECT_EQ(queryDictionaryUsingEncoding(QStringLiteral("n=caf%E9"), QStringConverter::Latin1),
              (QVariantMap{{"n", QStringLiteral("caf\u00e9")}}));
}

TEST(StringAdditions, NumbersAreReadInTheCLocaleWhateverTheUserLocale)
{
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the string behind the returned pointer, so the name is
    // copied before the locale changes.
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // may not exist; the reading must not care
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_DOUBLE_EQ(ZVText::leadingDouble(u"1.99"), 1.99);
    EXPECT_DOUBLE_EQ(ZVText::leadingDouble(u"  12.5 EUR"), 12.5);
    // The comma ends the number even under a German locale, where it would be the decimal
    // separator.
    EXPECT_DOUBLE_EQ(ZVText::leadingDouble(u"1,99"), 1.0);
    EXPECT_DOUBLE_EQ(ZVText::leadingDouble(u"abc"), 0.0);
    EXPECT_DOUBLE_EQ(ZVText::leadingDouble(u".5"), 0.5);
    EXPECT_DOUBLE_EQ(ZVText::leadingDouble(u"-2e2x"), -200.0);
    EXPECT_EQ(ZVText::leadingInteger(u" 42abc"), 42);
    // A value too large for qint64 is held at the maximum and does not wrap round.
    EXPECT_EQ(ZVText::leadingInteger(u"99999999999999999999"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(ZVText::leadingInteger(u"x1"), 0);
    // The locale settings are process-wide and would leak into later tests. The checks above use
    // EXPECT, which carries on after a failure; an ASSERT there would return before these two
    // lines.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(StringAdditions, DecimalsAreReadAsFromCharsRoundsThem)
{
    // Prices and other short decimals are read by a shortcut; every shape around its limits
    // (digits in all, fraction digits, signs, exponents, trailing text) gives what
    // std::from_chars gives for the same number.
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "-0.0",
                                      "+0.5",
                                      "1.",
                                      "1.5.3",
                                      "007.10",
                                      "1.99",
                                      "0.1",
                                      "0.3",
                                      "2.675",
                                      "1.005",
                                      "9007199254740993",
                                      "123456789012345",
                                      "1234567890123456",
                                      "0.000000000000001",
                                      "0.0000000000000001",
                                      "99999999999999.9",
                                      "4.35e",
                                      "4.35E+2",
                                      "1.5e-3",
                                      "12abc"};
    // The fixed seed gives the same texts on every run, so a failure can be repeated. It must not
    // be zero, because the shifts and XORs below would then yield zero for ever.
    quint64 state = 88172645463325252ull;
    for (int n = 0; n < 3000; ++n) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The remainder keeps the number to at most 16 digits.
        std::string digits = std::to_string(state % 10000000000000000ull);
        // The top six bits choose a place from 0 to the digit count, the last meaning no point at
        // all. With "1234", a value of 7 gives 7 % 5 = 2 and so "12.34", while 14 gives 4 and
        // leaves "1234".
        const size_t point = size_t(state >> 58) % (digits.size() + 1);
        if (point < digits.size())
            // One character by position: GCC 12 warns wrongly (-Wrestrict) about inserting a text.
            digits.insert(digits.begin() + qsizetype(point), '.');
        texts.push_back((state & 1) ? "-" + digits : digits);
    }
    for (const std::string &text : texts) {
        // std::from_chars does not accept a leading plus sign, so it is stepped over here. Reading
        // text[0] relies on no text being empty.
        size_t skip = text[0] == '+' ? 1 : 0;
        double expected = 0;
        std::from_chars(text.data() + skip, text.data() + text.size(), expected);
        const QString string = QString::fromStdString(text);
        // The comparison is exact, because EXPECT_DOUBLE_EQ would let a last-bit rounding
        // difference pass. For instance 9007199254740993 is 2^53 + 1, which a double cannot hold,
        // and must round just as from_chars rounds it.
        EXPECT_EQ(ZVText::leadingDouble(string), expected) << text;
        // These texts all start in ASCII, so the in-place reader has to answer; the -1 makes a
        // missing answer fail.
        EXPECT_EQ(ZVText::leadingDoubleInPlace(text).value_or(-1), expected) << text;
        // Since -0.0 equals 0.0, only the sign bit shows whether "-0" kept its sign.
        EXPECT_EQ(std::signbit(ZVText::leadingDouble(string)), std::signbit(expected)) << text;
    }
}

TEST(StringAdditions, InPlaceReadingsAgreeWithTheStringReadings)
{
    // inPlace false: a character outside ASCII stands where it may be white space, and only
    // the QString reading can tell.
    const struct
    {
        const char *text;
        bool inPlace;
    } numbers[] = {
        {"42", true},
        {" \t42abc", true},
        {"-7", true},
        {"+5", true},
        {"", true},
        {" ", true},
        {"x1", true},
        {"99999999999999999999", true},
        {"-9223372036854775808", true},
        {"1.99", true},
        {"  .5 EUR", true},
        {"-2e2x", true},
        {"1e", true},
        {"4\u00a02", true},
        {"1\u00e9", true},
        {"\u20ac1", false},
        {"\u00a042", false},
        {"\u200342", false},
        {"\U0001d7d81", false},
    };
    for (const auto &c : numbers) {
        const QString text = QString::fromUtf8(c.text);
        bool okInPlace = false, ok = false;
        const auto integer = ZVText::leadingIntegerInPlace(c.text, &okInPlace);
        // Having no value means the reader declined, which differs from finding no number: "" and
        // "x1" do return a value, and the ok flag is compared separately.
        ASSERT_EQ(integer.has_value(), c.inPlace) << c.text;
        if (integer) {
            EXPECT_EQ(*integer, ZVText::leadingInteger(text, &ok)) << c.text;
            EXPECT_EQ(okInPlace, ok) << c.text;
        }
        const auto number = ZVText::leadingDoubleInPlace(c.text, &okInPlace);
        ASSERT_EQ(number.has_value(), c.inPlace) << c.text;
        if (number) {
            EXPECT_EQ(*number, ZVText::leadingDouble(text, &ok)) << c.text;
            EXPECT_EQ(okInPlace, ok) << c.text;
        }
    }
    // Dates: only the store's usual form is read in place, every reading of it as lenientDate's.
    const struct
    {
        const char *text;
        // False means the in-place reader declines, not that the date is bad: "2009-03-15T10:00"
        // is merely another form. Surrounding ASCII white space is accepted, but a missing zero or
        // an impossible day such as February 30 is not. The first date returns in the last row, so
        // a reader that kept wrong state between calls would show it.
        bool inPlace;
    } dates[] = {
        {"2009-03-15", true},        {" 2009-03-15\n", true},     {"2010-12-31", true},
        {"2011-03-15", true},        {"2009-02-30", false},       {"2009-3-15", false},
        {"2009-03-15T10:00", false}, {"\u20032009-03-15", false}, {"", false},
        {"2009-03-15", true},
    };
    for (const auto &c : dates) {
        const auto date = ZVText::lenientDateInPlace(c.text);
        ASSERT_EQ(date.has_value(), c.inPlace) << c.text;
        if (date) {
            EXPECT_EQ(*date, ZVText::lenientDate(QString::fromUtf8(c.text))) << c.text;
        }
    }
}

TEST(StringAdditions, TruthAndDates)
{
    // Leading blanks, zeros and a plus sign do not settle the answer: "  007" is true because of
    // the 7, whereas "000" below has nothing after its zeros and is false.
    for (const char *yes : {"Yes", "true", "T", "1", "  007", "+9"})
        EXPECT_TRUE(ZVText::boolValue(QString::fromUtf8(yes))) << yes;
    for (const char *no : {"No", "false", "0", "", "000", "x"})
        EXPECT_FALSE(ZVText::boolValue(QString::fromUtf8(no))) << no;

    // A date without a time means midnight UTC, whatever the machine's time zone.
    const QDateTime expected(QDate(2009, 3, 15), QTime(0, 0), Qt::UTC);
    for (const char *text : {"2009-03-15", "03/15/2009", "15 Mar 2009", "March 15, 2009"})
        EXPECT_EQ(ZVText::lenientDate(QString::fromUtf8(text)), expected) << text;
    EXPECT_EQ(ZVText::lenientDate(QStringLiteral("2009-03-20 10:30:00")),
              QDateTime(QDate(2009, 3, 20), QTime(10, 30), Qt::UTC));
    // Unreadable text gives an invalid date, so callers can tell it from a real one.
    EXPECT_FALSE(ZVText::lenientDate(QStringLiteral("soon")).isValid());
}

TEST(StringAdditions, UTIForRepresentedFile)
{
    const QString folder = zv::test::makeScratchFolder(QStringLiteral("uti"));
    QFile mp3(folder + QStringLiteral("/song.mp3"));
    ASSERT_TRUE(mp3.open(QIODevice::WriteOnly));
    // The length 10 is passed because the literal holds zero bytes; without it QByteArray would
    // stop at the first one and keep four bytes.
    mp3.write(QByteArray("ID3\x03\x00\x00\x00\x00\x00\x00", 10) + QByteArray(64, '\0'));
    // Closing flushes the buffered bytes to disk before the file is looked up by name.
    mp3.close();
    EXPECT_EQ(UTIForRepresentedFile(mp3.fileName()), QStringLiteral("public.mp3"));
    // The extension alone is not enough: a file that does not exist gives a null string, as an
    // empty path does.
    EXPECT_TRUE(UTIForRepresentedFile(folder + QStringLiteral("/missing.mp3")).isNull());
    EXPECT_TRUE(UTIForRepresentedFile(QString()).isNull());
}
