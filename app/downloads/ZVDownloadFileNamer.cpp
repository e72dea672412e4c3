/*
 * Turns templates with tokens in braces, such as "{track_artists} - {track_name}", into folder
 * paths and file names for downloaded tracks. The real names take their template, whitespace
 * choice and separator from the user defaults, while the examples take them as arguments; both end
 * in the same routine, which checks the template, fills in the tokens, replaces whitespace and
 * cleans the result. One table of tokens serves the check, the real values and the example values.
 * An empty or faulty template gives no name at all, and the caller has to handle that.
 */
#include "ZVDownloadFileNamer.h"

#include "ZVItemDownloadValues.h"

#include "ZVGenre.h"
#include "ZVLabel.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

const QString ZVDownloadFileNamer::kFolderTemplateKey
    = QStringLiteral("downloadAdvancedFolderPathTemplate");
const QString ZVDownloadFileNamer::kFolderReplaceWhitespaceKey
    = QStringLiteral("downloadAdvancedFolderReplaceWhitespace");
const QString ZVDownloadFileNamer::kFolderSeparatorKey
    = QStringLiteral("downloadAdvancedFolderSeparatorComponent");
const QString ZVDownloadFileNamer::kFileNameTemplateKey
    = QStringLiteral("downloadAdvancedFileNameTemplate");
const QString ZVDownloadFileNamer::kFileNameReplaceWhitespaceKey
    = QStringLiteral("downloadAdvancedFileNameReplaceWhitespace");
const QString ZVDownloadFileNamer::kFileNameSeparatorKey
    = QStringLiteral("downloadAdvancedFileNameSeparatorComponent");

namespace {

using Value = std::function<QString(const ZVTrack &)>;

// A step along a key path that meets no object gives no value.
template<class Step>
Value onRelease(Step step)
{
    // A track without a release yields an empty text, so the token simply disappears from the
    // name.
    return [step](const ZVTrack &track) {
        const ZVReleasePtr release = track.releaseInfo();
        return release ? step(*release) : QString();
    };
}

// Takes the common item type, so the track's and the release's label tokens share it.
QString labelName(const ZVItem &item)
{
    const ZVLabelPtr label = item.label();
    return label ? label->name() : QString();
}

QString genreName(const ZVItem &item)
{
    const ZVGenrePtr genre = item.genre();
    return genre ? genre->name() : QString();
}

} // namespace

ZVDownloadFileNamer::ZVDownloadFileNamer(zv::UserDefaults &defaults)
    : _defaults(defaults)
{}

// The table is built on the first call and then shared for the life of the program, so the
// returned reference stays valid. Its initialisation is thread-safe, as for any local static in
// C++.
const QMap<QString, ZVDownloadFileNamer::Component> &ZVDownloadFileNamer::components()
{
    static const QMap<QString, Component> table = [] {
        QMap<QString, Component> t;
        // A name must be unique, since a second insert under it would replace the first, and must
        // hold no brace, since the parser ends a token at the first closing one.
        auto add = [&t](const char *name, const char *key, const char *example, int tag,
                        Value value) {
            t.insert(QLatin1String(name),
                     Component{QLatin1String(key), QLatin1String(example), tag, std::move(value)});
        };
        // Tags start at 10 for the track's tokens, at 20 for the release's and at 30 for the
        // dates.
        add("track_id", "identifierAsString", "123456", 10,
            [](const ZVTrack &t) { return zvIdentifierAsString(t); });
        add("track_name", "name", "Some Track", 11, [](const ZVTrack &t) { return t.name(); });
        add("track_mixname", "mixName", "Original Mix", 12,
            [](const ZVTrack &t) { return t.mixName(); });
        add("track_artists", "artists", "DJ Someone", 13,
            [](const ZVTrack &t) { return zvArtists(t); });
        add("track_remixers", "remixers", "Mr Remixer", 14,
            [](const ZVTrack &t) { return zvRemixers(t); });
        add("track_label", "label.name", "Great Label", 15,
            [](const ZVTrack &t) { return labelName(t); });
        add("track_genre", "genre.name", "Deep House", 16,
            [](const ZVTrack &t) { return genreName(t); });
        add("release_id", "releaseInfo.identifierAsString", "123456", 20,
            onRelease([](const ZVRelease &r) { return zvIdentifierAsString(r); }));
        add("release_name", "releaseInfo.name", "A Release", 21,
            onRelease([](const ZVRelease &r) { return r.name(); }));
        add("release_artists", "releaseInfo.artists", "DJ Someone", 22,
            onRelease([](const ZVRelease &r) { return zvArtists(r); }));
        add("release_remixers", "releaseInfo.remixers", "Mr Remixer", 23,
            onRelease([](const ZVRelease &r) { return zvRemixers(r); }));
        add("release_label", "releaseInfo.label.name", "Great Label", 24,
            onRelease([](const ZVRelease &r) { return labelName(r); }));
        add("release_genre", "releaseInfo.genre.name", "Deep House", 25,
            onRelease([](const ZVRelease &r) { return genreName(r); }));
        add("release_catalogid", "releaseInfo.catalogNumber", "ZV1234", 26,
            onRelease([](const ZVRelease &r) { return r.catalogNumber(); }));
        // The dates are the track's own release date, not its release's.
        add("released_dayofmonth", "releasedDayOfMonth", "01", 30,
            [](const ZVTrack &t) { return zvReleasedDayOfMonth(t); });
        add("released_month", "releasedMonth", "12", 31,
            [](const ZVTrack &t) { return zvReleasedMonth(t); });
        add("released_year", "releasedYear", "10", 32,
            [](const ZVTrack &t) { return zvReleasedYear(t); });
        return t;
    }();
    return table;
}

