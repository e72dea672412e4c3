/*
 * Pins down how Regex compiles, matches and replaces, with positions counted in UTF-16 code units
 * as QString counts them. A typical test builds an expression, runs it on a short text and
 * compares the captures, their ranges, or the replaced text and its count. The cases also fix the
 * edges: invalid patterns, groups that took no part, empty matches, start offsets outside the text
 * and characters beyond the BMP. The last test shares one expression between threads without a
 * lock.
 */
#include "foundation/Regex.h"
#include "foundation/ErrorDomains.h"

#include "TextPrinters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace zv;

TEST(Regex, CapturesGroupsWithTheirRanges)
{
    const Regex regex(QStringLiteral("(\\w+)/(\\d+)"));
    ASSERT_TRUE(regex.isValid());
    EXPECT_TRUE(regex.error().isNull());
    EXPECT_EQ(regex.captureGroupCount(), 2);

    const QString text = QStringLiteral("zarvel://release/12345");
    const RegexMatch match = regex.firstMatch(text);
    ASSERT_TRUE(match.hasMatch());
    // The count leaves out the whole match, so it is 2 here while capturedTexts() lists three
    // strings.
    EXPECT_EQ(match.capturedCount(), 2);
    EXPECT_EQ(match.captured(), QStringLiteral("release/12345"));
    EXPECT_EQ(match.captured(1), QStringLiteral("release"));
    EXPECT_EQ(match.captured(2), QStringLiteral("12345"));
    EXPECT_EQ(match.capturedStart(1), 9);
    EXPECT_EQ(match.capturedEnd(1), 16);
    EXPECT_EQ(match.capturedStart(2), 17);
    EXPECT_EQ(match.capturedLength(2), 5);
    EXPECT_EQ(match.capturedTexts(), QStringList({"release/12345", "release", "12345"}));
    // Out of range groups are null.
    EXPECT_TRUE(match.captured(3).isNull());
    EXPECT_EQ(match.capturedStart(3), -1);
}

TEST(Regex, MissingGroupIsNullAndEmptyGroupIsEmpty)
{
    // In "xb" only the second alternative matches, so group 1 takes no part: its text is null and
    // both of its positions are -1.
    const RegexMatch either = Regex(QStringLiteral("(a)|(b)")).firstMatch(QStringLiteral("xb"));
    ASSERT_TRUE(either.hasMatch());
    EXPECT_FALSE(either.hasCaptured(1));
    EXPECT_TRUE(either.captured(1).isNull());
    EXPECT_EQ(either.capturedStart(1), -1);
    EXPECT_EQ(either.capturedEnd(1), -1);
    EXPECT_EQ(either.captured(2), QStringLiteral("b"));
    EXPECT_EQ(either.capturedStart(2), 1);

    // Here the group does take part but matches zero letters, which gives an empty text that is
    // not null. Callers can tell the two cases apart by isNull() or hasCaptured().
    const RegexMatch empty = Regex(QStringLiteral("(a*)b")).firstMatch(QStringLiteral("b"));
    ASSERT_TRUE(empty.hasCaptured(1));
    EXPECT_TRUE(empty.captured(1).isEmpty());
    EXPECT_FALSE(empty.captured(1).isNull());
}

TEST(Regex, NoMatch)
{
    // Matching is case sensitive by default: the text has "perPage=20" with a capital P, so
    // "page=" is not found in it.
    const Regex regex(QStringLiteral("page=[0-9]+"));
    const QString text = QStringLiteral("http://example.com/list?perPage=20");
    const RegexMatch match = regex.firstMatch(text);
    EXPECT_FALSE(match.hasMatch());
    EXPECT_FALSE(bool(match));
    EXPECT_EQ(match.capturedCount(), 0);
    EXPECT_TRUE(match.captured(0).isNull());
    EXPECT_TRUE(match.capturedTexts().isEmpty());
    EXPECT_TRUE(regex.allMatches(text).isEmpty());
    EXPECT_FALSE(regex.contains(text));
    // Starts at -1 so that a 0 afterwards shows replaceAll() wrote the count even though nothing
    // matched.
    int count = -1;
    EXPECT_EQ(regex.replaceAll(text, QStringLiteral("page=2"), Regex::Replacement::Literal, &count),
              text);
    EXPECT_EQ(count, 0);
}

