#pragma once

#include "foundation/Error.h"

#include <QImage>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class ZVAudioFileMetadata;
using ZVAudioFileMetadataPtr = std::shared_ptr<ZVAudioFileMetadata>;

// What the artwork tagger knows of one local MP3 or MP4 file: titles, artist, composer,
// length and the embedded cover. Text properties are null when the file has no such value
// (an empty tag value counts as none). Records are shared by reference: the tagger's file
// list, album index and selection hold the same record.
class ZVAudioFileMetadata
{
public:
    ZVAudioFileMetadata() = default;
    explicit ZVAudioFileMetadata(const QString &filename);

    // A record for the file, read by its content type: MP3 and MP4 files (an .m4a file is an
    // MP4 file); null for any other type or a path that does not resolve.
    static ZVAudioFileMetadataPtr metadataFromFile(const QString &path);
    // A record with at least the filename; the rest as far as TagLib can read it.
    static ZVAudioFileMetadataPtr metadataFromMP3File(const QString &path);
    static ZVAudioFileMetadataPtr metadataFromMP4File(const QString &path);

    // Writes albumArtwork into the file as its only cover, PNG-encoded, and changes nothing
    // else. MP3 keeps its ID3v2 version and every other frame as it was and gains no ID3v1
    // tag; MP4 keeps every other item. The new file is written beside the original and
    // renamed over it, so a failure leaves the original untouched. Without an albumArtwork
    // nothing is written (and the answer is true). Not on the main thread: it is slow.
    //
    // With RemoveCovers a record without albumArtwork takes every cover out of the file
    // instead (how the tagger undoes the first cover it wrote).
    // An MP3 file's ID3v2 tag as it stands (empty without one), to give it back later; none
    // for other files, a tag too large to keep, or a file that cannot be read.
    static std::optional<QByteArray> mp3TagSnapshot(const QString &path);
    // Puts the snapshot original back in place of the file's tag when that tag is still
    // expected (the one a write left): the file is then as it was, byte for byte. False (the
    // file untouched) otherwise.
    static bool restoreMP3Tag(const QString &path, const QByteArray &expected,
                              const QByteArray &original, zv::Error *error = nullptr);

    enum class MissingArtwork { Keep, RemoveCovers };
    bool save(zv::Error *error = nullptr, MissingArtwork missing = MissingArtwork::Keep) const;
    bool saveToMP3File(zv::Error *error = nullptr,
                       MissingArtwork missing = MissingArtwork::Keep) const;
    bool saveToMP4File(zv::Error *error = nullptr,
                       MissingArtwork missing = MissingArtwork::Keep) const;

    QString filename() const { return _filename; }
    void setFilename(const QString &filename) { _filename = filename; }
    QString albumTitle() const { return _albumTitle; }
    void setAlbumTitle(const QString &value) { _albumTitle = value; }
    QString albumArtist() const { return _albumArtist; }
    void setAlbumArtist(const QString &value) { _albumArtist = value; }
    QString albumGenre() const { return _albumGenre; }
    void setAlbumGenre(const QString &value) { _albumGenre = value; }
    QString albumDate() const { return _albumDate; }
    void setAlbumDate(const QString &value) { _albumDate = value; }
    QString albumYear() const { return _albumYear; }
    void setAlbumYear(const QString &value) { _albumYear = value; }
    QString albumComment() const { return _albumComment; }
    void setAlbumComment(const QString &value) { _albumComment = value; }
    QString trackTitle() const { return _trackTitle; }
    void setTrackTitle(const QString &value) { _trackTitle = value; }
    std::optional<quint16> trackNumber() const { return _trackNumber; }
    void setTrackNumber(std::optional<quint16> value) { _trackNumber = value; }
    // Whole seconds.
    std::optional<qint64> length() const { return _length; }
    void setLength(std::optional<qint64> value) { _length = value; }
    QString albumComposer() const { return _albumComposer; }
    void setAlbumComposer(const QString &value) { _albumComposer = value; }
    QImage albumArtwork() const { return _albumArtwork; }
    void setAlbumArtwork(const QImage &image) { _albumArtwork = image; }

    // Key access by the property names above (for list columns and bindings); an invalid
    // QVariant for a property without value or an unknown key.
    QVariant valueForKey(const QString &key) const;

private:
    QString _filename;
    QString _albumTitle;
    QString _albumArtist;
    QString _albumGenre;
    QString _albumDate;
    QString _albumYear;
    QString _albumComment;
    QString _trackTitle;
    std::optional<quint16> _trackNumber;
    std::optional<qint64> _length;
    QString _albumComposer;
    QImage _albumArtwork;
};

Q_DECLARE_METATYPE(ZVAudioFileMetadataPtr)
