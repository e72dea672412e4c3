// The cover writers on hostile MP3 and MP4 files (an input whose second four bytes are
// "ftyp" is an MP4 file, anything else an MP3 file): the file is read, a cover is written into
// it, and a cover said to be saved must read back.
#include "FuzzSupport.h"

#include "ID3v2CoverWriter.h"
#include "MP4TagFile.h"
#include "ZVAudioFileMetadata.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

QImage cover()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(0, 200, 0));
    return image;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// A save that reports success has put the cover where the reader finds it.
void saveAndReadBack(const QString &path, bool mp4)
{
    ZVAudioFileMetadata metadata(path);
    metadata.setAlbumArtwork(cover());
    if (!metadata.save())
        return;
    const ZVAudioFileMetadataPtr reread = mp4 ? ZVAudioFileMetadata::metadataFromMP4File(path)
                                              : ZVAudioFileMetadata::metadataFromMP3File(path);
    if (!reread || reread->albumArtwork() != cover())
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    static QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("zv-fuzz-covers-XXXXXX")));
    static const QByteArray png = [] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        cover().save(&buffer, "PNG");
        return bytes;
    }();
    const QByteArray input = zv::fuzz::bytes(data, size);
    const bool mp4 = input.mid(4, 4) == "ftyp";
    const QString path
        = QDir(folder.path())
              .filePath(mp4 ? QStringLiteral("file.m4a") : QStringLiteral("file.mp3"));
    if (!writeFile(path, input))
        abort();
    if (mp4) {
        (void)MP4TagFile::checkStructure(path);
        (void)ZVAudioFileMetadata::metadataFromMP4File(path);
        saveAndReadBack(path, true);
        return 0;
    }
    (void)ZVAudioFileMetadata::metadataFromMP3File(path);
    // The frame-by-frame writer between buffers, then the whole save on the file.
    QBuffer source;
    source.setData(input);
    source.open(QIODevice::ReadOnly);
    QBuffer destination;
    destination.open(QIODevice::WriteOnly);
    (void)ID3v2CoverWriter::write(source, destination, png);
    saveAndReadBack(path, false);
    return 0;
}
