// The update robot against the sample store (a catalogue whose today is fixed) with a set
// clock, run in a time zone with daylight-saving time (TZ is set by the test's registration).
#include "ZVOfInterestRobot.h"
#include "OfInterestTestSupport.h"

#include "ZVChart.h"
#include "ZVCookieJar.h"
#include "ZVErrors.h"
#include "ZVRequestBuilder.h"

#include "support/MessageCapture.h"
#include "support/SampleStore.h"
#include "support/SqliteSyncRecorder.h"

#include "foundation/HttpClient.h"
#include "foundation/HttpCookieStore.h"
#include "foundation/NotificationCenter.h"
#include "foundation/OperationQueue.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QTimeZone>

#include <signal.h>
#include <unistd.h>

using namespace ofinterest_test;
using zv::test::SampleStore;
using zv::test::SampleStoreSwitch;

namespace {

// The catalogue's today and the clock of every run: 12:00 on the east coast, four days after
// the clocks went forward, so that every window of a week or more spans the change.
const QDate kToday(2026, 3, 12);
// An instant in UTC, so it is the same in whatever zone the test runs: 16:00 is 12:00 at four
// hours behind UTC, the offset in force after the change.
const QDateTime kNow(kToday, QTime(16, 0), Qt::UTC);
// Exactly 24 hours in seconds. Multiples of it are elapsed time, not calendar days, so across a
// clock change the local time of day shifts by an hour.
const auto kDay = qint64(24 * 3600);
// Set in the environment of the child process that AKilledRunKeepsEveryRecordItReported kills.
const char *const kKillChildVariable = "ZV_OFINTEREST_KILLED_ROBOT_CHILD";

// One sample store serves all tests of the program. It is started at the first call, and again if
// a later call finds it stopped. A failed start only prints a warning here; SetUp then fails the
// test through isRunning().
SampleStore &store()
{
    static SampleStore instance({QStringLiteral("--date"), kToday.toString(Qt::ISODate)});
    if (!instance.isRunning()) {
        QString error;
        if (!instance.start(&error))
            qWarning("sample store: %s", qPrintable(error));
    }
    return instance;
}

// Sends a command to the store's control path, so "/purchase" becomes "/__control/purchase".
// Without a body the content type is left out too. A status other than 200 is recorded as a
// failure but does not stop the caller, which then gets whatever object the answer holds, or an
// empty one if it is not JSON.
QJsonObject control(const QByteArray &method, const QString &path, const QJsonObject &body = {})
{
    zv::HttpRequest request(store().url(QStringLiteral("/__control") + path), method);
    if (!body.isEmpty()) {
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        request.headers.set("Content-Type", "application/json");
    }
    const zv::HttpResponse response = zv::HttpClient::send(request);
    EXPECT_EQ(response.statusCode, 200) << path.toStdString();
    return QJsonDocument::fromJson(response.body).object();
}

const QJsonObject &fixtures()
{
    // Read once and kept for the life of the program, so these are the facts as of the first call,
    // whatever a test does to the store later.
    static const QJsonObject catalogue = control("GET", QStringLiteral("/catalogue"));
    return catalogue;
}

// Looks up a number such as ("remixerOnlyRelease", "performer"). A group or key that does not
// exist gives 0 and not an error. JSON numbers pass through a double, which holds whole numbers up
// to 2^53 exactly.
qint64 catalogueFact(const char *group, const char *key)
{
    return qint64(
        fixtures().value(QLatin1String(group)).toObject().value(QLatin1String(key)).toDouble());
}

// The dates stay the strings the store received, so they can be compared with the script's output
// character by character. A null string means that no such request was seen.
struct Window
{
    QString releasesFrom, releasesTo, chartsFrom, chartsTo;
};

// The members are public because the match cases further down are plain lambdas that get the test
// object by reference and reach into its defaults, switches and records.
class RobotTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(store().isRunning());
        // Clears what an earlier test may have left in the shared store, such as switches,
        // purchases or a changed password.
        store().reset();
        // Both cookie stores outlive a test; without emptying them a run could start with the
        // session of the one before, and the log-in test would prove nothing.
        ZVCookieJar::sharedJar().deleteAllCookies();
        zv::HttpCookieStore::sharedStore().deleteAllCookies();
        // Each service address leads to the sample store, so that no request of a run goes
        // elsewhere.
        for (const char *key : {"apiUrl", "defaultUrl", "secureUrl", "dataUrl", "mediaUrl"})
            defaults.setString(store().baseUrl(), QString::fromLatin1(key));
        defaults.setString(QStringLiteral("1"), QStringLiteral("currencyId"));
        ZVRequestBuilder::setStoreWebSiteAddress(store().baseUrl());
        defaults.setString(QStringLiteral("dj"), QStringLiteral("trackmoorUsername"));
        // The baseline of every test: the four match switches on, both account sources off, the
        // limit at 3 (one month) and no last run. The defaults are shared by the whole program, so
        // each key is set or removed here and a test changes only what it is about.
        setSwitches(true, true, true, true);
        defaults.setBool(false, QStringLiteral("ofInterestSourceMyTrackmoor"));
        defaults.setBool(false, QStringLiteral("ofInterestSourceMyDownloads"));
        defaults.setInteger(3, QStringLiteral("ofInterestCheckLimit"));
        defaults.removeObjectForKey(QStringLiteral("ofInterestLastRunTime"));
        observers = {
            center().addObserver(ofInterestRobotDidStartNotification, nullptr,
                                 [this](const zv::Notification &n) {
                                     // The robot works on a queue, but both of its notifications
                                     // must arrive on the main thread.
                                     EXPECT_TRUE(zv::isMainThread());
                                     started.append(n.object);
                                 }),
            center().addObserver(
                ofInterestRobotDidFinishNotification, nullptr,
                [this](const zv::Notification &n) {
                    EXPECT_TRUE(zv::isMainThread());
                    // A listener may take the finish notification as proof that the run is over,
                    // so the robot must already say so when it is sent.
                    EXPECT_TRUE(static_cast<const ZVOfInterestRobot *>(n.object)->hasEnded());
                    finished.append(n.object);
                }),
        };
    }
    void TearDown() override
    {
        // The observers capture this test object; left registered, they would be called with a
        // dangling pointer by the next test's run.
        for (auto token : observers)
            center().removeObserver(token);
        store().reset();
    }
    static zv::NotificationCenter &center() { return zv::NotificationCenter::defaultCenter(); }

    // The order of the four flags matters at the calls, where they are bare values:
    // setSwitches(true, true, false, true) turns off the label match alone.
    void setSwitches(bool artist, bool remixer, bool label, bool genre)
    {
        defaults.setBool(artist, QStringLiteral("ofInterestMatchArtist"));
        defaults.setBool(remixer, QStringLiteral("ofInterestMatchRemixer"));
        defaults.setBool(label, QStringLiteral("ofInterestMatchLabel"));
        defaults.setBool(genre, QStringLiteral("ofInterestMatchGenre"));
    }

    // One run on a queue with the set clock, waited for up to its finish notification and the
    // merges it queued.
    std::shared_ptr<ZVOfInterestRobot> run(const QDateTime &now = kNow)
    {
        auto robot = ZVOfInterestRobot::create(QStringLiteral("dj"), QStringLiteral("secret"),
                                               *fixture.stack);
        robot->setClock([now] { return now; });
        // Counted before the run is queued, so that a second run in the same test waits for its
        // own notification and is not satisfied by the first one's.
        const auto before = finished.size();
        queue.addOperation(robot);
        queue.waitUntilAllOperationsAreFinished();
        // The queue is done before the notification is seen: it is delivered on the main thread,
        // which the line above was blocking. Only this wait lets it through.
        EXPECT_TRUE(zv::test::waitUntil([&] { return finished.size() > before; }));
        // The robot's saves reach the main context as calls queued for this thread; without this,
        // records read through the main context could lag behind the file.
        zv::processPendingMainThreadCalls();
        EXPECT_TRUE(started.contains(robot.get()));
        // The password must be gone from the robot as soon as the run is over.
        EXPECT_FALSE(robot->holdsPassword());
        return robot;
    }

    // Every genre of interest: each release matches, page after page.
    bool watchEveryGenre()
    {
        for (qint64 genre = 1; genre <= 12; ++genre)
            fixture.addEntry("GenreOfInterest", genre);
        return fixture.save();
    }
    // A long window: several pages of 100 releases.
    void checkSince(const QDateTime &lastRun)
    {
        // Limit 4 means no limit, so the last run alone decides where the window starts; with a
        // smaller limit a date 400 days back would be cut short.
        defaults.setInteger(4, QStringLiteral("ofInterestCheckLimit"));
        defaults.setObject(lastRun, QStringLiteral("ofInterestLastRunTime"));
    }
    // The first count pages of releases answered as they are (a later switch takes the next).
    bool answerReleasePages(int count)
    {
        // Only the path and the count are set, so the answers themselves are unchanged. It has to
        // be added before the switch that is meant for the page after these.
        SampleStoreSwitch pass;
        pass.path = QStringLiteral("/catalog/releases");
        pass.count = count;
        return store().addSwitch(pass);
    }

    Window window() const
    {
        // Takes the dates of the first request to each list; the isNull() checks skip the later
        // pages. A test with several runs must clear the recorded requests between them, or it
        // would see the first run's window again.
        Window w;
        for (const auto &request : store().requests()) {
            if (request.path == QLatin1String("/catalog/releases") && w.releasesFrom.isNull()) {
                w.releasesFrom = request.queryValue("releaseDateStart");
                w.releasesTo = request.queryValue("releaseDateEnd");
            } else if (request.path == QLatin1String("/catalog/charts") && w.chartsFrom.isNull()) {
                w.chartsFrom = request.queryValue("publishDateStart");
                w.chartsTo = request.queryValue("publishDateEnd");
            }
        }
        return w;
    }
    // Counts exact matches of the path. Requests for a single chart, such as
    // "/catalog/charts/detail/id/5", do not count for "/catalog/charts", so for the lists this is
    // the number of pages asked for.
    int requestsOn(const QString &path) const
    {
        int n = 0;
        for (const auto &request : store().requests())
            n += request.path == path;
        return n;
    }

    // Null when the release has no record, which the tests use both ways: to show that one was
    // stored and that one was not.
    ManagedObjectPtr releaseRecord(qint64 identifier)
    {
        return ZVExtensions::fetchFirstFor(fixture.main(), identifier,
                                           "releaseOfInterestForIdentifier");
    }
    ManagedObjectPtr chartRecord(qint64 identifier)
    {
        return ZVExtensions::fetchFirstFor(fixture.main(), identifier,
                                           "chartOfInterestForIdentifier");
    }

    // A reference to the shared defaults and not a copy: the robot reads its settings from here
    // and leaves its last run time here.
    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    StoreFixture fixture;
    zv::OperationQueue queue{1};
    // Bare addresses of the robots that sent the notifications, kept to be counted and compared.
    QList<const void *> started, finished;
    QList<zv::ObserverToken> observers;
};

