/*
 * Reads the tags of MP3 and MP4 files into a record and writes the record's cover back. Both
 * directions pick the format by content type. Reading is lenient: a file whose tags fail to load
 * still gives a record with its filename. Saving is strict: it encodes the cover, builds the new
 * file through FileReplacement and commits last, so a failed step before that leaves the target
 * alone. An MP3 save can be undone with a tag taken by mp3TagSnapshot() and put back by
 * restoreMP3Tag(). Changed text fields stay in memory, since a save writes just the cover.
 */
#include "ZVAudioFileMetadata.h"

#include "ArtworkLogging.h"
#include "CoverPng.h"
#include "FileReplacement.h"
#include "ID3v2CoverWriter.h"
#include "MP4TagFile.h"
#include "TagFiles.h"

#include "foundation/ContentType.h"
#include "foundation/ErrorDomains.h"
#include "foundation/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QPair>

#include <exception>
#include <utility>

namespace {

// What a tag the tag library rewrites may grow by besides the picture (frames, atoms, padding).
constexpr qint64 kTagGrowth = 128 * 1024;

// Turns an empty tag value into a null string. The artist fallback and valueForKey() test
// isNull(), which is false for a string that is empty but not null.
QString optionalText(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? *text : QString();
}

QImage imageFromBytes(const char *data, qint64 size)
{
    if (!data || size <= 0)
        return {};
    // fromRawData() wraps the caller's bytes without copying them. They need to live only through
    // this call, because the decoded image has pixels of its own.
    return QImage::fromData(QByteArray::fromRawData(data, int(size)));
}

// The PNG form of an image. Encoding dominates a save, and one cover is usually written
// into every file of an album, so the last few encodings are kept (by the image's cache
// key, which changes whenever an image's pixels do). The writes of an album run side by
// side: one of them encodes while the others wait for its result instead of encoding too.
QByteArray pngData(const QImage &image)
{
    // mutex guards the list and is held briefly; encoding is held for a whole encode. Where both
    // are needed, encoding is taken first, and cached() releases mutex when it returns. Keep that
    // order: the reverse could deadlock, and holding mutex while encoding would block lookups of
    // covers that are already stored.
    static QMutex mutex;
    static QMutex encoding;
    static QList<QPair<qint64, QByteArray>> recent;
    constexpr int kRecentCount = 4;
    const auto cached = [&]() -> std::optional<QByteArray> {
        const QMutexLocker lock(&mutex);
        for (const auto &entry : std::as_const(recent)) {
            if (entry.first == image.cacheKey())
                return entry.second;
        }
        return std::nullopt;
    };
    if (std::optional<QByteArray> bytes = cached())
        return *bytes;
    const QMutexLocker encodingLock(&encoding);
    // Look again under the encoding lock, since another thread may have stored this image during
    // the wait. When eight threads save one new cover together, the first encodes it and the other
    // seven find it here or in the lookup above.
    if (std::optional<QByteArray> bytes = cached())
        return *bytes;
    QByteArray bytes = CoverPng::encode(image);
    // A failed encoding is not stored, so the next call with the same image tries again.
    if (bytes.isEmpty())
        return {};
    const QMutexLocker lock(&mutex);
    recent.prepend({image.cacheKey(), bytes});
    // New entries go in front and the oldest falls off: after covers A, B, C, D and E the list
    // holds E, D, C and B. A hit does not move its entry forward.
    while (recent.size() > kRecentCount)
        recent.removeLast();
    return bytes;
}

bool isMP3Type(const QString &type)
{
    return zv::conformsTo(type, zv::kContentTypeMP3);
}

bool isMP4Type(const QString &type)
{
    return zv::conformsTo(type, zv::kContentTypeMPEG4)
           || zv::conformsTo(type, zv::kContentTypeMPEG4Audio);
}

void setMetadataError(zv::Error *error, qint64 code, const QString &description,
                      const QString &path)
{
    if (!error)
        return;
    QVariantMap info;
    info.insert(zv::kLocalizedDescriptionKey, description);
    info.insert(zv::kFilePathErrorKey, path);
    *error = zv::Error(zv::kCocoaErrorDomain, code, info);
}

// The bytes to write as the file's cover: none for no image (the covers are then removed),
// else its PNG form. False (with the error) when the image cannot be encoded.
bool coverPng(const QImage &image, const QString &path, QByteArray *png, zv::Error *error)
{
    *png = image.isNull() ? QByteArray() : pngData(image);
    // Empty bytes have two meanings: no cover is wanted when the image is null, and encoding
    // failed when it is not. Without this test a failed encoding would pass as a request to remove
    // the file's covers.
    if (png->isEmpty() && !image.isNull()) {
        setMetadataError(error, zv::CocoaError::FileWriteUnknown,
                         QStringLiteral("The artwork cannot be encoded as PNG"), path);
        return false;
    }
    return true;
}

void logSaveFailure(const char *method, const QString &path, const zv::Error &error)
{
    qCWarning(lcArtwork).noquote()
        << zv::classLogLine(QStringLiteral("ZVAudioFileMetadata"), QString::fromLatin1(method),
                            path + QStringLiteral(": ") + error.localizedDescription());
}

} // namespace

