/*
 * Exports a media player on the session bus through two adaptors, one for the application and one
 * for the transport. Property reads from the bus go through the adaptors to the service's stored
 * state, and method calls come out as the service's signals for the owner to act on. start
 * registers the object and then requests a name, whose answer arrives later through the event
 * loop. State may be set at any time, but changes are announced only once a name is owned.
 */
#include "MediaPlayerService.h"

#include "DesktopLogging.h"
#include "foundation/Logging.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRegularExpression>

namespace zv {

const QString MediaPlayerService::kServicePrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString MediaPlayerService::kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString MediaPlayerService::kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString MediaPlayerService::kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// org.mpris.MediaPlayer2: the application.
class MediaPlayerRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ yes)
    Q_PROPERTY(bool CanRaise READ yes)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)

public:
    // The service is both the parent and the source of the values, so the plain _service pointer
    // stays valid for the adaptor's whole life.
    explicit MediaPlayerRootAdaptor(MediaPlayerService *service)
        : QDBusAbstractAdaptor(service)
        , _service(service)
    {}

    // These constant getters back several properties at once, so changing one changes every
    // property that names it in READ.
    bool yes() const { return true; }
    bool no() const { return false; }
    QString identity() const { return _service->identity(); }
    QString desktopEntry() const { return _service->desktopEntry(); }
    QStringList none() const { return {}; }

public Q_SLOTS:
    void Raise() { Q_EMIT _service->raiseRequested(); }
    void Quit() { Q_EMIT _service->quitRequested(); }

private:
    MediaPlayerService *_service;
};

// org.mpris.MediaPlayer2.Player: the transport. Previews play at their own pace from their
// own start, so there is no seeking and no rate but 1.
class MediaPlayerPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ one)
    Q_PROPERTY(double MinimumRate READ one)
    Q_PROPERTY(double MaximumRate READ one)
    Q_PROPERTY(double Volume READ one)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNextAndPrevious)
    Q_PROPERTY(bool CanGoPrevious READ canGoNextAndPrevious)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanSeek READ no)
    Q_PROPERTY(bool CanControl READ yes)

public:
    explicit MediaPlayerPlayerAdaptor(MediaPlayerService *service)
        : QDBusAbstractAdaptor(service)
        , _service(service)
    {}

    // The bus carries the status as text, so the enum is translated on each read.
    QString playbackStatus() const { return MediaPlayerService::statusName(_service->status()); }
    double one() const { return 1.0; }
    QVariantMap metadata() const { return _service->metadata(); }
    // Fetched from the owner's provider at each read, and 0 while none is set; playing on sends no
    // change signal for it.
    qlonglong position() const { return _service->position(); }
    bool canGoNextAndPrevious() const { return _service->canGoNextAndPrevious(); }
    bool yes() const { return true; }
    bool no() const { return false; }

public Q_SLOTS:
    void PlayPause() { Q_EMIT _service->playPauseRequested(); }
    void Play() { Q_EMIT _service->playRequested(); }
    void Pause() { Q_EMIT _service->pauseRequested(); }
    void Stop() { Q_EMIT _service->stopRequested(); }
    void Next()
    {
        // A client may call Next whatever CanGoNext says, so the same flag is tested here and the
        // call is dropped when it is false.
        if (_service->canGoNextAndPrevious())
            Q_EMIT _service->nextRequested();
    }
    void Previous()
    {
        if (_service->canGoNextAndPrevious())
            Q_EMIT _service->previousRequested();
    }
    // Without seeking these do nothing, as the interface asks of a player that cannot seek.
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath &, qlonglong) {}
    void OpenUri(const QString &) {}

Q_SIGNALS:
    void Seeked(qlonglong position);

private:
    MediaPlayerService *_service;
};

MediaPlayerService::MediaPlayerService(const QString &name, const QString &identity,
                                       const QString &desktopEntry,
                                       const QDBusConnection &connection, QObject *parent)
    : QObject(parent)
    , _connection(connection)
    , _name(name)
    , _identity(identity)
    , _desktopEntry(desktopEntry)
{
    // The adaptors belong to the service and are exported with it.
    new MediaPlayerRootAdaptor(this);
    // Both adaptors have to exist as children before start registers the object, since
    // ExportAdaptors publishes the adaptors found on it.
    new MediaPlayerPlayerAdaptor(this);
}

MediaPlayerService::~MediaPlayerService()
{
    // Undoes only what was achieved: the name is empty until the bus grants it, and the path is
    // ours only after start succeeded. The name goes first, so clients do not find it without its
    // object.
    if (!_serviceName.isEmpty())
        _connection.unregisterService(_serviceName);
    if (_started)
        _connection.unregisterObject(kObjectPath);
}

bool MediaPlayerService::start()
{
    // A repeated call neither registers the object again nor asks for a second name. After a
    // failure _started is still false, so start can be tried again.
    if (_started)
        return true;
    if (!_connection.isConnected())
        return false;
    // The object is registered before the name is requested, so a client that sees the name appear
    // can read its properties at once.
    if (!_connection.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcDesktop).noquote()
            << classLogLine(QStringLiteral("MediaPlayerService"), QStringLiteral("start"),
                            QStringLiteral("the player's object path is taken"));
        return false;
    }
    _started = true;
    // True here means only that the object is exported and the request sent; a name refused later
    // shows up in the log and in an empty serviceName().
    requestName(kServicePrefix + _name, true);
    return true;
}

