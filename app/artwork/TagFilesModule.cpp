// The tag file module: every use of TagLib the tagger makes, behind the operations that
// TagFiles hands out. It links none of the static libraries, so it takes and gives plain data.
#include "MP4TagFile.h"
#include "TagFiles.h"
#include "ZVAudioFileMetadata.h"

#include "foundation/ErrorDomains.h"

#include <QFile>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

namespace {

// A value read from a tag; an empty text is no value.
QString tagText(const TagLib::String &text)
{
    // A null string rather than an empty one, so that callers can tell a missing value with
    // isNull().
    if (text.isEmpty())
        return {};
    return QString::fromUtf8(text.toCString(true));
}

QImage imageFromBytes(const char *data, qint64 size)
{
    if (!data || size <= 0)
        return {};
    // fromRawData wraps the tag's bytes without copying them, which holds because fromData decodes
    // the image before the caller's buffer goes away.
    return QImage::fromData(QByteArray::fromRawData(data, int(size)));
}

// Fills the metadata in stages, each stopping or skipping when its part of the tag is missing, so
// fields without a source keep what the caller put there. The album, artist and title come from
// TagLib's merged tag; the composer, length and picture need an ID3v2 tag and are looked up as raw
// frames.
void readMP3(const QString &path, ZVAudioFileMetadata &metadata)
{
    const QByteArray fileName = QFile::encodeName(path);
    // The false skips TagLib's scan of the audio properties; the length is taken from the TLEN
    // frame instead.
    TagLib::MPEG::File file(fileName.constData(), false, TagLib::AudioProperties::Average);
    if (!file.isValid())
        return;

    if (const TagLib::Tag *tag = file.tag()) {
        metadata.setAlbumTitle(tagText(tag->album()));
        metadata.setAlbumArtist(tagText(tag->artist()));
        metadata.setTrackTitle(tagText(tag->title()));
    }

    // Passing false keeps TagLib from creating an empty tag on a file that has none.
    const TagLib::ID3v2::Tag *id3 = file.hasID3v2Tag() ? file.ID3v2Tag(false) : nullptr;
    if (!id3)
        return;
    const TagLib::ID3v2::FrameListMap &frames = id3->frameListMap();

    const auto composer = frames.find("TCOM");
    if (composer != frames.end() && !composer->second.isEmpty())
        metadata.setAlbumComposer(tagText(composer->second.front()->toString()));

    const auto length = frames.find("TLEN");
    if (length != frames.end() && !length->second.isEmpty()) {
        // Milliseconds; a text that is no number gives no length rather than 0.
        bool ok = false;
        const qint64 milliseconds
            = tagText(length->second.front()->toString()).trimmed().toLongLong(&ok);
        // Whole seconds, rounded down: a frame text of "215500" gives 215. A negative number is
        // dropped like a text that is no number.
        if (ok && milliseconds >= 0)
            metadata.setLength(milliseconds / 1000);
    }

    const auto pictures = frames.find("APIC");
    if (pictures != frames.end() && !pictures->second.isEmpty()) {
        // Only the first picture frame counts, whatever picture type it declares. The cast gives
        // null when TagLib holds that frame as another class, and the artwork is then left alone.
        if (const auto *picture
            = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(pictures->second.front())) {
            const TagLib::ByteVector bytes = picture->picture();
            metadata.setAlbumArtwork(imageFromBytes(bytes.data(), bytes.size()));
        }
    }
}

int mp3TagVersion(const QString &path)
{
    // The file must be MPEG audio as TagLib sees it: valid and with an audio frame.
    const QByteArray fileName = QFile::encodeName(path);
    TagLib::MPEG::File file(fileName.constData(), false, TagLib::AudioProperties::Average);
    if (!file.isValid() || file.firstFrameOffset() < 0)
        return 0;
    // Only an existing version 2.3 tag is kept as 3. A file with a 2.2 or 2.4 tag, or with no
    // ID3v2 tag, gets 4. The hasID3v2Tag() test comes first because the tag pointer may otherwise
    // be null.
    if (file.hasID3v2Tag() && file.ID3v2Tag(false)->header()->majorVersion() == 3)
        return 3;
    return 4;
}

bool rewriteMP3Pictures(const QString &path, const QByteArray &png, int tagVersion)
{
    const QByteArray fileName = QFile::encodeName(path);
    TagLib::MPEG::File file(fileName.constData(), false, TagLib::AudioProperties::Average);
    // True creates the ID3v2 tag when the file has none, so the pointer can be used without a
    // test.
    TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
    // Old pictures go first, since addFrame() appends and would leave the new one behind them.
    tag->removeFrames("APIC");
    if (!png.isEmpty()) {
        auto *frame = new TagLib::ID3v2::AttachedPictureFrame;
        frame->setMimeType(TagLib::String("image/png"));
        frame->setPicture(TagLib::ByteVector(png.constData(), unsigned(png.size())));
        // The tag takes ownership of the frame and deletes it, so it must not be deleted here or
        // live on the stack.
        tag->addFrame(frame);
    }
    // StripNone leaves ID3v1 and APE tags in the file, and DoNotDuplicate stops TagLib from
    // copying values between the ID3v1 and ID3v2 tags.
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone,
                     tagVersion == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4,
                     TagLib::File::DoNotDuplicate);
}

