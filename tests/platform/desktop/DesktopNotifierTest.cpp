// Desktop notifications against a notification service of our own on a private bus: what
// Notify carries, and clicks and closings coming back to the right notice.
#include "desktop/DesktopNotifier.h"

#include "support/FakeNotificationService.h"
#include "support/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <gtest/gtest.h>

using zv::DesktopNotifier;
using zv::test::FakeNotificationService;

namespace {

// Sends a message on the given connection and waits for the bus to answer it: everything the
// connection sent before has then been routed.
void flush(QDBusConnection connection)
{
    // Ping goes to the bus itself, so no service has to be running for the answer.
    QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    // Blocks for up to five seconds without running the event loop, so signals routed meanwhile
    // reach their receivers only once the caller runs it again. The result is not looked at.
    connection.call(ping, QDBus::Block, 5000);
}

// Puts the fake service on a named connection of its own, so that its traffic with the notifier
// passes through the bus, and records clicks and closings in the order they arrive. Tests play the
// desktop's part by emitting the service's signals.
class DesktopNotifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The service has to be on the bus before a test posts its first notice. A failed
        // assertion here makes the test body be skipped.
        ASSERT_TRUE(_service.registerOn(_bus));
        QObject::connect(&_notifier, &DesktopNotifier::clicked,
                         [this](quint32 id, const QVariantMap &userInfo) {
                             _clicks.append({id, userInfo});
                         });
        QObject::connect(&_notifier, &DesktopNotifier::closed, [this](quint32 id, uint reason) {
            _closings.append({id, reason});
        });
    }

    void TearDown() override
    {
        // Gives the service name back, since a name still registered would break the next
        // registration and the test that needs a bus without the service. The connection name must
        // match the one _bus was opened with.
        FakeNotificationService::unregisterFrom(_bus);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
    }

    // Posts a notice and waits until the service has it; answers its server id.
    uint post(quint32 *id, const QString &title, const QVariantMap &userInfo)
    {
        // The fake service numbers notices by their place in its list, so the next one gets
        // kFirstId plus the count before the call. This holds for a new notice, not for one that
        // replaces another.
        const int before = _service.notices.size();
        *id = _notifier.notify(title, QStringLiteral("Body of ") + title, userInfo);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_NE(*id, 0u);
        EXPECT_TRUE(zv::test::waitUntil([&] { return _service.notices.size() == before + 1; }));
        return FakeNotificationService::kFirstId + uint(before);
    }

    // Declared before the service and the notifier, so it is set up first and destroyed last.
    QDBusConnection _bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                         QStringLiteral("fake-notifications"));
    FakeNotificationService _service;
    DesktopNotifier _notifier;
    QList<QPair<quint32, QVariantMap>> _clicks;
    QList<QPair<quint32, uint>> _closings;
};

// The two payloads differ, so a click that comes back with the wrong notice's information is
// noticed.
const QVariantMap kDownloadInfo = {{QStringLiteral("Type"), QStringLiteral("Download finished")},
                                   {QStringLiteral("Identifier"), QStringLiteral("4711")}};
const QVariantMap kPlayingInfo
    = {{QStringLiteral("Type"), QStringLiteral("Currently playing track")}};

TEST_F(DesktopNotifierTest, NoticeCarriesTheApplicationTitleTextAndDefaultAction)
{
    quint32 id = 0;
    post(&id, QStringLiteral("Download finished"), kDownloadInfo);

    ASSERT_EQ(_service.notices.size(), 1);
    const FakeNotificationService::Notice &notice = _service.notices[0];
    EXPECT_EQ(notice.appName, QStringLiteral("Zarvel"));
    // 0 means that the notice replaces none.
    EXPECT_EQ(notice.replacesId, 0u);
    EXPECT_EQ(notice.summary, QStringLiteral("Download finished"));
    EXPECT_EQ(notice.body, QStringLiteral("Body of Download finished"));
    // In the notification protocol, -1 leaves the time on screen to the service.
    EXPECT_EQ(notice.timeout, -1);
    // Actions come as key/label pairs.
    ASSERT_EQ(notice.actions.size() % 2, 0);
    // "default" is the key a service sends back when the notice itself is clicked. value() gives
    // an empty string past the end of the list, so missing actions fail the check instead of
    // reading out of range.
    EXPECT_EQ(notice.actions.value(0), QStringLiteral("default"));
    EXPECT_FALSE(notice.actions.value(1).isEmpty());
}