// The date window: every request's from and to as the store recorded them, against what
// Python's zoneinfo makes of the same clock, limit and last run in the same time zone.
TEST_F(RobotTest, DateWindowsFollowTheLimitAndTheLastRunOnTheStoresClock)
{
    const struct
    {
        const char *name;
        int limit;
        // The sign follows "ago": -30 becomes kNow.addSecs(30 * kDay), a last run thirty days in
        // the future.
        qint64 lastRunDaysAgo; // 0: none; below 0: ahead of the clock (set wrong once)
    } cases[] = {
        {"first run, one week", 0, 0},
        {"first run, two weeks", 1, 0},
        {"first run, three weeks", 2, 0},
        {"first run, one month", 3, 0},
        {"first run, no limit", 4, 0},
        {"last run ten days ago, one week", 0, 10},
        {"last run ten days ago, no limit", 4, 10},
        {"limit outside 0 to 4", 7, 0},
        {"last run a month ahead, one week", 0, -30},
        {"last run a month ahead, no limit", 4, -30},
    };
    QJsonArray asked;
    QList<Window> seen;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // window() reports the first request it finds, so the previous case's requests have to go.
        store().clearRequests();
        defaults.setInteger(c.limit, QStringLiteral("ofInterestCheckLimit"));
        if (c.lastRunDaysAgo)
            defaults.setObject(kNow.addSecs(-c.lastRunDaysAgo * kDay),
                               QStringLiteral("ofInterestLastRunTime"));
        else
            defaults.removeObjectForKey(QStringLiteral("ofInterestLastRunTime"));
        auto robot = run();
        EXPECT_TRUE(robot->succeeded()) << robot->error().localizedDescription().toStdString();
        // The clock's now is stored whatever was there before, so a last run that lay ahead is
        // replaced by a sensible one.
        EXPECT_EQ(defaults.objectForKey(QStringLiteral("ofInterestLastRunTime")).toDateTime(),
                  kNow);
        seen.append(window());
        // The script gets the same inputs as the robot, as seconds since the epoch; a missing last
        // run is passed as null and not as 0, which would be a real date.
        asked.append(QJsonObject{{"name", c.name},
                                 {"now", kNow.toSecsSinceEpoch()},
                                 {"limit", c.limit},
                                 {"lastRun", c.lastRunDaysAgo ? QJsonValue(
                                                 kNow.toSecsSinceEpoch() - c.lastRunDaysAgo * kDay)
                                                              : QJsonValue()}});
    }

    QByteArray out, err;
    // All cases go to the script in one call, as JSON on its standard input, and the results come
    // back in the same order.
    const int status = zv::test::runProcess(
        zv::test::systemPython(), {zv::test::sourcePath("tests/app/ofinterest/date_windows.py")},
        &out, &err, QJsonDocument(asked).toJson());
    ASSERT_EQ(status, 0) << err.toStdString();
    const QJsonArray expected = QJsonDocument::fromJson(out).array();
    // The two lists are paired by index below, so a missing answer has to stop the test here.
    ASSERT_EQ(expected.size(), seen.size()) << out.toStdString();
    for (int i = 0; i < seen.size(); ++i) {
        const QJsonObject e = expected[i].toObject();
        SCOPED_TRACE(e.value("name").toString().toStdString());
        // Releases and charts are asked for with the same two dates, so one expected window serves
        // both.
        EXPECT_EQ(seen[i].releasesFrom, e.value("from").toString());
        EXPECT_EQ(seen[i].releasesTo, e.value("to").toString());
        EXPECT_EQ(seen[i].chartsFrom, e.value("from").toString());
        EXPECT_EQ(seen[i].chartsTo, e.value("to").toString());
        // No window ends before it begins.
        EXPECT_LE(seen[i].releasesFrom, seen[i].releasesTo);
        // Comparing as text works because the dates run from year to second in fixed widths, so
        // alphabetical order is also the order in time.
        EXPECT_LE(seen[i].chartsFrom, seen[i].chartsTo);
    }
    // The week's window spans the change of time: its two ends differ by an hour on the store's
    // clock from a whole week.
    EXPECT_EQ(seen[0].releasesFrom, "2026-03-05 10:00:00");
    EXPECT_EQ(seen[0].releasesTo, "2026-03-12 09:00:00");
}

