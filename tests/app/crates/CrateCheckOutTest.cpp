// The check-out from the crate screen against the sample store: the upload sheet's steps,
// what becomes of the crate after success and failure, the closing dialog, cancelling, and
// the crate tasks started from the screen.
#include "CrateScreenFixture.h"

#include "ZVCrateSyncController.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>

namespace {

using zv::test::AlertAnswer;
using zv::test::CrateScreenFixture;

// Uploads crates to the sample store through the upload button and checks the sheet, the crate,
// the dialogs and the web pages opened. Settings and dialog answers have to be in place before the
// click, because the flow reads them while it runs; the alerts shown are collected in alerts and
// the addresses opened in opened. SetUp listens to the progress bar and records its steps for the
// test to examine afterwards. The upload is over once actionsAllowed() is true again and the sheet
// is hidden, so tests wait for these before looking at the crate.
constexpr int kReleases = ZVCrateController::kReleasesSection;

const QString kDone
    = QStringLiteral("Crate uploaded successfully. Do you want to visit Trackmoor to pay for your "
                     "items?");

class CrateCheckOutTest : public CrateScreenFixture
{
protected:
    // Every determinate step of the sheet: its maximum, value and text.
    struct Step
    {
        int maximum;
        int value;
        QString text;
    };

    void SetUp() override
    {
        CrateScreenFixture::SetUp();
        QProgressBar *indicator = controller().uploadProgressIndicator();
        // With steps as the context object, Qt cuts the connection when that member is destroyed,
        // so a later signal cannot reach the captured fixture.
        QObject::connect(indicator, &QProgressBar::valueChanged, &steps, [this, indicator] {
            // A maximum of 0 is Qt's busy indicator, which has no step to record.
            if (indicator->maximum() > 0)
                recorded.append({indicator->maximum(), indicator->value(),
                                 controller().uploadProgressLabel()->text()});
        });
    }

    // Checks the current crate out and waits until the upload is over.
    void checkOut()
    {
        recorded.clear();
        controller().uploadButton()->click();
        EXPECT_FALSE(controller().actionsAllowed());
        ZV_WAIT_UNTIL(controller().actionsAllowed());
        ZV_WAIT_UNTIL(!controller().checkOutFlow().uploadSheet()->isVisible());
    }

    // Serves only as the context of the connection made in SetUp.
    QObject steps;
    QList<Step> recorded;
};

TEST_F(CrateCheckOutTest, ThreeItemsShowThreeStepsAndASuccessEmptiesTheCrate)
{
    const zv::ManagedObjectPtr held = crateWith(
        {item<ZVTrack>(1000020), item<ZVTrack>(1000021), item<ZVTrack>(1000022)}, "Set");
    buildSourceList();
    selectCrate(held);
    // Clearing is on, the closing dialog is suppressed and the remembered answer is not to visit,
    // so a success must empty the crate without an alert or a web page.
    defaults().setBool(true, QStringLiteral("clearCrateAfterCheckOut"));
    defaults().setBool(true, QStringLiteral("checkoutCompleteAlertSuppress"));
    defaults().setBool(false, QStringLiteral("visitTrakmoorAfterCheckout"));
    controller().uploadButton()->click();
    // The sheet is seen open first, so that the wait for it to hide proves that it closed and not
    // that it never appeared.
    ZV_WAIT_UNTIL(controller().checkOutFlow().uploadSheet()->isVisible());
    ZV_WAIT_UNTIL(controller().actionsAllowed());
    ZV_WAIT_UNTIL(!controller().checkOutFlow().uploadSheet()->isVisible());

    QList<Step> adding;
    for (const Step &step : recorded) {
        // Each item counts 100, so three items give a maximum of 300. Steps with another maximum
        // are left out.
        if (step.maximum == 300)
            adding.append(step);
    }
    ASSERT_EQ(adding.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(adding.at(i).value, 100 * (i + 1));
        EXPECT_FALSE(adding.at(i).text.isEmpty());
    }
    EXPECT_NE(adding.at(0).text, adding.at(1).text) << "each step tells its item";
    EXPECT_EQ(cart().size(), 3);
    EXPECT_EQ(held->countOfObjects("tracks"), 0) << "cleared after success";
    EXPECT_FALSE(context->hasChanges());
    EXPECT_TRUE(alerts.empty()) << "the dialog is suppressed and not visiting";
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(held->valueForKey("locked").toBool());
}

TEST_F(CrateCheckOutTest, AFailureKeepsTheCrateAndShowsTheFailedRelease)
{
    // The store names the release it refuses, so the test does not fix its identifier.
    const auto restricted
        = store().controlRoute("GET", "/catalogue")["restrictedRelease"].toInteger();
    const zv::ManagedObjectPtr other = crate(QStringLiteral("Other"));
    const zv::ManagedObjectPtr held
        = crateWith({item<ZVTrack>(1000020), item<ZVRelease>(restricted)}, "Set");
    buildSourceList();
    selectCrate(held);
    defaults().setBool(true, QStringLiteral("clearCrateAfterCheckOut"));
    // An answer is the index of the button and whether the box is ticked. Two are queued, and the
    // checks below read the last alert shown.
    answers = {{0, false}, {0, false}};
    recorded.clear();
    controller().uploadButton()->click();
    // Another crate becomes current while the upload runs.
    host->selectSourceListItem(rowOf(other).get());
    // Without this, finding the uploaded crate current at the end would not show that the failure
    // brought it back.
    ASSERT_EQ(controller().crate(), other);
    ZV_WAIT_UNTIL(controller().actionsAllowed());
    ASSERT_FALSE(alerts.empty());
    const zv::test::ShownAlert &failure = alerts.back();
    EXPECT_TRUE(failure.message.startsWith(QLatin1String("Upload failed for release \"")))
        << failure.message.toStdString();
    EXPECT_EQ(failure.buttons, QStringList({"OK"}));
    EXPECT_FALSE(failure.informative.isEmpty()) << "the store's reason";
    // One track and one release went in, and both must remain although clearing is switched on.
    EXPECT_EQ(held->countOfObjects("tracks") + held->countOfObjects("releases"), 2);
    // The failure leads the user to the culprit: the releases section, the row of the uploaded
    // crate, and the refused release as the only selected item.
    EXPECT_EQ(controller().selectionBar()->selectedSectionTag(), kReleases);
    EXPECT_EQ(host->selectedItem(), rowOf(held).get());
    const QList<ZVItemPtr> selected = list(kReleases)->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first()->identifier(), restricted);
    EXPECT_EQ(controller().crate(), held) << "the uploaded crate is shown again";
}

