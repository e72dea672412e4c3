#include "ZVAudioFileMetadata.h"
#include "ArtworkTestSupport.h"
#include "ID3v2CoverWriter.h"

#include "support/FullDisk.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace artworktest;

namespace {

QImage greenCover()
{
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(QColor(0, 200, 0));
    return image;
}

QImage decodedBase64(const QJsonValue &value)
{
    return QImage::fromData(QByteArray::fromBase64(value.toString().toLatin1()));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The raw entries of a frame or item list, without those of one kind.
QStringList rawEntriesWithout(const QJsonArray &entries, const QString &id)
{
    QStringList raw;
    for (const QJsonValue &entry : entries) {
        if (entry[QStringLiteral("id")].toString() != id)
            raw << entry[QStringLiteral("raw")].toString();
    }
    return raw;
}

int indexOf(const QJsonArray &entries, const QString &id)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i][QStringLiteral("id")].toString() == id)
            return i;
    }
    return -1;
}

TEST(AudioFileMetadata, ReadsMP3Tags)
{
    for (const char *name : {"v23.mp3", "v24.mp3"}) {
        SCOPED_TRACE(name);
        const QString path = fixturePath(QString::fromLatin1(name));
        const ZVAudioFileMetadataPtr metadata = ZVAudioFileMetadata::metadataFromFile(path);
        ASSERT_TRUE(metadata);
        EXPECT_EQ(metadata->filename(), path);
        EXPECT_EQ(metadata->trackTitle(), QStringLiteral("Night Drive"));
        EXPECT_EQ(metadata->albumArtist(), QStringLiteral("Kay Loren"));
        EXPECT_EQ(metadata->albumTitle(), QStringLiteral("Harbour Lights"));
        EXPECT_EQ(metadata->albumComposer(), QStringLiteral("J. Marsh"));
        // MP3 files fill none of the MP4-only fields.
        EXPECT_TRUE(metadata->albumGenre().isNull());
        EXPECT_TRUE(metadata->albumComment().isNull());
        EXPECT_TRUE(metadata->albumDate().isNull());
        EXPECT_FALSE(metadata->trackNumber());
        // The first of the two pictures: the red JPEG, not the blue PNG.
        EXPECT_EQ(metadata->albumArtwork().size(), QSize(40, 30));
        EXPECT_GT(qRed(metadata->albumArtwork().pixel(20, 15)), 200);
        EXPECT_TRUE(metadata->valueForKey(QStringLiteral("albumYear")).isNull());
        EXPECT_EQ(metadata->valueForKey(QStringLiteral("trackTitle")).toString(),
                  QStringLiteral("Night Drive"));
    }
}

TEST(AudioFileMetadata, LengthFromTLEN)
{
    const struct
    {
        const char *file;
        std::optional<qint64> length;
    } cases[] = {
        {"tlen999.mp3", 0},
        {"tlen1000.mp3", 1},
        {"v23.mp3", 183},
        {"tlenword.mp3", std::nullopt},
        {"notags.mp3", std::nullopt},
    };
    for (const auto &c : cases) {
        const ZVAudioFileMetadataPtr metadata
            = ZVAudioFileMetadata::metadataFromFile(fixturePath(QString::fromLatin1(c.file)));
        ASSERT_TRUE(metadata) << c.file;
        EXPECT_EQ(metadata->length(), c.length) << c.file;
    }
}