// The matching cases, each on a fresh store with its own criteria and switches.
struct MatchCase
{
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    // Runs before the entries are saved and before the robot starts; check runs after the run has
    // succeeded and its merges are in.
    std::function<void(RobotTest &, StoreFixture &)> setUp;
    std::function<void(RobotTest &, StoreFixture &)> check;
};

class MatchTest : public RobotTest, public ::testing::WithParamInterface<MatchCase>
{
};

qint64 firstRelease()
{
    return qint64(fixtures().value("firstRelease").toDouble());
}

// The first release's label and genre, read from the store's own answer.
struct ReleaseFacts
{
    // 0 means that the tag was not found in the store's answer.
    qint64 label = 0, genre = 0;
    QList<qint64> artists;
};
// Asks the store at each call. The request is recorded like any other, but under the detail path,
// so it does not disturb window() or the page counts taken from "/catalog/releases".
ReleaseFacts factsOfFirstRelease()
{
    const zv::HttpResponse response = zv::HttpClient::send(zv::HttpRequest(store().url(
        QStringLiteral("/catalog/releases/detail/id/%1?format=xml").arg(firstRelease()))));
    ReleaseFacts facts;
    const QString body = QString::fromUtf8(response.body);
    // Finds the first opening of the tag with id as its first attribute and reads up to the
    // closing quote. The 6 stands for the characters around the name, the "<" and the five of '
    // id="'. For "label" the number thus starts 11 characters on, and '<label id="42"' gives 42.
    auto attributeAfter = [&](const QString &tag) {
        const int at = body.indexOf(QStringLiteral("<%1 id=\"").arg(tag));
        return at < 0 ? 0 : body.mid(at + tag.size() + 6).section('"', 0, 0).toLongLong();
    };
    facts.label = attributeAfter("label");
    facts.genre = attributeAfter("genre");
    // Adds just the first performer in the answer. There is one element even when nothing was
    // found, so artists[0] can be read without a check.
    facts.artists.append(attributeAfter("performer"));
    return facts;
}

