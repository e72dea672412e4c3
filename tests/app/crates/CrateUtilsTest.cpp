// The crate rules against a real store file: what may enter a crate and what the user is
// asked, releases replacing their tracks, crate names, the default crate with its notices
// (to a notification service of our own on a private bus) and the crate menus.
#include "CrateFixture.h"

#include "ZVCrateEntities.h"
#include "ZVCrateExtensions.h"

#include "desktop/DesktopNotifier.h"

#include "support/TestSupport.h"

#include <QAction>
#include <QDBusConnection>
#include <QMenu>

namespace {

using zv::test::AlertAnswer;
using zv::test::CrateFixture;

// Stands in for the desktop's notification daemon and records the notices.
class FakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Kept in order of arrival. The service lives for the whole suite, so notices from an earlier
    // test stay here until a test clears the list.
    QList<QPair<QString, QString>> notices; // summary, body

public Q_SLOTS:
    // QtDBus derives the D-Bus signature from these parameter types, so they must stay in step
    // with the Notify call of the interface named above, even though just the summary and body are
    // used.
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        // The size after the append serves as the notice id, so the first notice after an empty
        // list gets 1 and an answer of 0 cannot occur.
        notices.append({summary, body});
        return uint(notices.size());
    }
    // Accepts the call and does nothing: the notice stays in the list and no NotificationClosed
    // signal is sent.
    void CloseNotification(uint) {}
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

Q_SIGNALS:
    // Declared so that the exported object offers the signals of the interface; the fake itself
    // does not emit them.
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);
};

// Adds a notifier per test to the crate fixture, and one fake service per suite for that notifier
// to talk to. Tests that look at notices have to allow for these different lifetimes.
class CrateUtilsTest : public CrateFixture
{
protected:
    // The base has to run first, because the application object dereferenced here must exist
    // before the notifier can be hung on it.
    void installEnvironment() override
    {
        CrateFixture::installEnvironment();
        application->desktopNotifier = &notifier;
    }

    static void SetUpTestSuite()
    {
        // A connection under its own name is separate from the shared
        // QDBusConnection::sessionBus(), so the fake can own the service name as a bus client of
        // its own.
        bus() = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QDBusConnection::SessionBus, QStringLiteral("fake-notifications")));
        service() = std::make_unique<FakeNotificationService>();
        // The object is registered before the service name, so that whoever sees the name appear
        // finds an object that answers. If either step fails, the assertion stops the suite's
        // set-up.
        ASSERT_TRUE(bus()->registerObject(zv::DesktopNotifier::kObjectPath, service().get(),
                                          QDBusConnection::ExportAllSlots
                                              | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(bus()->registerService(zv::DesktopNotifier::kServiceName));
    }
    // Undoes the set-up in reverse: the name goes first so no new caller is directed here, then
    // the object, then the fake itself. Our QDBusConnection is dropped before disconnectFromBus,
    // since Qt keeps a connection open while an object still refers to it.
    static void TearDownTestSuite()
    {
        bus()->unregisterService(zv::DesktopNotifier::kServiceName);
        bus()->unregisterObject(zv::DesktopNotifier::kObjectPath);
        service().reset();
        bus().reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
    }
    // A function-local static is built on first use, and the returned reference lets the suite
    // set-up fill it and the tear-down empty it. The pointer is null outside that span; service()
    // below works the same way.
    static std::unique_ptr<QDBusConnection> &bus()
    {
        static std::unique_ptr<QDBusConnection> connection;
        return connection;
    }
    static std::unique_ptr<FakeNotificationService> &service()
    {
        static std::unique_ptr<FakeNotificationService> fake;
        return fake;
    }

    // Waits until the notifier has heard from the service about every notice it posted.
    void settleNotices()
    {
        // The notifier is new for each test while the list of notices is not, so the two counts
        // can meet only if the list was empty when the test began.
        ZV_WAIT_UNTIL(notifier.pendingCount() == int(service()->notices.size()));
    }

    // The application is given the address of this member, so code under test that posts through
    // the application reaches this notifier.
    zv::DesktopNotifier notifier;
};

// --- adding to a crate -----------------------------------------------------------------------

