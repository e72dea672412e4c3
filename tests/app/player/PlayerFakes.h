#pragma once

// A player on a movie that does what it is told at once, for the display, the window and the
// notices: its samples last `nextLength` seconds and reach a load state when the test says so.
#include "ZVPerformer.h"
#include "ZVPlayer.h"
#include "ZVPlayerHistory.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "media/Movie.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QPointer>

namespace player_test {

class FakeMovie : public zv::Movie
{
public:
    long state = LoadStateLoading;
    double time = 0;
    double length = 120;
    float level = 1;
    bool playing = false;

    long loadState() const override { return state; }
    void play() override { playing = true; }
    void stop() override { playing = false; }
    double currentTime() const override { return time; }
    double duration() const override { return length; }
    void setCurrentTime(double seconds) override { time = seconds; }
    float volume() const override { return level; }
    void setVolume(float volume) override { level = volume; }

    void load(long newState)
    {
        state = newState;
        Q_EMIT loadStateChanged(newState);
    }
    void end()
    {
        time = length;
        playing = false;
        Q_EMIT didEnd();
    }
};

// The player and its history in a scratch folder of their own.
struct FakePlayer
{
    QString folder = zv::test::makeScratchFolder(QStringLiteral("fake-player"));
    ZVPlayerHistory history{QDir(folder).filePath(ZVPlayerHistory::kFileName)};
    QList<QPointer<FakeMovie>> movies;
    double nextLength = 120;
    ZVPlayer player{[this](const QUrl &, zv::Error *) -> std::unique_ptr<zv::Movie> {
                        auto movie = std::make_unique<FakeMovie>();
                        movie->length = nextLength;
                        movies.append(movie.get());
                        return movie;
                    },
                    &history};

    FakeMovie *movie() const { return movies.isEmpty() ? nullptr : movies.last().data(); }
    // Starts the track's sample and lets it play from 1 s.
    void start(const ZVTrackPtr &track)
    {
        player.playTrack(track);
        movie()->load(zv::Movie::LoadStatePlaythroughOK);
    }
};

inline ZVPerformerPtr performer(const QString &name, const QString &ref)
{
    auto p = std::make_shared<ZVPerformer>();
    p->setName(name);
    p->setRef(ref);
    return p;
}

inline ZVTrackPtr track(qint64 identifier, const QString &name = QStringLiteral("Night Drive"),
                        const QString &mix = QStringLiteral("Original Mix"),
                        const QList<ZVPerformerPtr> &performers
                        = {performer(QStringLiteral("Mira Vale"), QStringLiteral("Artist"))})
{
    auto t = std::make_shared<ZVTrack>();
    t->setIdentifier(identifier);
    t->setName(name);
    t->setMixName(mix);
    t->setPerformers(performers);
    t->setUrl(QStringLiteral("http://127.0.0.1:9/previews/%1.mp3").arg(identifier));
    t->setIsValidTerritory(true);
    auto release = std::make_shared<ZVRelease>();
    release->setIdentifier(identifier + 500000);
    release->setName(QStringLiteral("Release of %1").arg(name));
    t->setReleaseInfo(release);
    return t;
}

} // namespace player_test
