// The media-player interfaces on a private session bus, driven by dbus-send (another process, as
// the desktop's media keys and now-playing controls are): the methods come out as requests, the
// properties read back, and changes are announced with PropertiesChanged.
#include "desktop/MediaPlayerService.h"

#include "support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <gtest/gtest.h>

using zv::MediaPlayerService;

namespace {

// The name the first player is expected to take. dbusSend addresses it, and a second player's name
// must begin with it, followed by ".instance".
const QString kName = QStringLiteral("org.mpris.MediaPlayer2.zarvel");

// dbus-send to the player; answers the exit code and puts the printed reply into *out.
int dbusSend(const QStringList &arguments, QByteArray *out = nullptr)
{
    // The object path goes last among the fixed arguments, because dbus-send reads what follows it
    // as the member to call and then the member's typed values.
    QByteArray err;
    // The player lives in this very process, so it can answer only while the event loop here runs.
    // A plain blocking wait for dbus-send would leave the call without its reply.
    const int code = zv::test::runProcessServing(
        QStringLiteral("dbus-send"),
        QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                    QStringLiteral("--dest=") + kName, MediaPlayerService::kObjectPath}
            + arguments,
        out, &err);
    // The error text joins the reply, so that a failed expectation that prints *out also shows why
    // dbus-send gave up. Without out it is dropped.
    if (out)
        out->append(err);
    return code;
}

// Reads one property through the standard Get call and returns dbus-send's printed text, not a
// decoded value. The print names the type before the value, so callers look for both, as in
// "boolean true". A failed call is recorded as a test failure, yet the text is still returned.
QByteArray property(const QString &interface, const QString &name)
{
    QByteArray out;
    EXPECT_EQ(dbusSend({QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                        QStringLiteral("string:") + interface, QStringLiteral("string:") + name},
                       &out),
              0)
        << out.constData();
    return out;
}