struct AddCase
{
    // One row of the table: the name goes into the failure trace, the next five flags set the
    // scene, the answer is queued for the question, and the rest is what must hold afterwards.
    const char *name;
    bool inAnotherCrate;
    bool locked;
    bool bought;
    bool addAlreadyPurchased;
    bool suppressed;
    // The second member tells whether the suppression box is ticked. Rows that expect no question
    // leave the answer at its default.
    AlertAnswer answer; // 0 Buy, 1 Cancel
    bool added;
    // Kept apart from the result, since an item can go in without a question and can also be
    // refused without one.
    bool asked;
    // The two keys afterwards.
    bool addAlreadyPurchasedAfter;
    bool suppressedAfter;
};

// Runs every row through addToCrate and checks five things: the entry, the count in the crate, the
// question, the two stored keys and, for an added item, the attributes of its entry.
TEST_F(CrateUtilsTest, AddToCrateFollowsTheRulesAndStoresTheAnswers)
{
    // The ticked rows show how an answer is remembered. Buy leaves addAlreadyPurchasedItems true
    // and sets the suppression key, which is the state of "bought, suppressed", where the item
    // goes in unasked. Cancel turns addAlreadyPurchasedItems off as well, which is the state of
    // "bought, not allowed, suppressed", where the item is refused unasked. Cancel without the
    // tick changes neither key.
    const AddCase cases[] = {
        {"a new item", false, false, false, false, false, {}, true, false, false, false},
        {"in another crate", true, false, false, false, false, {}, false, false, false, false},
        {"locked crate", false, true, false, false, false, {}, false, false, false, false},
        {"bought, not allowed: silent",
         false,
         false,
         true,
         false,
         false,
         {},
         false,
         false,
         false,
         false},
        {"bought, Buy", false, false, true, true, false, {0, false}, true, true, true, false},
        {"bought, Cancel", false, false, true, true, false, {1, false}, false, true, true, false},
        {"bought, Buy, box ticked",
         false,
         false,
         true,
         true,
         false,
         {0, true},
         true,
         true,
         true,
         true},
        {"bought, Cancel, box ticked",
         false,
         false,
         true,
         true,
         false,
         {1, true},
         false,
         true,
         false,
         true},
        {"bought, suppressed", false, false, true, true, true, {}, true, false, true, true},
        {"bought, not allowed, suppressed",
         false,
         false,
         true,
         false,
         true,
         {},
         false,
         false,
         false,
         true},
    };
    // All rows share one store, so each takes a fresh identifier, starting with 1000101. A reused
    // one could already be in a crate or already be bought from an earlier row.
    qint64 identifier = 1000100;
    for (const AddCase &c : cases) {
        SCOPED_TRACE(c.name);
        ++identifier;
        // Both keys are set again for each row because a ticked answer in an earlier row
        // overwrites them.
        defaults().setBool(c.addAlreadyPurchased, QStringLiteral("addAlreadyPurchasedItems"));
        defaults().setBool(c.suppressed, QStringLiteral("supressAlreadyPurchasedWarning"));
        alerts.clear();
        answers = {c.answer};
        const zv::ManagedObjectPtr target
            = crate(QStringLiteral("Target %1").arg(identifier), c.locked);
        ZVTrackPtr track = item<ZVTrack>(identifier);
        // The item is put into the other crate by addToCrate itself, so the store holds a genuine
        // entry. The target crate must then refuse the item although the target is empty.
        if (c.inAnotherCrate) {
            ASSERT_TRUE(
                ZVCrateUtils::addToCrate(crate(QStringLiteral("Other %1").arg(identifier)), track));
        }
        if (c.bought)
            bought(identifier);

        // A refusal comes back as a null entry, which is what the bool conversion below tests.
        const zv::ManagedObjectPtr entry = ZVCrateUtils::addToCrate(target, track);

        EXPECT_EQ(bool(entry), c.added);
        EXPECT_EQ(target->countOfObjects(QStringLiteral("tracks")), c.added ? 1 : 0);
        // This one is an assertion because the lines below index alerts[0], which would be out of
        // range without an alert.
        ASSERT_EQ(alerts.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(alerts[0].message, QStringLiteral("You have already purchased this track, "
                                                        "are you sure you want to buy it "
                                                        "again?"));
            EXPECT_EQ(alerts[0].buttons,
                      QStringList({QStringLiteral("Buy"), QStringLiteral("Cancel")}));
            EXPECT_EQ(alerts[0].suppression, "Do not ask me again");
        }
        // Checked for rows without a question too, so that a silent path which writes the keys is
        // caught.
        EXPECT_EQ(defaults().boolForKey(QStringLiteral("addAlreadyPurchasedItems")),
                  c.addAlreadyPurchasedAfter);
        EXPECT_EQ(defaults().boolForKey(QStringLiteral("supressAlreadyPurchasedWarning")),
                  c.suppressedAfter);
        if (entry) {
            // No setter is called in this test, so these attributes must have been filled in by
            // addToCrate.
            EXPECT_EQ(entry->valueForKey(QStringLiteral("identifier")).toLongLong(), identifier);
            EXPECT_EQ(entry->valueForKey(QStringLiteral("audioFormat")).toString(), "mp3");
            EXPECT_EQ(entry->valueForKey(QStringLiteral("currencyId")).toString(), "1");
            EXPECT_EQ(entry->valueForKey(QStringLiteral("user")).toString(), "dj");
            EXPECT_TRUE(
                entry->valueForKey(QStringLiteral("dateAddedToCrate")).toDateTime().isValid());
            // Looks the crate up again from the item, which shows that the entry is linked to the
            // crate and not just counted in it.
            EXPECT_EQ(ZVCrateUtils::crateForItem(*track), target);
            EXPECT_FALSE(context->hasChanges()) << "the entry is saved";
        }
    }
}