TEST(AudioFileMetadata, ReadsMP4Tags)
{
    const struct
    {
        const char *file;
        const char *albumArtist;
        std::optional<quint16> trackNumber;
        const char *album;
        const char *genre;
        QSize cover;
    } cases[] = {
        // Only an artist: it stands in for the album artist.
        {"covers.m4a", "Kay Loren", 3, "Harbour Lights", "Deep House", QSize(40, 30)},
        // Album artist and artist: the album artist; track index 0: no track number.
        {"covers.mp4", "Various", std::nullopt, "Harbour Lights", nullptr, QSize(20, 20)},
        {"artistonly.m4a", "Solo Act", std::nullopt, nullptr, nullptr, QSize(0, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const ZVAudioFileMetadataPtr metadata
            = ZVAudioFileMetadata::metadataFromFile(fixturePath(QString::fromLatin1(c.file)));
        ASSERT_TRUE(metadata);
        EXPECT_EQ(metadata->albumArtist(), QString::fromUtf8(c.albumArtist));
        EXPECT_EQ(metadata->trackNumber(), c.trackNumber);
        EXPECT_EQ(metadata->albumTitle(), c.album ? QString::fromUtf8(c.album) : QString());
        EXPECT_EQ(metadata->albumTitle().isNull(), c.album == nullptr);
        EXPECT_EQ(metadata->albumGenre().isNull(), c.genre == nullptr);
        if (c.genre) {
            EXPECT_EQ(metadata->albumGenre(), QString::fromUtf8(c.genre));
        }
        EXPECT_EQ(metadata->albumArtwork().size(), c.cover);
        EXPECT_FALSE(metadata->length());
    }
    const ZVAudioFileMetadataPtr full
        = ZVAudioFileMetadata::metadataFromFile(fixturePath(QStringLiteral("covers.m4a")));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->trackTitle(), QStringLiteral("Night Drive"));
    EXPECT_EQ(full->albumComposer(), QStringLiteral("J. Marsh"));
    EXPECT_EQ(full->albumComment(), QStringLiteral("first press"));
    EXPECT_EQ(full->albumDate(), QStringLiteral("2009-05-04"));
}

TEST(AudioFileMetadata, FilesThatCannotBeRead)
{
    // A picture that is no image: no artwork, the texts still read.
    const ZVAudioFileMetadataPtr corrupt
        = ZVAudioFileMetadata::metadataFromFile(fixturePath(QStringLiteral("corrupt.mp3")));
    ASSERT_TRUE(corrupt);
    EXPECT_TRUE(corrupt->albumArtwork().isNull());

    // A text file named as an MP3 file is an MP3 file by its type: a record with only its name.
    const QString fake = fixturePath(QStringLiteral("fake.mp3"));
    const ZVAudioFileMetadataPtr text = ZVAudioFileMetadata::metadataFromFile(fake);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->filename(), fake);
    for (const char *key : {"albumTitle", "albumArtist", "trackTitle", "albumComposer", "length",
                            "albumArtwork", "trackNumber"})
        EXPECT_TRUE(text->valueForKey(QString::fromLatin1(key)).isNull()) << key;

    // The MP4 reader on something that is no MP4 file: the name only.
    const ZVAudioFileMetadataPtr notMp4 = ZVAudioFileMetadata::metadataFromMP4File(fake);
    ASSERT_TRUE(notMp4);
    EXPECT_TRUE(notMp4->albumTitle().isNull());

    // Other types and missing files give no record.
    const QDir scratch(zv::test::makeScratchFolder());
    QFile notes(scratch.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("words\n");
    notes.close();
    EXPECT_FALSE(ZVAudioFileMetadata::metadataFromFile(notes.fileName()));
    EXPECT_FALSE(
        ZVAudioFileMetadata::metadataFromFile(scratch.filePath(QStringLiteral("gone.mp3"))));
}

// Writing a cover changes the cover and nothing else, as an independent reader sees it.
TEST(AudioFileMetadata, SaveWritesOnlyTheCover)
{
    const QDir scratch(zv::test::makeScratchFolder(QStringLiteral("save")));
    const QStringList mp3Files{QStringLiteral("v23.mp3"), QStringLiteral("v24.mp3"),
                               QStringLiteral("notags.mp3"), QStringLiteral("corrupt.mp3")};
    const QStringList mp4Files{QStringLiteral("covers.m4a"), QStringLiteral("covers.mp4")};
    QStringList originals;
    QStringList copies;
    for (const QString &name : mp3Files + mp4Files) {
        originals << fixturePath(name);
        copies << copyOfFixture(name, scratch.path());
    }
    const QJsonObject before = inspect(originals);

    const QImage cover = greenCover();
    for (const QString &path : copies) {
        ZVAudioFileMetadata metadata(path);
        metadata.setAlbumArtwork(cover);
        // Other properties never reach the file.
        metadata.setTrackTitle(QStringLiteral("Changed"));
        zv::Error error;
        EXPECT_TRUE(metadata.save(&error))
            << qPrintable(path) << qPrintable(error.localizedDescription());
    }
    // Nothing but the files themselves is left in the folder.
    EXPECT_EQ(scratch.entryList(QDir::Files | QDir::Hidden | QDir::System).size(), copies.size());

    const QJsonObject after = inspect(copies);
    const QJsonObject probed = probe(originals + copies);
    for (int i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(qPrintable(QFileInfo(copies[i]).fileName()));
        const QJsonObject old = before[originals[i]].toObject();
        const QJsonObject now = after[copies[i]].toObject();

        if (i < mp3Files.size()) {
            const QJsonArray pictures = now[QStringLiteral("pictures")].toArray();
            ASSERT_EQ(pictures.size(), 1);
            EXPECT_EQ(pictures[0][QStringLiteral("mime")].toString(), QStringLiteral("image/png"));
            EXPECT_EQ(decodedBase64(pictures[0][QStringLiteral("data")]), cover);
            const QString oldVersion = old[QStringLiteral("version")].toString();
            EXPECT_EQ(now[QStringLiteral("version")].toString(),
                      oldVersion.isEmpty() ? QStringLiteral("2.4") : oldVersion);
            EXPECT_FALSE(now[QStringLiteral("id3v1")].toBool());
            const QJsonArray oldFrames = old[QStringLiteral("frames")].toArray();
            const QJsonArray newFrames = now[QStringLiteral("frames")].toArray();
            EXPECT_EQ(rawEntriesWithout(newFrames, QStringLiteral("APIC")),
                      rawEntriesWithout(oldFrames, QStringLiteral("APIC")));
            // The picture takes the place of the first old one.
            const int oldPlace = indexOf(oldFrames, QStringLiteral("APIC"));
            EXPECT_EQ(indexOf(newFrames, QStringLiteral("APIC")),
                      oldPlace < 0 ? newFrames.size() - 1 : oldPlace);
        } else {
            const QJsonArray covers = now[QStringLiteral("covers")].toArray();
            ASSERT_EQ(covers.size(), 1);
            EXPECT_EQ(covers[0][QStringLiteral("format")].toInt(), 14); // PNG
            EXPECT_EQ(decodedBase64(covers[0][QStringLiteral("data")]), cover);
            QStringList oldItems
                = rawEntriesWithout(old[QStringLiteral("items")].toArray(), QStringLiteral("covr"));
            QStringList newItems
                = rawEntriesWithout(now[QStringLiteral("items")].toArray(), QStringLiteral("covr"));
            oldItems.sort();
            newItems.sort();
            EXPECT_EQ(newItems, oldItems);
        }

        const QJsonObject oldAudio = probed[originals[i]].toObject();
        const QJsonObject newAudio = probed[copies[i]].toObject();
        EXPECT_TRUE(newAudio[QStringLiteral("ok")].toBool());
        EXPECT_EQ(newAudio[QStringLiteral("complaints")].toString(), QString());
        EXPECT_EQ(newAudio[QStringLiteral("duration")].toDouble(),
                  oldAudio[QStringLiteral("duration")].toDouble());
        EXPECT_EQ(newAudio[QStringLiteral("frames")].toInt(),
                  oldAudio[QStringLiteral("frames")].toInt());

        // Our own reader finds the new cover, and the texts are untouched.
        const ZVAudioFileMetadataPtr reread = ZVAudioFileMetadata::metadataFromFile(copies[i]);
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->albumArtwork(), cover);
        const ZVAudioFileMetadataPtr original = ZVAudioFileMetadata::metadataFromFile(originals[i]);
        EXPECT_EQ(reread->trackTitle(), original->trackTitle());
    }
}

