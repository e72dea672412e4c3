#include "ZVStringAdditions.h"

#include "foundation/ContentType.h"
#include "foundation/UserDefaults.h"

#include <QByteArray>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QTimeZone>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

QString trackmoorImageURL(const QString &imageFile)
{
    // Last path component, and its base without the extension.
    const qsizetype slash = imageFile.lastIndexOf(QLatin1Char('/'));
    const QString fileName = slash >= 0 ? imageFile.mid(slash + 1) : imageFile;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString base = dot > 0 ? fileName.left(dot) : fileName;
    while (base.size() < 7)
        base.prepend(QLatin1Char('0'));

    QString root = zv::UserDefaults::standard().stringForKey(QStringLiteral("mediaUrl"));
    if (root.isEmpty())
        root = kTrackmoorMediaRoot;
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);

    QString url = root + QStringLiteral("/items/imageCatalog/");
    for (int position = 1; position <= 6; ++position) {
        const QChar c = base.at(position - 1);
        if (c == QLatin1Char('0'))
            url += QLatin1Char('0');
        else
            url += c + QString(7 - position, QLatin1Char('0'));
        url += QLatin1Char('/');
    }
    return url + fileName;
}

namespace {

// flattenHTML's general reading: every tag found left to right (a "<" up to the next ">") is
// removed wherever it occurs in the text as it stands by then.
QString flattenHTMLByRemoval(const QString &text)
{
    QString result = text;
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('<'), position);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char('>'), open);
        if (close < 0)
            break;
        // Every occurrence of this tag goes, wherever it stands (the tag read in place).
        result.remove(QString::fromRawData(text.constData() + open, close - open + 1));
        position = close;
    }
    return result;
}

} // namespace

QString flattenHTML(const QString &text)
{
    // One pass that leaves out the tags where they stand. That is what the removals give
    // when no tag holds a second "<" and every "<" belongs to a tag: any occurrence of a tag
    // then starts at one of the tags found, and matches only a tag of the same text (each
    // has its one ">" at its end). Other texts go the general way.
    const qsizetype first = text.indexOf(QLatin1Char('<'));
    if (first < 0)
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype position = 0;
    for (qsizetype open = first; open >= 0; open = text.indexOf(QLatin1Char('<'), position)) {
        const qsizetype close = text.indexOf(QLatin1Char('>'), open);
        if (close < 0)
            return flattenHTMLByRemoval(text);
        const qsizetype inner = text.indexOf(QLatin1Char('<'), open + 1);
        if (inner >= 0 && inner < close)
            return flattenHTMLByRemoval(text);
        result.append(QStringView(text).mid(position, open - position));
        position = close + 1;
    }
    result.append(QStringView(text).mid(position));
    return result;
}

namespace {

bool percentUnescape(QStringView text, QStringConverter::Encoding encoding, QString *out)
{
    if (!text.contains(QLatin1Char('%'))) {
        *out = text.toString();
        return true;
    }
    const QByteArray source
        = encoding == QStringConverter::Latin1 ? text.toLatin1() : text.toUtf8();
    QByteArray bytes;
    bytes.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        const char c = source.at(i);
        if (c != '%') {
            bytes.append(c);
            continue;
        }
        if (i + 2 >= source.size())
            return false;
        const char high = source.at(i + 1);
        const char low = source.at(i + 2);
        if (!std::isxdigit(static_cast<unsigned char>(high))
            || !std::isxdigit(static_cast<unsigned char>(low)))
            return false;
        auto hexValue = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
        bytes.append(char(hexValue(high) * 16 + hexValue(low)));
        i += 2;
    }
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    *out = decoded;
    return true;
}

} // namespace

QVariantMap queryDictionaryUsingEncoding(const QString &query, QStringConverter::Encoding encoding)
{
    QVariantMap result;
    qsizetype start = 0;
    const qsizetype size = query.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && query.at(end) != QLatin1Char('&') && query.at(end) != QLatin1Char(';'))
            ++end;
        const QStringView pair = QStringView(query).mid(start, end - start);
        if (!pair.isEmpty()) {
            const auto parts = pair.split(QLatin1Char('='));
            if (parts.size() == 2) {
                QString key;
                QString value;
                if (percentUnescape(parts.at(0), encoding, &key)
                    && percentUnescape(parts.at(1), encoding, &value))
                    result.insert(key, value);
            }
        }
        start = end + 1;
    }
    return result;
}

QString UTIForRepresentedFile(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QString type = zv::contentTypeForFile(path);
    return type.isEmpty() ? QString() : type;
}