// Neither item is itself marked as bought: one bought track inside is enough to raise the
// question, and the wording depends on the type of the item.
TEST_F(CrateUtilsTest, BoughtReleasesAndChartsAreAskedAboutInTheirOwnWords)
{
    // Without this key a bought item is refused silently and there would be no question to
    // compare.
    defaults().setBool(true, QStringLiteral("addAlreadyPurchasedItems"));
    bought(1000202);
    // Just the second of the two tracks is bought, so the check has to look past the first one.
    const ZVReleasePtr held = release(300200, {1000201, 1000202});
    ZVChartPtr chart = item<ZVChart>(500200);
    chart->setTracks({item<ZVTrack>(1000202)});
    // Cancel both times and no box ticked, so the first answer cannot suppress the second
    // question.
    answers = {{1, false}, {1, false}};
    const zv::ManagedObjectPtr target = crate(QStringLiteral("Target"));
    EXPECT_FALSE(ZVCrateUtils::addToCrate(target, held));
    EXPECT_FALSE(ZVCrateUtils::addToCrate(target, chart));
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("You have already purchased a track in this "
                                                "release, are you sure you want to buy it?"));
    EXPECT_EQ(alerts[1].message, QStringLiteral("You have already purchased a track in this "
                                                "chart, are you sure you want to buy it?"));
}

// Adding a release takes its single tracks out of whichever crates hold them, lists them in one
// alert, and leaves other tracks alone.
TEST_F(CrateUtilsTest, AReleaseReplacesItsTracksInEveryCrate)
{
    const ZVReleasePtr whole = release(300300, {1000301, 1000302, 1000303});
    const QList<ZVTrackPtr> tracks = whole->tracks();
    const zv::ManagedObjectPtr first = crate(QStringLiteral("First"));
    // The markup and the ampersand must appear unchanged in the alert text, so the name may be
    // neither escaped nor stripped on its way there.
    const zv::ManagedObjectPtr second = crate(QStringLiteral("<b>Second</b> & co"));
    ASSERT_TRUE(ZVCrateUtils::addToCrate(first, tracks[0]));
    ASSERT_TRUE(ZVCrateUtils::addToCrate(second, tracks[2]));
    // This track does not belong to the release and serves as the control: it has to survive the
    // replacement.
    ASSERT_TRUE(ZVCrateUtils::addToCrate(first, item<ZVTrack>(1000399)));
    // Tracks 1000301 and 1000303 are in crates and 1000302 is in none, so two of the three are
    // found, across both crates.
    EXPECT_EQ(ZVCrateUtils::tracksInCrateForRelease(*whole).size(), 2);
    answers = {{0, true}};

    const zv::ManagedObjectPtr target = crate(QStringLiteral("Target"));
    const zv::ManagedObjectPtr entry = ZVCrateUtils::addToCrate(target, whole);

    ASSERT_TRUE(entry);
    EXPECT_EQ(target->countOfObjects(QStringLiteral("releases")), 1);
    EXPECT_EQ(first->countOfObjects(QStringLiteral("tracks")), 1) << "the other track stays";
    EXPECT_EQ(second->countOfObjects(QStringLiteral("tracks")), 0);
    // Of the three track entries just 1000399 is left in the store, so the replaced ones were
    // deleted and not merely detached from their crates.
    EXPECT_EQ(all("TrackInCrate").size(), 1);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("The following items in your crates have been "
                                                "replaced by the item you just added."));
    // One line per replaced track, holding its title and the crate it came from, each ended by a
    // line break, including the last.
    EXPECT_EQ(alerts[0].informative,
              QStringLiteral("item 1000301 (First)\nitem 1000303 (<b>Second</b> & co)\n"));
    EXPECT_EQ(alerts[0].suppression, QStringLiteral("Do not inform me again"));
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("supressCrateReplaceTracksInfo")));

    // No tracks to replace: no notice, even with the box left alone.
    defaults().setBool(false, QStringLiteral("supressCrateReplaceTracksInfo"));
    // Cleared because the alert of the first release is still listed and would hide whether a new
    // one came.
    alerts.clear();
    EXPECT_TRUE(ZVCrateUtils::addToCrate(target, release(300301, {1000311})));
    EXPECT_TRUE(alerts.empty());
}