// Scans the template once and reports ranges as start and length; each of the output pointers may
// be null. For "{track_name}-{x}" it lists track_name, gives the valid range 0, 12 and the error
// range 13, 3, and returns false. It goes on after a fault, so one call finds the later ones too.
bool ZVDownloadFileNamer::parseString(const QString &text, QStringList *variables,
                                      QList<Range> *validRanges, QList<Range> *errorRanges)
{
    const QMap<QString, Component> &table = components();
    qsizetype open = -1;
    QString name;
    bool result = true;
    auto fault = [&](qsizetype location, qsizetype length) {
        if (errorRanges)
            errorRanges->append({location, length});
        result = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('{')) {
            // In "{track_{name}" the second brace reports the range 0, 7 and is left out of the
            // name. The name then reads track_name, so the range 0, 13 is also listed as valid,
            // but the result remains false.
            if (open < 0)
                open = i;
            else
                fault(open, i - open); // the token stays open at its first brace
        } else if (c == QLatin1Char('}')) {
            if (open >= 0) {
                if (table.contains(name)) {
                    if (validRanges)
                        validRanges->append({open, i + 1 - open});
                    if (variables)
                        variables->append(name);
                } else {
                    // An unknown name ends here, and so does "{}", whose empty name is not in the
                    // table.
                    fault(open, i + 1 - open);
                }
                open = -1;
                name.clear();
            } else {
                // A closing brace with no open token marks everything from the start of the text
                // up to itself: "ab}" gives 0, 3.
                fault(0, i + 1);
            }
        } else if (open >= 0) {
            name += c;
        }
    }
    // A token still open at the end is marked from its brace to the last character, so "{abc"
    // gives 0, 4.
    if (open >= 0)
        fault(open, text.size() - open);
    return result;
}

// The length counts UTF-16 units, not bytes or visible characters.
QString ZVDownloadFileNamer::truncated(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    qsizetype cut = length;
    // Cutting between the halves of a surrogate pair would leave a broken character, so the cut
    // moves back by one. At a limit of 255 with a pair across the boundary, 254 units remain.
    // Reading the unit at the cut is in range because the text is longer than the limit here.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    return text.left(cut);
}

// Slashes are kept, so a folder path retains its levels, and the limit of 255 applies to the whole
// text. Colons go before the leading dot is tested: ":.x" becomes ".x" and then "x". One leading
// dot is removed, not a run of them.
QString ZVDownloadFileNamer::makeStringSafe(const QString &text)
{
    QString safe = text;
    safe.remove(QLatin1Char(':'));
    if (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    return truncated(safe, 255);
}

QString ZVDownloadFileNamer::makeFileNameStringSafe(const QString &text)
{
    QString safe = makeStringSafe(text);
    // One character replaces another, so the length limit already applied still holds.
    safe.replace(QLatin1Char('/'), QLatin1Char('-'));
    return safe;
}

// Fills in the tokens named in the list and copies all other text unchanged, braces included.
// nameUsingTemplate passes the names that parseString found.
QString ZVDownloadFileNamer::replaceTokens(const QString &text, const QStringList &variables,
                                           const std::function<QString(const QString &)> &value)
{
    if (variables.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) == QLatin1Char('{')) {
            const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
            if (close > i) {
                const QString name = text.mid(i + 1, close - i - 1);
                if (variables.contains(name)) {
                    // The value goes straight to the output and is not scanned again, so a track
                    // actually called "{track_id}" keeps that text.
                    out += value(name);
                    i = close + 1;
                    continue;
                }
            }
        }
        out += text.at(i);
        ++i;
    }
    return out;
}