TEST_P(MatchTest, StoresWhatTheCriteriaAndSwitchesSelect)
{
    const MatchCase &c = GetParam();
    c.setUp(*this, fixture);
    // setUp only inserts the entries into the main context; the robot works with a context of its
    // own and finds them through the store.
    ASSERT_TRUE(fixture.save());
    auto robot = run();
    EXPECT_TRUE(robot->succeeded()) << robot->error().localizedDescription().toStdString();
    c.check(*this, fixture);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchTest,
    ::testing::Values(
        MatchCase{
            "factoryValuesFollowArtistsLabelsAndTheAccount",
            [](RobotTest &t, StoreFixture &f) {
                // A value set explicitly hides a registered one, so the keys written by SetUp have
                // to be removed before the registered factory values can show.
                for (const char *key :
                     {"ofInterestMatchArtist", "ofInterestMatchRemixer", "ofInterestMatchLabel",
                      "ofInterestMatchGenre", "ofInterestSourceMyTrackmoor",
                      "ofInterestSourceMyDownloads"})
                    t.defaults.removeObjectForKey(QString::fromLatin1(key));
                ASSERT_TRUE(t.defaults.registerDefaultsFromResource(
                    zv::test::sourcePath("app/resources/Defaults.plist")));
                f.addEntry("PerformerOfInterest", factsOfFirstRelease().artists[0]);
            },
            [](RobotTest &t, StoreFixture &) {
                EXPECT_TRUE(t.releaseRecord(firstRelease()));
                // Both account lists were asked for although no test code switched them on, so the
                // factory values must have done it.
                EXPECT_GT(t.requestsOn(QStringLiteral("/en-US/xml/user/subscriptions_new/detail")),
                          0);
                EXPECT_GT(t.requestsOn(QStringLiteral("/en-US/xml/user/downloads/available")), 0);
            }},
        MatchCase{"labelSwitchOff",
                  [](RobotTest &t, StoreFixture &f) {
                      // The label is the only entry, and the switch for labels is the one turned
                      // off; the three others are on but have nothing to match.
                      t.setSwitches(true, true, false, true);
                      f.addEntry("LabelOfInterest", factsOfFirstRelease().label);
                  },
                  [](RobotTest &, StoreFixture &f) {
                      EXPECT_TRUE(f.storedIdentifiers("ReleaseOfInterest").isEmpty());
                      EXPECT_TRUE(f.storedIdentifiers("ChartOfInterest").isEmpty());
                  }},
        MatchCase{"labelSwitchOnLinksGenreAndPerformersWhateverTheirSwitches",
                  [](RobotTest &t, StoreFixture &f) {
                      // Only the label can cause the match here. The genre and the performer have
                      // entries but their switches are off, which shows that the switches decide
                      // what matches and not what gets linked.
                      t.setSwitches(false, false, true, false);
                      const auto facts = factsOfFirstRelease();
                      f.addEntry("LabelOfInterest", facts.label);
                      f.addEntry("GenreOfInterest", facts.genre);
                      f.addEntry("PerformerOfInterest", facts.artists[0]);
                  },
                  [](RobotTest &t, StoreFixture &) {
                      const auto facts = factsOfFirstRelease();
                      auto record = t.releaseRecord(firstRelease());
                      ASSERT_TRUE(record);
                      EXPECT_EQ(linkedIdentifiers(record, "label"), QSet<qint64>{facts.label});
                      EXPECT_EQ(linkedIdentifiers(record, "genre"), QSet<qint64>{facts.genre});
                      // The set must be exact: other performers of the release have no entry and
                      // so get no link.
                      EXPECT_EQ(linkedIdentifiers(record, "performers"),
                                QSet<qint64>{facts.artists[0]});
                      EXPECT_EQ(record->valueForKey("user").toString(), "dj");
                      EXPECT_FALSE(record->valueForKey("viewed").toBool());
                      // The record also keeps the release itself, archived, and it has to come
                      // back with the same identifier.
                      auto release = zvObjectFromVariant<ZVRelease>(record->valueForKey("object"));
                      ASSERT_TRUE(release);
                      EXPECT_EQ(release->identifier(), firstRelease());
                  }},
        MatchCase{"remixerOnlyWithTheRemixerSwitchOff",
                  [](RobotTest &t, StoreFixture &f) {
                      // This performer is on the release as a remixer and not as an artist. With
                      // only the artist switch on, the release must not be stored; the next case
                      // turns the two switches round.
                      t.setSwitches(true, false, false, false);
                      f.addEntry("PerformerOfInterest",
                                 catalogueFact("remixerOnlyRelease", "performer"));
                  },
                  [](RobotTest &t, StoreFixture &) {
                      // Asks for this one release only: others on which the performer is an artist
                      // may rightly have been stored.
                      EXPECT_FALSE(t.releaseRecord(catalogueFact("remixerOnlyRelease", "release")));
                  }},
        MatchCase{"remixerOnlyWithTheRemixerSwitchOn",
                  [](RobotTest &t, StoreFixture &f) {
                      // The reverse of the case before: with the artist switch off, the remixer's
                      // name alone has to bring the release in.
                      t.setSwitches(false, true, false, false);
                      f.addEntry("PerformerOfInterest",
                                 catalogueFact("remixerOnlyRelease", "performer"));
                  },
                  [](RobotTest &t, StoreFixture &) {
                      auto record = t.releaseRecord(catalogueFact("remixerOnlyRelease", "release"));
                      ASSERT_TRUE(record);
                      EXPECT_EQ(linkedIdentifiers(record, "performers"),
                                QSet<qint64>{catalogueFact("remixerOnlyRelease", "performer")});
                  }},
        MatchCase{"hiddenEntriesNeitherMatchNorLink",
                  [](RobotTest &, StoreFixture &f) {
                      // One hidden entry of each kind, with both types among them and the match
                      // switches left on, so being hidden is the only reason for nothing to match.
                      const auto facts = factsOfFirstRelease();
                      f.addEntry("LabelOfInterest", facts.label, 0, true);
                      f.addEntry("GenreOfInterest", facts.genre, 1, true);
                      f.addEntry("PerformerOfInterest", facts.artists[0], 0, true);
                  },
                  [](RobotTest &, StoreFixture &f) {
                      EXPECT_TRUE(f.storedIdentifiers("ReleaseOfInterest").isEmpty());
                      EXPECT_TRUE(f.storedIdentifiers("ChartOfInterest").isEmpty());
                  }},
        MatchCase{"alreadyStoredIsSkippedUnchanged",
                  [](RobotTest &, StoreFixture &f) {
                      // The label makes the release match, but a record for it is there already,
                      // marked as viewed and without a label link. Those two details would give
                      // away an overwrite.
                      f.addEntry("LabelOfInterest", factsOfFirstRelease().label);
                      auto stored = f.main().insertNewObjectForEntity("ReleaseOfInterest");
                      stored->setValue(firstRelease(), "identifier");
                      stored->setValue(true, "viewed");
                  },
                  [](RobotTest &t, StoreFixture &f) {
                      int copies = 0;
                      // Counts the rows themselves: a lookup of the first match would hide a
                      // second copy.
                      for (const auto &r :
                           ZVExtensions::fetchAllForEntity(f.main(), "ReleaseOfInterest"))
                          copies += r->valueForKey("identifier").toLongLong() == firstRelease();
                      EXPECT_EQ(copies, 1);
                      auto record = t.releaseRecord(firstRelease());
                      ASSERT_TRUE(record);
                      EXPECT_TRUE(record->valueForKey("viewed").toBool());
                      // The link is still missing, so the robot left the old record alone instead
                      // of filling it in.
                      EXPECT_FALSE(record->objectForKey("label"));
                  }},
        MatchCase{
            "chartMatchedAtItsThirdTrackLinksAllItsTracks",
            [](RobotTest &t, StoreFixture &f) {
                // Only the performer can cause the match, and that happens at the third track. The
                // label belongs to the first track and its switch is off, so its link shows that
                // the tracks before the match are linked as well.
                t.setSwitches(false, true, false, false);
                f.addEntry("PerformerOfInterest",
                           catalogueFact("chartMatchedAtThirdTrack", "performer"));
                f.addEntry("LabelOfInterest",
                           catalogueFact("chartMatchedAtThirdTrack", "firstTrackLabel"));
            },
            [](RobotTest &t, StoreFixture &) {
                auto record = t.chartRecord(catalogueFact("chartMatchedAtThirdTrack", "chart"));
                ASSERT_TRUE(record);
                EXPECT_TRUE(linkedIdentifiers(record, "performers")
                                .contains(catalogueFact("chartMatchedAtThirdTrack", "performer")));
                EXPECT_TRUE(
                    linkedIdentifiers(record, "labels")
                        .contains(catalogueFact("chartMatchedAtThirdTrack", "firstTrackLabel")));
                // The archive keeps the chart and its track count, not the tracks.
                auto chart = zvObjectFromVariant<ZVChart>(record->valueForKey("object"));
                ASSERT_TRUE(chart);
                EXPECT_EQ(chart->identifier(), catalogueFact("chartMatchedAtThirdTrack", "chart"));
                EXPECT_GE(chart->numberOfTracks(), 3);
            }},
        MatchCase{"subscriptionToAHiddenPerformerKeepsItHidden",
                  [](RobotTest &t, StoreFixture &f) {
                      t.defaults.setBool(true, QStringLiteral("ofInterestSourceMyTrackmoor"));
                      // One of the two subscribed performers is already known and hidden. The run
                      // must add the other, 200002, without making the first visible and without
                      // storing it twice.
                      f.addEntry("PerformerOfInterest", 200001, 0, true);
                  },
                  [](RobotTest &, StoreFixture &f) {
                      const auto entries
                          = ZVExtensions::fetchAllForEntity(f.main(), "PerformerOfInterest");
                      QHash<qint64, ManagedObjectPtr> byId;
                      for (const auto &e : entries)
                          byId.insert(e->valueForKey("identifier").toLongLong(), e);
                      // Two and not three: the subscription to 200001 found the hidden entry and
                      // created no second one.
                      EXPECT_EQ(entries.size(), 2);
                      ASSERT_TRUE(byId.value(200001));
                      EXPECT_TRUE(byId.value(200001)->valueForKey("ignore").toBool());
                      ASSERT_TRUE(byId.value(200002));
                      // Type 0 marks the entry as the robot's own, unlike one added by hand.
                      EXPECT_EQ(byId.value(200002)->valueForKey("type").toLongLong(), 0);
                      EXPECT_EQ(byId.value(200002)->valueForKey("user").toString(), "dj");
                      EXPECT_FALSE(byId.value(200002)->valueForKey("ignore").toBool());
                      EXPECT_EQ(f.storedIdentifiers("LabelOfInterest"), QSet<qint64>{100001});
                      // The visible subscription matched the release it is the artist of.
                      EXPECT_TRUE(f.storedIdentifiers("ReleaseOfInterest").contains(300002));
                  }},
        MatchCase{"downloadPagesStopAtTheFirstPageNotNewerThanTheLastRun",
                  [](RobotTest &t, StoreFixture &) {
                      auto &test = t;
                      test.defaults.setBool(true, QStringLiteral("ofInterestSourceMyDownloads"));
                      // With matching off, what the case stores comes from the download lists and
                      // not from the catalogue.
                      test.setSwitches(false, false, false, false);
                      // 45 purchases today fill the first page of the available list; the
                      // older ones follow on the second.
                      QJsonArray tracks;
                      // The new purchases are tracks 1000101 to 1000145, apart from those the
                      // sample account starts with, 1000001 and up, so the two groups can be told
                      // apart afterwards.
                      for (int i = 0; i < 45; ++i)
                          tracks.append(1000101 + i);
                      control("POST", "/purchase", QJsonObject{{"trackIds", tracks}});
                      // Midnight at the start of the catalogue's today: the 45 new purchases are
                      // later than this, the account's old ones earlier.
                      test.defaults.setObject(QDateTime(kToday, QTime(0, 0), Qt::UTC),
                                              QStringLiteral("ofInterestLastRunTime"));
                  },
                  [](RobotTest &t, StoreFixture &f) {
                      auto &test = t;
                      const QSet<qint64> purchased = f.storedIdentifiers("Purchased");
                      EXPECT_EQ(purchased.size(), 45);
                      EXPECT_TRUE(purchased.contains(1000101));
                      // The old purchases stood on the second page, which was read but held
                      // nothing newer than the last run, so none of it is stored.
                      EXPECT_FALSE(purchased.contains(1000001));
                      EXPECT_FALSE(purchased.contains(1000006));
                      // One request for the full first page and one for the page at which the
                      // reading stops.
                      EXPECT_EQ(test.requestsOn("/en-US/xml/user/downloads/available"), 2);
                      EXPECT_EQ(test.requestsOn("/en-US/xml/user/downloads/downloaded"), 1);
                      // Purchases bring their labels and genres along as entries of interest,
                      // although the switches for matching them are off.
                      EXPECT_FALSE(f.storedIdentifiers("LabelOfInterest").isEmpty());
                      EXPECT_FALSE(f.storedIdentifiers("GenreOfInterest").isEmpty());
                  }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RobotTest, WithoutALastRunEveryDownloadPageIsRead)
{
    defaults.setBool(true, QStringLiteral("ofInterestSourceMyDownloads"));
    setSwitches(false, false, false, false);
    auto robot = run();
    ASSERT_TRUE(robot->succeeded());
    // These eight are the purchases the sample account starts with. With no last run there is no
    // date to stop at, so the old ones are stored too, unlike in the case above.
    EXPECT_EQ(
        fixture.storedIdentifiers("Purchased"),
        (QSet<qint64>{1000001, 1000002, 1000003, 1000004, 1000005, 1000006, 1000007, 1000008}));
}

// The last run time a month ahead of the robot's clock (a clock set wrong once, then put right):
// it counts as now, so the purchases received since then are read, and the run's end is
// stored in its place.
TEST_F(RobotTest, ALastRunAheadOfTheClockCountsAsNowForTheDownloadLists)
{
    defaults.setBool(true, QStringLiteral("ofInterestSourceMyDownloads"));
    setSwitches(false, false, false, false);
    QJsonArray tracks;
    for (int i = 0; i < 3; ++i)
        tracks.append(1000101 + i);
    control("POST", "/purchase", QJsonObject{{"trackIds", tracks}});
    // Taken as it stands, this date would make each purchase look older than the last run, and the
    // lists would be given up at once.
    defaults.setObject(kNow.addDays(30), QStringLiteral("ofInterestLastRunTime"));
    // The clock is set a day before the catalogue's today. A last run that counts as now is then
    // 11 March, and the purchases made on 12 March are newer and get read.
    const QDateTime clock = kNow.addDays(-1);
    auto robot = run(clock);
    ASSERT_TRUE(robot->succeeded()) << robot->error().localizedDescription().toStdString();
    const QSet<qint64> purchased = fixture.storedIdentifiers("Purchased");
    EXPECT_TRUE(purchased.contains(1000101)) << purchased.size();
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("ofInterestLastRunTime")).toDateTime(), clock);
}

