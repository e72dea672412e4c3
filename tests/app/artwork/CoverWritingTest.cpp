// The PNG form of covers, the album's writes side by side, and what a kill in the middle of
// an album's writes leaves.
#include "AlbumWrites.h"
#include "ArtworkTestSupport.h"
#include "CoverPng.h"
#include "ID3v2CoverWriter.h"
#include "ZVAudioFileMetadata.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

#include <signal.h>

using namespace artworktest;

namespace {

// A picture with smooth areas, edges and grain, like a photographed cover.
QImage photoLike(int side, QImage::Format format, bool translucent = false)
{
    QImage image(side, side, QImage::Format_ARGB32);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-12, 12);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int base = (x / 16 + y / 16) % 2 ? 200 : 60;
            const auto channel = [&](int value) { return std::clamp(value + grain(random), 0, 255); };
            image.setPixel(x, y,
                           qRgba(channel(base), channel(x * 255 / side), channel(y * 255 / side),
                                 translucent ? (x * 255 / side) : 255));
        }
    }
    return image.convertToFormat(format);
}

QByteArray qtPng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Whatever the image's form, the PNG decodes to what Qt's own PNG of it decodes to: the same
// pixels, the same alpha, the same kind of image and colour space; and it is about as small.
TEST(CoverPng, DecodesAsQtsOwnEncodingDoesAndIsAboutAsSmall)
{
    QImage withProfile = photoLike(64, QImage::Format_RGB32);
    withProfile.setColorSpace(QColorSpace::DisplayP3);
    QImage indexed = photoLike(64, QImage::Format_RGB32)
                         .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    const struct
    {
        const char *name;
        QImage image;
    } cases[] = {
        {"RGB32", photoLike(64, QImage::Format_RGB32)},
        {"ARGB32 translucent", photoLike(64, QImage::Format_ARGB32, true)},
        {"premultiplied translucent", photoLike(64, QImage::Format_ARGB32_Premultiplied, true)},
        {"grey", photoLike(64, QImage::Format_Grayscale8)},
        {"RGB888", photoLike(64, QImage::Format_RGB888)},
        {"indexed", indexed},
        {"with a colour profile", withProfile},
        {"one pixel", photoLike(1, QImage::Format_RGB32)},
    };
    for (const auto &[name, image] : cases) {
        SCOPED_TRACE(name);
        const QByteArray ours = CoverPng::encode(image);
        ASSERT_TRUE(ours.startsWith("\x89PNG\r\n\x1a\n"));
        const QImage decoded = QImage::fromData(ours, "PNG");
        const QImage reference = QImage::fromData(qtPng(image), "PNG");
        EXPECT_EQ(decoded.format(), reference.format());
        EXPECT_EQ(decoded.colorSpace(), reference.colorSpace());
        EXPECT_EQ(decoded, reference);
    }
    EXPECT_TRUE(CoverPng::encode(QImage()).isEmpty());

    // A photograph-like cover: within a tenth of Qt's exhaustive encoding.
    const QImage photo = photoLike(600, QImage::Format_RGB32);
    EXPECT_LE(double(CoverPng::encode(photo).size()), 1.1 * double(qtPng(photo).size()));
}

// Writes of different files run side by side, no more than kConcurrentWrites at once; the
// writes of one file run one after another in their order.
TEST(AlbumWrites, FilesSideBySideAndEachFilesWritesInOrder)
{
    std::mutex mutex;
    int running = 0;
    int mostRunning = 0;
    QStringList order;
    std::atomic<int> started = 0;
    QList<AlbumWrites::Write> writes;
    for (int i = 0; i < 8; ++i) {
        const QString path = QStringLiteral("/album/%1.mp3").arg(i % 4);
        writes.append({path, [&, i, path] {
                           {
                               const std::lock_guard lock(mutex);
                               mostRunning = std::max(mostRunning, ++running);
                               order << QStringLiteral("%1 #%2").arg(path).arg(i);
                           }
                           // The first writes wait for one another: they only end if they
                           // run at the same time.
                           if (started.fetch_add(1) < AlbumWrites::kConcurrentWrites) {
                               const auto limit = std::chrono::steady_clock::now()
                                                  + std::chrono::seconds(10);
                               while (started.load() < AlbumWrites::kConcurrentWrites
                                      && std::chrono::steady_clock::now() < limit)
                                   std::this_thread::sleep_for(std::chrono::milliseconds(1));
                           }
                           std::this_thread::sleep_for(std::chrono::milliseconds(5));
                           const std::lock_guard lock(mutex);
                           --running;
                       }});
    }
    AlbumWrites::run(writes);
    EXPECT_EQ(order.size(), 8);
    EXPECT_EQ(mostRunning, AlbumWrites::kConcurrentWrites);
    for (int file = 0; file < 4; ++file) {
        const QString path = QStringLiteral("/album/%1.mp3").arg(file);
        const qsizetype first = order.indexOf(QStringLiteral("%1 #%2").arg(path).arg(file));
        const qsizetype second = order.indexOf(QStringLiteral("%1 #%2").arg(path).arg(file + 4));
        EXPECT_GE(first, 0);
        EXPECT_GT(second, first) << qPrintable(path);
    }
    AlbumWrites::run({}); // nothing to write
}

