/*
 * Turns names and relative paths from outside into ones that can stand in the download folder, by
 * work on the text alone. Folder levels go through cleanComponent and a byte limit, and
 * folderInside joins them to the base and checks the result. File names go through fileStem and
 * downloadStem, which also take off leading dots and the temporary suffix. suggestedFileName picks
 * a name out of a server's response and cleans it, but sets no limit on its length.
 */
#include "ZVDownloadPath.h"

#include "NamesInPlace.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace {

QString withoutControlCharacters(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        // The line and paragraph separators (U+2028, U+2029) are not in the control category, so
        // they are named one by one.
        if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029))
            continue;
        clean += c;
    }
    return clean;
}

} // namespace

QString ZVDownloadPath::cleanComponent(const QString &text)
{
    const QString clean = withoutControlCharacters(text);
    // Only dots, apart from white space at the ends that a caller may trim away later.
    const QString core = clean.trimmed();
    // "..." has 3 dots in 3 characters and becomes "_", while "a.." has 2 in 3 and stays. Without
    // the empty check a blank text would match too, with 0 dots in 0 characters.
    if (!core.isEmpty() && core.count(QLatin1Char('.')) == core.size())
        return QStringLiteral("_");
    return clean;
}

// Works from the inside out: clean, drop the suffix, then cut to 255 - 19 = 236 bytes. The last
// trim is needed because the cut can fall just after a blank.
QString ZVDownloadPath::downloadStem(const QString &name)
{
    // The temporary suffix never ends a final name, whoever gave the name.
    return fitToBytes(withoutTemporarySuffix(fileStem(name)), 255 - kReservedNameBytes).trimmed();
}

QString ZVDownloadPath::fileStem(const QString &name)
{
    const QString clean = withoutControlCharacters(name);
    qsizetype start = 0;
    // Dots and blanks go in one loop because they can alternate: " . .name" becomes "name".
    // Control characters must be gone before this, or one at the front would shield the dot behind
    // it.
    while (start < clean.size()
           && (clean.at(start) == QLatin1Char('.') || clean.at(start).isSpace()))
        ++start;
    return clean.mid(start).trimmed();
}

QString ZVDownloadPath::fitToBytes(const QString &text, int maxBytes)
{
    return zvTextWithinBytes(text, maxBytes);
}

bool ZVDownloadPath::isInside(const QString &path, const QString &folder)
{
    const QString cleanFolder = QDir::cleanPath(folder);
    const QString cleanPath = QDir::cleanPath(path);
    if (cleanPath == cleanFolder)
        return true;
    // The slash keeps "/music2" from counting as inside "/music". Only the root still ends with
    // one after cleaning, and a second would make "//", which no clean path starts with.
    const QString prefix
        = cleanFolder.endsWith(QLatin1Char('/')) ? cleanFolder : cleanFolder + QLatin1Char('/');
    return cleanPath.startsWith(prefix);
}

QString ZVDownloadPath::expandTilde(const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    // Only the user's own home is expanded; "~name" stays as it is. mid(1) keeps the slash, so
    // "~/Music" becomes the home path plus "/Music".
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

QStringList ZVDownloadPath::folderComponents(const QString &relative)
{
    QStringList components;
    // "a//../b" gives "a", "_", "b": the empty part is skipped and the dots are replaced, so no
    // level can climb up.
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString component = fitToBytes(cleanComponent(part), 255);
        if (!component.isEmpty())
            components.append(component);
    }
    return components;
}

std::optional<QString> ZVDownloadPath::folderInside(const QString &base, const QString &relative)
{
    QString path = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    for (const QString &component : folderComponents(relative))
        path += component + QLatin1Char('/');
    // With no components left the path is base itself, which isInside accepts as equal. The check
    // cleans its own copies, so the returned path keeps base as it was given.
    if (!isInside(path, base))
        return std::nullopt;
    return path;
}