TEST_F(RobotTest, AFailedChartRequestFailsTheRunWhileTheOtherChartsAreStored)
{
    ASSERT_TRUE(watchEveryGenre());
    const QJsonArray charts = fixtures().value("charts").toArray();
    // The second chart is the one to fail, so that the first and the third show what happens
    // before and after the failure.
    const qint64 failing = qint64(charts[1].toDouble());
    SampleStoreSwitch sw;
    sw.path = QStringLiteral("/catalog/charts/detail/id/%1").arg(failing);
    sw.status = 500;
    ASSERT_TRUE(store().addSwitch(sw));

    auto robot = run();
    EXPECT_FALSE(robot->succeeded());
    // The error carries the HTTP status of the failed request.
    EXPECT_EQ(robot->error().code(), 500);
    const QSet<qint64> stored = fixture.storedIdentifiers("ChartOfInterest");
    EXPECT_FALSE(stored.contains(failing));
    EXPECT_TRUE(stored.contains(qint64(charts[0].toDouble())));
    EXPECT_TRUE(stored.contains(qint64(charts[2].toDouble())));
    EXPECT_FALSE(fixture.storedIdentifiers("ReleaseOfInterest").isEmpty());
    // No last run time is stored, so the next run covers the same window again and has another
    // chance at the missing chart.
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("ofInterestLastRunTime")).isValid());
}

TEST_F(RobotTest, AFailedLogInEndsTheRunWithTheStoresError)
{
    // The store now expects a different password from the "secret" that run() hands to the robot.
    ASSERT_TRUE(store().setAccount("dj", "other"));
    auto robot = run();
    EXPECT_FALSE(robot->succeeded());
    EXPECT_EQ(robot->error().code(), 3001);
    // The run ends at the log-in, before the first page of the catalogue is asked for.
    EXPECT_EQ(requestsOn("/catalog/releases"), 0);
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("ofInterestLastRunTime")).isValid());
}

