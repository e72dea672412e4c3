/*
 * Compiles ICU regular expressions and runs them over QString text without copying the subject. A
 * pattern is compiled in the constructor into a const object that copies of a Regex share, and a
 * call that searches or replaces builds a matcher of its own, so no match state is shared between
 * calls. Match positions are copied out of the matcher into a RegexMatch together with the
 * subject, which lets the result outlive both. Both replace methods go through one helper that
 * answers the input unchanged when a step fails.
 */
#include "Regex.h"

#include "ErrorDomains.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <limits>

namespace zv {

namespace {

// A read-only ICU view of a QString's UTF-16 code units (no copy). The QString must
// outlive it and everything made from it.
icu::UnicodeString aliasOf(const QString &text)
{
    // The false tells ICU not to count on a terminating NUL after the text. The narrowing to
    // int32_t relies on the caller having checked fitsIcu() first.
    return icu::UnicodeString(false, reinterpret_cast<const char16_t *>(text.constData()),
                              int32_t(text.size()));
}

QString toQString(const icu::UnicodeString &text)
{
    // This copies the code units, so the result does not depend on the ICU string's lifetime.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// ICU counts string lengths in int32_t while qsizetype can be wider, so a longer text has to be
// turned away before aliasOf() cuts its length.
bool fitsIcu(const QString &text)
{
    return text.size() <= qsizetype(std::numeric_limits<int32_t>::max());
}

} // namespace

struct Regex::Compiled
{
    std::unique_ptr<icu::RegexPattern> pattern;

    // A matcher of its own for one call over text (which must outlive it); null on failure.
    std::unique_ptr<icu::RegexMatcher> matcher(const icu::UnicodeString &text) const
    {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(text, status));
        if (U_FAILURE(status))
            return nullptr;
        return m;
    }
};

// RegexMatch

QString RegexMatch::captured(int n) const
{
    // The negative test comes first because the cast to size_t would turn -1 into a huge index. A
    // start below 0 marks a group that took no part: with (a)|b on "b", group 1 is null, while
    // with (a*)b it is the empty string at 0..0.
    if (n < 0 || size_t(n) >= _ranges.size() || _ranges[n].start < 0)
        return QString();
    const Range &range = _ranges[n];
    // A group that matched the empty string is an empty, not a null, string.
    QString text = _subject.mid(range.start, range.end - range.start);
    if (text.isNull())
        text = QStringLiteral("");
    return text;
}

qsizetype RegexMatch::capturedStart(int n) const
{
    if (n < 0 || size_t(n) >= _ranges.size())
        return -1;
    // A group that took no part still has the -1 its Range was created with, so it needs no case
    // of its own.
    return _ranges[n].start;
}

qsizetype RegexMatch::capturedEnd(int n) const
{
    if (n < 0 || size_t(n) >= _ranges.size())
        return -1;
    return _ranges[n].end;
}

qsizetype RegexMatch::capturedLength(int n) const
{
    const qsizetype start = capturedStart(n);
    // Without this test a missing group would be indistinguishable from a bad index only by luck
    // of -1 minus -1; the answer is 0 for both, as it is for an empty group, so hasCaptured() is
    // what tells them apart.
    return start < 0 ? 0 : capturedEnd(n) - start;
}

QStringList RegexMatch::capturedTexts() const
{
    QStringList texts;
    for (size_t i = 0; i < _ranges.size(); ++i)
        texts.append(captured(int(i)));
    return texts;
}

// Regex

Regex::Regex()
    : _error(Error::withDescription(kCocoaErrorDomain, kRegexPatternErrorCode,
                                    QStringLiteral("No regular expression")))
{}

Regex::Regex(const QString &pattern, Options options)
    : _pattern(pattern)
    , _options(options)
{
    uint32_t flags = 0;
    if (options.testFlag(CaseInsensitive))
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options.testFlag(Multiline))
        flags |= UREGEX_MULTILINE;
    if (options.testFlag(DotMatchesAll))
        flags |= UREGEX_DOTALL;

    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled;
    // A pattern too long for ICU never reaches it; the status is set by hand so that both failures
    // build their error below, here with offset 0 from the zeroed parseError.
    if (fitsIcu(pattern))
        compiled.reset(icu::RegexPattern::compile(aliasOf(pattern), flags, parseError, status));
    else
        status = U_REGEX_PATTERN_TOO_BIG;
    if (U_FAILURE(status) || !compiled) {
        const int offset = parseError.offset;
        QVariantMap info;
        info.insert(kLocalizedDescriptionKey,
                    QStringLiteral("Invalid regular expression \"%1\" at offset %2: %3")
                        .arg(pattern)
                        .arg(offset)
                        .arg(QString::fromLatin1(u_errorName(status))));
        info.insert(kRegexErrorOffsetKey, offset);
        _error = Error(kCocoaErrorDomain, kRegexPatternErrorCode, info);
        return;
    }
    auto holder = std::make_shared<Compiled>();
    holder->pattern = std::move(compiled);
    // Set only once compilation has succeeded, so a non-null _compiled is what validity means; on
    // this path _error keeps its default value.
    _compiled = std::move(holder);
}

