// The playlist's now-playing notice, against a notification service of the test's own on a
// private session bus.
#include "PlayerFakes.h"

#include "ZVPlaylist.h"

#include "desktop/DesktopNotifier.h"
#include "foundation/UserDefaults.h"
#include "support/FakeNotificationService.h"

#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

using namespace player_test;
using zv::test::FakeNotificationService;

namespace {

// Each test gets a fixture of its own, with a fresh service whose list of notices starts empty.
// The path under test runs from the playlist through the notifier and over the bus to the service,
// so a notice shows up there only after the event loop has run, and the tests wait for it instead
// of reading the list straight away.
class PlaylistNoticeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Registered before anything can post. A fatal failure here makes gtest skip the test
        // body, while TearDown still runs.
        ASSERT_TRUE(service.registerOn(bus));
        auto &defaults = zv::UserDefaults::standard();
        // The standard defaults are shared by the whole process and outlive the fixture. The last
        // test here leaves the "not when active" key off, so both keys are set again before each
        // test.
        defaults.setBool(true, ZVPlaylist::kNotificationsKey);
        defaults.setBool(true, ZVPlaylist::kNotificationsNotWhenActiveKey);
        playlist.setNotifier(&notifier);
    }
    void TearDown() override
    {
        FakeNotificationService::unregisterFrom(bus);
        // Dropped by name, so that the next test's connectToBus with the same name opens a new
        // connection instead of getting this one back.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
    }

    // The notice the track gives, or none: a plain notice posted after it shows that the
    // service has seen everything before. Each is a notice of its own (none replaces the last).
    std::optional<FakeNotificationService::Notice> noticeFor(const ZVTrackPtr &t)
    {
        // Counted first because the list may already end with the sentinel of an earlier call.
        // Without the size check the wait would be over at once on that old one.
        const qsizetype before = service.notices.size();
        playlist.setNotifier(&notifier);
        playlist.notifyUser(t);
        notifier.notify(QStringLiteral("sentinel"), QString());
        if (!zv::test::waitUntil([&] {
                return service.notices.size() > before
                       && service.notices.last().summary == QLatin1String("sentinel");
            }))
            return std::nullopt;
        // One more notice than before is the sentinel alone. With 2 notices before, a silent track
        // leaves 3; a track that was announced leaves 4, and its notice is the one at index 2,
        // just ahead of the sentinel.
        if (service.notices.size() == before + 1)
            return std::nullopt;
        return service.notices.at(service.notices.size() - 2);
    }

    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                        QStringLiteral("fake-notifications"));
    FakeNotificationService service;
    zv::DesktopNotifier notifier;
    FakePlayer fake;
    // Declared last and so destroyed first, while the player and the notifier it was given still
    // exist.
    ZVPlaylist playlist{fake.player, QString()};
};

TEST_F(PlaylistNoticeTest, TitleAndDescriptionOfTheTrack)
{
    const auto artist = performer(QStringLiteral("Mira Vale"), QStringLiteral("Artist"));
    const auto remixer = performer(QStringLiteral("Ode"), QStringLiteral("Remixer"));
    // Just the performers whose ref is "Artist" reach the body: Ode, a remixer, is left out of the
    // first case, and a track with nothing but a remixer has an empty body, without a lone "by".
    // An empty mix likewise drops the " - " from the title.
    const struct
    {
        const char *name;
        ZVTrackPtr track;
        QString summary;
        QString body;
    } cases[] = {
        {"name and mix",
         track(1, QStringLiteral("Night Drive"), QStringLiteral("Dub"), {artist, remixer}),
         QStringLiteral("Night Drive - Dub"), QStringLiteral("by Mira Vale")},
        {"empty mix", track(2, QStringLiteral("Night Drive"), QString(), {artist}),
         QStringLiteral("Night Drive"), QStringLiteral("by Mira Vale")},
        {"no artists", track(3, QStringLiteral("Tool"), QString(), {remixer}),
         QStringLiteral("Tool"), QString()},
        // The body is markup to the service: names are escaped, the title is plain text.
        {"markup in names",
         track(4, QStringLiteral("<b>Loud</b>"), QString(),
               {performer(QStringLiteral("Sun & <Moon>"), QStringLiteral("Artist"))}),
         QStringLiteral("<b>Loud</b>"), QStringLiteral("by Sun &amp; &lt;Moon&gt;")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto notice = noticeFor(c.track);
        // The optional is read below, so a missing notice has to end the test here; the cases
        // after it are then not run.
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->summary, c.summary);
        EXPECT_EQ(notice->body, c.body);
        EXPECT_EQ(notice->appName, QStringLiteral("Zarvel"));
        EXPECT_TRUE(notice->image.isNull()) << "no display image: no icon";
    }
}

