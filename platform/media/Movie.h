#pragma once

#include <QObject>
#include <QString>

namespace zv {

// Failures of the media layer; codes in MediaError.
inline constexpr QLatin1StringView kMediaErrorDomain{"ZVMediaErrorDomain"};

namespace MediaError {
enum : int {
    EngineUnavailable = 1,      // the playback engine or one of its parts is missing
    AudioOutputUnavailable = 2, // the audio output named cannot be made
};
}

// One opened sample: it loads by itself once opened, reports its progress as load states and
// plays when told. Times are seconds. Signals arrive on the main thread and never after the
// movie has been destroyed; the owner disconnects to hear nothing more.
class Movie : public QObject
{
    Q_OBJECT

public:
    // Load states, in the order a sample passes them.
    static constexpr long LoadStateError = -1;
    static constexpr long LoadStateLoading = 1000;
    static constexpr long LoadStateLoaded = 2000;
    static constexpr long LoadStatePlayable = 10000;
    static constexpr long LoadStatePlaythroughOK = 20000;
    static constexpr long LoadStateComplete = 100000;

    explicit Movie(QObject *parent = nullptr);

    virtual long loadState() const = 0;
    virtual void play() = 0;
    // Pauses; the position stays.
    virtual void stop() = 0;
    // Exactly 0.0 before the first play unless a time was set; the time set until the
    // movie stands there; the duration at the end.
    virtual double currentTime() const = 0;
    // 0 while unknown.
    virtual double duration() const = 0;
    // Also before the sample has loaded: the time is kept and taken up once it can be.
    virtual void setCurrentTime(double seconds) = 0;
    // Linear, 0.0 to 1.0.
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;

Q_SIGNALS:
    void loadStateChanged(long state);
    // Once, when the sample has played to its end.
    void didEnd();
};

} // namespace zv