TEST(Regex, BadPatternIsInvalidWithAnError)
{
    // In turn: an unclosed group, an unclosed character class, a quantifier with its bounds
    // reversed, and a quantifier with nothing before it to repeat.
    for (const QString &pattern : {QStringLiteral("(abc"), QStringLiteral("[a-"),
                                   QStringLiteral("a{2,1}"), QStringLiteral("*a")}) {
        SCOPED_TRACE(pattern.toStdString());
        const Regex regex(pattern);
        EXPECT_FALSE(regex.isValid());
        const Error error = regex.error();
        ASSERT_FALSE(error.isNull());
        EXPECT_EQ(error.domain(), kCocoaErrorDomain);
        EXPECT_EQ(error.code(), kRegexPatternErrorCode);
        // The message quotes the pattern, so a log line alone tells which expression was bad.
        EXPECT_TRUE(error.localizedDescription().contains(pattern));
        EXPECT_TRUE(error.userInfo().contains(kRegexErrorOffsetKey));
        // An invalid expression matches nothing and replaces nothing.
        EXPECT_FALSE(regex.matches(QStringLiteral("abc")));
        EXPECT_FALSE(regex.firstMatch(QStringLiteral("abc")).hasMatch());
        EXPECT_EQ(regex.captureGroupCount(), 0);
        int count = -1;
        EXPECT_EQ(regex.replaceAll(QStringLiteral("abc"), QStringLiteral("x"),
                                   Regex::Replacement::Literal, &count),
                  QStringLiteral("abc"));
        EXPECT_EQ(count, 0);
    }
    // An expression built without a pattern behaves like a bad one: it is invalid and carries an
    // error.
    EXPECT_FALSE(Regex().isValid());
    EXPECT_FALSE(Regex().error().isNull());
}

TEST(Regex, MatchesIsWholeTextContainsIsAnywhere)
{
    // The content-type test: ".*/json" anywhere in the header value.
    const Regex json(QStringLiteral(".*/json"));
    EXPECT_TRUE(json.matches(QStringLiteral("application/json")));
    // The trailing "; charset=utf-8" is not covered by the pattern, so the whole-text test fails
    // where contains() succeeds.
    EXPECT_FALSE(json.matches(QStringLiteral("application/json; charset=utf-8")));
    EXPECT_TRUE(json.contains(QStringLiteral("application/json; charset=utf-8")));
    EXPECT_FALSE(json.contains(QStringLiteral("text/html")));
    EXPECT_FALSE(json.contains(QString()));
}

