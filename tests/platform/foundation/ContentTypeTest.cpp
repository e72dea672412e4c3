/*
 * Checks how files and MIME types are mapped to content type identifiers, and how those
 * identifiers relate to one another. Small files with real opening bytes are written to a scratch
 * folder and typed by name, by content or through a link. MIME types are then mapped by name
 * alone, and pairs of types are tested for conformance. Null stands for a file that can't be typed
 * because it isn't there, while the general data type stands for content that is there but not
 * recognized.
 */
#include "foundation/ContentType.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Just the opening bytes of a picture, not a whole one. The file named "picture" has no extension,
// so these bytes alone must give its type.
const QByteArray kPngSignature = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
const QByteArray kJpegSignature = QByteArray::fromHex("ffd8ffe000104a46494600010100");
// An ID3v2.3 header with no frames, then an MPEG-1 layer III frame header.
const QByteArray kMp3Start = QByteArray::fromHex("49443303000000000000")
                             + QByteArray::fromHex("fffb9064") + QByteArray(400, '\0');
// The start of an MP4 file: an "ftyp" box of brand "M4A ".
const QByteArray kM4aStart = QByteArray::fromHex("0000001c667479704d344120000000004d34412069736f6d")
                             + QByteArray(64, '\0');

// The fatal check leaves only this function, not the test that called it, and it needs a function
// returning void.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ContentType, FileTypesByNameAndContent)
{
    const QDir dir(zv::test::makeScratchFolder(QStringLiteral("contenttype")));
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString expected;
    };
    // The same bytes appear under several names on purpose. The MP3 start gives MP3 as song.mp3,
    // as SONG.MP3 and as tune, so neither the case of the extension nor its absence matters.
    const Case cases[] = {
        {"song.mp3", kMp3Start, zv::kContentTypeMP3},
        {"SONG.MP3", kMp3Start, zv::kContentTypeMP3},
        {"song.m4a", kM4aStart, zv::kContentTypeMPEG4},
        {"movie.mp4", kM4aStart, zv::kContentTypeMPEG4},
        {"notes.txt", "just some words\n", zv::kContentTypePlainText},
        {"script.cpp", "int main() { return 0; }\n", zv::kContentTypePlainText},
        {"cover.png", kPngSignature, zv::kContentTypePNG},
        {"cover.jpg", kJpegSignature, zv::kContentTypeJPEG},
        {"cover.jpeg", kJpegSignature, zv::kContentTypeJPEG},
        // No or unknown extension: the content decides.
        {"picture", kPngSignature, zv::kContentTypePNG},
        {"plain", "hello there, plain words\n", zv::kContentTypePlainText},
        {"tune", kMp3Start, zv::kContentTypeMP3},
        {"blob.zzq", QByteArray::fromHex("00010203fffefd00"), zv::kContentTypeData},
        // The name wins where it is unambiguous (a text file named .mp3 is an MP3 by type;
        // reading it fails later).
        {"fake.mp3", "this is not audio\n", zv::kContentTypeMP3},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writeFile(path, c.bytes);
        EXPECT_EQ(zv::contentTypeForFile(path), c.expected) << c.name;
    }

    // A folder has a type of its own, but a missing file has none, even with a telling name:
    // missing.mp3 gives null and not MP3.
    EXPECT_EQ(zv::contentTypeForFile(dir.path()), zv::kContentTypeFolder);
    EXPECT_TRUE(zv::contentTypeForFile(dir.filePath(QStringLiteral("missing.mp3"))).isNull());
    EXPECT_TRUE(zv::contentTypeForFile(QString()).isNull());

    // A link is resolved: its target's name and content count.
    const QString link = dir.filePath(QStringLiteral("link"));
    // The link's own name has no extension, so the type can only come from song.m4a, which the
    // loop above has written.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("song.m4a")), link));
    EXPECT_EQ(zv::contentTypeForFile(link), zv::kContentTypeMPEG4);
    const QString dangling = dir.filePath(QStringLiteral("dangling.mp3"));
    // The link can be made although gone.mp3 doesn't exist. Its own .mp3 ending must not count, so
    // the result is null as for a missing file.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.mp3")), dangling));
    EXPECT_TRUE(zv::contentTypeForFile(dangling).isNull());
}

// Several MIME types share one content type: audio/mp4, audio/x-m4a and video/mp4 all give MPEG-4,
// and C source gives plain text. An unknown MIME type gives the general data type, not null.
TEST(ContentType, MimeTypes)
{
    EXPECT_EQ(zv::contentTypeForMimeType(QStringLiteral("audio/mpeg")), zv::kContentTypeMP3);
    EXPECT_EQ(zv::contentTypeForMimeType(QStringLiteral("audio/mp4")), zv::kContentTypeMPEG4);
    EXPECT_EQ(zv::contentTypeForMimeType(QStringLiteral("audio/x-m4a")), zv::kContentTypeMPEG4);
    EXPECT_EQ(zv::contentTypeForMimeType(QStringLiteral("video/mp4")), zv::kContentTypeMPEG4);
    EXPECT_EQ(zv::contentTypeForMimeType(QStringLiteral("image/png")), zv::kContentTypePNG);
    EXPECT_EQ(zv::contentTypeForMimeType(QStringLiteral("text/x-csrc")), zv::kContentTypePlainText);
    EXPECT_EQ(zv::contentTypeForMimeType(QStringLiteral("application/x-nothing")),
              zv::kContentTypeData);
}

// Conformance runs from a type up to its parents. A type conforms to itself and to distant
// parents, as MP3 does to data, but never downwards: MPEG-4 audio conforms to MPEG-4, not the
// other way round. An unknown identifier still counts as data, whereas a folder and a null type
// don't.
TEST(ContentType, Conformance)
{
    struct Case
    {
        QString type;
        QString parent;
        bool expected;
    };
    const Case cases[] = {
        {zv::kContentTypeMP3, zv::kContentTypeMP3, true},
        {zv::kContentTypeMP3, zv::kContentTypeAudio, true},
        {zv::kContentTypeMP3, zv::kContentTypeData, true},
        {zv::kContentTypeMP3, zv::kContentTypeMPEG4, false},
        {zv::kContentTypeMPEG4Audio, zv::kContentTypeMPEG4, true},
        {zv::kContentTypeMPEG4Audio, zv::kContentTypeAudio, true},
        {zv::kContentTypeMPEG4, zv::kContentTypeMPEG4Audio, false},
        {zv::kContentTypeMPEG4, zv::kContentTypeMP3, false},
        {zv::kContentTypePNG, zv::kContentTypeImage, true},
        {zv::kContentTypeJPEG, zv::kContentTypeData, true},
        {zv::kContentTypePlainText, zv::kContentTypeText, true},
        {zv::kContentTypePlainText, zv::kContentTypeImage, false},
        {QStringLiteral("com.example.unknown"), zv::kContentTypeData, true},
        {zv::kContentTypeFolder, zv::kContentTypeData, false},
        {QString(), zv::kContentTypeData, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(zv::conformsTo(c.type, c.parent), c.expected)
            << qPrintable(c.type) << " -> " << qPrintable(c.parent);
}

} // namespace
