#pragma once

#include "Error.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace zv {

// Error code of a pattern that does not compile (the platform's formatting-error code).
inline constexpr int kRegexPatternErrorCode = 2048;
// User-information key of that error: offset of the fault in the pattern's line (int).
inline constexpr QLatin1StringView kRegexErrorOffsetKey{"RegexErrorOffset"};

// One match of a Regex in a text: the whole match (group 0) and the capture groups,
// each with its text and its range in UTF-16 code units of the searched text. A group
// that took no part in the match is a null QString with start and end -1.
class RegexMatch
{
public:
    // No match.
    RegexMatch() = default;

    bool hasMatch() const { return !_ranges.empty(); }
    explicit operator bool() const { return hasMatch(); }

    // Number of capture groups of the pattern (group 0 not counted); 0 without a match.
    int capturedCount() const { return hasMatch() ? int(_ranges.size()) - 1 : 0; }

    // Text of group n (0 = the whole match); null when the group is missing or out of range.
    QString captured(int n = 0) const;
    // Start and end (one past the last code unit) of group n; -1 when missing.
    qsizetype capturedStart(int n = 0) const;
    qsizetype capturedEnd(int n = 0) const;
    qsizetype capturedLength(int n = 0) const;
    // Whether group n took part in the match.
    bool hasCaptured(int n) const { return capturedStart(n) >= 0; }
    // Group 0 and every capture group, in order (missing groups as null strings).
    QStringList capturedTexts() const;

private:
    friend class Regex;
    struct Range
    {
        qsizetype start = -1;
        qsizetype end = -1;
    };
    QString _subject;
    std::vector<Range> _ranges;
};

// A regular expression in ICU syntax, matched over UTF-16 text as QString holds it.
// Compiled once; a Regex may be shared and used from several threads at a time (each
// call makes its own matcher).
class Regex
{
public:
    enum Option {
        NoOptions = 0x0,
        CaseInsensitive = 0x1,
        // "^" and "$" match at line breaks, not only at the ends of the text.
        Multiline = 0x2,
        // "." matches line breaks too.
        DotMatchesAll = 0x4,
    };
    Q_DECLARE_FLAGS(Options, Option)

    // How replaceAll reads its replacement text.
    enum class Replacement {
        // The text is inserted as it stands ("$" and "\" are ordinary characters).
        Literal,
        // "$n" (and "${name}") insert capture groups, "\" quotes the next character.
        Template,
    };

    // An invalid expression (error() says so).
    Regex();
    explicit Regex(const QString &pattern, Options options = NoOptions);

    bool isValid() const;
    // Why the pattern did not compile (domain kCocoaErrorDomain, code kRegexPatternErrorCode,
    // the description names the pattern and the offset of the fault, also under
    // kRegexErrorOffsetKey); null when valid.
    Error error() const;
    QString pattern() const { return _pattern; }
    Options options() const { return _options; }
    // Number of capture groups of the pattern; 0 when invalid.
    int captureGroupCount() const;

    // Whether the whole text matches.
    bool matches(const QString &text) const;
    // Whether the expression matches anywhere in the text.
    bool contains(const QString &text) const { return firstMatch(text).hasMatch(); }
    // The first match that starts at or after from (a UTF-16 index); no match when invalid.
    RegexMatch firstMatch(const QString &text, qsizetype from = 0) const;
    // Every non-overlapping match from left to right, starting at from.
    QList<RegexMatch> allMatches(const QString &text, qsizetype from = 0) const;

    // text with every match replaced. With Replacement::Literal (the default) the
    // replacement is inserted as it stands. replacements (when given) receives the number
    // of matches replaced. An invalid expression (or, with Template, a bad template)
    // answers text unchanged and 0 replacements.
    QString replaceAll(const QString &text, const QString &replacement,
                       Replacement mode = Replacement::Literal, int *replacements = nullptr) const;
    // Like replaceAll, for the first match only.
    QString replaceFirst(const QString &text, const QString &replacement,
                         Replacement mode = Replacement::Literal) const;

    // A pattern that matches text literally.
    static QString escapedPattern(const QString &text);
    // A replacement template that inserts text literally.
    static QString escapedReplacement(const QString &text);

private:
    struct Compiled;
    QString _pattern;
    Options _options = NoOptions;
    std::shared_ptr<const Compiled> _compiled; // null when invalid
    Error _error;
};

} // namespace zv

Q_DECLARE_OPERATORS_FOR_FLAGS(zv::Regex::Options)