TEST_F(RobotTest, ACancelledRunEndsWithoutErrorAndWithoutALastRunTime)
{
    fixture.addEntry("LabelOfInterest", factsOfFirstRelease().label);
    ASSERT_TRUE(fixture.save());
    // Holding the coordinator's lock keeps the started robot from attaching its context while
    // it is cancelled.
    auto coordinator = fixture.stack->persistentStoreCoordinator();
    coordinator->lock();
    // Built by hand and not through run(), which would wait for an end that cannot come while the
    // lock is held.
    auto robot
        = ZVOfInterestRobot::create(QStringLiteral("dj"), QStringLiteral("secret"), *fixture.stack);
    robot->setClock([] { return kNow; });
    queue.addOperation(robot);
    // The result is kept and asserted only after the unlock. An assertion at this point would
    // leave the test with the coordinator still locked and the robot stuck behind it.
    const bool running = zv::test::waitUntil([&] { return robot->isExecuting(); });
    robot->cancel();
    coordinator->unlock();
    ASSERT_TRUE(running);
    queue.waitUntilAllOperationsAreFinished();
    ZV_WAIT_UNTIL(finished.contains(robot.get()));
    EXPECT_FALSE(robot->succeeded());
    // A cancelled run did not succeed, but it has no error either; that is how it differs from a
    // failed one.
    EXPECT_FALSE(robot->error());
    EXPECT_EQ(requestsOn("/catalog/releases"), 0);
    EXPECT_TRUE(fixture.storedIdentifiers("ReleaseOfInterest").isEmpty());
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("ofInterestLastRunTime")).isValid());
}

TEST_F(RobotTest, AFailedFinalSaveFailsTheRunAndKeepsTheLastRunTime)
{
    fixture.addEntry("LabelOfInterest", factsOfFirstRelease().label);
    ASSERT_TRUE(fixture.save());
    // The file refuses every new release of interest, as a full disk would.
    QByteArray err;
    // The trigger is put into the file by another process once the entries are saved. Reading
    // still works, so the run gets as far as storing its first matching release and fails there.
    ASSERT_EQ(zv::test::runProcess(
                  zv::test::systemPython(),
                  {"-c",
                   "import sqlite3, sys\n"
                   "db = sqlite3.connect(sys.argv[1])\n"
                   "db.execute('CREATE TRIGGER refuse BEFORE INSERT ON \"ReleaseOfInterest\" "
                   "BEGIN SELECT RAISE(ABORT, \\'database or disk is full\\'); END')\n"
                   "db.commit()\n",
                   fixture.path()},
                  nullptr, &err),
              0)
        << err.toStdString();
    const QDateTime earlier = kNow.addSecs(-3 * kDay);
    defaults.setObject(earlier, QStringLiteral("ofInterestLastRunTime"));
    // Has to exist before the run starts, since it is the run that writes the message checked
    // below.
    zv::test::MessageCapture capture;
    auto robot = run();
    EXPECT_FALSE(robot->succeeded());
    EXPECT_TRUE(robot->error());
    EXPECT_TRUE(capture.anyContains("[saveOfInterestData]: "));
    // The earlier time stays, so the window of the failed run is covered again by the next one.
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("ofInterestLastRunTime")).toDateTime(), earlier);
    EXPECT_TRUE(fixture.storedIdentifiers("ReleaseOfInterest").isEmpty());
}

// Pages matched within the save interval of the last commit are held for the next one; a run
// that fails or is cancelled while the third page of releases is on its way stores the two
// pages before it all the same (the first saved at once, the second held).
class MidwayTest : public RobotTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(MidwayTest, ARunEndingMidwayStoresThePagesItHeldUnsaved)
{
    const bool cancel = GetParam();
    ASSERT_TRUE(watchEveryGenre());
    // 400 days back with no limit makes the window long enough for more than two full pages, so
    // that a third one is asked for.
    const QDateTime lastRun = kNow.addSecs(-400 * kDay);
    checkSince(lastRun);
    // Two pages answered as they are, then the third one late or failing.
    ASSERT_TRUE(answerReleasePages(2));
    SampleStoreSwitch third;
    third.path = QStringLiteral("/catalog/releases");
    // The third request alone is affected. Delayed by a second, it leaves room to cancel while the
    // answer is awaited; with status 500 it makes the run fail by itself.
    third.count = 1;
    if (cancel)
        third.delay = 1.0;
    else
        third.status = 500;
    ASSERT_TRUE(store().addSwitch(third));

    auto robot
        = ZVOfInterestRobot::create(QStringLiteral("dj"), QStringLiteral("secret"), *fixture.stack);
    robot->setClock([] { return kNow; });
    // An hour is far longer than the test takes, so the second page cannot be saved by the
    // interval running out; only the end of the run can store it.
    robot->setSaveInterval(std::chrono::hours(1));
    queue.addOperation(robot);
    if (cancel) {
        // The store has recorded the third request but holds its answer back, so the cancellation
        // falls exactly between the second page and the third.
        ZV_WAIT_UNTIL(requestsOn("/catalog/releases") >= 3);
        robot->cancel();
    }
    queue.waitUntilAllOperationsAreFinished();
    ZV_WAIT_UNTIL(finished.contains(robot.get()));
    zv::processPendingMainThreadCalls();

    EXPECT_FALSE(robot->succeeded());
    // A cancelled run has no error, a failed one has.
    EXPECT_EQ(bool(robot->error()), !cancel);
    // The failed page is not asked for again, and the run does not go on to the charts.
    EXPECT_EQ(requestsOn("/catalog/releases"), 3);
    EXPECT_EQ(requestsOn("/catalog/charts"), 0);
    // Two pages of 100 releases, each of which matches because every genre is of interest.
    EXPECT_EQ(fixture.storedIdentifiers("ReleaseOfInterest").size(), 200);
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("ofInterestLastRunTime")).toDateTime(), lastRun);
}

INSTANTIATE_TEST_SUITE_P(Ends, MidwayTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Cancelled" : "Failed");
                         });