// The number is the lowest one not in use, not the count plus one: with 1 and 3 taken the next is
// 2, and once that is made the next is 4.
TEST_F(CrateUtilsTest, CrateNamesTakeTheFirstFreeNumberAndAreMatchedAsTheyStand)
{
    EXPECT_EQ(ZVCrateUtils::countOfCrates(), 0);
    EXPECT_EQ(ZVCrateUtils::nextCrateName(), QStringLiteral("My Crate 1"));
    crate(QStringLiteral("My Crate 1"));
    crate(QStringLiteral("My Crate 3"));
    EXPECT_EQ(ZVCrateUtils::nextCrateName(), QStringLiteral("My Crate 2"));
    // addCrate picks the name by the same rule as nextCrateName, stores the crate at once and does
    // not make it the default.
    const zv::ManagedObjectPtr made = ZVCrateUtils::addCrate();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("My Crate 2"));
    EXPECT_FALSE(made->valueForKey(QStringLiteral("default")).toBool());
    EXPECT_TRUE(made->valueForKey(QStringLiteral("dateCreated")).toDateTime().isValid());
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(ZVCrateUtils::nextCrateName(), QStringLiteral("My Crate 4"));
    EXPECT_EQ(ZVCrateUtils::countOfCrates(), 3);

    // Both kinds of quote and a percent sign would upset a predicate put together by pasting the
    // name in as text, so the template has to pass it as a value.
    const QString quoted = QStringLiteral("O'Neil \"100%\"");
    const zv::ManagedObjectPtr named = crate(quoted);
    // A name that is the beginning of the quoted one, to show that the match is on the whole name.
    crate(QStringLiteral("O'Neil"));
    zv::Error error;
    const QList<zv::ManagedObjectPtr> found = ZVExtensions::fetchUsingTemplate(
        *context, QStringLiteral("crateForName"), {{QStringLiteral("NAME"), quoted}}, &error);
    EXPECT_FALSE(error);
    EXPECT_EQ(found, QList<zv::ManagedObjectPtr>({named}));
}

// Each helper has to give a harmless answer when there is no application to supply a store,
// instead of dereferencing it.
TEST_F(CrateUtilsTest, WithoutAStoreNothingIsAddedOrNamed)
{
    application.reset();
    const ZVTrackPtr track = item<ZVTrack>(1000401);
    // With no store the answer is that the item is already held, which is the answer that keeps it
    // from being added.
    EXPECT_TRUE(ZVCrateUtils::crateContainsItem(*track));
    EXPECT_FALSE(ZVCrateUtils::hasItemAlreadyBeenPurchased(*track));
    // A null string, not an empty one, marks that no name could be made.
    EXPECT_TRUE(ZVCrateUtils::nextCrateName().isNull());
    EXPECT_FALSE(ZVCrateUtils::addCrate());
    EXPECT_EQ(ZVCrateUtils::countOfCrates(), 0);
    // The missing list is distinct from an empty one: callers have to test the result before they
    // use it, as the menu tests below do with ASSERT_TRUE.
    EXPECT_FALSE(ZVCrateUtils::menuItemsForItem(track, nullptr, {}));
}

// --- the default crate -----------------------------------------------------------------------

