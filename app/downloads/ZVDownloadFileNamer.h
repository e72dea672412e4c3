#pragma once

#include "ZVModelTypes.h"
#include "foundation/UserDefaults.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ZVTrack;

// The naming templates: literal text with tokens in braces ("{release_label}/{release_name}")
// that name a downloaded track's folder and file when advanced naming is on. The parser
// splits a template into tokens and faulty parts (positions in UTF-16 code units, as the
// naming sheet's text fields count them); the builders fill in a track's values, or the
// example values for the sheet's preview. Main thread only (the token table itself is
// built once and only read).
class ZVDownloadFileNamer
{
public:
    // A range of a template: location and length.
    struct Range
    {
        qsizetype location = 0;
        qsizetype length = 0;
        bool operator==(const Range &) const = default;
    };

    // One row of the token table.
    struct Component
    {
        QString key;     // the key path read from the track
        QString example; // the value the naming sheet shows
        int menuTag = 0; // the tag of the sheet's menu item that inserts it
        std::function<QString(const ZVTrack &)> value;
    };

    static const QString kFolderTemplateKey;
    static const QString kFolderReplaceWhitespaceKey;
    static const QString kFolderSeparatorKey;
    static const QString kFileNameTemplateKey;
    static const QString kFileNameReplaceWhitespaceKey;
    static const QString kFileNameSeparatorKey;

    explicit ZVDownloadFileNamer(zv::UserDefaults &defaults = zv::UserDefaults::standard());

    // The 17 tokens by name (matched exactly: case and spaces count).
    static const QMap<QString, Component> &components();

    // True when the template has no faulty part. variables: the token names in the order of
    // their closing braces, repeats kept; validRanges: the recognised tokens, braces
    // included; errorRanges: the faulty parts. Each out-list only when asked for.
    static bool parseString(const QString &text, QStringList *variables = nullptr,
                            QList<Range> *validRanges = nullptr,
                            QList<Range> *errorRanges = nullptr);

    // The folder path relative to the download folder ("/" between levels), or none when the
    // folder template is missing, empty or faulty. A value's own "/" becomes "-".
    std::optional<QString> folderPathForTrack(const ZVTrack &track) const;
    // The file name without extension, or none when the file-name template is missing,
    // empty or faulty. Every "/" becomes "-".
    std::optional<QString> fileNameForTrack(const ZVTrack &track) const;

    // The one naming of both: the template's tokens replaced by valueOfToken(name) (in a
    // folder path cleaned of "/" first), blank runs replaced when asked, the whole cleaned;
    // none for a missing, empty or faulty template.
    static std::optional<QString>
    nameUsingTemplate(const QString &text, bool replaceWhitespace, const QString &separator,
                      bool folder, const std::function<QString(const QString &)> &valueOfToken);

    // The same from the example values, for the sheet's unsaved template; none for a
    // missing, empty or faulty template, as for a track.
    static std::optional<QString> exampleFolderPathUsingTemplate(const QString &text,
                                                                 bool replaceWhitespace,
                                                                 const QString &separator);
    static std::optional<QString> exampleFileNameUsingTemplate(const QString &text,
                                                               bool replaceWhitespace,
                                                               const QString &separator);

    // Removes every ":" and one "." at the very start, then keeps the first 255 characters
    // (one fewer when the 255th would split a surrogate pair).
    static QString makeStringSafe(const QString &text);
    // makeStringSafe, then every "/" becomes "-".
    static QString makeFileNameStringSafe(const QString &text);

    // text cut to at most length UTF-16 code units, never inside a surrogate pair.
    static QString truncated(const QString &text, qsizetype length);

private:
    // Every token of variables found in the template replaced by value(name), in one pass:
    // an inserted value is never scanned again.
    static QString replaceTokens(const QString &text, const QStringList &variables,
                                 const std::function<QString(const QString &)> &value);
    static QString replaceWhitespace(const QString &text, const QString &separator);
    std::optional<QString> build(const ZVTrack &track, const QString &templateKey,
                                 const QString &replaceKey, const QString &separatorKey,
                                 bool folder) const;
    static std::optional<QString> buildExample(const QString &text, bool replace,
                                               const QString &separator, bool folder);

    zv::UserDefaults &_defaults;
};
