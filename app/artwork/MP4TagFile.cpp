#include "MP4TagFile.h"

#include "foundation/ErrorDomains.h"

#include <QFile>

#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>

namespace {

std::optional<QString> textItem(const TagLib::MP4::Tag &tag, const char *key)
{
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
    case MP4TagFile::ArtworkType::Undefined:
        break;
    }
    return TagLib::MP4::CoverArt::Unknown;
}

} // namespace

std::optional<MP4TagFile::Tags> MP4TagFile::read(const QString &path)
{
    const QByteArray fileName = QFile::encodeName(path);
    TagLib::MP4::File file(fileName.constData(), false);
    if (!file.isValid() || !file.tag())
        return std::nullopt;
    const TagLib::MP4::Tag &tag = *file.tag();

    Tags tags;
    tags.name = textItem(tag, "\251nam");
    tags.artist = textItem(tag, "\251ART");
    tags.albumArtist = textItem(tag, "aART");
    tags.album = textItem(tag, "\251alb");
    tags.composer = textItem(tag, "\251wrt");
    tags.comments = textItem(tag, "\251cmt");
    tags.genre = textItem(tag, "\251gen");
    tags.releaseDate = textItem(tag, "\251day");
    if (tag.contains("trkn")) {
        const TagLib::MP4::Item::IntPair track = tag.item("trkn").toIntPair();
        tags.trackIndex = quint16(track.first);
        tags.trackTotal = quint16(track.second);
    }
    if (tag.contains("covr")) {
        const TagLib::MP4::CoverArtList covers = tag.item("covr").toCoverArtList();
        for (const TagLib::MP4::CoverArt &cover : covers) {
            const TagLib::ByteVector data = cover.data();
            tags.artwork.append(
                {QByteArray(data.data(), int(data.size())), artworkType(cover.format())});
        }
    }
    return tags;
}

bool MP4TagFile::replaceArtwork(const QString &path, const Artwork &artwork, zv::Error *error)
{
    const QByteArray fileName = QFile::encodeName(path);
    TagLib::MP4::File file(fileName.constData(), false);
    if (!file.isValid() || !file.tag() || file.readOnly()) {
        if (error)
            *error = zv::Error::withDescription(
                zv::kCocoaErrorDomain, zv::CocoaError::FileWriteUnknown,
                QStringLiteral("The file is no MP4 file that can be written"));
        return false;
    }
    TagLib::MP4::CoverArtList covers;
    covers.append(TagLib::MP4::CoverArt(
        coverFormat(artwork.type),
        TagLib::ByteVector(artwork.data.constData(), unsigned(artwork.data.size()))));
    file.tag()->setItem("covr", TagLib::MP4::Item(covers));
    if (!file.save()) {
        if (error)
            *error = zv::Error::withDescription(zv::kCocoaErrorDomain,
                                                zv::CocoaError::FileWriteUnknown,
                                                QStringLiteral("The MP4 tags could not be stored"));
        return false;
    }
    return true;
}
