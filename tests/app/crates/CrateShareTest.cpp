// Sharing a crate through the sample store's stand-in of the sharing service: the link view
// of a valid share without a request, a new share for an expired one, updates, cancel, copy,
// failures, and expiry dates read as UTC (also run with TZ=Asia/Tokyo).
#include "CrateFixture.h"

#include "AppControllerInterface.h"
#include "ZVCrateShareController.h"

#include "ZVChart.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "support/SampleStore.h"
#include "support/TestSupport.h"

#include "foundation/Json.h"

#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <QGuiApplication>
#include <QJsonArray>
#include <QTimeZone>

namespace {

using zv::test::CrateFixture;
using zv::test::SampleStore;

// The service and the settings get this same key, so requests are accepted. The failure test
// changes only the first digit in the settings, and the service then rejects the signature.
const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
const QString kCrates = QStringLiteral("/crate-sharing/crates");

// Each test starts with a service that holds no shares and with one crate of a track, a release
// and a chart. The crate has no share attributes until setShare() or a controller gives it some.
class CrateShareTest : public CrateFixture
{
protected:
    static SampleStore &store() { return SampleStore::shared(); }

    void SetUp() override
    {
        CrateFixture::SetUp();
        ASSERT_TRUE(store().isRunning());
        // The store is one object shared by the tests, so requests, switches and other state left
        // by an earlier test are dropped before the service is set up.
        store().reset();
        // The service's clock: shares made now are valid until 2030-01-31 00:00:00 UTC.
        store().controlRoute("POST", QStringLiteral("/crate-sharing"),
                             {{"clear", true}, {"key", kKey}, {"now", "2030-01-01 00:00:00"}});
        // Address and key must be in the settings before a controller shares the crate; without
        // either of them it shows its set-up view instead of sending a request.
        defaults().setString(store().baseUrl() + QStringLiteral("/crate-sharing"),
                             QStringLiteral("crateSharingUrl"));
        defaults().setString(kKey, QStringLiteral("crateSharingKey"));
        // The "&" here and the "ü" in the track name below are there to come back unchanged: they
        // would show faulty escaping or a wrong text encoding in the uploaded document.
        shared = crate(QStringLiteral("Shared & more"));
        ZVCrateUtils::addToCrate(shared, item<ZVTrack>(11, QStringLiteral("T ü")));
        ZVCrateUtils::addToCrate(shared, item<ZVRelease>(21));
        ZVCrateUtils::addToCrate(shared, item<ZVChart>(31));
    }
    void TearDown() override
    {
        // Both settings are removed before the base class tears down, so they don't reach tests
        // that expect no sharing service.
        defaults().removeObjectForKey(QStringLiteral("crateSharingUrl"));
        defaults().removeObjectForKey(QStringLiteral("crateSharingKey"));
        CrateFixture::TearDown();
    }

    // The service adds 30 days to its fixed clock: 2030-01-01 plus 30 days is 2030-01-31, midnight
    // UTC. With a fixed clock the tests can compare the exact moment.
    static QDateTime kValidUntil() { return QDateTime(QDate(2030, 1, 31), QTime(0, 0), Qt::UTC); }

    void setShare(const QString &id, const QDateTime &until)
    {
        // The three attributes make up one share. The link is a fixed old one, so a test can tell
        // whether a controller has kept or replaced it.
        shared->setValue(id, QStringLiteral("shareID"));
        shared->setValue(QStringLiteral("http://old/link"), QStringLiteral("shareURL"));
        shared->setValue(until, QStringLiteral("shareValidUntil"));
        // Saved here so that a later check for unsaved changes concerns only what the controller
        // wrote.
        context->save();
    }
    QString attribute(const char *key) const
    {
        // An attribute that isn't set comes back as an empty string, which is how the cancel test
        // recognises a crate without a share.
        return shared->valueForKey(QString::fromLatin1(key)).toString();
    }
    static int shareCount()
    {
        // Asks the service itself how many shares it holds, so a share can be seen there even when
        // the controller has dropped the answer.
        return int(store()
                       .controlRoute("GET", QStringLiteral("/crate-sharing"))["shares"]
                       .toArray()
                       .size());
    }

