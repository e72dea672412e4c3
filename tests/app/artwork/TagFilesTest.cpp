// The tag library reached through the tag file module, in a program that does not link the
// module, as the application does not.
#include "TagFiles.h"
#include "ArtworkTestSupport.h"
#include "ZVAudioFileMetadata.h"

#include "foundation/ErrorDomains.h"
#include "support/MessageCapture.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace artworktest;

namespace {

TEST(TagFiles, ModulesThatCannotBeTakenReadNothingAndSayWhy)
{
    struct Case
    {
        const char *what;
        QString path;
    };
    const Case cases[] = {
        {"missing", QStringLiteral("/nonexistent/libzvtagfiles.so")},
        {"without the entry", QStringLiteral(ZV_LIBRARY_WITHOUT_ENTRY)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        zv::test::MessageCapture messages;
        const TagFiles files(c.path);
        EXPECT_FALSE(files.isAvailable());
        EXPECT_FALSE(files.problem().isEmpty());
        EXPECT_TRUE(messages.anyContains(QStringLiteral("The tag library is unavailable: ")
                                         + files.problem()));

        zv::Error error;
        EXPECT_EQ(files.operations(&error), nullptr);
        EXPECT_EQ(error.domain(), zv::kCocoaErrorDomain);
        EXPECT_EQ(error.code(), zv::CocoaError::FileWriteUnknown);
        EXPECT_EQ(error.localizedDescription(),
                  QStringLiteral("the tag library is unavailable: ") + files.problem());
    }
}

QImage greenCover()
{
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(QColor(0, 200, 0));
    return image;
}

// The first use is on worker threads, as the tagger's reads are: the module is loaded once,
// from the library folder beside the program, and reads and writes both kinds of file.
TEST(TagFiles, TheSharedInstanceLoadsTheModuleBesideTheProgramOnFirstUseFromAnyThread)
{
    ASSERT_TRUE(QFile::exists(QStringLiteral(ZV_TAG_FILES_MODULE)));
    const QDir scratch(zv::test::makeScratchFolder(QStringLiteral("module")));
    const QStringList names{QStringLiteral("v24.mp3"), QStringLiteral("covers.m4a")};
    QStringList copies;
    for (const QString &name : names)
        copies << copyOfFixture(name, scratch.path());

    std::vector<const TagFiles *> seen(copies.size());
    std::vector<char> saved(copies.size()); // not vector<bool>: written from several threads
    std::vector<std::thread> threads;
    for (int i = 0; i < copies.size(); ++i) {
        threads.emplace_back([&, i] {
            seen[i] = &TagFiles::shared();
            ZVAudioFileMetadataPtr metadata = ZVAudioFileMetadata::metadataFromFile(copies[i]);
            if (!metadata || metadata->albumArtwork().isNull())
                return; // the fixture's cover went unread
            metadata->setAlbumArtwork(greenCover());
            saved[i] = metadata->save();
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    const TagFiles &files = TagFiles::shared();
    ASSERT_TRUE(files.isAvailable()) << files.problem().toStdString();
    for (int i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(qPrintable(names[i]));
        EXPECT_EQ(seen[i], &files);
        EXPECT_TRUE(saved[i]);
        const ZVAudioFileMetadataPtr reread = ZVAudioFileMetadata::metadataFromFile(copies[i]);
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->albumArtwork().size(), QSize(50, 50));
        EXPECT_GT(qGreen(reread->albumArtwork().pixel(25, 25)), 150);
    }
}

} // namespace