// A tag the frame-by-frame writer leaves to TagLib (tag-wide unsynchronisation) still ends
// up with one PNG cover, in its own version, with its text frame as it was.
TEST(AudioFileMetadata, SaveRewritesAnUnsynchronisedTag)
{
    const QDir scratch(zv::test::makeScratchFolder(QStringLiteral("unsync")));
    const QString path = scratch.filePath(QStringLiteral("unsync.mp3"));
    const QByteArray text("\x00Unsync title", 13);
    QByteArray frame("TIT2");
    frame.append(char(0)).append(char(0)).append(char(0)).append(char(text.size()));
    frame.append(2, '\0').append(text);
    QByteArray tag("ID3\x03\x00\x80", 6);
    const int size = frame.size() + 64;
    tag.append(char(0)).append(char(0)).append(char(size >> 7)).append(char(size & 0x7f));
    tag.append(frame).append(QByteArray(64, '\0'));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(tag + fileBytes(fixturePath(QStringLiteral("notags.mp3"))));
    file.close();

    ZVAudioFileMetadata metadata(path);
    metadata.setAlbumArtwork(greenCover());
    ASSERT_TRUE(metadata.save());
    const QJsonObject now = inspect({path})[path].toObject();
    EXPECT_EQ(now[QStringLiteral("version")].toString(), QStringLiteral("2.3"));
    EXPECT_FALSE(now[QStringLiteral("id3v1")].toBool());
    const QJsonArray pictures = now[QStringLiteral("pictures")].toArray();
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(pictures[0][QStringLiteral("mime")].toString(), QStringLiteral("image/png"));
    EXPECT_EQ(rawEntriesWithout(now[QStringLiteral("frames")].toArray(), QStringLiteral("APIC")),
              QStringList{QString::fromLatin1(frame.toBase64())});
    EXPECT_EQ(ZVAudioFileMetadata::metadataFromFile(path)->trackTitle(),
              QStringLiteral("Unsync title"));
}