TEST(Regex, Options)
{
    struct Case
    {
        const char *pattern;
        Regex::Options options;
        const char *text;
        bool found;
    };
    // The first six rows are pairs with the same pattern and text, so only the option can explain
    // the different answer. The last row needs all three options at once: case folding for "A" and
    // "B", line anchors inside the text, and a dot that crosses the line break.
    const Case cases[] = {
        {"RELEASE", Regex::NoOptions, "release", false},
        {"RELEASE", Regex::CaseInsensitive, "release", true},
        {"^b$", Regex::NoOptions, "a\nb\nc", false},
        {"^b$", Regex::Multiline, "a\nb\nc", true},
        {"a.b", Regex::NoOptions, "a\nb", false},
        {"a.b", Regex::DotMatchesAll, "a\nb", true},
        {"^A.B$", Regex::CaseInsensitive | Regex::Multiline | Regex::DotMatchesAll, "x\na\nb\ny",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        const Regex regex(QString::fromUtf8(c.pattern), c.options);
        ASSERT_TRUE(regex.isValid());
        EXPECT_EQ(regex.options(), c.options);
        EXPECT_EQ(regex.contains(QString::fromUtf8(c.text)), c.found);
    }
}

TEST(Regex, AllMatchesFromLeftToRight)
{
    const Regex digits(QStringLiteral("\\d+"));
    const QList<RegexMatch> matches = digits.allMatches(QStringLiteral("a1b22c333"));
    ASSERT_EQ(matches.size(), 3);
    EXPECT_EQ(matches[0].captured(), QStringLiteral("1"));
    EXPECT_EQ(matches[1].captured(), QStringLiteral("22"));
    // Index 3 because "a1b" comes first.
    EXPECT_EQ(matches[1].capturedStart(), 3);
    EXPECT_EQ(matches[2].captured(), QStringLiteral("333"));

    // Starting later.
    EXPECT_EQ(digits.allMatches(QStringLiteral("a1b22c333"), 4).size(), 2);
    // Offset 4 lands on the second digit of "22", so only the "2" that is left matches; the search
    // does not reach back to the start of the run.
    EXPECT_EQ(digits.firstMatch(QStringLiteral("a1b22c333"), 4).captured(), QStringLiteral("2"));
    // Outside the text: no match.
    EXPECT_FALSE(digits.firstMatch(QStringLiteral("a1"), 3).hasMatch());
    // A negative offset is not counted from the end of the text.
    EXPECT_FALSE(digits.firstMatch(QStringLiteral("a1"), -1).hasMatch());

    // Empty matches step forward instead of repeating.
    const QList<RegexMatch> empties = Regex(QStringLiteral("x*")).allMatches(QStringLiteral("ab"));
    // The empty matches lie at 0, 1 and 2, the last one at the very end of the text.
    ASSERT_EQ(empties.size(), 3);
    EXPECT_EQ(empties[2].capturedStart(), 2);
}

TEST(Regex, ReplacementIsLiteralByDefault)
{
    struct Case
    {
        const char *pattern;
        const char *text;
        const char *replacement;
        const char *expected;
        int count;
    };
    // "$" and "\" in the replacement must come out as typed, even where the pattern has a group
    // that "$1" could name. In the last row the leading dot and both colons go, which makes three
    // replacements and turns ".hidden: name: x" into "hidden name x".
    const Case cases[] = {
        // The paging rule.
        {"page=[0-9]+", "http://h/x?page=1&perPage=20", "page=3", "http://h/x?page=3&perPage=20",
         1},
        {"(a)", "banana", "$1$", "b$1$n$1$n$1$", 3},
        {"\\.", "a.b.c", "\\$\\", "a\\$\\b\\$\\c", 2},
        {"x", "axb", "\\", "a\\b", 1},
        {"x", "axb", "$", "a$b", 1},
        {"x", "axb", "", "ab", 1},
        {"^\\.|:", ".hidden: name: x", "", "hidden name x", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        int count = -1;
        EXPECT_EQ(Regex(QString::fromUtf8(c.pattern))
                      .replaceAll(QString::fromUtf8(c.text), QString::fromUtf8(c.replacement),
                                  Regex::Replacement::Literal, &count),
                  QString::fromUtf8(c.expected));
        EXPECT_EQ(count, c.count);
    }
    // Only the first of the three letters is replaced, and the group reference stays plain text
    // here too.
    EXPECT_EQ(
        Regex(QStringLiteral("(a)")).replaceFirst(QStringLiteral("banana"), QStringLiteral("$1")),
        QStringLiteral("b$1nana"));
}

TEST(Regex, TemplateReplacementInsertsGroups)
{
    // Group 1 is the part before the "@" and group 2 the part after it, so "$2:$1" swaps them:
    // "ann@host" becomes "host:ann".
    const Regex regex(QStringLiteral("(\\w+)@(\\w+)"));
    EXPECT_EQ(regex.replaceAll(QStringLiteral("ann@host, bob@mail"), QStringLiteral("$2:$1"),
                               Regex::Replacement::Template),
              QStringLiteral("host:ann, mail:bob"));
    // A quoted "$" in a template is literal.
    EXPECT_EQ(regex.replaceAll(QStringLiteral("ann@host"), QStringLiteral("\\$1=$1"),
                               Regex::Replacement::Template),
              QStringLiteral("$1=ann"));
    // A literal text made into a template stays literal.
    EXPECT_EQ(regex.replaceAll(QStringLiteral("ann@host"),
                               Regex::escapedReplacement(QStringLiteral("$1\\n")),
                               Regex::Replacement::Template),
              QStringLiteral("$1\\n"));
    // A group the pattern does not have: nothing replaced.
    int count = -1;
    // The unknown group is not treated as an empty one, which would have removed the match from
    // the text.
    EXPECT_EQ(regex.replaceAll(QStringLiteral("ann@host"), QStringLiteral("$9"),
                               Regex::Replacement::Template, &count),
              QStringLiteral("ann@host"));
    EXPECT_EQ(count, 0);
}

TEST(Regex, NonBmpCharactersCountAsOneCharacterAndTwoCodeUnits)
{
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, a surrogate pair
    // Four characters but six code units: "a" at 0, the pair at 1 and 2, "b" at 3, and the second
    // pair at 4 and 5. That is why group 1 below ends at 3 while ".{4}" still matches the whole
    // text.
    const QString text = QStringLiteral("a") + grin + QStringLiteral("b") + grin;
    const RegexMatch match = Regex(QStringLiteral("(.)b")).firstMatch(text);
    ASSERT_TRUE(match.hasMatch());
    EXPECT_EQ(match.captured(1), grin);
    EXPECT_EQ(match.capturedStart(1), 1);
    EXPECT_EQ(match.capturedEnd(1), 3);
    EXPECT_EQ(Regex(QStringLiteral("\\x{1F600}")).allMatches(text).size(), 2);
    EXPECT_EQ(Regex(QStringLiteral("^.{4}$")).matches(text), true);
    // Both halves of each pair must go together; replacing a single half would leave a broken
    // string.
    EXPECT_EQ(Regex(grin).replaceAll(text, QStringLiteral("X")), QStringLiteral("aXbX"));
    EXPECT_EQ(Regex(QStringLiteral("b")).replaceAll(text, grin),
              QStringLiteral("a") + grin + grin + grin);

    // Case folding outside the BMP (Deseret capital and small long I).
    const QString capital = QString::fromUtf8("\xF0\x90\x90\x80"); // U+10400
    const QString small = QString::fromUtf8("\xF0\x90\x90\xA8");   // U+10428
    // The two letters share their high surrogate and differ in the low one, so folding has to work
    // on code points and not on single code units.
    EXPECT_TRUE(Regex(capital, Regex::CaseInsensitive).matches(small));
    EXPECT_FALSE(Regex(capital).matches(small));
}

TEST(Regex, EscapedPatternMatchesTheTextLiterally)
{
    // The first text is packed with characters that have a meaning in patterns. The second holds
    // "\Q" and "\E", which would break an escape that merely wrapped the text in those two marks.
    // The third has characters outside ASCII, one of them a surrogate pair.
    const QString texts[] = {
        QStringLiteral("a.b*c+d?e(f)[g]{h}^$|\\/"),
        QStringLiteral("\\Q\\E\\d-#&~ spaces\ttab"),
        QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80 1.5"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const Regex regex(Regex::escapedPattern(text));
        ASSERT_TRUE(regex.isValid()) << regex.error().localizedDescription().toStdString();
        EXPECT_TRUE(regex.matches(text));
        // One extra character must spoil the match, which shows that the escaped pattern covers
        // exactly the text.
        EXPECT_FALSE(regex.matches(text + QStringLiteral("x")));
    }
    // Unescaped, the dot would match the "b".
    EXPECT_FALSE(
        Regex(Regex::escapedPattern(QStringLiteral("a.c"))).contains(QStringLiteral("abc")));
}

TEST(Regex, OneExpressionServesSeveralThreads)
{
    const Regex regex(QStringLiteral("item-(\\d+)-(\\w+)"));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop goes on changing it. Everything
        // else is captured by reference, which holds only because the threads are joined before
        // those locals end.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // The numbers of different threads never overlap, since i stays below 300. A match
                // that picked up another thread's text would therefore show a wrong number.
                const QString number = QString::number(t * 1000 + i);
                const QString text = QStringLiteral("x item-%1-w%2 y").arg(number).arg(t);
                const RegexMatch match = regex.firstMatch(text);
                // With t = 2 and i = 5 the text is "x item-2005-w2 y": the captures must be "2005"
                // and "w2", and the replaced text "x $ y".
                if (match.captured(1) != number || match.captured(2) != QStringLiteral("w%1").arg(t)
                    || regex.replaceAll(text, QStringLiteral("$")) != QStringLiteral("x $ y"))
                    ++failures;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}