TEST_F(CrateUtilsTest, NoDefaultCrateIsToldWhetherOrNotNoticesAreWanted)
{
    // The alert is an error the user must see, so it does not depend on the notify flag. The same
    // track identifier can serve twice because neither call stores it.
    for (bool notify : {false, true}) {
        alerts.clear();
        ZVCrateUtils::addItemToDefaultCrate(item<ZVTrack>(1000501), notify);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, QStringLiteral("No default crate has been set"));
        EXPECT_EQ(alerts[0].informative,
                  QStringLiteral("Unable to add item as a default crate has not been set.  To "
                                 "set a default crate, right-click on a crate and select the "
                                 "option \"Set as Default Crate\"."));
    }
    settleNotices();
    EXPECT_TRUE(service()->notices.isEmpty());
    EXPECT_TRUE(all("TrackInCrate").isEmpty());
}

// Five tracks calls lead to two notices: one for the wanted addition and one for the item already
// held. The quiet addition, the cancelled purchase and the locked crate lead to none.
TEST_F(CrateUtilsTest, NoticesFollowOnlyARealAdditionOrARefusedPurchase)
{
    // The list is shared by the suite, and the exact comparison at the end needs it to hold this
    // test's notices alone.
    service()->notices.clear();
    // The last argument makes this the default crate; the one before it leaves the crate unlocked.
    const zv::ManagedObjectPtr standard = crate(QStringLiteral("Default"), false, true);
    const ZVTrackPtr first = item<ZVTrack>(1000601);
    // Added without a notice, so the crate's final count is two although just one addition is
    // reported.
    ZVCrateUtils::addItemToDefaultCrate(first, false);
    ZVCrateUtils::addItemToDefaultCrate(item<ZVTrack>(1000602), true);
    // Already in the crate: the purchase rules refuse it, with their reason.
    ZVCrateUtils::addItemToDefaultCrate(first, true);
    // Accepted by the purchase rules but refused by the crate: no notice at all.
    defaults().setBool(true, QStringLiteral("addAlreadyPurchasedItems"));
    bought(1000603);
    answers = {{1, false}};
    ZVCrateUtils::addItemToDefaultCrate(item<ZVTrack>(1000603), true);
    // Locked only now, since the earlier calls need a crate that accepts items.
    standard->setValue(true, QStringLiteral("locked"));
    ZVCrateUtils::addItemToDefaultCrate(item<ZVTrack>(1000604), true);

    EXPECT_EQ(standard->countOfObjects(QStringLiteral("tracks")), 2);
    // Notices arrive asynchronously. After the two expected ones the loop runs for another 100 ms,
    // so that an unwanted third has time to show up and fail the comparison.
    ZV_WAIT_UNTIL(service()->notices.size() >= 2);
    zv::test::spinEventLoop(std::chrono::milliseconds(100));
    const QList<QPair<QString, QString>> expected{
        {QStringLiteral("Track added to crate"),
         QStringLiteral("Track added to crate \"Default\".")},
        {QStringLiteral("Track not added to crate"),
         QStringLiteral("This item is already in one of your crates.")}};
    EXPECT_EQ(service()->notices, expected);
}

// --- the menus -------------------------------------------------------------------------------