// Sends one name request and handles its answer in the watcher's callback. mayTakeAnother limits
// the retries: the first call passes true, the retry false, so at most two names are tried.
void MediaPlayerService::requestName(const QString &name, bool mayTakeAnother)
{
    // Asked without waiting, and without queueing behind another owner: a second player of
    // the same kind takes a name of its own, as the interface's convention has it.
    constexpr uint kDoNotQueue = 0x4;
    // Replies of the bus's RequestName that mean the name is ours. With queueing refused, a name
    // held by someone else is answered with 3, which matches neither.
    constexpr uint kPrimaryOwner = 1;
    constexpr uint kAlreadyOwner = 4;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    // The flags have to be an unsigned 32-bit value on the wire, which the uint type of the
    // constant ensures.
    call.setArguments({name, kDoNotQueue});
    // As a child of the service the watcher goes with it, so the callback cannot run on a
    // destroyed service.
    auto *watcher = new QDBusPendingCallWatcher(_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, name, mayTakeAnother](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (!reply.isError()
                    && (reply.value() == kPrimaryOwner || reply.value() == kAlreadyOwner)) {
                    // Stored before the signal is emitted, so a slot that reads serviceName() or
                    // changes the state already finds the name owned.
                    _serviceName = name;
                    Q_EMIT serviceNameChanged(name);
                    return;
                }
                // Only a name that is taken is worth another try; a bus error would meet the
                // second request too. With name "demo" and process 4242 the retry asks for
                // org.mpris.MediaPlayer2.demo.instance4242.
                if (mayTakeAnother && !reply.isError()) {
                    requestName(name + QStringLiteral(".instance")
                                    + QString::number(QCoreApplication::applicationPid()),
                                false);
                    return;
                }
                qCWarning(lcDesktop).noquote()
                    << classLogLine(QStringLiteral("MediaPlayerService"), QStringLiteral("start"),
                                    QStringLiteral("no media-player name on the bus"),
                                    reply.isError() ? reply.error().message() : name);
            });
}

QString MediaPlayerService::statusName(Status status)
{
    switch (status) {
    case Status::Playing:
        return QStringLiteral("Playing");
    case Status::Paused:
        return QStringLiteral("Paused");
    case Status::Stopped:
        break;
    }
    // Outside the switch, so a value that matches no case also reads as "Stopped".
    return QStringLiteral("Stopped");
}

void MediaPlayerService::setStatus(Status status)
{
    if (status == _status)
        return;
    // Updated before the announcement, so a client that reads the property back on the signal gets
    // the new value.
    _status = status;
    propertiesChanged({{QStringLiteral("PlaybackStatus"), statusName(status)}});
}

// Builds the whole metadata map afresh, so no field of the previous track survives. Without an
// identifier the map stays empty, whatever else the track holds, and that clears the display.
void MediaPlayerService::setTrack(const Track &track)
{
    QVariantMap metadata;
    if (!track.identifier.isEmpty()) {
        // An object path takes letters, digits and underscores in each element.
        static const QRegularExpression notAllowed(QStringLiteral("[^A-Za-z0-9_]"));
        // The path starts with the desktop entry, or the bus name's suffix when there is none.
        // Entry "org.demo.App" and identifier "12-ab" give /org_demo_App/track/t12_ab.
        QString owner = _desktopEntry.isEmpty() ? _name : _desktopEntry;
        owner.replace(notAllowed, QStringLiteral("_"));
        QString element = track.identifier;
        element.replace(notAllowed, QStringLiteral("_"));
        metadata.insert(QStringLiteral("mpris:trackid"),
                        QVariant::fromValue(QDBusObjectPath(
                            QStringLiteral("/%1/track/t%2").arg(owner, element))));
        if (!track.title.isEmpty())
            metadata.insert(QStringLiteral("xesam:title"), track.title);
        if (!track.artists.isEmpty())
            metadata.insert(QStringLiteral("xesam:artist"), track.artists);
        if (!track.album.isEmpty())
            metadata.insert(QStringLiteral("xesam:album"), track.album);
        if (track.lengthMicroseconds > 0)
            metadata.insert(QStringLiteral("mpris:length"), qlonglong(track.lengthMicroseconds));
        if (track.artUrl.isValid() && !track.artUrl.isEmpty())
            metadata.insert(QStringLiteral("mpris:artUrl"), track.artUrl.toString());
    }
    // Setting an equal track again is silent, so the owner may call this on each update without
    // flooding the bus.
    if (metadata == _metadata)
        return;
    _metadata = metadata;
    propertiesChanged({{QStringLiteral("Metadata"), metadata}});
}

void MediaPlayerService::setPositionProvider(std::function<qint64()> provider)
{
    // Called later, whenever the bus reads Position, so whatever the function captures must live
    // until it is replaced. An empty function brings the position back to 0.
    _position = std::move(provider);
}

void MediaPlayerService::propertiesChanged(const QVariantMap &changed)
{
    // Nothing is queued for later: changes made before the name is granted are kept in the
    // members, where clients find them by reading the properties.
    if (_serviceName.isEmpty())
        return;
    QDBusMessage signal
        = QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                     QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the changed values and the names of properties invalidated
    // without a value, here none. The interface is fixed, so only properties of the player
    // interface may be passed in.
    signal.setArguments({kPlayerInterface, changed, QStringList()});
    _connection.send(signal);
}

} // namespace zv

#include "MediaPlayerService.moc"
