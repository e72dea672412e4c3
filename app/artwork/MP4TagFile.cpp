#include "MP4TagFile.h"

#include "foundation/ErrorDomains.h"

#include <QFile>

#include <algorithm>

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

namespace {

struct AtomWalk
{
    QFile &file;
    QString problem;
    int atoms = 0;

    static quint64 bigEndian(const QByteArray &bytes, int at, int width)
    {
        quint64 value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | quint8(bytes.at(at + i));
        return value;
    }

    // Walks the atoms in [begin, end); descends into the containers on the way to the
    // chunk-offset tables.
    bool walk(quint64 begin, quint64 end, int depth)
    {
        static const QByteArrayList containers = {"moov", "trak", "mdia", "minf", "stbl"};
        quint64 at = begin;
        while (end - at >= 8) {
            if (++atoms > 100000) {
                problem = QStringLiteral("it holds too many atoms");
                return false;
            }
            if (!file.seek(qint64(at))) {
                problem = QStringLiteral("it cannot be read");
                return false;
            }
            const QByteArray header = file.read(16);
            if (header.size() < 8) {
                problem = QStringLiteral("an atom is cut short");
                return false;
            }
            quint64 size = bigEndian(header, 0, 4);
            const QByteArray type = header.mid(4, 4);
            quint64 headerSize = 8;
            if (size == 1) {
                if (header.size() < 16) {
                    problem = QStringLiteral("an atom is cut short");
                    return false;
                }
                size = bigEndian(header, 8, 8);
                headerSize = 16;
            } else if (size == 0) {
                size = end - at; // to the end of the enclosing atom
            }
            if (size < headerSize || size > end - at) {
                problem = QStringLiteral("the atom \"%1\" has a wrong size")
                              .arg(QString::fromLatin1(type.toHex()));
                return false;
            }
            if (type == "stco" || type == "co64") {
                const quint64 payload = size - headerSize;
                if (!file.seek(qint64(at + headerSize))) {
                    problem = QStringLiteral("it cannot be read");
                    return false;
                }
                const QByteArray table = file.read(qint64(std::min<quint64>(payload, 8)));
                const quint64 width = type == "stco" ? 4 : 8;
                if (table.size() < 8 || bigEndian(table, 4, 4) > (payload - 8) / width) {
                    problem = QStringLiteral("its chunk-offset table claims more entries than "
                                             "it holds");
                    return false;
                }
            } else if (depth < 8 && containers.contains(type)) {
                if (!walk(at + headerSize, at + size, depth + 1))
                    return false;
            }
            at += size;
        }
        return true;
    }
};

} // namespace

bool MP4TagFile::checkStructure(const QString &path, zv::Error *error)
{
    QFile file(path);
    QString problem;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("it cannot be read");
    } else {
        AtomWalk walk{file, {}};
        if (!walk.walk(0, quint64(file.size()), 0))
            problem = walk.problem;
    }
    if (problem.isEmpty())
        return true;
    if (error)
        *error = zv::Error::withDescription(
            zv::kCocoaErrorDomain, zv::CocoaError::FileReadCorruptFile,
            QStringLiteral("The MP4 file is damaged: %1").arg(problem));
    return false;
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
