#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>

namespace zv {

// The player as the desktop sees it: the media-player interfaces of the session bus
// (org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player at /org/mpris/MediaPlayer2), through
// which the desktop hands its media keys and its now-playing controls to players under X11 and
// Wayland alike.
//
// The service only reports: each request from the bus (Raise, Quit, PlayPause, Play, Pause,
// Stop, Next, Previous) comes out as a signal, and the owner tells it the playback state and
// the playing track, which it publishes as properties with PropertiesChanged. It never waits
// on the bus.
class MediaPlayerService : public QObject
{
    Q_OBJECT

public:
    static const QString kServicePrefix; // "org.mpris.MediaPlayer2."
    static const QString kObjectPath;    // "/org/mpris/MediaPlayer2"
    static const QString kRootInterface;
    static const QString kPlayerInterface;

    enum class Status { Stopped, Playing, Paused };

    // What the desktop shows of the playing track; empty texts and a length of 0 or less
    // are left out.
    struct Track
    {
        QString identifier; // unique for the track, made into the track's object path
        QString title;
        QStringList artists;
        QString album;
        qint64 lengthMicroseconds = 0;
        QUrl artUrl;
    };

    // The bus name is kServicePrefix + name; identity and desktop entry (its file name
    // without ".desktop") are what the desktop shows and files the player under.
    MediaPlayerService(const QString &name, const QString &identity, const QString &desktopEntry,
                       const QDBusConnection &connection = QDBusConnection::sessionBus(),
                       QObject *parent = nullptr);
    ~MediaPlayerService() override;

    // Publishes the object and asks for the bus name (kServicePrefix + name, or, when another
    // process holds it, that name with ".instance<pid>") without waiting for the answer;
    // false without a session bus.
    bool start();
    // The name owned once the bus has granted it (serviceNameChanged), else empty.
    QString serviceName() const { return _serviceName; }

    Status status() const { return _status; }
    void setStatus(Status status);
    // The playing track; a null identifier clears it.
    void setTrack(const Track &track);
    QVariantMap metadata() const { return _metadata; }
    // Asked for the Position property, in microseconds.
    void setPositionProvider(std::function<qint64()> provider);
    qint64 position() const { return _position ? _position() : 0; }
    // Whether Next and Previous can act (CanGoNext, CanGoPrevious): they always can.
    bool canGoNextAndPrevious() const { return _canGoNextAndPrevious; }

    QString identity() const { return _identity; }
    QString desktopEntry() const { return _desktopEntry; }
    static QString statusName(Status status);

Q_SIGNALS:
    void raiseRequested();
    void quitRequested();
    void playPauseRequested();
    void playRequested();
    void pauseRequested();
    void stopRequested();
    void nextRequested();
    void previousRequested();
    void serviceNameChanged(const QString &name);

private:
    void requestName(const QString &name, bool mayTakeAnother);
    void propertiesChanged(const QVariantMap &changed);

    QDBusConnection _connection;
    QString _name;
    QString _identity;
    QString _desktopEntry;
    QString _serviceName;
    bool _started = false;
    Status _status = Status::Stopped;
    QVariantMap _metadata;
    std::function<qint64()> _position;
    bool _canGoNextAndPrevious = true;
};

} // namespace zv
