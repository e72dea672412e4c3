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
    const TagFiles::Operations *tagFiles = TagFiles::shared().operations(error);
    return tagFiles && tagFiles->replaceMP4Artwork(path, artwork, error);
}