    zv::ManagedObjectPtr shared;
};

TEST_F(CrateShareTest, AValidShareOpensOnItsLinkWithoutARequest)
{
    // Two days from the real clock, not from the service's 2030 clock: whether a stored share is
    // still valid is decided here without asking the service.
    setShare(QStringLiteral("abc"), QDateTime::currentDateTimeUtc().addDays(2));
    store().clearRequests();
    ZVCrateShareController controller;
    controller.shareCrate(shared);
    EXPECT_EQ(controller.currentView(), controller.linkView());
    EXPECT_FALSE(controller.updateButton()->isHidden());
    EXPECT_EQ(controller.linkField()->text(), QStringLiteral("http://old/link"));
    EXPECT_TRUE(
        controller.validUntilLabel()->text().startsWith(QStringLiteral("Link valid until ")));
    // A request could still leave on a later turn of the loop, so the loop runs for a while before
    // the list of requests is checked to be empty.
    zv::test::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_TRUE(store().requests().isEmpty());

    // Copy Link: the link on the clipboard as text, the sheet closed.
    controller.copyLink();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://old/link"));
    EXPECT_TRUE(controller.isDone());
    EXPECT_FALSE(controller.sheet()->isVisible());
}

TEST_F(CrateShareTest, AnExpiredShareIsMadeAnewAndSavedAsUtc)
{
    // Expired an hour ago, whatever the local zone.
    setShare(QStringLiteral("old"), QDateTime::currentDateTimeUtc().addSecs(-3600));
    ZVCrateShareController controller;
    controller.shareCrate(shared);
    EXPECT_EQ(controller.currentView(), controller.progressView());
    ZV_WAIT_UNTIL(controller.currentView() == controller.linkView());
    EXPECT_NE(attribute("shareID"), QStringLiteral("old"));
    // The link ends with the new identifier, so both come from the same answer and not one from
    // the old share.
    EXPECT_TRUE(attribute("shareURL").endsWith(attribute("shareID")));
    EXPECT_EQ(shared->valueForKey(QStringLiteral("shareValidUntil")).toDateTime().toUTC(),
              kValidUntil());
    EXPECT_TRUE(controller.updateButton()->isHidden());
    EXPECT_EQ(controller.linkField()->text(), attribute("shareURL"));
    // The label gives the local date of the moment. Midnight UTC on 31 January is still 30 January
    // in zones behind UTC, so the expected text is converted in the same way.
    EXPECT_EQ(
        controller.validUntilLabel()->text(),
        QStringLiteral("Link valid until %1")
            .arg(QLocale().toString(kValidUntil().toLocalTime().date(), QLocale::ShortFormat)));
    EXPECT_FALSE(context->hasChanges()) << "the share is saved at once";

    // What the service holds is the crate's document.
    const QJsonArray shares
        = store().controlRoute("GET", QStringLiteral("/crate-sharing"))["shares"].toArray();
    ASSERT_EQ(shares.size(), 1);
    // The service keeps the content as a string that itself holds JSON, so it is parsed a second
    // time after the list of shares.
    const QVariantMap document
        = zv::readJsonObject(shares[0].toObject()["content"].toString().toUtf8());
    EXPECT_EQ(document.value("name").toString(), QStringLiteral("Shared & more"));
    EXPECT_EQ(document.value("version").toString(), QStringLiteral("1.0"));
    // value(0) on a missing or empty list gives an invalid value, so a wrong document fails the
    // comparison instead of stopping the test with a crash.
    EXPECT_EQ(document.value("tracks").toList().value(0).toMap().value("name").toString(),
              QStringLiteral("T ü"));
    EXPECT_EQ(document.value("releases").toList().value(0).toMap().value("type").toString(),
              QStringLiteral("release"));
    EXPECT_EQ(document.value("charts").toList().size(), 1);
    EXPECT_EQ(controller.crateAsDictonary(), document);
}

TEST_F(CrateShareTest, UpdateKeepsTheIdentifier)
{
    // The service must already know the identifier "kept", since an update goes to the path of an
    // existing share.
    store().controlRoute("POST", QStringLiteral("/crate-sharing"),
                         {{"seed", QJsonArray{QJsonObject{{"id", "kept"}, {"content", "{}"}}}}});
    setShare(QStringLiteral("kept"), QDateTime::currentDateTimeUtc().addDays(1));
    ZVCrateShareController controller;
    controller.shareCrate(shared);
    // The share is valid, so the link view is already open at this point. The wait below covers
    // the request only because update() leaves that view before it returns.
    controller.update();
    ZV_WAIT_UNTIL(controller.currentView() == controller.linkView());
    EXPECT_EQ(attribute("shareID"), QStringLiteral("kept"));
    EXPECT_TRUE(attribute("shareURL").endsWith(QStringLiteral("/kept")));
    EXPECT_EQ(shared->valueForKey(QStringLiteral("shareValidUntil")).toDateTime().toUTC(),
              kValidUntil());
    EXPECT_EQ(store().lastRequest().path, kCrates + QStringLiteral("/kept"));
}

TEST_F(CrateShareTest, CancelDropsALateAnswerAndAFailureKeepsTheShare)
{
    zv::test::SampleStoreSwitch slow;
    slow.path = kCrates;
    // The answer is held back for 0.3 seconds, so the cancel below comes while the request is
    // still on its way.
    slow.delay = 0.3;
    ASSERT_TRUE(store().addSwitch(slow));
    ZVCrateShareController controller;
    controller.shareCrate(shared);
    controller.cancel();
    EXPECT_TRUE(controller.isDone());
    EXPECT_FALSE(controller.sheet()->isVisible());
    ZV_WAIT_UNTIL(shareCount() == 1); // the service made its share all the same
    // Once the service has its share, the answer is due; these 300 ms let it arrive. The crate
    // must still have no identifier and no alert may have been raised.
    zv::test::spinEventLoop(std::chrono::milliseconds(300));
    EXPECT_TRUE(attribute("shareID").isEmpty());
    EXPECT_TRUE(alerts.empty());

    store().clearSwitches();
    // An expired share forces a request. A valid one would open on its link and never meet the
    // wrong key.
    setShare(QStringLiteral("old"), QDateTime::currentDateTimeUtc().addSecs(-60));
    defaults().setString(QStringLiteral("1123456789abcdef0123456789abcdef01234567"),
                         QStringLiteral("crateSharingKey"));
    ZVCrateShareController failing;
    failing.shareCrate(shared);
    ZV_WAIT_UNTIL(failing.isDone());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Failed to share crate"));
    EXPECT_EQ(alerts[0].informative, QStringLiteral("Invalid signature"));
    EXPECT_EQ(attribute("shareID"), QStringLiteral("old"));
    EXPECT_EQ(attribute("shareURL"), QStringLiteral("http://old/link"));
}

TEST_F(CrateShareTest, WithoutAServiceTheSheetSaysWhereToSetItUp)
{
    // Refers to the fixture's own list of opened panes. takeFirst() at the end of each case
    // removes the entry, so the next case can't pass on an old one.
    QStringList &shown = application->panes;
    const struct
    {
        const char *what;
        const char *url; // null: none set
        const char *key;
    } cases[] = {
        {"no service address", nullptr, "0123456789abcdef0123456789abcdef01234567"},
        {"no signing key", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        store().clearRequests();
        // This tests the pointer, not the text: only a null url removes the address. The second
        // case therefore has a service address and fails on the key alone.
        if (c.url)
            defaults().setString(store().baseUrl() + QStringLiteral("/crate-sharing"),
                                 QStringLiteral("crateSharingUrl"));
        else
            defaults().removeObjectForKey(QStringLiteral("crateSharingUrl"));
        defaults().setString(QString::fromLatin1(c.key), QStringLiteral("crateSharingKey"));
        ZVCrateShareController controller;
        controller.shareCrate(shared);
        ZV_WAIT_UNTIL(controller.currentView() == controller.setUpView());
        EXPECT_TRUE(alerts.empty()) << "no error alert for a service not set up";
        EXPECT_FALSE(controller.isDone());
        EXPECT_TRUE(store().requests().isEmpty());
        // The button is found by its object name and clicked with a real mouse event, so its
        // connection is tested too: one click closes the sheet and opens the "Crates" pane.
        auto *open = controller.setUpView()->findChild<QPushButton *>(
            QStringLiteral("openPreferencesButton"));
        ASSERT_TRUE(open);
        QTest::mouseClick(open, Qt::LeftButton);
        EXPECT_TRUE(controller.isDone());
        EXPECT_EQ(shown.takeFirst(), QStringLiteral("Crates"));
    }
}

} // namespace