TEST_F(CrateUtilsTest, AddToCrateItemsShowWhyAnItemCannotGoIn)
{
    // Created in the reverse of their name order, so finding "A locked" first below shows that the
    // menu goes by name and not by creation.
    const zv::ManagedObjectPtr open = crate(QStringLiteral("B open"));
    const zv::ManagedObjectPtr locked = crate(QStringLiteral("A locked"), true);
    QObject owner;
    QList<zv::ManagedObjectPtr> chosen;
    // Records the crate behind a triggered menu item, which the last part of the test uses to
    // check that the callback is reached.
    auto action
        = [&](QAction *menuItem) { chosen.append(ZVCrateUtils::crateOfMenuItem(menuItem)); };
    auto tooltipOf = [](const QAction *menuItem) {
        // Qt answers the text for an action without a tooltip of its own.
        return menuItem->toolTip() == menuItem->text() ? QString() : menuItem->toolTip();
    };

    struct Case
    {
        const char *name;
        ZVItemPtr item;
        bool boughtAllowed;
        // In menu order, so the locked crate comes first although it was created second.
        QList<bool> enabled; // locked crate, open crate
        QString tooltip;     // of the open crate's item
        bool alertImage;
    };
    bought(1000702);
    const ZVReleasePtr boughtRelease = release(300700, {1000702});
    ZVTrackPtr outside = item<ZVTrack>(1000703);
    outside->setIsValidTerritory(false);
    ZVChartPtr boughtChart = item<ZVChart>(500700);
    boughtChart->setTracks({item<ZVTrack>(1000702)});
    // The icon goes with a warning, not with a refusal: a bought item that may still be added has
    // an enabled item with icon and tooltip, while a refused one is disabled and has the tooltip
    // alone.
    const Case cases[] = {
        {"a new track", item<ZVTrack>(1000701), false, {false, true}, {}, false},
        {"outside the territory",
         outside,
         false,
         {false, false},
         QStringLiteral("This item is not available in your territory"),
         false},
        {"a bought track, not allowed: the purchase rules refuse it",
         item<ZVTrack>(1000702),
         false,
         {false, false},
         QStringLiteral("You have already purchased this item"),
         false},
        {"a bought track, allowed",
         item<ZVTrack>(1000702),
         true,
         {false, true},
         QStringLiteral("You have already purchased this track"),
         true},
        {"a release with a bought track",
         boughtRelease,
         true,
         {false, true},
         QStringLiteral("This release contains a track you have already purchased"),
         true},
        {"a chart with a bought track",
         boughtChart,
         true,
         {false, true},
         QStringLiteral("This chart contains a track you hae already purchased"),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew per row, because the same bought track is refused with the key off and merely
        // warned about with it on.
        defaults().setBool(c.boughtAllowed, QStringLiteral("addAlreadyPurchasedItems"));
        const auto items = ZVCrateUtils::menuItemsForItem(c.item, &owner, action);
        ASSERT_TRUE(items);
        ASSERT_EQ(items->size(), 2);
        EXPECT_EQ(items->at(0)->text(), QStringLiteral("Add to crate \"A locked\""));
        EXPECT_EQ(ZVCrateUtils::crateOfMenuItem(items->at(0)), locked);
        EXPECT_EQ(ZVCrateUtils::crateOfMenuItem(items->at(1)), open);
        EXPECT_EQ(QList<bool>({items->at(0)->isEnabled(), items->at(1)->isEnabled()}), c.enabled);
        EXPECT_EQ(tooltipOf(items->at(1)), c.tooltip);
        EXPECT_EQ(!items->at(1)->icon().isNull(), c.alertImage);
        // The lock alone gives no reason, and the lock comes before the purchase state.
        if (c.enabled[1]) {
            EXPECT_EQ(tooltipOf(items->at(0)), QString());
            EXPECT_TRUE(items->at(0)->icon().isNull());
        }
    }

    const ZVTrackPtr track = item<ZVTrack>(1000704);
    // Made without a parent, so the test owns the menu and deletes it at the end.
    QMenu *menu = ZVCrateUtils::menuForItem(track, nullptr, action);
    EXPECT_EQ(menu->title(), QStringLiteral("Crates"));
    // QMenu hides the tooltips of its actions by default, and the reasons would then never be
    // seen.
    EXPECT_TRUE(menu->toolTipsVisible());
    ASSERT_EQ(menu->actions().size(), 2);
    // Index 1 is the open crate. Nothing was triggered before, so the list must hold exactly that
    // one crate.
    menu->actions().at(1)->trigger();
    EXPECT_EQ(chosen, QList<zv::ManagedObjectPtr>({open}));
    delete menu;
}

// The unsuitable crates stay in the menu but are disabled. Holding one of the moved items is
// enough: A has just the first and B just the second, C is locked, so D & E alone is enabled.
TEST_F(CrateUtilsTest, MoveItemsLeaveOutTheCratesHoldingTheItemsAndLockedOnes)
{
    const zv::ManagedObjectPtr a = crate(QStringLiteral("A"));
    const zv::ManagedObjectPtr b = crate(QStringLiteral("B"));
    const zv::ManagedObjectPtr c = crate(QStringLiteral("C"), true);
    // Qt reads a single ampersand in an action's text as a shortcut mark, so the title has to
    // double it for the name to show correctly.
    const zv::ManagedObjectPtr d = crate(QStringLiteral("D & E"));
    const ZVTrackPtr inA = item<ZVTrack>(1000801);
    const ZVTrackPtr inB = item<ZVTrack>(1000802);
    ASSERT_TRUE(ZVCrateUtils::addToCrate(a, inA));
    ASSERT_TRUE(ZVCrateUtils::addToCrate(b, inB));
    QObject owner;
    const auto items = ZVCrateUtils::moveMenuItemsForItems({inA, inB}, &owner, {});
    ASSERT_TRUE(items);
    QStringList titles;
    QList<bool> enabled;
    for (QAction *menuItem : *items) {
        titles.append(menuItem->text());
        enabled.append(menuItem->isEnabled());
    }
    EXPECT_EQ(titles, QStringList({"Move to crate \"A\"", "Move to crate \"B\"",
                                   "Move to crate \"C\"", "Move to crate \"D && E\""}));
    EXPECT_EQ(enabled, QList<bool>({false, false, false, true}));
}

// --- totals ----------------------------------------------------------------------------------

TEST_F(CrateUtilsTest, TotalsAreComputedFromTheEntriesAtEachRead)
{
    struct Case
    {
        const char *name;
        QString format;       // empty: no entries
        // The order has to match the list of keys below, since the two are compared position by
        // position.
        QList<double> values; // tracks, releases, charts, wav fee, total (currency 1)
    };
    // The total is the sum of the four before it: 1.5 + 9.0 + 20.0 + 23.0 = 53.5 for wav, and 30.5
    // for mp3, which has no fee.
    const Case cases[] = {
        {"empty", {}, {0.0, 0.0, 0.0, 0.0, 0.0}},
        {"wav", QStringLiteral("wav"), {1.5, 9.0, 20.0, 23.0, 53.5}},
        {"mp3", QStringLiteral("mp3"), {1.5, 9.0, 20.0, 0.0, 30.5}},
    };
    const QStringList keys{"tracksTotalPrice", "releasesTotalPrice", "chartsTotalPrice", "wavFee",
                           "totalPrice"};
    // One counter runs through all the items, so the wav row uses 1000901, 300902 and 500903 and
    // the mp3 row goes on from 904. A repeated item would be refused as already held.
    qint64 identifier = 900;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const zv::ManagedObjectPtr held = crate(QString::fromLatin1(c.name));
        if (!c.format.isEmpty()) {
            // Set before the items are added, because addToCrate stores an audio format on the
            // entry.
            defaults().setString(c.format, QStringLiteral("defaultAudioFormat"));
            ZVTrackPtr track = item<ZVTrack>(1000000 + ++identifier);
            track->setPriceUSD(1.5);
            track->setPriceGBP(1.0);
            ZVReleasePtr twelve = item<ZVRelease>(300000 + ++identifier);
            twelve->setNumberOfTracks(12);
            twelve->setPriceUSD(9.0);
            twelve->setPriceGBP(7.0);
            ZVChartPtr chart = item<ZVChart>(500000 + ++identifier);
            chart->setNumberOfTracks(30);
            chart->setPriceUSD(20.0);
            chart->setPriceGBP(15.0);
            for (const ZVItemPtr &added : QList<ZVItemPtr>{track, twelve, chart})
                ASSERT_TRUE(ZVCrateUtils::addToCrate(held, added));
        }
        QList<double> values;
        for (const QString &key : keys)
            values.append(ZVCrateExtensions::valueForKey(*held, key).toDouble());
        // Exact comparison works here because the prices and their sums can all be represented
        // exactly as doubles.
        EXPECT_EQ(values, c.values);
        const ZVCrateExtensions::Totals totals = ZVCrateExtensions::totals(*held);
        EXPECT_EQ((QList<double>{totals.tracks, totals.releases, totals.charts, totals.wavFee,
                                 totals.total}),
                  c.values);
        // A key that is not one of the derived totals gives an invalid QVariant, so it can be told
        // apart from a total of zero.
        EXPECT_FALSE(ZVCrateExtensions::valueForKey(*held, QStringLiteral("price")).isValid());
        // The crate was filled under currency 1. Changing the key afterwards gives 1.0 + 7.0 +
        // 15.0 = 23.0 from the GBP prices, so the total follows the key at the time of reading.
        if (c.format == QLatin1String("mp3")) {
            defaults().setString(QStringLiteral("2"), QStringLiteral("currencyId"));
            EXPECT_DOUBLE_EQ(ZVCrateExtensions::totalPrice(*held), 23.0);
            defaults().setString(QStringLiteral("1"), QStringLiteral("currencyId"));
        }
    }
}