// One notice of a kind at a time: each replaces the one before in place, while it is shown;
// every notice names the desktop entry the desktop files it under.
TEST_F(DesktopNotifierTest, ANoticeReplacesTheOneItNamesWhileThatIsShown)
{
    quint32 first = 0;
    const uint firstServerId = post(&first, QStringLiteral("Night Drive"), kPlayingInfo);
    // The last argument is the notifier's own id. The service must receive its own id for the same
    // notice, which is what the check on replacesId compares.
    const quint32 second = _notifier.notify(QStringLiteral("Tool"), QString(), kPlayingInfo,
                                            QImage(), first);
    ZV_WAIT_UNTIL(_service.notices.size() == 2);
    EXPECT_EQ(_service.notices[1].replacesId, firstServerId);
    // Two notices went out but one is still tracked: the replaced one is dropped when the service
    // has answered for its successor, which can be after the service lists it.
    ZV_WAIT_UNTIL(_notifier.pendingCount() == 1);
    // The service's id is the new notice's now.
    Q_EMIT _service.ActionInvoked(firstServerId, QStringLiteral("default"));
    ZV_WAIT_UNTIL(_clicks.size() == 1);
    EXPECT_EQ(_clicks[0].first, second);

    // Replacing one the service has not answered for yet, twice over: each goes out once the
    // one before has its id, in its place.
    const quint32 third = _notifier.notify(QStringLiteral("Pulse"), QString(), kPlayingInfo);
    // No event loop runs between these three calls, so the ids they replace are not yet known to
    // the service.
    const quint32 fourth
        = _notifier.notify(QStringLiteral("Drift"), QString(), kPlayingInfo, QImage(), third);
    const quint32 fifth
        = _notifier.notify(QStringLiteral("Hum"), QString(), kPlayingInfo, QImage(), fourth);
    ZV_WAIT_UNTIL(_service.notices.size() == 5);
    EXPECT_EQ(_service.notices[3].summary, QStringLiteral("Drift"));
    // "Pulse" is the third notice, at index 2, and got kFirstId + 2. "Drift" takes over that id,
    // and "Hum" then replaces the same id, not kFirstId + 3.
    EXPECT_EQ(_service.notices[3].replacesId, FakeNotificationService::kFirstId + 2);
    EXPECT_EQ(_service.notices[4].replacesId, FakeNotificationService::kFirstId + 2);
    // What remains is "Tool" from the first part and "Hum", the last of the chain.
    ZV_WAIT_UNTIL(_notifier.pendingCount() == 2);
    Q_EMIT _service.ActionInvoked(FakeNotificationService::kFirstId + 2, QStringLiteral("default"));
    ZV_WAIT_UNTIL(_clicks.size() == 2);
    // The click on the shared server id must lead to the last of the three notices, not to the one
    // that was first given the id.
    EXPECT_EQ(_clicks[1].first, fifth);
    // Replacing happens within Notify itself; the old notice is not closed by a request of its
    // own.
    EXPECT_TRUE(_service.closeRequests.isEmpty());

    // Gone from the desktop: the next one is a notice of its own.
    _service.announceClosed(firstServerId, 2);
    // The notifier must have seen the closing before the next call, or it would still take the
    // notice for one on display and ask to replace it.
    ZV_WAIT_UNTIL(_closings.contains(qMakePair(second, 2u)));
    _notifier.notify(QStringLiteral("Echo"), QString(), kPlayingInfo, QImage(), second);
    ZV_WAIT_UNTIL(_service.notices.size() == 6);
    // The id of a closed notice is no error: the new notice is sent as one that replaces none.
    EXPECT_EQ(_service.notices[5].replacesId, 0u);

    for (const FakeNotificationService::Notice &notice : std::as_const(_service.notices))
        EXPECT_EQ(notice.hints.value(QStringLiteral("desktop-entry")),
                  QStringLiteral("com.quillfen.zarvel"))
            << notice.summary.toStdString();
}