// A dictionary as a client of the bus receives it (nested ones come as arguments to read).
QVariantMap asMap(const QVariant &value)
{
    // Qt leaves a dictionary nested in a variant undecoded, as a QDBusArgument. toMap() on that
    // would give an empty map, so it has to be unpacked by the cast.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

// Records what the player announces, as another client of the bus sees it.
class ChangeListener : public QObject
{
    Q_OBJECT

public:
    explicit ChangeListener(QDBusConnection bus)
        : _bus(bus)
    {
        // The empty service name matches a sender of any name, so the object path is what selects
        // the player. The SLOT text has to match the signature of changed() exactly, as Qt looks
        // it up by that string at run time.
        _bus.connect(QString(), MediaPlayerService::kObjectPath,
                     QStringLiteral("org.freedesktop.DBus.Properties"),
                     QStringLiteral("PropertiesChanged"), this,
                     SLOT(changed(QString, QVariantMap, QStringList)));
    }
    // One entry per announcement, in order of arrival. The test reads them by index and counts
    // them.
    QList<QVariantMap> changes;

public Q_SLOTS:
    void changed(const QString &interface, const QVariantMap &properties, const QStringList &)
    {
        // PropertiesChanged carries the name of the interface whose properties changed, so
        // announcements for another interface at the same path are left out of the count.
        if (interface == MediaPlayerService::kPlayerInterface)
            changes.append(properties);
    }

private:
    QDBusConnection _bus;
};

TEST(MediaPlayerServiceTest, TheDesktopDrivesThePlayerAndReadsItsState)
{
    QByteArray out;
    MediaPlayerService service(QStringLiteral("zarvel"), QStringLiteral("Zarvel"),
                               QStringLiteral("com.quillfen.zarvel"));
    // This has to come before start(): the call must fail here for the successes further down to
    // show that this player answered them.
    EXPECT_NE(dbusSend({QStringLiteral("org.mpris.MediaPlayer2.Raise")}, &out), 0)
        << "no player on the bus before it starts";
    ASSERT_TRUE(service.start());
    // Calls below are addressed to kName, so the test goes on only once the service reports that
    // it holds this very name.
    ZV_WAIT_UNTIL(service.serviceName() == kName);

    QStringList requests;
    // Pairs each request signal with the bus method that must cause it. The table is walked twice,
    // first to connect the signals and then to send the calls.
    const struct
    {
        void (MediaPlayerService::*signal)();
        const char *name;
    } methods[] = {{&MediaPlayerService::raiseRequested, "Raise"},
                   {&MediaPlayerService::quitRequested, "Quit"},
                   {&MediaPlayerService::playPauseRequested, "PlayPause"},
                   {&MediaPlayerService::playRequested, "Play"},
                   {&MediaPlayerService::pauseRequested, "Pause"},
                   {&MediaPlayerService::stopRequested, "Stop"},
                   {&MediaPlayerService::nextRequested, "Next"},
                   {&MediaPlayerService::previousRequested, "Previous"}};
    for (const auto &entry : methods) {
        const QString name = QString::fromLatin1(entry.name);
        // The name is captured by value because it ends with each turn of the loop, while the
        // connection outlives it.
        QObject::connect(&service, entry.signal, [&requests, name] { requests.append(name); });
    }
    QStringList sent;
    for (const auto &entry : methods) {
        const QString method = QString::fromLatin1(entry.name);
        // The player's methods are split over two interfaces: Raise and Quit belong to the root
        // one, the other six to the player one.
        const QString interface = method == QLatin1String("Raise")
                                          || method == QLatin1String("Quit")
                                      ? MediaPlayerService::kRootInterface
                                      : MediaPlayerService::kPlayerInterface;
        EXPECT_EQ(dbusSend({interface + QLatin1Char('.') + method}, &out), 0) << out.constData();
        sent.append(method);
    }
    // Comparing whole lists shows that each call caused its own request, once and in the order
    // sent. A crossed pair, say Next giving previousRequested, would fail here.
    EXPECT_EQ(requests, sent);

    // What the desktop lists the player by.
    EXPECT_TRUE(property(MediaPlayerService::kRootInterface, QStringLiteral("Identity"))
                    .contains("string \"Zarvel\""));
    EXPECT_TRUE(property(MediaPlayerService::kRootInterface, QStringLiteral("DesktopEntry"))
                    .contains("string \"com.quillfen.zarvel\""));
    for (const char *name : {"CanQuit", "CanRaise"})
        EXPECT_TRUE(property(MediaPlayerService::kRootInterface, QString::fromLatin1(name))
                        .contains("boolean true"))
            << name;
    EXPECT_TRUE(property(MediaPlayerService::kPlayerInterface, QStringLiteral("PlaybackStatus"))
                    .contains("string \"Stopped\""));

    // A track starts: both changes are announced, and read back.
    ChangeListener listener(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                          QStringLiteral("listener")));
    // MPRIS counts in microseconds, so this is 2.5 seconds into a track of 30. The value is read
    // back as Position below, and setting the provider must announce nothing, as just two changes
    // are expected.
    service.setPositionProvider([] { return qint64(2500000); });
    service.setTrack({QStringLiteral("1000001"), QStringLiteral("Night Drive - Dub"),
                      {QStringLiteral("Mira Vale"), QStringLiteral("Ode")},
                      QStringLiteral("After Hours"), 30000000,
                      QUrl(QStringLiteral("http://127.0.0.1/images/300001.jpg"))});
    service.setStatus(MediaPlayerService::Status::Playing);
    // setTrack comes before setStatus, so the metadata is entry 0 and the status entry 1.
    ZV_WAIT_UNTIL(listener.changes.size() == 2);
    EXPECT_EQ(asMap(listener.changes.at(0).value(QStringLiteral("Metadata")))
                  .value(QStringLiteral("xesam:title")),
              QStringLiteral("Night Drive - Dub"));
    EXPECT_EQ(listener.changes.at(1).value(QStringLiteral("PlaybackStatus")),
              QStringLiteral("Playing"));

    EXPECT_TRUE(property(MediaPlayerService::kPlayerInterface, QStringLiteral("PlaybackStatus"))
                    .contains("string \"Playing\""));
    // The printed reply is searched for each piece on its own, so the order of the entries doesn't
    // matter. The id 1000001 must come out as the path element t1000001, and the two artists as
    // separate strings.
    const QByteArray metadata
        = property(MediaPlayerService::kPlayerInterface, QStringLiteral("Metadata"));
    for (const char *expected :
         {"string \"mpris:trackid\"", "object path \"/com_quillfen_zarvel/track/t1000001\"",
          "string \"xesam:title\"", "string \"Night Drive - Dub\"", "string \"xesam:artist\"",
          "string \"Mira Vale\"", "string \"Ode\"", "string \"xesam:album\"",
          "string \"After Hours\"", "string \"mpris:length\"", "int64 30000000",
          "string \"mpris:artUrl\"", "string \"http://127.0.0.1/images/300001.jpg\""})
        EXPECT_TRUE(metadata.contains(expected)) << expected << "\n" << metadata.constData();
    EXPECT_TRUE(property(MediaPlayerService::kPlayerInterface, QStringLiteral("Position"))
                    .contains("int64 2500000"));

    // Paused, then cleared: the track's unknown parts are left out.
    service.setStatus(MediaPlayerService::Status::Paused);
    // Here the artists, album, length and picture are empty or zero. This is change 3, after the
    // pause as change 2.
    service.setTrack({QStringLiteral("7"), QStringLiteral("Tool"), {}, QString(), 0, QUrl()});
    ZV_WAIT_UNTIL(listener.changes.size() == 4);
    EXPECT_EQ(listener.changes.at(2).value(QStringLiteral("PlaybackStatus")),
              QStringLiteral("Paused"));
    const QVariantMap bare = asMap(listener.changes.at(3).value(QStringLiteral("Metadata")));
    // keys() of a QVariantMap is sorted, so this list must be in alphabetical order. It also
    // proves that no empty entry was sent for the parts left out.
    EXPECT_EQ(bare.keys(), (QStringList{QStringLiteral("mpris:trackid"),
                                        QStringLiteral("xesam:title")}));
    // The same state again announces nothing.
    service.setStatus(MediaPlayerService::Status::Paused);
    // There is no event to wait for when nothing should happen, so the loop runs for 200 ms to let
    // a stray announcement arrive before the count is checked.
    zv::test::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(listener.changes.size(), 4);
    QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
}

TEST(MediaPlayerServiceTest, ASecondPlayerTakesANameOfItsOwn)
{
    MediaPlayerService first(QStringLiteral("zarvel"), QStringLiteral("Zarvel"), QString());
    ASSERT_TRUE(first.start());
    ZV_WAIT_UNTIL(first.serviceName() == kName);
    // The second player needs a connection of its own: both use the same object path, and to the
    // bus two connections look like two separate applications.
    QDBusConnection other
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    {
        // The inner block ends the second player before its connection is closed below.
        MediaPlayerService second(QStringLiteral("zarvel"), QStringLiteral("Zarvel"), QString(),
                                  other);
        ASSERT_TRUE(second.start());
        ZV_WAIT_UNTIL(!second.serviceName().isEmpty());
        // Only the beginning is checked, so whatever follows ".instance" may differ from run to
        // run.
        EXPECT_TRUE(second.serviceName().startsWith(kName + QStringLiteral(".instance")))
            << second.serviceName().toStdString();
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

} // namespace

#include "MediaPlayerServiceTest.moc"
