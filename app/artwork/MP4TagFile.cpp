#include "MP4TagFile.h"

#include "TagFiles.h"

#include "foundation/ErrorDomains.h"

#include <QFile>

#include <algorithm>

std::optional<MP4TagFile::Tags> MP4TagFile::read(const QString &path)
{
    const TagFiles::Operations *tagFiles = TagFiles::shared().operations();
    return tagFiles ? tagFiles->readMP4(path) : std::nullopt;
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

    // Walks the atoms in [begin, end) of a container of that type; descends into every
    // container the tag library reads children of (it updates each chunk-offset table it
    // finds below "moov" when a save moves the media data).
    bool walk(quint64 begin, quint64 end, int depth, const QByteArray &parent = QByteArray())
    {
        static const QByteArrayList containers = {"moov", "udta", "mdia", "meta", "ilst", "stbl",
                                                  "minf", "moof", "traf", "trak", "stsd"};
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
                // A table belongs in a sample table. Elsewhere it may stand where a save
                // inserts the new tags, and its entries would be read from those.
                if (parent != "stbl") {
                    problem = QStringLiteral("a chunk-offset table stands outside a sample table");
                    return false;
                }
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
                quint64 children = at + headerSize;
                if (type == "stsd")
                    children += 8; // version, flags and the entry count
                else if (type == "meta" && !metaHoldsAtomsAt(children, at + size))
                    children += 4; // a full atom: version and flags first
                if (children > at + size) {
                    problem = QStringLiteral("the atom \"%1\" has a wrong size")
                                  .arg(QString::fromLatin1(type.toHex()));
                    return false;
                }
                if (!walk(children, at + size, depth + 1, type))
                    return false;
            }
            at += size;
        }
        return true;
    }

    // Whether a "meta" atom's children begin at once (an atom of one of the names that stand
    // there follows) rather than after a version and flags, as the tag library decides.
    bool metaHoldsAtomsAt(quint64 at, quint64 end)
    {
        static const QByteArrayList names = {"hdlr", "ilst", "mhdr", "ctry", "lang"};
        if (end - at < 8 || !file.seek(qint64(at)))
            return false;
        return names.contains(file.read(8).mid(4, 4));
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
    const TagFiles::Operations *tagFiles = TagFiles::shared().operations(error);
    return tagFiles && tagFiles->replaceMP4Artwork(path, artwork, error);
}
