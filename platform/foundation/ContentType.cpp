/*
 * Maps files and MIME names to content type identifiers and tells whether one identifier conforms
 * to another. Both mapping functions get a MIME type from QMimeDatabase and pass it through one
 * shared lookup, ending at the general data type when nothing maps. Conformance is separate and
 * walks a second table of direct parents. Both tables are function-local statics, built on first
 * use and only read afterwards.
 */
#include "ContentType.h"

#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QStringList>

namespace zv {

namespace {

// MIME type name -> content type. Checked against the MIME type itself first, then its
// aliases, then its ancestors (so text/x-c++src ends at text/plain).
const QHash<QString, QString> &mimeTable()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("audio/mpeg"), kContentTypeMP3},
        {QStringLiteral("audio/mp3"), kContentTypeMP3},
        {QStringLiteral("audio/x-mp3"), kContentTypeMP3},
        {QStringLiteral("audio/x-mpeg"), kContentTypeMP3},
        {QStringLiteral("audio/mp4"), kContentTypeMPEG4},
        {QStringLiteral("audio/x-m4a"), kContentTypeMPEG4},
        {QStringLiteral("audio/m4a"), kContentTypeMPEG4},
        {QStringLiteral("video/mp4"), kContentTypeMPEG4},
        {QStringLiteral("video/x-m4v"), kContentTypeMPEG4},
        {QStringLiteral("text/plain"), kContentTypePlainText},
        {QStringLiteral("image/png"), kContentTypePNG},
        {QStringLiteral("image/jpeg"), kContentTypeJPEG},
        {QStringLiteral("inode/directory"), kContentTypeFolder},
    };
    return table;
}

// Content type -> the types it conforms to directly.
const QHash<QString, QStringList> &parentTable()
{
    static const QHash<QString, QStringList> table = {
        {kContentTypeMP3, {kContentTypeAudio}},
        {kContentTypeMPEG4Audio, {kContentTypeMPEG4, kContentTypeAudio}},
        {kContentTypeMPEG4, {kContentTypeMovie}},
        {kContentTypeAudio, {kContentTypeData}},
        {kContentTypeMovie, {kContentTypeData}},
        {kContentTypePlainText, {kContentTypeText}},
        {kContentTypeText, {kContentTypeData}},
        {kContentTypePNG, {kContentTypeImage}},
        {kContentTypeJPEG, {kContentTypeImage}},
        {kContentTypeImage, {kContentTypeData}},
    };
    return table;
}

QString lookUp(const QMimeType &mime)
{
    const auto &table = mimeTable();
    const auto direct = table.constFind(mime.name());
    if (direct != table.constEnd())
        return *direct;
    // Aliases come before ancestors so that another spelling of the same type wins over a broader
    // type such as text/plain.
    for (const QString &alias : mime.aliases()) {
        const auto it = table.constFind(alias);
        if (it != table.constEnd())
            return *it;
    }
    // allAncestors() is breadth-first, nearest parent first.
    for (const QString &ancestor : mime.allAncestors()) {
        const auto it = table.constFind(ancestor);
        if (it != table.constEnd())
            return *it;
    }
    return {};
}

} // namespace

QString contentTypeForMimeType(const QString &mimeType)
{
    const QMimeType mime = QMimeDatabase().mimeTypeForName(mimeType);
    // A name the database does not know has no aliases or ancestors to follow, so only an exact
    // table entry can answer it.
    QString type = mime.isValid() ? lookUp(mime) : mimeTable().value(mimeType);
    return type.isEmpty() ? kContentTypeData : type;
}

QString contentTypeForFile(const QString &path)
{
    if (path.isEmpty())
        return {};
    // Empty for a missing file or a dangling link, which keeps those apart from a file of unknown
    // type. The type is then judged by the target's name, not the link's.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        return {};
    const QFileInfo info(resolved);
    if (info.isDir())
        return kContentTypeFolder;
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchDefault);
    const QString type = mime.isValid() ? lookUp(mime) : QString();
    return type.isEmpty() ? kContentTypeData : type;
}

bool conformsTo(const QString &type, const QString &parentType)
{
    if (type.isEmpty() || parentType.isEmpty())
        return false;
    if (type == parentType)
        return true;
    // A folder has no entry in the parent table, so without this exit the fallback below would
    // make it conform to public.data.
    if (type == kContentTypeFolder)
        return false;
    const auto &parents = parentTable();
    QStringList pending = parents.value(type);
    // Anything that is not a folder is data, known or not.
    if (pending.isEmpty())
        pending << kContentTypeData;
    // The list grows while it is read, hence the index instead of iterators. For
    // public.mpeg-4-audio it starts as mpeg-4 and audio; mpeg-4 appends movie, audio appends data,
    // and movie's own parent data is already there.
    for (int i = 0; i < pending.size(); ++i) {
        const QString candidate = pending.at(i);
        if (candidate == parentType)
            return true;
        for (const QString &next : parents.value(candidate)) {
            // Besides skipping shared parents, this check would end the walk even if the table
            // came to hold a cycle.
            if (!pending.contains(next))
                pending << next;
        }
    }
    return false;
}

} // namespace zv