ZVAudioFileMetadata::ZVAudioFileMetadata(const QString &filename)
    : _filename(filename)
{}

ZVAudioFileMetadataPtr ZVAudioFileMetadata::metadataFromFile(const QString &path)
{
    const QString type = zv::contentTypeForFile(path);
    if (isMP3Type(type))
        return metadataFromMP3File(path);
    if (isMP4Type(type))
        return metadataFromMP4File(path);
    return nullptr;
}

ZVAudioFileMetadataPtr ZVAudioFileMetadata::metadataFromMP3File(const QString &path)
{
    auto metadata = std::make_shared<ZVAudioFileMetadata>(path);
    const TagFiles::Operations *tagFiles = TagFiles::shared().operations();
    // Without the tag library's operations the record still comes back, with just its filename.
    if (!tagFiles)
        return metadata;
    try {
        // The reader fills the record in place. If it throws, the exception ends in the log and
        // the record is returned with whatever was set by then.
        tagFiles->readMP3(path, *metadata);
    } catch (const std::exception &e) {
        qCWarning(lcArtwork).noquote() << zv::classLogLine(QStringLiteral("ZVAudioFileMetadata"),
                                                           QStringLiteral("metadataFromMP3File"),
                                                           QString::fromLocal8Bit(e.what()));
    }
    return metadata;
}

ZVAudioFileMetadataPtr ZVAudioFileMetadata::metadataFromMP4File(const QString &path)
{
    auto metadata = std::make_shared<ZVAudioFileMetadata>(path);
    // tags stays unset when read() throws, so an exception and a file without readable tags both
    // end at the test below.
    std::optional<MP4TagFile::Tags> tags;
    try {
        tags = MP4TagFile::read(path);
    } catch (const std::exception &e) {
        qCWarning(lcArtwork).noquote() << zv::classLogLine(QStringLiteral("ZVAudioFileMetadata"),
                                                           QStringLiteral("metadataFromMP4File"),
                                                           QString::fromLocal8Bit(e.what()));
    }
    if (!tags)
        return metadata;

    metadata->_albumTitle = optionalText(tags->album);
    metadata->_albumArtist = optionalText(tags->albumArtist);
    // The track artist stands in for a missing album artist. An empty album artist counts as
    // missing too, because optionalText() made it null.
    if (metadata->_albumArtist.isNull())
        metadata->_albumArtist = optionalText(tags->artist);
    metadata->_albumGenre = optionalText(tags->genre);
    metadata->_albumDate = optionalText(tags->releaseDate);
    metadata->_albumComposer = optionalText(tags->composer);
    metadata->_albumComment = optionalText(tags->comments);
    metadata->_trackTitle = optionalText(tags->name);
    // An index of 0 counts as no track number, so the optional stays unset.
    if (tags->trackIndex && *tags->trackIndex != 0)
        metadata->_trackNumber = *tags->trackIndex;
    if (!tags->artwork.isEmpty()) {
        // Just the first picture becomes the record's cover, even when the file holds several.
        const QByteArray &bytes = tags->artwork.front().data;
        metadata->_albumArtwork = imageFromBytes(bytes.constData(), bytes.size());
    }
    return metadata;
}

bool ZVAudioFileMetadata::save(zv::Error *error, MissingArtwork missing) const
{
    // The type is looked up again at each save, so the choice of writer follows the file as it is
    // now, not as it was when the record was read.
    const QString type = zv::contentTypeForFile(_filename);
    if (isMP3Type(type))
        return saveToMP3File(error, missing);
    if (isMP4Type(type))
        return saveToMP4File(error, missing);
    // A null type is reported as a file that does not exist, and any other type that is neither
    // MP3 nor MP4 as one that cannot be written.
    setMetadataError(
        error, type.isNull() ? zv::CocoaError::FileNoSuchFile : zv::CocoaError::FileWriteUnknown,
        type.isNull() ? QStringLiteral("The file %1 does not exist").arg(_filename)
                      : QStringLiteral("The file %1 is no MP3 or MP4 file").arg(_filename),
        _filename);
    return false;
}