namespace ZVText {

QString trimBlanksAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

static qsizetype skipSpace(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

namespace {

// The number readers below work on code units: UTF-16 ones of a QString, or bytes of UTF-8
// text (where every byte of a character outside ASCII is above 0x7f, so it is no digit,
// sign, point or exponent, just as its UTF-16 units are not).
struct TextUtf16Units
{
    QStringView text;
    qsizetype size() const { return text.size(); }
    char32_t operator[](qsizetype i) const { return text.at(i).unicode(); }
};

struct TextUtf8Units
{
    std::string_view text;
    qsizetype size() const { return qsizetype(text.size()); }
    char32_t operator[](qsizetype i) const { return static_cast<unsigned char>(text[size_t(i)]); }
};

// White space at the start of UTF-8 text: ASCII white space (what QChar::isSpace finds
// there); -1 when a character outside ASCII follows it, which may be white space too.
qsizetype skipTextSpaceInPlace(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    return i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80 ? -1 : qsizetype(i);
}

// The common shape of a price, a sign, digits and a point with digits (at most 15 digits in
// all, no exponent follows), read directly: the digits as an integer and the power of ten
// are both exact doubles, so one division gives the correctly rounded value, as
// std::from_chars does. False for every other shape.
template<class Units>
bool shortDecimalOfUnits(const Units &text, qsizetype i, double *value)
{
    static constexpr double kPowersOfTen[]
        = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr int kMaxDigits = 15;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    auto isDigit
        = [&](qsizetype at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    quint64 mantissa = 0;
    int digits = 0;
    int fractionDigits = 0;
    for (; isDigit(i); ++i) {
        if (++digits > kMaxDigits)
            return false;
        mantissa = mantissa * 10 + (text[i] - '0');
    }
    if (digits == 0)
        return false;
    if (i < text.size() && text[i] == '.') {
        for (++i; isDigit(i); ++i) {
            if (++digits > kMaxDigits)
                return false;
            mantissa = mantissa * 10 + (text[i] - '0');
            ++fractionDigits;
        }
        if (fractionDigits == 0)
            return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
        return false;
    const double magnitude = double(mantissa) / kPowersOfTen[fractionDigits];
    *value = negative ? -magnitude : magnitude;
    return true;
}

// The longest prefix from i that forms a C-locale number, read with std::from_chars on
// ASCII bytes (locale-independent, correctly rounded).
template<class Units>
double leadingDoubleOfUnits(const Units &text, qsizetype i, bool *ok)
{
    if (double value = 0; shortDecimalOfUnits(text, i, &value)) {
        if (ok)
            *ok = true;
        return value;
    }
    std::string number;
    auto isDigit
        = [&](qsizetype at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        // from_chars takes no plus sign; a plus changes nothing.
        if (text[i] == '-')
            number += '-';
        ++i;
    }
    bool digits = false;
    while (isDigit(i)) {
        number += char(text[i++]);
        digits = true;
    }
    if (i < text.size() && text[i] == '.') {
        qsizetype j = i + 1;
        while (isDigit(j))
            ++j;
        if (j > i + 1 || digits) {
            number += '.';
            for (qsizetype k = i + 1; k < j; ++k)
                number += char(text[k]);
            digits = digits || j > i + 1;
            i = j;
        }
    }
    if (digits && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        qsizetype j = i + 1;
        const bool sign = j < text.size() && (text[j] == '+' || text[j] == '-');
        if (sign)
            ++j;
        if (isDigit(j)) {
            number += 'e';
            if (sign && text[j - 1] == '-')
                number += '-';
            while (isDigit(j))
                number += char(text[j++]);
        }
    }
    if (ok)
        *ok = digits;
    if (!digits)
        return 0.0;
    double value = 0.0;
    const auto [end, failure]
        = std::from_chars(number.data(), number.data() + number.size(), value);
    if (failure != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
        return 0.0;
    return value;
}

template<class Units>
qint64 leadingIntegerOfUnits(const Units &text, qsizetype i, bool *ok)
{
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    bool digits = false;
    quint64 value = 0;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    bool saturated = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        digits = true;
        const quint64 digit = text[i++] - '0';
        if (!saturated && value <= (limit - digit) / 10)
            value = value * 10 + digit;
        else {
            saturated = true;
            value = limit;
        }
    }
    if (ok)
        *ok = digits;
    if (negative)
        return value == quint64(std::numeric_limits<qint64>::max()) + 1
                   ? std::numeric_limits<qint64>::min()
                   : -qint64(value);
    return qint64(value);
}

} // namespace

double leadingDouble(QStringView text, bool *ok)
{
    return leadingDoubleOfUnits(TextUtf16Units{text}, skipSpace(text), ok);
}

qint64 leadingInteger(QStringView text, bool *ok)
{
    return leadingIntegerOfUnits(TextUtf16Units{text}, skipSpace(text), ok);
}

std::optional<double> leadingDoubleInPlace(std::string_view utf8, bool *ok)
{
    const qsizetype start = skipTextSpaceInPlace(utf8);
    if (start < 0)
        return std::nullopt;
    return leadingDoubleOfUnits(TextUtf8Units{utf8}, start, ok);
}

std::optional<qint64> leadingIntegerInPlace(std::string_view utf8, bool *ok)
{
    const qsizetype start = skipTextSpaceInPlace(utf8);
    if (start < 0)
        return std::nullopt;
    return leadingIntegerOfUnits(TextUtf8Units{utf8}, start, ok);
}

bool boolValue(QStringView text)
{
    qsizetype i = skipSpace(text);
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text.at(i);
    return c == QLatin1Char('y') || c == QLatin1Char('Y') || c == QLatin1Char('t')
           || c == QLatin1Char('T') || (c.unicode() >= '1' && c.unicode() <= '9');
}

std::optional<QDateTime> lenientDateInPlace(std::string_view utf8)
{
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    size_t begin = 0;
    size_t end = utf8.size();
    while (begin < end && space(utf8[begin]))
        ++begin;
    while (end > begin && space(utf8[end - 1]))
        --end;
    const std::string_view text = utf8.substr(begin, end - begin);
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    auto digits = [&](size_t from, size_t count) {
        int value = 0;
        for (size_t k = from; k < from + count; ++k) {
            if (text[k] < '0' || text[k] > '9')
                return -1;
            value = value * 10 + (text[k] - '0');
        }
        return value;
    };
    // Answers name the same few dates over and over (an item's dates added and released
    // among them): the dates read on this thread are kept by their text, a few slots chosen
    // by month and day, so a repeated text costs a comparison rather than a calendar reckoning.
    struct HeldDate
    {
        char text[10] = {};
        QDateTime date; // invalid: an empty slot
    };
    thread_local HeldDate held[8];
    const auto byte = [&](size_t i) { return size_t(static_cast<unsigned char>(text[i])); };
    HeldDate &slot = held[(byte(6) * 5 + byte(8) * 3 + byte(9)) % std::size(held)];
    if (slot.date.isValid() && std::memcmp(slot.text, text.data(), sizeof slot.text) == 0)
        return slot.date;
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    const QDate date(year, month, day);
    if (year < 0 || month < 0 || day < 0 || !date.isValid())
        return std::nullopt;
    std::memcpy(slot.text, text.data(), sizeof slot.text);
    slot.date = QDateTime(date, QTime(0, 0), Qt::UTC);
    return slot.date;
}

QDateTime lenientDate(const QString &text)
{
    const QString trimmed = text.simplified();
    if (trimmed.isEmpty())
        return QDateTime();
    // The store's usual form, "yyyy-MM-dd": read directly (what the ISO parse below gives).
    if (trimmed.size() == 10 && trimmed.at(4) == QLatin1Char('-')
        && trimmed.at(7) == QLatin1Char('-')) {
        auto digits = [&](qsizetype from, qsizetype count) {
            int value = 0;
            for (qsizetype k = from; k < from + count; ++k) {
                const char16_t c = trimmed.at(k).unicode();
                if (c < '0' || c > '9')
                    return -1;
                value = value * 10 + (c - '0');
            }
            return value;
        };
        const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
        const QDate date(year, month, day);
        if (year >= 0 && month >= 0 && day >= 0 && date.isValid())
            return QDateTime(date, QTime(0, 0), Qt::UTC);
    }
    QDateTime date = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(trimmed, Qt::RFC2822Date);
    if (!date.isValid()) {
        static const char *const formats[] = {
            "yyyy-MM-dd HH:mm:ss",
            "yyyy-MM-dd HH:mm",
            "yyyy-MM-dd",
            "yyyy/MM/dd HH:mm:ss",
            "yyyy/MM/dd",
            "MM/dd/yyyy HH:mm:ss",
            "MM/dd/yyyy",
            "M/d/yyyy",
            "d MMM yyyy",
            "d MMMM yyyy",
            "MMM d, yyyy",
            "MMMM d, yyyy",
            "MMM d yyyy",
            "ddd MMM d HH:mm:ss yyyy",
            "yyyyMMdd",
        };
        const QLocale c = QLocale::c();
        for (const char *format : formats) {
            date = c.toDateTime(trimmed, QString::fromLatin1(format));
            if (date.isValid())
                break;
        }
    }
    if (!date.isValid())
        return QDateTime();
    if (date.timeSpec() == Qt::LocalTime)
        date = QDateTime(date.date(), date.time(), Qt::UTC);
    return date.toUTC();
}

QString escapeHTML(const QString &text)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return escaped;
}

} // namespace ZVText