bool Regex::isValid() const
{
    return _compiled != nullptr;
}

Error Regex::error() const
{
    return _error;
}

int Regex::captureGroupCount() const
{
    if (!_compiled)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    // The group count belongs to the pattern, so a matcher without a subject is enough to ask for
    // it.
    std::unique_ptr<icu::RegexMatcher> m(_compiled->pattern->matcher(status));
    return U_SUCCESS(status) && m ? m->groupCount() : 0;
}

bool Regex::matches(const QString &text) const
{
    if (!_compiled || !fitsIcu(text))
        return false;
    // The matcher refers to this string instead of copying it, so it must be a named local
    // declared before the matcher, and thus destroyed after it.
    const icu::UnicodeString subject = aliasOf(text);
    auto m = _compiled->matcher(subject);
    if (!m)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // The match must span the whole subject: a+ on "aab" fails here, though contains() would find
    // it.
    const bool matched = m->matches(status);
    return U_SUCCESS(status) && matched;
}

namespace {

// The groups of the matcher's current match, with the subject they index.
template<typename Range>
void fillRanges(std::vector<Range> &ranges, const icu::RegexMatcher &m)
{
    // ICU leaves group 0 out of this count, hence the extra slot and the inclusive loop. Range is
    // a template parameter because RegexMatch::Range is private and can be deduced here but not
    // named.
    const int groups = m.groupCount();
    ranges.resize(size_t(groups) + 1);
    for (int i = 0; i <= groups; ++i) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t start = m.start(i, status);
        const int32_t end = m.end(i, status);
        // ICU reports -1 for a group that took no part, and its entry then stays at -1. For
        // (a)|(b) on "b" the ranges become 0..1, -1..-1, 0..1.
        if (U_SUCCESS(status) && start >= 0) {
            ranges[i].start = start;
            ranges[i].end = end;
        }
    }
}

} // namespace

RegexMatch Regex::firstMatch(const QString &text, qsizetype from) const
{
    RegexMatch match;
    // A from equal to the text's size is allowed, since a pattern can still match the empty string
    // at the end.
    if (!_compiled || !fitsIcu(text) || from < 0 || from > text.size())
        return match;
    const icu::UnicodeString subject = aliasOf(text);
    auto m = _compiled->matcher(subject);
    if (!m)
        return match;
    UErrorCode status = U_ZERO_ERROR;
    // The search starts at from but the subject remains the whole text, so offsets count from its
    // beginning and a lookbehind can see what precedes from.
    if (!m->find(int64_t(from), status) || U_FAILURE(status))
        return match;
    match._subject = text;
    fillRanges(match._ranges, *m);
    return match;
}