// A run of spaces and tabs becomes one separator: with "_", "a  b" gives "a_b". Runs at either end
// count too, so " a " gives "_a_". Other whitespace, such as a line break, is copied, and an empty
// separator removes the blanks.
QString ZVDownloadFileNamer::replaceWhitespace(const QString &text, const QString &separator)
{
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        const bool blank = c == QLatin1Char(' ') || c == QLatin1Char('\t');
        if (blank && !inRun)
            out += separator; // inserted as it stands: "$" and "\" are ordinary text
        else if (!blank)
            out += c;
        inRun = blank;
    }
    return out;
}

// The common path of real and example names; only valueOfToken differs. A template whose tokens
// all have empty values still gives a name, an empty one, which is not the same as having none.
std::optional<QString> ZVDownloadFileNamer::nameUsingTemplate(
    const QString &text, bool replace, const QString &separator, bool folder,
    const std::function<QString(const QString &)> &valueOfToken)
{
    if (text.isEmpty())
        return std::nullopt;
    QStringList variables;
    // One fault anywhere rejects the template, so a half-understood one does not name a file.
    if (!parseString(text, &variables))
        return std::nullopt;
    // With the folder template "{track_label}/{track_name}" and a track "A/B", the cleaned value
    // gives "Label/A-B", two levels instead of three. A file name needs no such step, because its
    // slashes are replaced at the end.
    QString built = replaceTokens(text, variables, [&](const QString &name) {
        const QString value = valueOfToken(name);
        // In a folder path a value's "/" must not make a level of its own.
        return folder ? makeFileNameStringSafe(value) : value;
    });
    // Done after the tokens are filled in, so blanks inside the values are replaced as well, and
    // before the cleaning, so the separator is cleaned too: a ":" vanishes, and a "/" in a file
    // name turns into "-".
    if (replace)
        built = replaceWhitespace(built, separator);
    return folder ? makeStringSafe(built) : makeFileNameStringSafe(built);
}

// The settings are read on each call, so a change applies from the next name on.
std::optional<QString> ZVDownloadFileNamer::build(const ZVTrack &track, const QString &templateKey,
                                                  const QString &replaceKey,
                                                  const QString &separatorKey, bool folder) const
{
    const QMap<QString, Component> &table = components();
    // The names reaching the callback were checked by parseString against this same table, so the
    // look-up finds an entry with a function to call.
    return nameUsingTemplate(_defaults.stringForKey(templateKey), _defaults.boolForKey(replaceKey),
                             _defaults.stringForKey(separatorKey), folder,
                             [&](const QString &name) { return table.value(name).value(track); });
}

std::optional<QString> ZVDownloadFileNamer::folderPathForTrack(const ZVTrack &track) const
{
    return build(track, kFolderTemplateKey, kFolderReplaceWhitespaceKey, kFolderSeparatorKey, true);
}

std::optional<QString> ZVDownloadFileNamer::fileNameForTrack(const ZVTrack &track) const
{
    return build(track, kFileNameTemplateKey, kFileNameReplaceWhitespaceKey, kFileNameSeparatorKey,
                 false);
}

std::optional<QString> ZVDownloadFileNamer::buildExample(const QString &text, bool replace,
                                                         const QString &separator, bool folder)
{
    // The same naming as a download's, with the example values: the preview cannot show a
    // place the engine would not use.
    const QMap<QString, Component> &table = components();
    // For instance "{track_genre}/{released_year}" as a folder, with whitespace replaced by "_",
    // previews as "Deep_House/10".
    return nameUsingTemplate(text, replace, separator, folder,
                             [&](const QString &name) { return table.value(name).example; });
}

std::optional<QString> ZVDownloadFileNamer::exampleFolderPathUsingTemplate(const QString &text,
                                                                           bool replaceWhitespace,
                                                                           const QString &separator)
{
    return buildExample(text, replaceWhitespace, separator, true);
}

std::optional<QString> ZVDownloadFileNamer::exampleFileNameUsingTemplate(const QString &text,
                                                                         bool replaceWhitespace,
                                                                         const QString &separator)
{
    return buildExample(text, replaceWhitespace, separator, false);
}
