#pragma once

#include <QDateTime>
#include <QString>
#include <QStringConverter>
#include <QStringView>
#include <QVariantMap>

#include <optional>
#include <string_view>

// String helpers of the store client.

// The media-server URL of an image file name or path: the root (user default "mediaUrl",
// else kTrackmoorMediaRoot), "/items/imageCatalog/", six folders made from the first six
// characters of the zero-padded file name, and the file name itself.
QString trackmoorImageURL(const QString &imageFile);

// The text with every HTML tag removed ("<b>Deep</b> House" gives "Deep House"). A "<" with
// no later ">" removes nothing.
QString flattenHTML(const QString &text);

// The parameters of a URL query ("a=1&b=2;c"): pairs split at runs of "&" or ";", each at
// "="; only pairs of exactly two parts count; keys and values are percent-unescaped in the
// given encoding (a pair that does not decode is skipped); a later key replaces an earlier.
QVariantMap queryDictionaryUsingEncoding(const QString &query, QStringConverter::Encoding encoding
                                                               = QStringConverter::Utf8);

// The content type identifier of a file ("public.mp3", "public.mpeg-4", ...); a null string
// when the path does not resolve or no type is known.
QString UTIForRepresentedFile(const QString &path);

// Where the media server lives when the "mediaUrl" default is not set.
inline constexpr QLatin1StringView kTrackmoorMediaRoot{"http://media.trackmoor.com"};

// Reading store texts. All numbers are read in the C locale.
namespace ZVText {

// The text without blanks and tabs at both ends (line breaks stay).
QString trimBlanksAndTabs(const QString &text);
// The number at the start of the text after leading white space ("1.99 USD" gives 1.99,
// "abc" 0); ok tells whether a number was found.
double leadingDouble(QStringView text, bool *ok = nullptr);
// The integer at the start of the text after leading white space (0 when there is none;
// saturated at the 64-bit bounds).
qint64 leadingInteger(QStringView text, bool *ok = nullptr);
// The same two readings of UTF-8 text in place (a document's text, see
// zv::XmlNode::InPlace): nullopt when a character outside ASCII stands where it could be
// white space, and the QString reading is needed.
std::optional<double> leadingDoubleInPlace(std::string_view utf8, bool *ok = nullptr);
std::optional<qint64> leadingIntegerInPlace(std::string_view utf8, bool *ok = nullptr);
// Truth of a text: YES when, after white space, a sign and zeros, it begins with y, Y, t, T
// or a digit 1-9.
bool boolValue(QStringView text);
// A date from the store's many date texts (ISO 8601 dates and times, RFC 2822, "MM/dd/yyyy",
// "d MMM yyyy", "MMMM d, yyyy", ...), read as UTC when no zone is given; invalid when the
// text cannot be read.
QDateTime lenientDate(const QString &text);
// The store's usual "yyyy-MM-dd" (with white space around it) read from UTF-8 in place, as
// lenientDate reads it; nullopt for every other text (lenientDate reads those).
std::optional<QDateTime> lenientDateInPlace(std::string_view utf8);
// The text escaped for HTML ("<", ">", "&", '"' and "'").
QString escapeHTML(const QString &text);

} // namespace ZVText