TEST_F(PlaylistNoticeTest, TheIconIsTheFirstDisplayImagePresent)
{
    // The three images differ in size as well as colour (4x4 red, 2x2 green, 3x3 blue), so either
    // one tells which of them was sent.
    QImage own(4, 4, QImage::Format_ARGB32);
    own.fill(Qt::red);
    QImage small(2, 2, QImage::Format_ARGB32);
    small.fill(Qt::green);
    QImage releaseImage(3, 3, QImage::Format_ARGB32);
    releaseImage.fill(Qt::blue);

    // The images are added from the lowest rank to the highest: the release's, then the track's
    // small one, then its full one. Nothing is taken away between the steps, so each result shows
    // the newer image winning over those already there. Set the other way round, the first would
    // hide the rest.
    const ZVTrackPtr t = track(5);
    t->releaseInfo()->setDisplayImage(releaseImage);
    const auto fromRelease = noticeFor(t);
    ASSERT_TRUE(fromRelease);
    EXPECT_EQ(fromRelease->image.size(), releaseImage.size());
    t->setSmallDisplayImage(small);
    EXPECT_EQ(noticeFor(t)->image.pixelColor(0, 0), QColor(Qt::green));
    t->setDisplayImage(own);
    const auto fromTrack = noticeFor(t);
    EXPECT_EQ(fromTrack->image.size(), own.size());
    EXPECT_EQ(fromTrack->image.pixelColor(1, 1), QColor(Qt::red));
}

TEST_F(PlaylistNoticeTest, StartedRowsAreAnnouncedWithTheirClickContext)
{
    QList<QVariantMap> clicks;
    QObject::connect(&notifier, &zv::DesktopNotifier::clicked,
                     [&](quint32, const QVariantMap &info) { clicks.append(info); });
    // Adding a track to the empty playlist starts it, and the start posts the notice by itself;
    // notifyUser is not called here.
    playlist.addTrack(track(6));
    ASSERT_TRUE(zv::test::waitUntil([&] { return service.notices.size() == 1; }));
    EXPECT_EQ(service.notices.first().summary, QStringLiteral("Night Drive - Original Mix"));
    // Stands in for a click by the user: the service signals the "default" action, which the
    // desktop notification protocol uses for a click on the notice itself, with the id of the
    // first notice.
    Q_EMIT service.ActionInvoked(FakeNotificationService::kFirstId, QStringLiteral("default"));
    ZV_WAIT_UNTIL(clicks.size() == 1);
    EXPECT_EQ(clicks.first(),
              (QVariantMap{{QStringLiteral("Type"), QStringLiteral("Currently playing track")}}));
}

// Tracks played one after another show one notice, each replacing the last, filed under the
// application's desktop entry.
TEST_F(PlaylistNoticeTest, EachTracksNoticeReplacesTheLastOne)
{
    // Waits for exactly one more notice, so the last in the list belongs to this track. The lambda
    // returns a copy, which stays valid while the list grows.
    auto next = [this](const ZVTrackPtr &t) {
        const qsizetype before = service.notices.size();
        playlist.notifyUser(t);
        EXPECT_TRUE(zv::test::waitUntil([&] { return service.notices.size() == before + 1; }));
        return service.notices.last();
    };
    const qsizetype first = service.notices.size();
    // In the notification protocol a replaced id of 0 asks for a new notice.
    EXPECT_EQ(next(track(10)).replacesId, 0u);
    // The service numbers its notices from kFirstId. The list is empty at the start of the test,
    // so the first notice has kFirstId itself, and each later one must name that same id.
    const uint firstServerId = FakeNotificationService::kFirstId + uint(first);
    const auto second = next(track(11, QStringLiteral("Tool")));
    EXPECT_EQ(second.summary, QStringLiteral("Tool - Original Mix"));
    EXPECT_EQ(second.replacesId, firstServerId);
    EXPECT_EQ(second.hints.value(QStringLiteral("desktop-entry")),
              QStringLiteral("com.quillfen.zarvel"));
    // Tracks in quick succession: still the one notice on show, in their order.
    playlist.notifyUser(track(12, QStringLiteral("Drift")));
    // Posted without waiting for the one before, unlike the calls through next(), so the order and
    // the replaced id are also checked with two posts under way.
    playlist.notifyUser(track(13, QStringLiteral("Pulse")));
    // Two notices from next() and the two just posted make four.
    ZV_WAIT_UNTIL(service.notices.size() == first + 4);
    EXPECT_EQ(service.notices.at(first + 2).summary, QStringLiteral("Drift - Original Mix"));
    EXPECT_EQ(service.notices.at(first + 3).summary, QStringLiteral("Pulse - Original Mix"));
    // Starts at the second notice, since the first replaced nothing and carries 0.
    for (qsizetype i = first + 1; i < service.notices.size(); ++i)
        EXPECT_EQ(service.notices.at(i).replacesId, firstServerId) << i;
}

TEST_F(PlaylistNoticeTest, SilentWhenTurnedOffOrWhileTheApplicationIsActive)
{
    auto &defaults = zv::UserDefaults::standard();
    defaults.setBool(false, ZVPlaylist::kNotificationsKey);
    EXPECT_FALSE(noticeFor(track(7)));
    // Back on, so that the next silence can come only from the application being active.
    defaults.setBool(true, ZVPlaylist::kNotificationsKey);

    QWidget window;
    window.show();
    window.activateWindow();
    // The window system activates the window some time after the request. Checked earlier, the
    // application could still count as inactive and the track would be announced.
    ZV_WAIT_UNTIL(QGuiApplication::applicationState() == Qt::ApplicationActive);
    EXPECT_FALSE(noticeFor(track(8))) << "not while active";
    // The window stays active and just this key changes, so the notice that now arrives shows that
    // the silence before came from the key.
    defaults.setBool(false, ZVPlaylist::kNotificationsNotWhenActiveKey);
    EXPECT_TRUE(noticeFor(track(9))) << "also while active when asked";
}

} // namespace
