/*
 * Checks which messages a metadata loader sends to its delegate, in what order and on which
 * thread, and when it must stop sending them. The fixture lays out a small folder tree, walk()
 * runs one loader over a path until it reports itself finished, and the recording delegate turns
 * each message into a line of text. Most tests then compare the whole list of lines, so a missing,
 * extra or misplaced message fails them.
 */
#include "ZVAudioFileMetadataLoader.h"
#include "ArtworkTestSupport.h"

#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using namespace artworktest;

namespace {

// Records every message as a line, relative to the walked folder.
class RecordingDelegate : public QObject, public ZVAudioFileMetadataLoaderDelegate
{
public:
    explicit RecordingDelegate(QString root = {})
        : _root(std::move(root))
    {}

    void metadataLoaderDidStart(ZVAudioFileMetadataLoader *) override
    {
        record(QStringLiteral("start"));
    }
    void metadataLoaderDidLoad(ZVAudioFileMetadataLoader *loader,
                               const ZVAudioFileMetadataPtr &metadata) override
    {
        // Without a root the line holds the bare file name, which suits walks over a single file.
        // With one, nested files keep their folders, as in "load b/c/covers.m4a", wherever the
        // scratch folder lies.
        const QString name = _root.isEmpty() ? QFileInfo(metadata->filename()).fileName()
                                             : QDir(_root).relativeFilePath(metadata->filename());
        record(QStringLiteral("load ") + name);
        records << metadata;
        // Runs after the line is recorded, so a callback that cancels the loader still leaves this
        // load in the list. An empty std::function would throw if called, hence the test.
        if (onLoad)
            onLoad(loader);
    }
    void metadataLoaderDidFailWithError(ZVAudioFileMetadataLoader *,
                                        const zv::Error &error) override
    {
        record(QStringLiteral("fail %1 %2").arg(error.code()).arg(error.domain()));
        // The line above holds only code and domain; the full error is kept for tests that compare
        // its description.
        errors << error;
    }
    void metadataLoaderDidFinish(ZVAudioFileMetadataLoader *) override
    {
        record(QStringLiteral("finish"));
    }

    QStringList events;
    QList<ZVAudioFileMetadataPtr> records;
    QList<zv::Error> errors;
    std::function<void(ZVAudioFileMetadataLoader *)> onLoad;
    bool allOnMainThread = true;

private:
    void record(const QString &event)
    {
        // Once one message arrives off the main thread the flag stays false. It is also true when
        // nothing arrived, so it means something only beside a check of the events.
        allOnMainThread = allOnMainThread && zv::isMainThread();
        events << event;
    }

    QString _root;
};

// Runs one loader on a queue of width 1, as the tagger does, and waits for its end.
void walk(const QString &path, QObject *delegate)
{
    zv::OperationQueue queue(1, QStringLiteral("file loading"));
    const auto loader = ZVAudioFileMetadataLoader::create(path, delegate);
    queue.addOperation(loader);
    ZV_WAIT_UNTIL(loader->isFinished());
}

void touch(const QString &path, const QByteArray &content = "words\n")
{
    QFile file(path);
    // A failed ASSERT returns from this helper only, not from its caller, and needs the helper to
    // return void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

class MetadataLoader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = zv::test::makeScratchFolder(QStringLiteral("walk"));
        QDir dir(root);
        ASSERT_TRUE(dir.mkpath(QStringLiteral("b/c")));
        copyOfFixture(QStringLiteral("v23.mp3"), root);
        // The new name sorts before folder b and fake.mp3 sorts after it, so the expected order
        // shows files and folders taken in one sequence. The cancelling test also relies on a.mp3
        // coming first.
        QFile::rename(dir.filePath(QStringLiteral("v23.mp3")),
                      dir.filePath(QStringLiteral("a.mp3")));
        copyOfFixture(QStringLiteral("covers.m4a"), dir.filePath(QStringLiteral("b/c")));
        copyOfFixture(QStringLiteral("v24.mp3"), dir.filePath(QStringLiteral("b")));
        copyOfFixture(QStringLiteral("fake.mp3"), root);
        touch(dir.filePath(QStringLiteral("notes.txt")));
        redCover().save(dir.filePath(QStringLiteral("cover.jpg")));
    }

    QString root;
};