namespace {

constexpr char kChildFolderVariable[] = "ZV_ALBUM_KILL_FOLDER";
constexpr int kAlbumFiles = 6;

QString albumFile(const QString &folder, int i)
{
    return QDir(folder).filePath(QStringLiteral("%1 - Track.mp3").arg(i + 1));
}

} // namespace

// The child of the test below: writes two covers into the album in turn, each as the tagger
// writes an album, until it is killed.
TEST(AlbumKillChild, WritesCoversInALoop)
{
    const QString folder = qEnvironmentVariable(kChildFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by AlbumWrites.AKillLeavesEveryFileOldOrNew";
    const QImage covers[] = {QImage(QDir(folder).filePath(QStringLiteral("a.png"))),
                             QImage(QDir(folder).filePath(QStringLiteral("b.png")))};
    for (int round = 0;; ++round) {
        QList<AlbumWrites::Write> writes;
        for (int i = 0; i < kAlbumFiles; ++i) {
            const QString path = albumFile(folder, i);
            writes.append({path, [path, cover = covers[round % 2]] {
                               ZVAudioFileMetadata metadata(path);
                               metadata.setAlbumArtwork(cover);
                               metadata.save();
                           }});
        }
        AlbumWrites::run(writes);
        std::printf("written %d\n", round);
        std::fflush(stdout);
    }
}

// Killed at random moments while it writes an album's covers, a writer leaves every file
// whole: as it was, or with one of the covers, byte for byte; the next save goes through.
TEST(AlbumWrites, AKillLeavesEveryFileOldOrNew)
{
    const QString folder = zv::test::makeScratchFolder(QStringLiteral("album-kill"));
    const QDir dir(folder);
    // Covers of some size, so that a kill often lands inside a write.
    const QImage covers[] = {photoLike(900, QImage::Format_RGB32),
                             photoLike(900, QImage::Format_RGB32).mirrored(true, false)};
    ASSERT_TRUE(covers[0].save(dir.filePath(QStringLiteral("a.png"))));
    ASSERT_TRUE(covers[1].save(dir.filePath(QStringLiteral("b.png"))));
    const QString original = copyOfFixture(QStringLiteral("v24.mp3"), folder);
    const QByteArray originalBytes = fileBytes(original);
    QBuffer originalBuffer;
    originalBuffer.setData(originalBytes);
    originalBuffer.open(QIODevice::ReadOnly);
    const QByteArray audio
        = originalBytes.mid(ID3v2CoverWriter::leadingTag(originalBuffer).value().size());
    // The covers as the child reads them back.
    const QImage written[] = {QImage(dir.filePath(QStringLiteral("a.png"))),
                              QImage(dir.filePath(QStringLiteral("b.png")))};
    // Whole: as it was, or a complete tag with one of the covers before the same audio.
    const auto whole = [&](const QString &path) -> testing::AssertionResult {
        const QByteArray bytes = fileBytes(path);
        if (bytes == originalBytes)
            return testing::AssertionSuccess() << "as it was";
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        const std::optional<QByteArray> tag = ID3v2CoverWriter::leadingTag(buffer);
        if (!tag || bytes.mid(tag->size()) != audio)
            return testing::AssertionFailure() << bytes.size() << " bytes, not the audio";
        const ZVAudioFileMetadataPtr metadata = ZVAudioFileMetadata::metadataFromFile(path);
        if (!metadata || (metadata->albumArtwork() != written[0]
                          && metadata->albumArtwork() != written[1]))
            return testing::AssertionFailure() << "neither cover";
        return testing::AssertionSuccess();
    };
    for (int i = 0; i < kAlbumFiles; ++i)
        ASSERT_TRUE(QFile::copy(original, albumFile(folder, i)));

    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> delay(0, 300);
    int killsInsideTheLoop = 0;
    for (int round = 0; round < 6; ++round) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildFolderVariable), folder);
        child.setProcessEnvironment(environment);
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--gtest_filter=AlbumKillChild.WritesCoversInALoop")});
        child.start();
        ASSERT_TRUE(child.waitForStarted());
        QByteArray output;
        // After the second round both covers are encoded: from then on the child spends its
        // time writing files.
        while (!output.contains("written 1") && child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        killsInsideTheLoop += output.contains("written 1") ? 1 : 0;
        QThread::msleep(delay(random));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        for (int i = 0; i < kAlbumFiles; ++i)
            EXPECT_TRUE(whole(albumFile(folder, i))) << "round " << round << ", file " << i;
    }
    EXPECT_EQ(killsInsideTheLoop, 6);

    // What the kills left behind goes with the next save of each file.
    for (int i = 0; i < kAlbumFiles; ++i) {
        ZVAudioFileMetadata metadata(albumFile(folder, i));
        metadata.setAlbumArtwork(written[0]);
        ASSERT_TRUE(metadata.save());
        EXPECT_EQ(ZVAudioFileMetadata::metadataFromFile(albumFile(folder, i))->albumArtwork(),
                  written[0]);
    }
    QStringList left = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.sort();
    QStringList expected{QStringLiteral("a.png"), QStringLiteral("b.png"),
                         QStringLiteral("v24.mp3")};
    for (int i = 0; i < kAlbumFiles; ++i)
        expected << QFileInfo(albumFile(folder, i)).fileName();
    expected.sort();
    EXPECT_EQ(left, expected);
}