TEST_F(CrateCheckOutTest, TheClosingDialogOpensOnlyTheStoresWebSite)
{
    buildSourceList();
    // The cases overwrite this setting, so it is kept here and put back at the end.
    const QString site = defaults().stringForKey(QStringLiteral("defaultUrl"));
    struct Case
    {
        const char *name;
        bool suppressed;
        bool visit; // remembered
        // Plays no part where the dialog is suppressed.
        AlertAnswer answer;
        QString url;
        bool asked;
        bool opens;
        // The value expected in the setting after the call, not whether the call changed it: the
        // suppressed cases begin with true and keep it.
        bool storesSuppression;
    };
    // A ticked box counts only together with Visit. {1, true} opens nothing and leaves the
    // suppression false, while {0, true} opens the site and stores true. The last case has a
    // remembered visit, yet a file address must not be opened.
    const Case cases[] = {
        {"suppressed, not visiting", true, false, {}, site, false, false, true},
        {"suppressed, visiting", true, true, {}, site, false, true, true},
        {"Not Now with the box", false, false, {1, true}, site, true, false, false},
        {"Visit with the box", false, false, {0, true}, site, true, true, true},
        {"a setting that is no web address",
         true,
         true,
         {},
         "file:///etc/passwd",
         false,
         false,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        defaults().setBool(c.suppressed, QStringLiteral("checkoutCompleteAlertSuppress"));
        defaults().setBool(c.visit, QStringLiteral("visitTrakmoorAfterCheckout"));
        defaults().setString(c.url, QStringLiteral("defaultUrl"));
        alerts.clear();
        answers = {c.answer};
        opened.clear();
        controller().showCheckOutCompleteDialog(nullptr);
        EXPECT_EQ(!alerts.empty(), c.asked);
        if (c.asked) {
            EXPECT_EQ(alerts.front().message, kDone);
            EXPECT_EQ(alerts.front().buttons, QStringList({"Visit Trackmoor", "Not Now"}));
            EXPECT_EQ(alerts.front().suppression, QStringLiteral("Do not ask me again"));
        }
        EXPECT_EQ(opened, c.opens ? QList<QUrl>{QUrl(c.url)} : QList<QUrl>{});
        EXPECT_EQ(defaults().boolForKey("checkoutCompleteAlertSuppress"), c.storesSuppression);
    }
    defaults().setString(site, QStringLiteral("defaultUrl"));
}

TEST_F(CrateCheckOutTest, CancellingClosesTheSheetAndAllowsTheCommandsAgain)
{
    const zv::ManagedObjectPtr held = crateWith({item<ZVTrack>(1000020)}, "Set");
    buildSourceList();
    selectCrate(held);
    defaults().setBool(true, QStringLiteral("clearCrateAfterCheckOut"));
    controller().uploadButton()->click();
    // Checked without a wait: the sheet is open and the commands are barred as soon as the click
    // returns.
    ASSERT_TRUE(controller().checkOutFlow().uploadSheet()->isVisible());
    EXPECT_FALSE(controller().actionsAllowed());
    QMenu *menu = rowOf(held)->contextMenu();
    for (QAction *action : menu->actions()) {
        // The Sort entries are not checked; every other command of the row must be disabled during
        // the upload.
        if (!action->isSeparator() && !action->text().startsWith(QLatin1String("Sort"))) {
            EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
        }
    }
    controller().uploadCancelButton()->click();
    EXPECT_TRUE(controller().actionsAllowed());
    EXPECT_FALSE(controller().checkOutFlow().uploadSheet()->isVisible());
    EXPECT_TRUE(controller().uploadButton()->isEnabled());
    // Gives replies still under way time to arrive. They must not clear the crate, although
    // clearing is on, nor raise an alert.
    zv::test::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(held->countOfObjects("tracks"), 1);
    EXPECT_FALSE(held->valueForKey("locked").toBool());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(CrateCheckOutTest, SyncFromTheCrateRowStartsItsSheetOnThatCrate)
{
    const zv::ManagedObjectPtr held = crate(QStringLiteral("Set"));
    buildSourceList();
    QMenu *menu = rowOf(held)->contextMenu();
    for (QAction *action : menu->actions()) {
        if (action->text() == QLatin1String("Sync with Trackmoor"))
            action->trigger();
    }
    // The sync controller is found as a descendant of the crate controller, and one trigger must
    // create exactly one.
    const QList<ZVCrateSyncController *> syncs
        = controller().findChildren<ZVCrateSyncController *>();
    ASSERT_EQ(syncs.size(), 1);
    EXPECT_EQ(syncs.first()->crate(), held);
    // Lets the sync finish before the fixture is torn down.
    ZV_WAIT_UNTIL(syncs.first()->isDone());
}

} // namespace