TEST_F(MetadataLoader, WalksNestedFoldersInOrder)
{
    RecordingDelegate delegate(root);
    walk(root, &delegate);
    // Folders before their contents, names in order; the text file and the picture are
    // skipped; the text file named .mp3 is an MP3 file by type and arrives with its name only.
    EXPECT_EQ(delegate.events,
              (QStringList{QStringLiteral("start"), QStringLiteral("load a.mp3"),
                           QStringLiteral("load b/c/covers.m4a"), QStringLiteral("load b/v24.mp3"),
                           QStringLiteral("load fake.mp3"), QStringLiteral("finish")}));
    EXPECT_TRUE(delegate.allOnMainThread);
    // Fatal, because the lines below index into the list. Records are in load order: 0 is a.mp3, 1
    // is covers.m4a and 3 is fake.mp3.
    ASSERT_EQ(delegate.records.size(), 4);
    EXPECT_EQ(delegate.records[0]->trackTitle(), QStringLiteral("Night Drive"));
    EXPECT_EQ(delegate.records[1]->albumGenre(), QStringLiteral("Deep House"));
    EXPECT_TRUE(delegate.records[3]->trackTitle().isNull());
}

TEST_F(MetadataLoader, SingleFiles)
{
    RecordingDelegate audio;
    walk(QDir(root).filePath(QStringLiteral("b/c/covers.m4a")), &audio);
    EXPECT_EQ(audio.events, (QStringList{QStringLiteral("start"), QStringLiteral("load covers.m4a"),
                                         QStringLiteral("finish")}));

    RecordingDelegate text;
    walk(QDir(root).filePath(QStringLiteral("notes.txt")), &text);
    // An unsupported file is no error: the walk starts and finishes without a load.
    EXPECT_EQ(text.events, (QStringList{QStringLiteral("start"), QStringLiteral("finish")}));
}

TEST_F(MetadataLoader, MissingPath)
{
    const QString path = QDir(root).filePath(QStringLiteral("removed.mp3"));
    RecordingDelegate delegate;
    walk(path, &delegate);
    // A failure ends the messages: no finish follows it.
    EXPECT_EQ(delegate.events,
              (QStringList{QStringLiteral("start"),
                           QStringLiteral("fail 1001 com.quillfen.zarvel.ErrorDomain")}));
    ASSERT_EQ(delegate.errors.size(), 1);
    EXPECT_EQ(delegate.errors[0].localizedDescription(),
              QStringLiteral("The file %1 does not exist").arg(path));
}

TEST_F(MetadataLoader, UnreadableFolder)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    const QString locked = QDir(root).filePath(QStringLiteral("b/c"));
    QFile::setPermissions(locked, QFileDevice::Permissions());
    RecordingDelegate delegate(root);
    walk(root, &delegate);
    // Permissions come back before the first ASSERT, which would otherwise return early and leave
    // a locked folder that an ordinary user cannot empty.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(delegate.errors.size(), 1);
    EXPECT_EQ(delegate.errors[0].domain(), zv::kPOSIXErrorDomain);
    EXPECT_FALSE(delegate.events.contains(QStringLiteral("finish")));
}

TEST_F(MetadataLoader, CancelledInsideADeliverySendsNothingMore)
{
    RecordingDelegate delegate(root);
    // The loader is cancelled from within its own message, so neither the remaining files nor the
    // finish may be reported, yet it must still become finished or walk() would not see its end.
    delegate.onLoad = [](ZVAudioFileMetadataLoader *loader) { loader->cancel(); };
    walk(root, &delegate);
    EXPECT_EQ(delegate.events,
              (QStringList{QStringLiteral("start"), QStringLiteral("load a.mp3")}));
}

TEST_F(MetadataLoader, GoneDelegateIsToldNothing)
{
    auto *delegate = new RecordingDelegate(root);
    zv::OperationQueue queue(1);
    const auto loader = ZVAudioFileMetadataLoader::create(root, delegate);
    // Deleted before the loader is queued, so the whole run happens without a delegate.
    delete delegate;
    queue.addOperation(loader);
    ZV_WAIT_UNTIL(loader->isFinished());
    EXPECT_EQ(loader->delegate(), nullptr);

    // A delegate object that does not listen is fine too.
    QObject deaf;
    // Nothing is asserted here beyond the walk reaching its end.
    walk(root, &deaf);
}

TEST(MetadataLoaderTypes, SupportedAudioFiles)
{
    EXPECT_TRUE(
        ZVAudioFileMetadataLoader::isSupportedAudioFile(fixturePath(QStringLiteral("v23.mp3"))));
    EXPECT_TRUE(
        ZVAudioFileMetadataLoader::isSupportedAudioFile(fixturePath(QStringLiteral("covers.m4a"))));
    EXPECT_TRUE(
        ZVAudioFileMetadataLoader::isSupportedAudioFile(fixturePath(QStringLiteral("covers.mp4"))));
    EXPECT_FALSE(ZVAudioFileMetadataLoader::isSupportedAudioFile(fixtureFolder()));
    // The suffix is the same as that of an accepted file, so the name alone does not decide.
    EXPECT_FALSE(
        ZVAudioFileMetadataLoader::isSupportedAudioFile(fixturePath(QStringLiteral("none.mp3"))));
    EXPECT_FALSE(ZVAudioFileMetadataLoader::isSupportedAudioFile(QString()));
}

} // namespace