TEST(AudioFileMetadata, SaveKeepsTheFileItself)
{
    const QDir scratch(zv::test::makeScratchFolder(QStringLiteral("identity")));
    const QString path = copyOfFixture(QStringLiteral("v24.mp3"), scratch.path());
    const QString link = scratch.filePath(QStringLiteral("link.mp3"));
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QByteArray origin("https://store.example/track/1");
    const bool hasAttributes
        = ::setxattr(QFile::encodeName(path).constData(), "user.xdg.origin.url", origin.constData(),
                     size_t(origin.size()), 0)
          == 0;

    ZVAudioFileMetadata metadata(link);
    metadata.setAlbumArtwork(greenCover());
    ASSERT_TRUE(metadata.save());

    // The link still points at the file, which has the cover, its mode and its attributes.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ZVAudioFileMetadata::metadataFromFile(path)->albumArtwork(), greenCover());
    EXPECT_EQ(QFile::permissions(path) & 0x7077, // owner, group and other, not "user"
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    if (hasAttributes) {
        char value[64] = {};
        const ssize_t got = ::getxattr(QFile::encodeName(path).constData(), "user.xdg.origin.url",
                                       value, sizeof value);
        EXPECT_EQ(QByteArray(value, int(got)), origin);
    }
}

// Between two files the audio is copied by the kernel, between other devices by hand: both
// give the same bytes, and the destination's position follows what was written.
TEST(AudioFileMetadata, CoverWriterGivesTheSameBytesBetweenFilesAsBetweenBuffers)
{
    const QDir scratch(zv::test::makeScratchFolder(QStringLiteral("coverwriter")));
    QByteArray png;
    {
        QBuffer encoded(&png);
        encoded.open(QIODevice::WriteOnly);
        ASSERT_TRUE(greenCover().save(&encoded, "PNG"));
    }
    for (const QString &name :
         {QStringLiteral("v23.mp3"), QStringLiteral("v24.mp3"), QStringLiteral("notags.mp3")}) {
        SCOPED_TRACE(qPrintable(name));
        QBuffer sourceBuffer;
        sourceBuffer.setData(fileBytes(fixturePath(name)));
        ASSERT_TRUE(sourceBuffer.open(QIODevice::ReadOnly));
        QBuffer destinationBuffer;
        ASSERT_TRUE(destinationBuffer.open(QIODevice::WriteOnly));
        ASSERT_EQ(ID3v2CoverWriter::write(sourceBuffer, destinationBuffer, png),
                  ID3v2CoverWriter::Result::Written);

        QFile source(fixturePath(name));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QFile destination(scratch.filePath(name));
        ASSERT_TRUE(destination.open(QIODevice::ReadWrite | QIODevice::Truncate));
        ASSERT_EQ(ID3v2CoverWriter::write(source, destination, png),
                  ID3v2CoverWriter::Result::Written);
        // A second write from the start ends where the first did.
        ASSERT_EQ(ID3v2CoverWriter::write(source, destination, png),
                  ID3v2CoverWriter::Result::Written);
        EXPECT_EQ(destination.pos(), destinationBuffer.data().size());
        destination.close();
        EXPECT_EQ(fileBytes(scratch.filePath(name)), destinationBuffer.data());
    }
}

// Chunk-offset tables a save through TagLib would walk wrongly, refused before anything is
// written: one whose entry count (after the atom's type and its version and flags) claims a
// billion entries, which the save would walk and write one by one; and one standing first in
// "moov" (the fuzzer's case), where the save inserts the new tags when the file has none, so
// that the table's count and entries would be read from the inserted tags.
TEST(AudioFileMetadata, AnMP4WithABrokenChunkOffsetTableIsRefusedBeforeAnythingIsWritten)
{
    const struct
    {
        const char *what;
        std::function<void(QByteArray &)> damage;
        QString problem;
    } cases[] = {
        {"a count past the table",
         [](QByteArray &bytes) {
             bytes.replace(bytes.indexOf("stco") + 8, 4, QByteArray("\x3f\xff\xff\xff", 4));
         },
         QStringLiteral("its chunk-offset table claims more entries than it holds")},
        {"a table first in moov",
         [](QByteArray &bytes) { bytes.replace(bytes.indexOf("mvhd"), 4, "stco"); },
         QStringLiteral("a chunk-offset table stands outside a sample table")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QDir scratch(zv::test::makeScratchFolder(QStringLiteral("mp4-stco")));
        const QString path = copyOfFixture(QStringLiteral("covers.m4a"), scratch.path());
        QByteArray bytes = fileBytes(path);
        ASSERT_GT(bytes.indexOf("stco"), 0);
        ASSERT_GT(bytes.indexOf("mvhd"), 0);
        c.damage(bytes);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();

        ZVAudioFileMetadata metadata(path);
        metadata.setAlbumArtwork(greenCover());
        zv::Error error;
        EXPECT_FALSE(metadata.save(&error));
        EXPECT_EQ(error.localizedDescription(),
                  QStringLiteral("The MP4 file is damaged: ") + c.problem);
        EXPECT_EQ(fileBytes(path), bytes);
        EXPECT_EQ(scratch.entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("covers.m4a")});
    }
}

TEST(AudioFileMetadata, StaleTemporaryFilesOfAnInterruptedSaveAreRemoved)
{
    const QDir scratch(zv::test::makeScratchFolder(QStringLiteral("stale")));
    const QString path = copyOfFixture(QStringLiteral("covers.m4a"), scratch.path());
    // What a save killed half way leaves, and names that are not ours.
    const QStringList stale{QStringLiteral(".covers.m4a.Ab3xZ9")};
    const QStringList others{QStringLiteral(".covers.m4a.keep"),
                             QStringLiteral(".other.m4a.Ab3xZ9"),
                             QStringLiteral("covers.m4a.Ab3xZ9")};
    for (const QString &name : stale + others) {
        QFile file(scratch.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("partial");
    }
    ZVAudioFileMetadata metadata(path);
    metadata.setAlbumArtwork(greenCover());
    ASSERT_TRUE(metadata.save());
    QStringList expected = others + QStringList{QStringLiteral("covers.m4a")};
    expected.sort();
    QStringList left = scratch.entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.sort();
    EXPECT_EQ(left, expected);
}

// A tag whose first frame has size zero: readers stop at it, so a cover written after it would
// be saved and never read back. The empty frame goes; the album frame behind it stays and is
// read now too.
TEST(AudioFileMetadata, SaveLeavesOutAFrameOfSizeZero)
{
    const QDir scratch(zv::test::makeScratchFolder(QStringLiteral("zeroframe")));
    const QString path = copyOfFixture(QStringLiteral("zeroframe.mp3"), scratch.path());
    ZVAudioFileMetadata metadata(path);
    metadata.setAlbumArtwork(greenCover());
    ASSERT_TRUE(metadata.save());
    const ZVAudioFileMetadataPtr reread = ZVAudioFileMetadata::metadataFromFile(path);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->albumArtwork(), greenCover());
    EXPECT_EQ(reread->albumTitle(), QStringLiteral("Hidden Album"));
    QStringList frames;
    for (const QJsonValue &frame : inspect({path})[path][QStringLiteral("frames")].toArray())
        frames.append(frame[QStringLiteral("id")].toString());
    EXPECT_EQ(frames, (QStringList{QStringLiteral("TALB"), QStringLiteral("APIC")}));
}

TEST(AudioFileMetadata, FailedSavesLeaveFilesAlone)
{
    const QDir scratch(zv::test::makeScratchFolder(QStringLiteral("failures")));
    const QString fake = copyOfFixture(QStringLiteral("fake.mp3"), scratch.path());
    const QString notes = scratch.filePath(QStringLiteral("notes.txt"));
    QFile::copy(fake, notes);
    const QString mp3 = copyOfFixture(QStringLiteral("v23.mp3"), scratch.path());
    // An ID3v2 tag with no audio frame after it: no cover is claimed written into it.
    const QString tagOnly = copyOfFixture(QStringLiteral("tagonly.mp3"), scratch.path());
    const QByteArray fakeBytes = fileBytes(fake);
    const QByteArray mp3Bytes = fileBytes(mp3);
    const QByteArray tagOnlyBytes = fileBytes(tagOnly);

    for (const QString &path :
         {fake, notes, tagOnly, scratch.filePath(QStringLiteral("gone.mp3"))}) {
        ZVAudioFileMetadata metadata(path);
        metadata.setAlbumArtwork(greenCover());
        zv::Error error;
        EXPECT_FALSE(metadata.save(&error)) << qPrintable(path);
        EXPECT_FALSE(error.isNull());
        EXPECT_FALSE(error.localizedDescription().isEmpty());
    }
    EXPECT_EQ(fileBytes(fake), fakeBytes);
    EXPECT_EQ(fileBytes(tagOnly), tagOnlyBytes);

    // No cover: nothing to write, nothing written.
    ZVAudioFileMetadata withoutCover(mp3);
    EXPECT_TRUE(withoutCover.save());
    EXPECT_EQ(fileBytes(mp3), mp3Bytes);

    // A file that cannot be replaced (its folder is read-only) is reported and kept.
    if (::geteuid() != 0) {
        QFile::setPermissions(scratch.path(), QFile::ReadOwner | QFile::ExeOwner);
        ZVAudioFileMetadata metadata(mp3);
        metadata.setAlbumArtwork(greenCover());
        EXPECT_FALSE(metadata.save());
        QFile::setPermissions(scratch.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(fileBytes(mp3), mp3Bytes);
    }
    EXPECT_EQ(scratch.entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4);
}

// A full disk while a cover is written: the MP3 and the MP4 writer both give the system's
// reason, and the files are as they were, with no temporary file left.
TEST(AudioFileMetadata, AFullDiskGivesTheReasonAndLeavesTheFilesAlone)
{
    zv::test::FullDisk disk;
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
    QStringList files;
    QList<QByteArray> before;
    for (const char *name : {"v23.mp3", "v24.mp3", "covers.m4a"}) {
        files.append(copyOfFixture(QString::fromLatin1(name), disk.path()));
        before.append(fileBytes(files.last()));
        ASSERT_FALSE(before.last().isEmpty()) << name;
    }
    disk.fill();
    QImage large(400, 400, QImage::Format_RGB32);
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.width(); ++x)
            large.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
    for (qsizetype i = 0; i < files.size(); ++i) {
        for (const QImage &cover : {greenCover(), large}) {
            SCOPED_TRACE(files.at(i).toStdString());
            ZVAudioFileMetadata metadata(files.at(i));
            metadata.setAlbumArtwork(cover);
            zv::Error error;
            EXPECT_FALSE(metadata.save(&error));
            EXPECT_TRUE(error.localizedDescription().contains(reason))
                << error.localizedDescription().toStdString();
            EXPECT_EQ(fileBytes(files.at(i)), before.at(i));
        }
    }
    QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    left.removeAll(QStringLiteral(".filler"));
    EXPECT_EQ(left, (QStringList{"covers.m4a", "v23.mp3", "v24.mp3"}));
}

// Room for the copy of a file but not for its new cover: the tag library, which writes without
// checking, is never left to cut the file short; the save fails with the reason instead.
TEST(AudioFileMetadata, ADiskThatFillsWhileTheTagLibraryWritesLeavesTheFileAlone)
{
    QImage noise(700, 700, QImage::Format_RGB32);
    quint32 seed = 1;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, seed = seed * 1664525u + 1013904223u);
    // An MP3 whose tag is left to the tag library (tag-wide unsynchronisation), and an MP4.
    QByteArray unsynchronised("ID3\x03\x00\x80\x00\x00\x00\x40", 10);
    unsynchronised.append(QByteArray(64, '\0'));
    unsynchronised.append(fileBytes(fixturePath(QStringLiteral("notags.mp3"))));
    const std::pair<const char *, QByteArray> files[] = {
        {"unsync.mp3", unsynchronised},
        {"covers.m4a", fileBytes(fixturePath(QStringLiteral("covers.m4a")))},
    };
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
    for (const auto &[name, bytes] : files) {
        SCOPED_TRACE(name);
        zv::test::FullDisk disk({}, 8 * 1024 * 1024);
        const QString path = disk.filePath(QString::fromLatin1(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        disk.fill(bytes.size() + 64 * 1024);
        ZVAudioFileMetadata metadata(path);
        metadata.setAlbumArtwork(noise);
        zv::Error error;
        EXPECT_FALSE(metadata.save(&error));
        EXPECT_TRUE(error.localizedDescription().contains(reason))
            << error.localizedDescription().toStdString();
        EXPECT_EQ(fileBytes(path), bytes);
    }
}

// A write undone byte for byte: the tag a write left is swapped for the one before; a tag
// changed since (by another program) is not, and the file stays as it is.
TEST(AudioFileMetadata, AWritesTagIsGivenBackOnlyWhileItIsTheOneTheWriteLeft)
{
    const QDir scratch(zv::test::makeScratchFolder(QStringLiteral("tag-restore")));
    for (const char *name : {"v23.mp3", "v24.mp3", "notags.mp3"}) {
        SCOPED_TRACE(name);
        const QString path = copyOfFixture(QString::fromLatin1(name), scratch.path());
        const QByteArray original = fileBytes(path);
        const std::optional<QByteArray> before = ZVAudioFileMetadata::mp3TagSnapshot(path);
        ASSERT_TRUE(before);
        EXPECT_TRUE(original.startsWith(*before));
        ZVAudioFileMetadata metadata(path);
        metadata.setAlbumArtwork(greenCover());
        ASSERT_TRUE(metadata.save());
        const std::optional<QByteArray> after = ZVAudioFileMetadata::mp3TagSnapshot(path);
        ASSERT_TRUE(after && !after->isEmpty());

        EXPECT_FALSE(ZVAudioFileMetadata::restoreMP3Tag(path, *before, *before));
        const QByteArray written = fileBytes(path);
        EXPECT_TRUE(written.startsWith(*after)) << "a tag not expected is left alone";
        EXPECT_TRUE(ZVAudioFileMetadata::restoreMP3Tag(path, *after, *before));
        EXPECT_TRUE(fileBytes(path) == original);
    }
    EXPECT_FALSE(ZVAudioFileMetadata::mp3TagSnapshot(
        copyOfFixture(QStringLiteral("covers.m4a"), scratch.path())));
}

// A file made read-only in a writable folder is not replaced by a rewritten copy, whoever
// runs the save (the superuser too), nor is anything left beside it.
TEST(AudioFileMetadata, AReadOnlyFileInAWritableFolderIsLeftUntouched)
{
    const QDir scratch(zv::test::makeScratchFolder(QStringLiteral("read-only")));
    for (const char *name : {"v23.mp3", "v24.mp3", "covers.m4a"}) {
        SCOPED_TRACE(name);
        const QString path = copyOfFixture(QString::fromLatin1(name), scratch.path());
        const QFileDevice::Permissions readOnly
            = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        ASSERT_TRUE(QFile::setPermissions(path, readOnly));
        const QByteArray before = fileBytes(path);
        const QFileInfo info(path);
        const QDateTime modified = info.lastModified();
        const ino_t inode = [&] {
            struct stat status = {};
            ::stat(QFile::encodeName(path).constData(), &status);
            return status.st_ino;
        }();

        ZVAudioFileMetadata metadata(path);
        metadata.setAlbumArtwork(greenCover());
        zv::Error error;
        EXPECT_FALSE(metadata.save(&error));
        EXPECT_FALSE(error.localizedDescription().isEmpty());

        struct stat after = {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, inode) << "the file was replaced";
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_EQ(QFileInfo(path).lastModified(), modified);
        EXPECT_EQ(QFile::permissions(path) & 0x7077, readOnly); // owner, group and other
    }
    EXPECT_EQ(scratch.entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
}

} // namespace