bool ZVAudioFileMetadata::saveToMP3File(zv::Error *error, MissingArtwork missing) const
{
    if (_albumArtwork.isNull() && missing == MissingArtwork::Keep)
        return true; // only the cover is ever written
    // The lambda brings the early returns to one place, which logs the failure and copies it to
    // the caller. On success the caller's error is left as it was.
    zv::Error failure;
    const bool saved = [&] {
        const TagFiles::Operations *tagFiles = TagFiles::shared().operations(&failure);
        if (!tagFiles)
            return false;
        QByteArray png;
        // Encoding comes before the replacement is set up, so a cover that cannot be encoded ends
        // the save without touching the disk copy.
        if (!coverPng(_albumArtwork, _filename, &png, &failure))
            return false;
        FileReplacement replacement(_filename);
        // Version 0 means the file is refused as no MP3. Any other value is kept for the fallback
        // below, which has to write the tag in that version.
        const int tagVersion = tagFiles->mp3TagVersion(replacement.targetPath());
        if (tagVersion == 0) {
            setMetadataError(&failure, zv::CocoaError::FileReadCorruptFile,
                             QStringLiteral("The file %1 is no MP3 file").arg(_filename),
                             _filename);
            return false;
        }

        QFile source(replacement.targetPath());
        if (!source.open(QIODevice::ReadOnly)) {
            setMetadataError(&failure, zv::CocoaError::FileWriteUnknown,
                             QStringLiteral("The file %1 cannot be read").arg(_filename),
                             _filename);
            return false;
        }
        if (!replacement.open(&failure))
            return false;
        // The writer reads from source and fills the replacement, and an empty png asks it to
        // leave the file without covers. Failed ends the save, Unsupported takes the slower route
        // below, and any other result is committed.
        const ID3v2CoverWriter::Result result
            = ID3v2CoverWriter::write(source, *replacement.file(), png, &failure);
        if (result == ID3v2CoverWriter::Result::Failed)
            return false;
        if (result == ID3v2CoverWriter::Result::Unsupported) {
            // A tag that cannot be rewritten frame by frame: let TagLib rewrite it, still as
            // ID3v2 only, in its version (ID3v2.2 becomes 2.4, which TagLib writes).
            replacement.file()->close();
            // The first replacement is given up uncommitted. This one begins as a full copy,
            // because the tag library edits a file in place. The second argument is the growth to
            // allow for: a PNG of 500,000 bytes gives 131,072 + 500,000 = 631,072 bytes.
            FileReplacement copy(_filename);
            if (!copy.openAsCopy(&failure, kTagGrowth + png.size()))
                return false;
            if (!tagFiles->rewriteMP3Pictures(copy.temporaryPath(), png, tagVersion)) {
                setMetadataError(&failure, zv::CocoaError::FileWriteUnknown,
                                 QStringLiteral("The tags of %1 could not be saved").arg(_filename),
                                 _filename);
                return false;
            }
            return copy.commit(&failure);
        }
        source.close();
        return replacement.commit(&failure);
    }();
    if (!saved) {
        logSaveFailure("saveToMP3File", _filename, failure);
        if (error)
            *error = failure;
    }
    return saved;
}

std::optional<QByteArray> ZVAudioFileMetadata::mp3TagSnapshot(const QString &path)
{
    // The limit is 16,777,216 bytes: a tag of exactly that size is returned, one byte more gives
    // none.
    constexpr qint64 kMaxSnapshot = 16 * 1024 * 1024;
    if (!isMP3Type(zv::contentTypeForFile(path)))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty array is a real answer, a file without a tag, and differs from no value. Callers
    // have to test the optional and not the bytes.
    std::optional<QByteArray> tag = ID3v2CoverWriter::leadingTag(file);
    if (tag && tag->size() > kMaxSnapshot)
        return std::nullopt;
    return tag;
}