// Run as a child of AKilledRunKeepsEveryRecordItReported (in a data folder of its own): a run
// over a long window whose fourth page of releases does not come for a minute. Each release
// record merged into the main context is written to stdout as "reported <identifier>".
TEST_F(RobotTest, KilledChildReportsEachMergedRecord)
{
    // In an ordinary run of the program the variable is not set and the test is skipped; started
    // without its parent, it would have nobody to kill it.
    if (!qEnvironmentVariableIsSet(kKillChildVariable))
        GTEST_SKIP() << "runs as a child process only";
    ASSERT_TRUE(watchEveryGenre());
    checkSince(kNow.addSecs(-400 * kDay));
    ASSERT_TRUE(answerReleasePages(3));
    SampleStoreSwitch late;
    // Takes effect after the three pages above have been answered and keeps the run waiting for
    // the fourth far longer than the parent lets it live.
    late.path = QStringLiteral("/catalog/releases");
    late.delay = 60;
    ASSERT_TRUE(store().addSwitch(late));
    // Goes straight to the system call. A buffered stream would lose its unwritten lines when the
    // process is killed, and the parent would miss records that had been reported.
    const auto write = [](const QByteArray &line) {
        return ::write(STDOUT_FILENO, line.constData(), size_t(line.size())) == line.size();
    };
    // Sent first, so that the parent learns which file to open even if no record follows.
    ASSERT_TRUE(write("store " + QFile::encodeName(fixture.path()) + "\n"));
    // Bound to the main context, so a record is reported when the merge brings it there and not
    // when the robot creates it in its own context.
    const auto token = center().addObserver(
        zv::kManagedObjectContextObjectsDidChangeNotification, &fixture.main(),
        [&](const zv::Notification &notification) {
            for (const QVariant &value :
                 notification.userInfo.value(zv::kInsertedObjectsKey).toList()) {
                const auto record = value.value<ManagedObjectPtr>();
                if (record && record->entityName() == QLatin1String("ReleaseOfInterest"))
                    write("reported "
                          + QByteArray::number(record->valueForKey("identifier").toLongLong())
                          + "\n");
            }
        });
    auto robot
        = ZVOfInterestRobot::create(QStringLiteral("dj"), QStringLiteral("secret"), *fixture.stack);
    robot->setClock([] { return kNow; });
    queue.addOperation(robot);
    // Merges are delivered on this thread until the parent kills the process.
    while (!robot->hasEnded()) {
        zv::processPendingMainThreadCalls();
        QThread::msleep(5);
    }
    center().removeObserver(token);
    // Reached only if the run ends by itself, in which case the parent's test would not have shown
    // anything.
    ADD_FAILURE() << "the run ended before it was killed";
}

// Killed while the fourth page is on its way, with pages held for the next commit, the run has
// stored every record it reported; the held pages were never reported.
TEST(RobotKill, AKilledRunKeepsEveryRecordItReported)
{
    const QString folder = zv::test::makeScratchFolder("robot-kill");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kKillChildVariable), QStringLiteral("1"));
    // Gives the child a data folder of its own, so that its files do not mix with those of the
    // running parent.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder);
    child.setProcessEnvironment(environment);
    child.setProgram(QCoreApplication::applicationFilePath());
    // The child is this same program, limited to the one test that plays the victim.
    child.setArguments({"--gtest_filter=RobotTest.KilledChildReportsEachMergedRecord"});
    child.start();
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    // Collects output until the first record is reported, and gives up after 30 seconds of silence
    // or when the child ends.
    while (!output.contains("reported ") && child.waitForReadyRead(30000))
        output += child.readAllStandardOutput();
    // The first page is reported at once; the next two follow within the save interval and
    // are held while the fourth is awaited.
    QThread::msleep(1500);
    output += child.readAllStandardOutput();
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    // What the child wrote before it was killed is still in the pipe and has to be read as well,
    // or the last reports would be missing.
    output += child.readAllStandardOutput();

    QString path;
    QSet<qint64> reported;
    // The numbers 6 and 9 below are the lengths of "store " and "reported ". Other output of the
    // test program, such as gtest's own lines, is passed over.
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("store "))
            path = QFile::decodeName(line.mid(6));
        else if (line.startsWith("reported "))
            reported.insert(line.mid(9).toLongLong());
    }
    ASSERT_FALSE(path.isEmpty()) << output.toStdString();
    // At least the first full page of 100 must have been reported; with an empty set the
    // comparison at the end would hold trivially.
    EXPECT_GE(reported.size(), 100);
    QByteArray out, err;
    // Read by a separate process, so nothing held in memory can help. Opening the file through
    // SQLite also brings in the commits that are still in the write-ahead log.
    ASSERT_EQ(zv::test::runProcess(zv::test::systemPython(),
                                   {"-c",
                                    "import sqlite3, sys\n"
                                    "db = sqlite3.connect(sys.argv[1])\n"
                                    "for (i,) in db.execute('SELECT identifier FROM "
                                    "ReleaseOfInterest'):\n"
                                    "    print(i)\n",
                                    path},
                                   &out, &err),
              0)
        << err.toStdString();
    QSet<qint64> stored;
    for (const QByteArray &line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            stored.insert(line.trimmed().toLongLong());
    // Asks for a subset and not for equality: records may be stored and not yet reported when the
    // process dies, but a reported one must be in the file.
    EXPECT_TRUE(stored.contains(reported))
        << stored.size() << " stored, " << reported.size() << " reported";
}

// The sync recorder comes first: the store's connection is opened through it.
struct RecordedSyncs
{
    zv::test::SqliteSyncRecorder recorder;
};
// The order of the bases counts: bases are constructed from left to right, so the recorder exists
// before the fixture opens the store, and it is destroyed after the fixture has closed it.
class RobotSyncTest : public RecordedSyncs, public RobotTest
{
public:
    // The setting belongs to a connection and not to the file, so it has to be read through the
    // coordinator's own. Stays at -1 if no row comes back.
    qint64 synchronousLevel()
    {
        qint64 level = -1;
        fixture.stack->persistentStoreCoordinator()->withConnection([&](zv::SqliteConnection &db) {
            return db.query(
                QStringLiteral("PRAGMA synchronous"), {},
                [&](const QVariantList &row) {
                    level = row.value(0).toLongLong();
                    return false;
                },
                nullptr);
        });
        return level;
    }
};

// Pages and charts are committed without waiting for the disk; the run's end syncs them all,
// though its final save has nothing left to write, then copies the log into the file and
// empties it; every later save syncs as always.
TEST_F(RobotSyncTest, TheRunsEndAloneSyncsEveryPageAndChartItSaved)
{
    fixture.addEntry("GenreOfInterest", 5);
    fixture.addEntry("LabelOfInterest", factsOfFirstRelease().label);
    ASSERT_TRUE(fixture.save());
    checkSince(kNow.addSecs(-400 * kDay));
    // Forgets the syncs of setting up and saving the entries, so that the counts below start with
    // the run.
    recorder.reset();
    auto robot = run();
    ASSERT_TRUE(robot->succeeded()) << robot->error().localizedDescription().toStdString();
    ASSERT_GE(requestsOn("/catalog/releases"), 4);
    ASSERT_FALSE(fixture.storedIdentifiers("ChartOfInterest").isEmpty());
    const auto log = recorder.log(fixture.path());
    // At some moment writes were waiting unsynced, which shows that the pages were indeed
    // committed without a sync; the next check shows that none were left so at the end.
    EXPECT_GT(log.mostUnsyncedWrites, 0);
    EXPECT_EQ(log.unsyncedWrites, 0);
    // The run's sync, and the checkpoint's own before it copies the log.
    EXPECT_EQ(log.syncs, 2);
    // QFileInfo also gives 0 for a file that does not exist, so a removed log passes as well as an
    // emptied one.
    EXPECT_EQ(QFileInfo(fixture.path() + "-wal").size(), 0);
    EXPECT_EQ(recorder.file(fixture.path()).unsyncedWrites, 0);
    // 2 is SQLite's FULL. The run lowers the level for its own commits and has to put it back on
    // the connection that it shares with later saves.
    EXPECT_EQ(synchronousLevel(), 2);

    auto record = releaseRecord(firstRelease());
    ASSERT_TRUE(record);
    record->setValue(true, "viewed");
    ASSERT_TRUE(fixture.save());
    // The emptied log's new header is synced before the commit is.
    EXPECT_EQ(recorder.log(fixture.path()).syncs, 4);
    EXPECT_EQ(recorder.log(fixture.path()).unsyncedWrites, 0);
}