TEST_F(DesktopNotifierTest, ClickReachesTheCallbackWithThatNoticesUserInformation)
{
    quint32 downloadId = 0;
    quint32 playingId = 0;
    const uint downloadServerId
        = post(&downloadId, QStringLiteral("Download finished"), kDownloadInfo);
    const uint playingServerId
        = post(&playingId, QStringLiteral("Currently playing track"), kPlayingInfo);
    ASSERT_NE(downloadId, playingId);

    // Not a click, and not one of ours: ignored.
    Q_EMIT _service.ActionInvoked(downloadServerId, QStringLiteral("other"));
    Q_EMIT _service.ActionInvoked(9999, QStringLiteral("default"));
    // The notice posted second is clicked first, so matching clicks to notices by order would
    // fail.
    Q_EMIT _service.ActionInvoked(playingServerId, QStringLiteral("default"));
    // Signals of one sender arrive in order. If the first recorded click is this one, the two
    // emitted before it were dropped.
    ZV_WAIT_UNTIL(!_clicks.isEmpty());
    Q_EMIT _service.ActionInvoked(downloadServerId, QStringLiteral("default"));
    ZV_WAIT_UNTIL(_clicks.size() == 2);

    EXPECT_EQ(_clicks[0], qMakePair(playingId, kPlayingInfo));
    EXPECT_EQ(_clicks[1], qMakePair(downloadId, kDownloadInfo));
}

TEST_F(DesktopNotifierTest, SignalsFromAnotherSenderAreIgnored)
{
    quint32 id = 0;
    const uint serverId = post(&id, QStringLiteral("Download finished"), kDownloadInfo);

    // A second connection has its own unique name on the bus, and this is what tells its signals
    // from the service's.
    QDBusConnection impostor
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));
    for (const char *member : {"ActionInvoked", "NotificationClosed"}) {
        // Path, interface and member are those of the real signals, and the id is that of a notice
        // on display, so the sender is the one thing wrong with them.
        QDBusMessage signal = QDBusMessage::createSignal(DesktopNotifier::kObjectPath,
                                                         DesktopNotifier::kInterfaceName,
                                                         QString::fromLatin1(member));
        // ActionInvoked carries the id and the action key, NotificationClosed the id and a numeric
        // reason; the arguments have to match, or the signals could be dropped for their signature
        // instead.
        if (QByteArray(member) == "ActionInvoked")
            signal << serverId << QStringLiteral("default");
        else
            signal << serverId << uint(2);
        ASSERT_TRUE(impostor.send(signal));
    }
    // Makes sure that the bus has routed both signals before the real click is emitted on the
    // other connection, since order holds within a connection, not between two.
    flush(impostor);
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));

    // The real service's click comes after the impostor's signals and is the only one seen.
    Q_EMIT _service.ActionInvoked(serverId, QStringLiteral("default"));
    ZV_WAIT_UNTIL(!_clicks.isEmpty());
    // Leaves time for a surplus click to arrive, so that the count below means something.
    zv::test::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(_clicks.size(), 1);
    EXPECT_TRUE(_closings.isEmpty());
}