// The typed accessors write the attributes the store, its predicates and the bindings read by
// name, and read back what is stored under those names; the values survive a save.
TEST_F(CrateUtilsTest, TheEntityAccessorsKeepTheStoredAttributes)
{
    const zv::ManagedObjectPtr held = crate(QStringLiteral("Accessors"));
    // A fixed UTC time in whole seconds, so the comparisons depend neither on the local time zone
    // nor on fractions of a second.
    const QDateTime when(QDate(2026, 12, 14), QTime(10, 30), Qt::UTC);
    ZVVirtualCrate::setName(*held, QStringLiteral("Renamed"));
    ZVVirtualCrate::setDefault(*held, true);
    ZVVirtualCrate::setLocked(*held, true);
    ZVVirtualCrate::setDateCreated(*held, when);
    ZVVirtualCrate::setShareID(*held, QStringLiteral("share-7"));
    ZVVirtualCrate::setShareURL(*held, QStringLiteral("http://127.0.0.1/crate/7"));
    ZVVirtualCrate::setShareValidUntil(*held, when.addDays(30));

    const ZVReleasePtr release = item<ZVRelease>(300321);
    defaults().setString(QStringLiteral("mp3"), QStringLiteral("defaultAudioFormat"));
    // A locked crate refuses items, so the lock is lifted for the add and put back afterwards, in
    // time for the check that expects it.
    ZVVirtualCrate::setLocked(*held, false);
    const zv::ManagedObjectPtr entry = ZVCrateUtils::addToCrate(held, release);
    ASSERT_TRUE(entry);
    ZVVirtualCrate::setLocked(*held, true);
    // Differs from the mp3 default set above, so reading back wav shows that the setter replaced
    // the stored format.
    ZVCrateEntry::setAudioFormat(*entry, QStringLiteral("wav"));
    ZVCrateEntry::setDateAddedToCrate(*entry, when);
    ZVCrateEntry::setCurrencyId(*entry, QStringLiteral("2"));
    ZVCrateEntry::setUser(*entry, QStringLiteral("dj"));
    ASSERT_TRUE(context->save());

    const zv::ManagedObjectPtr &crateBack = held;
    // The stored column is read through the typed getters where the table uses one, after the
    // save; the creation date is read by key.
    const struct
    {
        const char *key;
        QVariant stored;
        QVariant expected;
    } crateCases[] = {
        {"name", ZVVirtualCrate::name(*crateBack), QStringLiteral("Renamed")},
        {"default", ZVVirtualCrate::isDefault(*crateBack), true},
        {"locked", ZVVirtualCrate::isLocked(*crateBack), true},
        {"dateCreated", crateBack->valueForKey(QStringLiteral("dateCreated")), when},
        {"shareID", ZVVirtualCrate::shareID(*crateBack), QStringLiteral("share-7")},
        {"shareURL", ZVVirtualCrate::shareURL(*crateBack),
         QStringLiteral("http://127.0.0.1/crate/7")},
        {"shareValidUntil", ZVVirtualCrate::shareValidUntil(*crateBack), when.addDays(30)},
    };
    // Comparing the attribute by name as well catches a getter and setter that agree with each
    // other but use the wrong name.
    for (const auto &c : crateCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.stored, c.expected);
        EXPECT_EQ(crateBack->valueForKey(QString::fromLatin1(c.key)), c.expected);
    }

    // Finds the entry again from the release, not through the pointer that addToCrate returned.
    const zv::ManagedObjectPtr entryBack = ZVCrateUtils::objectForItem(*release);
    ASSERT_TRUE(entryBack);
    EXPECT_EQ(entryBack->objectForKey(QStringLiteral("virtualCrate")), crateBack);
    ASSERT_TRUE(ZVCrateEntry::object(*entryBack));
    // The typed form gives the item when the type fits and null when it does not, so a release
    // entry asked for as a track yields nothing.
    EXPECT_EQ(ZVCrateEntry::object<ZVRelease>(*entryBack)->identifier(), 300321);
    EXPECT_FALSE(ZVCrateEntry::object<ZVTrack>(*entryBack));
    EXPECT_EQ(ZVCrateEntry::audioFormat(*entryBack), QStringLiteral("wav"));
    const struct
    {
        const char *key;
        QVariant expected;
    } entryCases[] = {
        {"identifier", qint64(300321)},
        {"audioFormat", QStringLiteral("wav")},
        {"dateAddedToCrate", when},
        {"currencyId", QStringLiteral("2")},
        {"user", QStringLiteral("dj")},
    };
    for (const auto &c : entryCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(entryBack->valueForKey(QString::fromLatin1(c.key)), c.expected);
    }
}

} // namespace

#include "CrateUtilsTest.moc"