TEST_F(RobotSyncTest, AFailedSyncAtTheEndFailsTheRunAndKeepsTheLastRunTime)
{
    fixture.addEntry("LabelOfInterest", factsOfFirstRelease().label);
    ASSERT_TRUE(fixture.save());
    const QDateTime earlier = kNow.addSecs(-3 * kDay);
    defaults.setObject(earlier, QStringLiteral("ofInterestLastRunTime"));
    zv::test::MessageCapture capture;
    // The syncs fail only while the run lasts; the flag is taken back right after it, so that what
    // follows works normally.
    recorder.setFailLogSyncs(true);
    auto robot = run();
    recorder.setFailLogSyncs(false);
    EXPECT_FALSE(robot->succeeded());
    EXPECT_TRUE(robot->error());
    EXPECT_TRUE(capture.anyContains("[saveOfInterestData]: "));
    // The pages went in, but the run cannot vouch for them being on the disk, so it leaves the
    // last run time alone and the next run goes over the same days.
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("ofInterestLastRunTime")).toDateTime(), earlier);
    // The pages' commits are in the file all the same; the next run skips them.
    EXPECT_TRUE(fixture.storedIdentifiers("ReleaseOfInterest").contains(firstRelease()));
}

TEST_F(RobotTest, ASecondRunOverTheSameWindowAddsNothing)
{
    const auto facts = factsOfFirstRelease();
    fixture.addEntry("LabelOfInterest", facts.label);
    fixture.addEntry("GenreOfInterest", facts.genre);
    ASSERT_TRUE(fixture.save());
    ASSERT_TRUE(run()->succeeded());
    const auto releases = fixture.storedIdentifiers("ReleaseOfInterest");
    const auto charts = fixture.storedIdentifiers("ChartOfInterest");
    ASSERT_FALSE(releases.isEmpty());
    // Rows are counted in addition to the sets of identifiers, because a set would swallow a
    // duplicate record.
    const auto count = [&](const char *entity) {
        return ZVExtensions::fetchAllForEntity(fixture.main(), entity).size();
    };
    const auto releaseRows = count("ReleaseOfInterest"), chartRows = count("ChartOfInterest");

    // The first run stored its own time; left in place, the second would start from there and not
    // look at the same releases again.
    defaults.removeObjectForKey(QStringLiteral("ofInterestLastRunTime"));
    ASSERT_TRUE(run()->succeeded());
    EXPECT_EQ(fixture.storedIdentifiers("ReleaseOfInterest"), releases);
    EXPECT_EQ(fixture.storedIdentifiers("ChartOfInterest"), charts);
    EXPECT_EQ(count("ReleaseOfInterest"), releaseRows);
    EXPECT_EQ(count("ChartOfInterest"), chartRows);
    // The main context holds what was merged into it, no more and no less.
    EXPECT_FALSE(fixture.main().hasChanges());
}

// An independent check: a Python oracle reads the same pages from the sample store and the
// store file, and the releases, charts and links must agree.
TEST_F(RobotTest, AnOracleReadingTheSamePagesAgreesOnReleasesChartsAndLinks)
{
    const QJsonArray labels = fixtures().value("labels").toArray();
    const QJsonArray performers = fixtures().value("performers").toArray();
    // The labels get entries although their switch is turned off below: they must not cause a
    // match, but they can still be linked to what matched otherwise.
    for (const auto &label : labels)
        fixture.addEntry("LabelOfInterest", qint64(label.toDouble()));
    // Types alternate between 0 and 1, and the performer at index 1 is hidden, so the list holds
    // both types and one entry that must not count.
    for (int i = 0; i < performers.size(); ++i)
        fixture.addEntry("PerformerOfInterest", qint64(performers[i].toDouble()), i % 2, i == 1);
    fixture.addEntry("PerformerOfInterest", catalogueFact("remixerOnlyRelease", "performer"));
    fixture.addEntry("PerformerOfInterest", catalogueFact("chartMatchedAtThirdTrack", "performer"));
    // An entry that belongs to another user, while the oracle is told that the user is "dj"; the
    // two have to agree on how it is treated.
    fixture.addEntry("GenreOfInterest", 3, 1, false, "someone else");
    fixture.addEntry("GenreOfInterest", 5);
    ASSERT_TRUE(fixture.save());
    setSwitches(true, true, false, true);
    checkSince(kNow.addSecs(-400 * kDay));
    auto robot = run();
    ASSERT_TRUE(robot->succeeded()) << robot->error().localizedDescription().toStdString();
    EXPECT_GE(requestsOn("/catalog/releases"), 4);

    // The dates are those the robot really asked for, so the oracle reads the same pages; whether
    // the dates themselves are right is the subject of the date window test.
    const Window w = window();
    const QJsonObject job{
        {"base", store().baseUrl()},
        {"database", fixture.path()},
        {"user", "dj"},
        {"releasesFrom", w.releasesFrom},
        {"releasesTo", w.releasesTo},
        {"chartsFrom", w.chartsFrom},
        {"chartsTo", w.chartsTo},
        {"switches",
         QJsonObject{{"artist", true}, {"remixer", true}, {"label", false}, {"genre", true}}}};
    QByteArray out, err;
    const int status = zv::test::runProcess(
        zv::test::systemPython(), {zv::test::sourcePath("tests/app/ofinterest/matching_oracle.py")},
        &out, &err, QJsonDocument(job).toJson());
    // The oracle compares its own result with the store file and answers through its exit status;
    // what it prints explains a difference.
    EXPECT_EQ(status, 0) << out.toStdString() << err.toStdString();
    const QJsonObject summary = QJsonDocument::fromJson(out).object();
    // Guards against agreement on nothing: both kinds of record must have been found.
    EXPECT_GT(summary.value("releases").toInt(), 0) << out.toStdString();
    EXPECT_GT(summary.value("charts").toInt(), 0) << out.toStdString();
}

} // namespace
