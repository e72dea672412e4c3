// The engine that opens movies through the playback engine module, in a program that does
// not link the module, as the application does not.
#include "media/MovieEngine.h"

#include "foundation/ErrorDomains.h"
#include "support/MessageCapture.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(MovieEngineTest, ModulesThatCannotBeTakenPlayNothingAndSayWhy)
{
    struct Case
    {
        const char *what;
        QString path;
    };
    const Case cases[] = {
        {"missing", QStringLiteral("/nonexistent/libzvgstmovie.so")},
        {"without the entry", QStringLiteral(ZV_LIBRARY_WITHOUT_ENTRY)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        zv::test::MessageCapture messages;
        const zv::MovieEngine engine(c.path);
        EXPECT_FALSE(engine.isAvailable());
        EXPECT_FALSE(engine.problem().isEmpty());
        EXPECT_TRUE(messages.anyContains(QStringLiteral("The playback engine is unavailable: ")
                                         + engine.problem()));

        zv::Error error;
        EXPECT_EQ(engine.open(QUrl(QStringLiteral("http://127.0.0.1:9/1.mp3")), &error), nullptr);
        EXPECT_EQ(error.domain(), zv::kMediaErrorDomain);
        EXPECT_EQ(error.code(), zv::MediaError::EngineUnavailable);
        EXPECT_TRUE(error.localizedDescription().contains(engine.problem()));
    }
}

TEST(MovieEngineTest, TheSharedEngineLoadsTheModuleBesideTheProgramAndOpensWithIt)
{
    ASSERT_TRUE(QFile::exists(QStringLiteral(ZV_MOVIE_MODULE)));
    zv::MovieEngine &engine = zv::MovieEngine::shared();
    ASSERT_TRUE(engine.isAvailable()) << engine.problem().toStdString();
    EXPECT_EQ(&engine, &zv::MovieEngine::shared());

    // The module's own answers: a scheme it refuses at once, and an http sample it starts
    // loading (its failure would arrive later, as the error state).
    zv::Error error;
    EXPECT_EQ(engine.open(QUrl(QStringLiteral("file:///tmp/1.mp3")), &error), nullptr);
    EXPECT_EQ(error.domain(), zv::kURLErrorDomain);
    EXPECT_EQ(error.code(), zv::URLError::UnsupportedURL);

    auto movie = engine.open(QUrl(QStringLiteral("http://127.0.0.1:9/1.mp3")), &error);
    ASSERT_TRUE(movie) << error.localizedDescription().toStdString();
    EXPECT_EQ(movie->loadState(), zv::Movie::LoadStateLoading);
}