// An attached-picture frame rendered for a chosen tag version (frame sizes are plain in
// ID3v2.3 and synchsafe in 2.4).
class VersionedPictureFrame : public TagLib::ID3v2::AttachedPictureFrame
{
public:
    explicit VersionedPictureFrame(int majorVersion)
    {
        // The frame header is reachable only from a subclass. The version decides how render()
        // writes the size: 200 bytes become 00 00 00 C8 in version 3, but 00 00 01 48 in version
        // 4, where each byte carries seven bits (1 * 128 + 72).
        header()->setVersion(unsigned(majorVersion));
    }
};

QByteArray pictureFrame(const QByteArray &png, int majorVersion)
{
    VersionedPictureFrame frame(majorVersion);
    frame.setMimeType(TagLib::String("image/png"));
    frame.setPicture(TagLib::ByteVector(png.constData(), unsigned(png.size())));
    const TagLib::ByteVector rendered = frame.render();
    // The length is passed explicitly because picture data contains zero bytes; the constructor
    // copies, so the result outlives the rendered vector.
    return QByteArray(rendered.data(), int(rendered.size()));
}

// No value means that the item is absent or holds no strings. An item whose first string is empty
// still gives a value, unlike tagText(), and further strings are ignored.
std::optional<QString> textItem(const TagLib::MP4::Tag &tag, const char *key)
{
    // The keys hold the single byte 0xA9 (octal 251), which is a whole character in Latin-1 but
    // not valid UTF-8 on its own.
    const TagLib::String name(key, TagLib::String::Latin1);
    if (!tag.contains(name))
        return std::nullopt;
    const TagLib::StringList values = tag.item(name).toStringList();
    if (values.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(values.front().toCString(true));
}

MP4TagFile::ArtworkType artworkType(TagLib::MP4::CoverArt::Format format)
{
    switch (format) {
    case TagLib::MP4::CoverArt::BMP:
        return MP4TagFile::ArtworkType::BMP;
    case TagLib::MP4::CoverArt::GIF:
        return MP4TagFile::ArtworkType::GIF;
    case TagLib::MP4::CoverArt::JPEG:
        return MP4TagFile::ArtworkType::JPEG;
    case TagLib::MP4::CoverArt::PNG:
        return MP4TagFile::ArtworkType::PNG;
    // Covers of a format without a counterpart are still reported, with their bytes, as Undefined.
    default:
        return MP4TagFile::ArtworkType::Undefined;
    }
}

// The data type of a "covr" entry for an artwork type.
TagLib::MP4::CoverArt::Format coverFormat(MP4TagFile::ArtworkType type)
{
    switch (type) {
    case MP4TagFile::ArtworkType::BMP:
        return TagLib::MP4::CoverArt::BMP;
    case MP4TagFile::ArtworkType::GIF:
        return TagLib::MP4::CoverArt::GIF;
    case MP4TagFile::ArtworkType::JPEG:
        return TagLib::MP4::CoverArt::JPEG;
    case MP4TagFile::ArtworkType::PNG:
        return TagLib::MP4::CoverArt::PNG;
    // Listed instead of using a default, so that a compiler can warn when a new artwork type is
    // not handled here.
    case MP4TagFile::ArtworkType::Undefined:
        break;
    }
    return TagLib::MP4::CoverArt::Unknown;
}

std::optional<MP4TagFile::Tags> readMP4(const QString &path)
{
    const QByteArray fileName = QFile::encodeName(path);
    TagLib::MP4::File file(fileName.constData(), false);
    if (!file.isValid() || !file.tag())
        return std::nullopt;
    const TagLib::MP4::Tag &tag = *file.tag();

    MP4TagFile::Tags tags;
    tags.name = textItem(tag, "\251nam");
    tags.artist = textItem(tag, "\251ART");
    tags.albumArtist = textItem(tag, "aART");
    tags.album = textItem(tag, "\251alb");
    tags.composer = textItem(tag, "\251wrt");
    tags.comments = textItem(tag, "\251cmt");
    tags.genre = textItem(tag, "\251gen");
    tags.releaseDate = textItem(tag, "\251day");
    if (tag.contains("trkn")) {
        // The pair is number and total: track 3 of 12 gives trackIndex 3 and trackTotal 12.
        // Without the item both fields keep their defaults.
        const TagLib::MP4::Item::IntPair track = tag.item("trkn").toIntPair();
        tags.trackIndex = quint16(track.first);
        tags.trackTotal = quint16(track.second);
    }
    if (tag.contains("covr")) {
        const TagLib::MP4::CoverArtList covers = tag.item("covr").toCoverArtList();
        for (const TagLib::MP4::CoverArt &cover : covers) {
            const TagLib::ByteVector data = cover.data();
            // Every cover is kept, in file order, as a deep copy, because the TagLib data ends
            // with this function.
            tags.artwork.append(
                {QByteArray(data.data(), int(data.size())), artworkType(cover.format())});
        }
    }
    return tags;
}

bool replaceMP4Artwork(const QString &path, const MP4TagFile::Artwork &artwork, zv::Error *error)
{
    const QByteArray fileName = QFile::encodeName(path);
    TagLib::MP4::File file(fileName.constData(), false);
    // Tested before the tag is touched, so a file that cannot be written fails early with its own
    // message.
    if (!file.isValid() || !file.tag() || file.readOnly()) {
        if (error)
            *error = zv::Error::withDescription(
                zv::kCocoaErrorDomain, zv::CocoaError::FileWriteUnknown,
                QStringLiteral("The file is no MP4 file that can be written"));
        return false;
    }
    // Empty data means removal. Otherwise the new list holds a single cover and replaces the whole
    // item, so a file with three covers ends up with one; the other items stay as they were read.
    if (artwork.data.isEmpty()) {
        file.tag()->removeItem("covr");
    } else {
        TagLib::MP4::CoverArtList covers;
        covers.append(TagLib::MP4::CoverArt(
            coverFormat(artwork.type),
            TagLib::ByteVector(artwork.data.constData(), unsigned(artwork.data.size()))));
        file.tag()->setItem("covr", TagLib::MP4::Item(covers));
    }
    if (!file.save()) {
        if (error)
            *error = zv::Error::withDescription(zv::kCocoaErrorDomain,
                                                zv::CocoaError::FileWriteUnknown,
                                                QStringLiteral("The MP4 tags could not be stored"));
        return false;
    }
    return true;
}

// Filled by position, so the order must match the members of TagFiles::Operations. Entries with
// different signatures fail to compile when swapped. The table has static storage, so its address
// stays valid while the module is loaded.
constexpr TagFiles::Operations kOperations{
    &readMP3, &mp3TagVersion, &rewriteMP3Pictures, &pictureFrame, &readMP4, &replaceMP4Artwork,
};

} // namespace

// C linkage keeps the symbol unmangled; it must stay equal to kZVTagFilesEntryName, by which the
// loader looks it up.
extern "C" Q_DECL_EXPORT const TagFiles::Operations *zvTagFilesEntry()
{
    return &kOperations;
}