// Builds a replacement file with original in place of expected, then renames it over the target.
// For the check to pass, expected has to be the tag as it stood after the save, not the one from
// before it.
bool ZVAudioFileMetadata::restoreMP3Tag(const QString &path, const QByteArray &expected,
                                        const QByteArray &original, zv::Error *error)
{
    zv::Error failure;
    FileReplacement replacement(path);
    QFile source(replacement.targetPath());
    if (!source.open(QIODevice::ReadOnly) || !replacement.open(&failure)) {
        if (error)
            *error = failure;
        return false;
    }
    const ID3v2CoverWriter::Result result
        = ID3v2CoverWriter::restoreTag(source, *replacement.file(), expected, original, &failure);
    source.close();
    // The && keeps commit() from running unless the tag was really written, so a tag that has
    // changed since leaves the file as it is.
    const bool restored
        = result == ID3v2CoverWriter::Result::Written && replacement.commit(&failure);
    if (!restored && error)
        *error = failure;
    return restored;
}

bool ZVAudioFileMetadata::saveToMP4File(zv::Error *error, MissingArtwork missing) const
{
    if (_albumArtwork.isNull() && missing == MissingArtwork::Keep)
        return true;
    zv::Error failure;
    const bool saved = [&] {
        // Only the presence of the operations matters here, as the table itself is not used. When
        // they cannot be had, the save ends before anything is encoded or copied.
        if (!TagFiles::shared().operations(&failure))
            return false;
        QByteArray png;
        if (!coverPng(_albumArtwork, _filename, &png, &failure))
            return false;
        FileReplacement replacement(_filename);
        // The structure is checked on the target itself, before the copy, so a file refused here
        // does not cost the copying of its audio.
        if (!MP4TagFile::checkStructure(replacement.targetPath(), &failure))
            return false;
        if (!replacement.openAsCopy(&failure, kTagGrowth + png.size()))
            return false;
        try {
            // The cover is replaced in the temporary copy. A false return or an exception
            // therefore ends the save with the target unchanged, and the exception's text becomes
            // the error's description.
            if (!MP4TagFile::replaceArtwork(replacement.temporaryPath(),
                                            {png, MP4TagFile::ArtworkType::PNG}, &failure))
                return false;
        } catch (const std::exception &e) {
            setMetadataError(&failure, zv::CocoaError::FileWriteUnknown,
                             QString::fromLocal8Bit(e.what()), _filename);
            return false;
        }
        return replacement.commit(&failure);
    }();
    if (!saved) {
        logSaveFailure("saveToMP4File", _filename, failure);
        if (error)
            *error = failure;
    }
    return saved;
}

// Looks the key up in a table of member pointers, then tries the fields that are not text. A new
// text property needs a row in the table, or its key reads as unknown.
QVariant ZVAudioFileMetadata::valueForKey(const QString &key) const
{
    // The text fields by key; an unset one reads as no value.
    static const std::pair<QLatin1StringView, QString ZVAudioFileMetadata::*> kTexts[] = {
        {QLatin1StringView("filename"), &ZVAudioFileMetadata::_filename},
        {QLatin1StringView("albumTitle"), &ZVAudioFileMetadata::_albumTitle},
        {QLatin1StringView("albumArtist"), &ZVAudioFileMetadata::_albumArtist},
        {QLatin1StringView("albumGenre"), &ZVAudioFileMetadata::_albumGenre},
        {QLatin1StringView("albumDate"), &ZVAudioFileMetadata::_albumDate},
        {QLatin1StringView("albumYear"), &ZVAudioFileMetadata::_albumYear},
        {QLatin1StringView("albumComment"), &ZVAudioFileMetadata::_albumComment},
        {QLatin1StringView("trackTitle"), &ZVAudioFileMetadata::_trackTitle},
        {QLatin1StringView("albumComposer"), &ZVAudioFileMetadata::_albumComposer},
    };
    for (const auto &[name, field] : kTexts) {
        // Keys are matched exactly, including case. A match ends the search even when the field is
        // null.
        if (key == name)
            return (this->*field).isNull() ? QVariant() : QVariant(this->*field);
    }
    // The number is widened to uint for the variant, so track 7 reads as the unsigned value 7, and
    // an unset one as an invalid variant.
    if (key == QLatin1String("trackNumber"))
        return _trackNumber ? QVariant(uint(*_trackNumber)) : QVariant();
    if (key == QLatin1String("length"))
        return _length ? QVariant(*_length) : QVariant();
    if (key == QLatin1String("albumArtwork"))
        return _albumArtwork.isNull() ? QVariant() : QVariant(_albumArtwork);
    return {};
}