TEST_F(DesktopNotifierTest, ClosedNoticesAreForgotten)
{
    quint32 dismissedId = 0;
    quint32 withdrawnId = 0;
    quint32 earlyId = 0;
    // Three notices end in three ways: dismissed on the desktop, withdrawn while shown, and
    // withdrawn before the service has given them an id.
    const uint dismissedServerId = post(&dismissedId, QStringLiteral("Track added to crate"), {});
    const uint withdrawnServerId
        = post(&withdrawnId, QStringLiteral("Download finished"), kDownloadInfo);

    // Dismissed by the user on the desktop.
    Q_EMIT _service.NotificationClosed(dismissedServerId, 2);
    ZV_WAIT_UNTIL(_closings.size() == 1);
    // Reason 2 is the protocol's code for a notice the user dismissed.
    EXPECT_EQ(_closings[0], qMakePair(dismissedId, 2u));

    // Withdrawn by us.
    _notifier.close(withdrawnId);
    ZV_WAIT_UNTIL(_closings.size() == 2);
    EXPECT_EQ(_service.closeRequests, QList<uint>({withdrawnServerId}));
    // Reason 3 stands for a notice closed by a CloseNotification call.
    EXPECT_EQ(_closings[1], qMakePair(withdrawnId, 3u));

    // Withdrawn before the service has answered: closed once it has.
    earlyId = _notifier.notify(QStringLiteral("Track not added to crate"), QString());
    // No event loop has run since notify, so there is no server id to close yet. The notifier has
    // to keep the request and send it when the answer comes.
    _notifier.close(earlyId);
    ZV_WAIT_UNTIL(_closings.size() == 3);
    // One request for each withdrawn notice; the dismissed one was already gone and needed none.
    EXPECT_EQ(_service.closeRequests.size(), 2);
    EXPECT_EQ(_closings[2].first, earlyId);
    EXPECT_EQ(_notifier.pendingCount(), 0);

    // Clicks on closed notices lead nowhere.
    Q_EMIT _service.ActionInvoked(dismissedServerId, QStringLiteral("default"));
    Q_EMIT _service.ActionInvoked(withdrawnServerId, QStringLiteral("default"));
    // The clicks were emitted on the service's connection, so that is the one to flush. The event
    // loop then runs for a moment to deliver them, as there is no event to wait for when nothing
    // should happen.
    flush(_bus);
    zv::test::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_TRUE(_clicks.isEmpty());
}

// Uses no fixture, because the fixture would register the fake service.
TEST(DesktopNotifierWithoutServiceTest, NoticeFailsAtOnceWhenNoServiceIsThere)
{
    // The case needs a working bus on which the service name is free; without a bus, notify
    // answers 0 and reports no failure.
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        DesktopNotifier::kServiceName));
    DesktopNotifier notifier;
    QList<QPair<quint32, zv::Error>> failures;
    QObject::connect(&notifier, &DesktopNotifier::notifyFailed,
                     [&](quint32 id, const zv::Error &error) {
                         failures.append({id, error});
                     });

    const quint32 id
        = notifier.notify(QStringLiteral("Download finished"), QStringLiteral("x"), kDownloadInfo);
    // The call still gives out an id, and the failure follows as a signal that carries it, so the
    // caller can tell which notice was lost.
    EXPECT_NE(id, 0u);
    ZV_WAIT_UNTIL(!failures.isEmpty());
    EXPECT_EQ(failures[0].first, id);
    EXPECT_EQ(failures[0].second.domain(), DesktopNotifier::kErrorDomain);
    EXPECT_EQ(failures[0].second.code(), DesktopNotifier::ServiceUnavailable);
    // A failed notice is forgotten and does not stay pending.
    EXPECT_EQ(notifier.pendingCount(), 0);
}

TEST_F(DesktopNotifierTest, AnIconTravelsAsImageData)
{
    // Width and height differ and one odd pixel sits in the last corner, so swapped sides,
    // mixed-up colour channels or wrong row lengths would show. The fill is partly transparent to
    // check that alpha survives too.
    QImage icon(3, 2, QImage::Format_ARGB32);
    icon.fill(QColor(10, 20, 30, 200));
    icon.setPixelColor(2, 1, QColor(250, 0, 0));
    ASSERT_NE(_notifier.notify(QStringLiteral("With icon"), QString(), {}, icon), 0u);
    ASSERT_NE(_notifier.notify(QStringLiteral("Without"), QString(), {}, QImage()), 0u);
    ASSERT_TRUE(zv::test::waitUntil([&] { return _service.notices.size() == 2; }));

    const QImage sent = _service.notices.at(0).image;
    ASSERT_EQ(sent.size(), icon.size());
    EXPECT_EQ(sent.pixelColor(2, 1), QColor(250, 0, 0));
    EXPECT_EQ(sent.pixelColor(0, 0), QColor(10, 20, 30, 200));
    // A null image leaves the hint out altogether instead of sending an empty picture.
    EXPECT_FALSE(_service.notices.at(1).hints.contains(QStringLiteral("image-data")));
}

} // namespace