QList<RegexMatch> Regex::allMatches(const QString &text, qsizetype from) const
{
    QList<RegexMatch> matches;
    if (!_compiled || !fitsIcu(text) || from < 0 || from > text.size())
        return matches;
    const icu::UnicodeString subject = aliasOf(text);
    auto m = _compiled->matcher(subject);
    if (!m)
        return matches;
    UErrorCode status = U_ZERO_ERROR;
    // find(start) resets the matcher; find() then goes on after the previous match and
    // steps over empty matches by itself.
    bool found = m->find(int64_t(from), status);
    // For \d+ on "a12b3" this collects 1..3 and then 4..5. An ICU error ends the loop and the
    // matches gathered before it are returned.
    while (found && U_SUCCESS(status)) {
        RegexMatch match;
        match._subject = text;
        fillRanges(match._ranges, *m);
        matches.append(match);
        found = m->find(status);
    }
    return matches;
}

namespace {

QString replaceMatches(const icu::RegexPattern &pattern, const QString &text,
                       const QString &replacement, Regex::Replacement mode, bool all,
                       int *replacements)
{
    // Cleared first, so that each early return below reports 0 replacements.
    if (replacements)
        *replacements = 0;
    if (!fitsIcu(text) || !fitsIcu(replacement))
        return text;
    // ICU reads the replacement as a template in either mode, so literal text is escaped
    // beforehand: "$5" becomes "\$5" and is inserted as "$5".
    const QString templateText = mode == Regex::Replacement::Literal
                                     ? Regex::escapedReplacement(replacement)
                                     : replacement;
    // Escaping can double the length, so the size is checked again.
    if (!fitsIcu(templateText))
        return text;
    const icu::UnicodeString subject = aliasOf(text);
    const icu::UnicodeString replacementText = aliasOf(templateText);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(subject, status));
    if (U_FAILURE(status) || !m)
        return text;

    icu::UnicodeString result;
    int count = 0;
    while (m->find(status) && U_SUCCESS(status)) {
        // Appends the text between the previous match and this one, then the expanded replacement.
        // With \d and "#" on "a1b2", result grows to "a#" and then "a#b#".
        m->appendReplacement(result, replacementText, status);
        if (U_FAILURE(status))
            return text; // a template naming a group that does not exist, or a lone "$"
        ++count;
        if (!all)
            break;
    }
    // The loop also ends when find() fails, and a partly built result is then dropped.
    if (U_FAILURE(status))
        return text;
    if (count == 0)
        return text;
    // Adds what follows the last replaced match; after a single replacement in "a1b2" that is
    // "b2", giving "a#b2".
    m->appendTail(result);
    // ICU marks a string bogus when it could not allocate its buffer.
    if (result.isBogus())
        return text;
    if (replacements)
        *replacements = count;
    return toQString(result);
}

} // namespace

QString Regex::replaceAll(const QString &text, const QString &replacement, Replacement mode,
                          int *replacements) const
{
    if (!_compiled) {
        if (replacements)
            *replacements = 0;
        return text;
    }
    return replaceMatches(*_compiled->pattern, text, replacement, mode, true, replacements);
}

QString Regex::replaceFirst(const QString &text, const QString &replacement, Replacement mode) const
{
    if (!_compiled)
        return text;
    return replaceMatches(*_compiled->pattern, text, replacement, mode, false, nullptr);
}

QString Regex::escapedPattern(const QString &text)
{
    // A backslash before any ASCII punctuation character makes it literal; letters and
    // digits must stay bare (\d, \w and the rest have meanings), and everything else is
    // literal as it stands.
    QString escaped;
    // Room for the worst case, where each character gets a backslash.
    escaped.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The four ranges are the ASCII punctuation around the digits and letters, so "a.b*"
        // becomes "a\.b\*". Surrogates lie outside them, so a pair is never split by a backslash.
        const bool punctuation = (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40)
                                 || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
        if (punctuation)
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    return escaped;
}

QString Regex::escapedReplacement(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        // Only these two characters are special in an ICU replacement template.
        if (c == QLatin1Char('\\') || c == QLatin1Char('$'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    return escaped;
}

} // namespace zv