namespace {

// The value of a Content-Disposition parameter (quoted or a token); null when absent.
QString dispositionParameter(const QByteArray &header, const QByteArray &name)
{
    // Each round starts at the next semicolon, which also skips the disposition type at the front.
    // Keys are lowered before the comparison, so name must be given in lower case.
    qsizetype i = 0;
    while (i < header.size()) {
        const qsizetype semicolon = header.indexOf(';', i);
        if (semicolon < 0)
            return QString();
        qsizetype start = semicolon + 1;
        while (start < header.size() && (header.at(start) == ' ' || header.at(start) == '\t'))
            ++start;
        const qsizetype equals = header.indexOf('=', start);
        if (equals < 0)
            return QString();
        const QByteArray key = header.mid(start, equals - start).trimmed().toLower();
        qsizetype valueStart = equals + 1;
        QByteArray value;
        qsizetype end;
        if (valueStart < header.size() && header.at(valueStart) == '"') {
            end = valueStart + 1;
            // A quoted value runs to its closing quote, so the semicolon in "a;b.mp3" does not end
            // it. A backslash is dropped and the character after it taken as it is, even a quote.
            while (end < header.size() && header.at(end) != '"') {
                if (header.at(end) == '\\' && end + 1 < header.size())
                    ++end;
                value += header.at(end);
                ++end;
            }
        } else {
            end = header.indexOf(';', valueStart);
            if (end < 0)
                end = header.size();
            value = header.mid(valueStart, end - valueStart).trimmed();
        }
        if (key == name)
            return QString::fromUtf8(value);
        i = end;
    }
    return QString();
}

} // namespace

QString ZVDownloadPath::suggestedFileName(const zv::HttpResponse &head)
{
    const QByteArray disposition = head.headers.value(QByteArrayLiteral("Content-Disposition"));
    QString name;
    const QString extended = dispositionParameter(disposition, "filename*");
    // The marker is 7 characters long; "UTF-8''caf%C3%A9.mp3" gives "café.mp3". Any other charset
    // or a language tag leaves the name empty, and the plain parameter is tried next.
    if (extended.startsWith(QLatin1String("UTF-8''"), Qt::CaseInsensitive))
        name = QUrl::fromPercentEncoding(extended.mid(7).toUtf8());
    if (name.isEmpty())
        name = dispositionParameter(disposition, "filename");
    if (name.isEmpty())
        name = head.url.path(QUrl::FullyDecoded);
    // The cut comes after percent-decoding, so an encoded slash separates segments too. Both
    // searches give -1 when there is no separator, and the name stays whole.
    const qsizetype slash
        = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    name = withoutTemporarySuffix(cleanComponent(name).trimmed());
    if (name == QLatin1String("_"))
        return QString(); // "." or ".." (or only dots)
    return name;
}

QString ZVDownloadPath::withoutTemporarySuffix(const QString &name)
{
    const QLatin1String suffix(kTemporarySuffix);
    QString result = name;
    // Trimming inside the loop bares a suffix that stood before a blank: "song.PART .part" becomes
    // "song.PART", then "song".
    while (result.endsWith(suffix, Qt::CaseInsensitive))
        result = result.left(result.size() - suffix.size()).trimmed();
    return result;
}

QString ZVDownloadPath::unwritableFolderMessage(const QString &folder, const QString &reason)
{
    // Both values go in with one arg call, so a "%2" within the folder's name is not taken for the
    // place of the reason.
    return QCoreApplication::translate(
               "ZVDownloadPath",
               "The download folder \"%1\" cannot be written (%2): choose another folder in "
               "Preferences.")
        .arg(QDir::toNativeSeparators(QDir::cleanPath(folder)), reason);
}

QString ZVDownloadPath::extensionOf(const QString &name)
{
    static const QRegularExpression extension(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers no dot (-1) and a dot at the front (0), so ".mp3" has no extension.
    if (dot <= 0)
        return QString();
    const QString candidate = name.mid(dot + 1);
    return extension.match(candidate).hasMatch() ? candidate : QString();
}

QString ZVDownloadPath::stemOf(const QString &name)
{
    const QString extension = extensionOf(name);
    // The extra 1 is the dot: "song.mp3" keeps 8 - 3 - 1 = 4 characters. "Mix vol. 2" stays whole,
    // as " 2" contains a blank and is no extension.
    return extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
}
