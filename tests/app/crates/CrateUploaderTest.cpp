// The crate uploader against the sample store: what it sends (the store's record), what the
// cart holds afterwards, what the user is asked, and what the delegate hears.
#include "CrateStoreFixture.h"

#include "ZVCrateUploader.h"

namespace {

using zv::test::CartLine;
using zv::test::CrateStoreFixture;

// Uploads crates to the sample store and checks each run from three sides: the calls to the
// delegate, the requests the store recorded and the cart it ends with. A run reads the order
// details, clears the cart if told to, adds the items one by one, then reads the cart lines by
// kind and corrects formats that differ. Recorder turns the delegate's calls into strings, and
// upload() drives one run to its end. Answers, passwords and switches must be set before upload(),
// since the run uses them up as it goes.
const QString kOrderDetails = QStringLiteral("/en-US/xml/purchase/orders/detail");
const QString kClear = QStringLiteral("/purchase/orders/clear");
const QString kAdd = QStringLiteral("/en-US/xml/purchase/orders/addOrderItem");
const QString kConfirm = QStringLiteral("/en-US/xml/purchase/orders/confirmAddOrderItem");
const QString kTrackLines = QStringLiteral("/en-US/xml/purchase/orderItems/track");
const QString kReleaseLines = QStringLiteral("/en-US/xml/purchase/orderItems/release");
const QString kChartLines = QStringLiteral("/en-US/xml/purchase/orderItems/chart");
const QString kUpdate = QStringLiteral("/en-US/xml/purchase/orderItems/updateAudioFormat");
const QString kLogin = QStringLiteral("/en-US/xml/account/authentication/login");

// Bought by the default account; not bought; a release and a chart holding no bought track.
constexpr qint64 kBoughtTrack = 1000001;
constexpr qint64 kTrack = 1000020;
constexpr qint64 kRelease = 300003;
constexpr qint64 kChart = 500002;

// Records what the uploader says, and whether the crate was locked at each start.
class Recorder : public QObject, public ZVCrateUploaderDelegate
{
public:
    // Two starts are exempt from the lock check: the very first, and the one that directly follows
    // a "Checking" event. Every other start must find the crate locked, and one miss keeps
    // lockedAtEveryStart false for the rest of the run.
    void uploadDidStart(ZVCrateUploader *uploader, const QString &task, int totalTasks,
                        bool isIndeterminate) override
    {
        // The crate is locked right after the first start is told.
        if (!events.isEmpty() && !events.last().startsWith(QLatin1String("Checking")))
            lockedAtEveryStart
                = lockedAtEveryStart
                  && uploader->crate()->valueForKey(QStringLiteral("locked")).toBool();
        // Written as task|total|indeterminate with the flag as 0 or 1, for example "Checking
        // Trackmoor crate...|0|1".
        events.append(QStringLiteral("%1|%2|%3").arg(task).arg(totalTasks).arg(isIndeterminate));
    }
    void uploadDidFinish(ZVCrateUploader *) override { end(QStringLiteral("finished")); }
    void uploadWasCancelled(ZVCrateUploader *) override { end(QStringLiteral("cancelled")); }
    // An end without an item, such as a cancelled password prompt, is written as "failed nil".
    void uploadDidFail(ZVCrateUploader *, const ZVItemPtr &item) override
    {
        end(QStringLiteral("failed %1")
                .arg(item ? QString::number(item->identifier()) : QStringLiteral("nil")));
    }
    // All three endings pass through here. ends is a list and not a single value, so a run that
    // ended twice would show two entries.
    void end(const QString &how)
    {
        ends.append(how);
        events.append(how);
    }

    QStringList events;
    QStringList ends;
    bool lockedAtEveryStart = true;
};

class CrateUploaderTest : public CrateStoreFixture
{
protected:
    // Uploads the crate and waits for its end; the crate is unlocked and the run over.
    void upload(const zv::ManagedObjectPtr &held)
    {
        // Tests with several cases call upload() repeatedly, so each run starts with an empty
        // record.
        recorder.events.clear();
        recorder.ends.clear();
        recorder.lockedAtEveryStart = true;
        // Kept in a member so that a test can still ask for error() after the run.
        uploader = std::make_unique<ZVCrateUploader>(&recorder);
        uploader->uploadCrate(held);
        ZV_WAIT_UNTIL(!recorder.ends.isEmpty());
        // By the time an end has been told, the lock must be off and the run over, whichever way
        // it ended.
        EXPECT_FALSE(held->valueForKey(QStringLiteral("locked")).toBool());
        EXPECT_FALSE(uploader->running());
        EXPECT_TRUE(recorder.lockedAtEveryStart);
    }

    // Gives the cart as sorted "kind id" strings without formats, so a comparison does not depend
    // on the order of the lines. Charts sort before releases, and releases before tracks.
    QStringList kinds() const
    {
        QStringList found;
        for (const CartLine &line : cart())
            found.append(QStringLiteral("%1 %2").arg(line.kind).arg(line.itemId));
        std::sort(found.begin(), found.end());
        return found;
    }

    // Declared before uploader and so destroyed after it: the uploader is given a pointer to this
    // object.
    Recorder recorder;
    std::unique_ptr<ZVCrateUploader> uploader;
};

TEST_F(CrateUploaderTest, AnEmptyCrateAndCartGoStraightToTheVerification)
{
    upload(crate(QStringLiteral("Empty")));
    EXPECT_EQ(recorder.events, QStringList({"Checking Trackmoor crate...|0|1",
                                            "Verifying audio format...|0|1", "finished"}));
    // With nothing to add, one check and three reads are sent. No clear is requested and no
    // question asked, because the cart is empty.
    EXPECT_EQ(paths(), QStringList({kOrderDetails, kTrackLines, kReleaseLines, kChartLines}));
    EXPECT_TRUE(alerts.empty());
}

TEST_F(CrateUploaderTest, AFullCartIsClearedOrAppendedToAsTheUserSays)
{
    struct Case
    {
        const char *name;
        bool remembered;  // "Do not ask me again" ticked before
        bool clear;       // the answer (asked or remembered)
        bool tickBox;     // tick the box this time
        QStringList cart; // what the cart holds afterwards
    };
    const QStringList both{"chart 500002", "track 1000020", "track 1000021"};
    const QStringList crateOnly{"chart 500002", "track 1000020"};
    const Case cases[] = {
        {"Clear", false, true, false, crateOnly},
        {"Append", false, false, false, both},
        {"Clear, box ticked", false, true, true, crateOnly},
        {"remembered Clear", true, true, false, crateOnly},
        {"remembered Append", true, false, false, both},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store().reset();
        logIn();
        seedCart({{QStringLiteral("track"), 1000021, QStringLiteral("mp3")}});
        // Cleared after the log-in and the seeding, so paths() holds only what the upload itself
        // sends.
        store().clearRequests();
        defaults().setBool(c.remembered, QStringLiteral("clearTrackmoorCrateAlertSuppress"));
        // A remembered Append is stored as false, the same value as when nothing is remembered;
        // the suppress flag above tells the two apart.
        defaults().setBool(c.remembered && c.clear, QStringLiteral("clearTrackmoorCrate"));
        alerts.clear();
        // Button 0 is Clear and button 1 is Append. In the remembered cases no alert appears and
        // this answer goes unused.
        answers = {{c.clear ? 0 : 1, c.tickBox}};
        // The crates of the case before must go first, since an item already in a crate is refused
        // by another.
        for (const auto &entry : all("VirtualCrate"))
            context->deleteObject(entry);
        upload(crateWith({item<ZVTrack>(kTrack), item<ZVChart>(kChart)}));

        EXPECT_EQ(recorder.ends, QStringList({"finished"}));
        ASSERT_EQ(alerts.size(), c.remembered ? 0u : 1u);
        if (!c.remembered) {
            EXPECT_EQ(alerts[0].message,
                      QStringLiteral("There are already items in your Trackmoor crate. Do you "
                                     "wish to append too or clear your crate?"));
            EXPECT_EQ(alerts[0].buttons, QStringList({"Clear", "Append"}));
            EXPECT_EQ(alerts[0].suppression, QStringLiteral("Do not ask me again"));
        }
        EXPECT_EQ(paths().contains(kClear), c.clear);
        // The cart held track 1000021 beforehand; it is still there after Append and gone after
        // Clear.
        EXPECT_EQ(kinds(), c.cart);
        EXPECT_EQ(defaults().boolForKey(QStringLiteral("clearTrackmoorCrateAlertSuppress")),
                  c.remembered || c.tickBox);
        // The box is ticked only in a case that answers Clear, so the remembered choice must be
        // true.
        if (c.tickBox) {
            EXPECT_TRUE(defaults().boolForKey(QStringLiteral("clearTrackmoorCrate")));
        }
    }
}

TEST_F(CrateUploaderTest, OnlyLinesWhoseEntryHasAnotherFormatAreCorrected)
{
    // Lines already in the cart: one of an item in another crate (wav there), one of no
    // crate's item, one whose entry has the store's spelling of mp4.
    defaults().setString(QStringLiteral("wav"), QStringLiteral("defaultAudioFormat"));
    // An entry takes the default format in force when it is added, so this one becomes wav and the
    // crate made after the next line gets mp4.
    crateWith({item<ZVTrack>(1000030)}, QStringLiteral("Other"));
    defaults().setString(QStringLiteral("mp4"), QStringLiteral("defaultAudioFormat"));
    const zv::ManagedObjectPtr held
        = crateWith({item<ZVTrack>(kTrack), item<ZVRelease>(kRelease), item<ZVTrack>(1000031)});
    const zv::ManagedObjectPtr mp3 = ZVCrateUtils::objectForItem(*item<ZVTrack>(1000031));
    mp3->setValue(QStringLiteral("mp3"), QStringLiteral("audioFormat"));
    // The store numbers the lines in this order, from 700001 to 700003; what the upload adds
    // continues at 700004.
    seedCart({{QStringLiteral("track"), 1000030, QStringLiteral("mp3")},
              {QStringLiteral("track"), 1000040, QStringLiteral("flac")},
              {QStringLiteral("track"), kTrack, QStringLiteral("m4a")}});
    store().clearRequests();
    answers = {{1, false}}; // Append

    upload(held);

    EXPECT_EQ(recorder.ends, QStringList({"finished"}));
    QStringList updates;
    for (const auto &request : store().requests()) {
        if (request.path == kUpdate)
            updates.append(request.formValue(QStringLiteral("audioFormat")) + QLatin1Char(' ')
                           + request.formValue(QStringLiteral("orderItemId")));
    }
    // Newest first: the release (700005) and the track 1000031 (700004) were added now.
    EXPECT_EQ(updates, QStringList({"wav 700001", "m4a 700005"}));
    // Line by line: 1000030 turns to wav after its entry in the other crate; 1000040 has no entry
    // and keeps flac; m4a already matches mp4 for kTrack; 1000031 is mp3 on both sides; the
    // release's mp4 is sent as m4a.
    const QList<CartLine> expected{{"track", 1000030, "wav"},
                                   {"track", 1000040, "flac"},
                                   {"track", kTrack, "m4a"},
                                   {"track", 1000031, "mp3"},
                                   {"release", kRelease, "m4a"}};
    EXPECT_EQ(cart(), expected);
    EXPECT_EQ(recorder.events.filter(QStringLiteral("Updating audio format - ")).size(), 2);
    // The total of 2 counts only the lines that need correcting, not all five.
    EXPECT_TRUE(recorder.events.filter(QStringLiteral("Updating audio format - "))
                    .first()
                    .endsWith(QStringLiteral("|2|0")));
}

TEST_F(CrateUploaderTest, ManyTrackLinesAreReadOverTwoPages)
{
    QList<ZVItemPtr> tracks;
    for (qint64 t = 1000020; t < 1000030; ++t)
        tracks.append(item<ZVTrack>(t));
    const zv::ManagedObjectPtr held = crateWith(tracks);
    upload(held);
    EXPECT_EQ(recorder.ends, QStringList({"finished"}));
    // Every track goes in with a request of its own, while the lines are read back a page at a
    // time.
    EXPECT_EQ(paths().count(kAdd), 10);
    QStringList pages;
    for (const auto &request : store().requests()) {
        if (request.path == kTrackLines)
            pages.append(request.queryValue(QStringLiteral("pageNumber")));
    }
    EXPECT_EQ(pages, QStringList({"1", "2"}));
    EXPECT_EQ(paths().count(kUpdate), 0);
    EXPECT_TRUE(recorder.events.contains(QStringLiteral("Uploading - item 1000025|10|0")));
}

TEST_F(CrateUploaderTest, ABoughtItemGoesInOnlyWhenTheUserConfirms)
{
    struct Case
    {
        const char *name;
        int button; // No, Yes, Cancel
        QStringList cart;
        QStringList ends;
    };
    // No leaves out the bought track and carries on with the next, Yes adds both, and Cancel ends
    // the run before the second track is sent.
    const Case cases[] = {
        {"No", 0, {"track 1000020"}, {"finished"}},
        {"Yes", 1, {"track 1000001", "track 1000020"}, {"finished"}},
        {"Cancel", 2, {}, {"cancelled"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store().reset();
        logIn();
        store().clearRequests();
        alerts.clear();
        answers = {{c.button, false}};
        for (const auto &entry : all("VirtualCrate"))
            context->deleteObject(entry);
        // The bought track first: tracks go in the order they entered the crate.
        defaults().setBool(true, QStringLiteral("addAlreadyPurchasedItems"));
        // Set before crateWith() adds the bought track. The single alert expected below is the one
        // raised by the upload.
        defaults().setBool(true, QStringLiteral("supressAlreadyPurchasedWarning"));
        upload(crateWith({item<ZVTrack>(kBoughtTrack), item<ZVTrack>(kTrack)}));
        // Gives a late callback time to arrive; a second end would then show up in ends.
        zv::test::spinEventLoop(std::chrono::milliseconds(200));

        EXPECT_EQ(recorder.ends, c.ends) << "nothing follows the end";
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, QStringLiteral("Confirm purchase"));
        EXPECT_EQ(alerts[0].informative,
                  QStringLiteral("You have already purchased the item item 1000001.  Are you "
                                 "sure you want to buy it again?"));
        EXPECT_EQ(alerts[0].buttons, QStringList({"No", "Yes", "Cancel"}));
        EXPECT_EQ(kinds(), c.cart);
        EXPECT_EQ(paths().contains(kConfirm), c.button == 1);
        if (c.button == 2) {
            // The question comes in answer to the first add, so after Cancel nothing more is sent,
            // not even the reading of the lines.
            EXPECT_EQ(paths(), QStringList({kOrderDetails, kAdd}));
        }
    }
}

TEST_F(CrateUploaderTest, ItemsTheCartHoldsAreSkippedAndRefusalsFailWithTheirItem)
{
    const zv::ManagedObjectPtr held = crateWith({item<ZVTrack>(kTrack), item<ZVTrack>(1000021)});
    seedCart({{QStringLiteral("track"), kTrack, QStringLiteral("mp3")}});
    answers = {{1, false}}; // Append
    upload(held);
    EXPECT_EQ(recorder.ends, QStringList({"finished"}));
    // Track 1000020 was in the cart already and stands there once, not twice.
    EXPECT_EQ(kinds(), QStringList({"track 1000020", "track 1000021"}));

    struct Case
    {
        const char *name;
        // Runs after the store's reset and the log-in, so the switch it sets is in place for the
        // upload.
        std::function<void()> prepare;
        qint64 item;
    };
    const auto restricted
        = store().controlRoute("GET", "/catalogue")["restrictedRelease"].toInteger();
    const Case cases[] = {
        {"outside the territory", [] {}, restricted},
        {"a confirmation on another host",
         [] {
             // The confirmation's link leads to another host. The run must fail on that item and
             // send no confirmation, even with Yes as the prepared answer.
             zv::test::SampleStoreSwitch refusal;
             refusal.path = kAdd;
             refusal.count = 1;
             refusal.message = zv::test::SampleStoreSwitch::Message{
                 QStringLiteral("confirm"),
                 QStringLiteral("alreadyPurchasedForm"),
                 {},
                 {},
                 {},
                 {{QStringLiteral("Continue"),
                   QStringLiteral("http://elsewhere.example/en-US/xml/purchase/orders/"
                                  "confirmAddOrderItem?trackId=1000022")}}};
             ASSERT_TRUE(store().addSwitch(refusal));
         },
         1000022},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store().reset();
        logIn();
        c.prepare();
        alerts.clear();
        answers = {{1, false}}; // Yes
        for (const auto &entry : all("VirtualCrate"))
            context->deleteObject(entry);
        // The two branches have different pointer types, so both are turned into ZVItemPtr to give
        // the expression one type.
        const ZVItemPtr refused = c.item == restricted ? ZVItemPtr(item<ZVRelease>(c.item))
                                                       : ZVItemPtr(item<ZVTrack>(c.item));
        upload(crateWith({refused}));
        EXPECT_EQ(recorder.ends, QStringList({QStringLiteral("failed %1").arg(c.item)}));
        EXPECT_TRUE(uploader->error());
        EXPECT_FALSE(paths().contains(kConfirm));
    }
}

TEST_F(CrateUploaderTest, ARefusedLogInAsksAgainAndSendsTheWholeCrate)
{
    // With Clear remembered, no question is asked about the chart that is in the cart.
    defaults().setBool(true, QStringLiteral("clearTrackmoorCrateAlertSuppress"));
    defaults().setBool(true, QStringLiteral("clearTrackmoorCrate"));
    const zv::ManagedObjectPtr held
        = crateWith({item<ZVTrack>(kTrack), item<ZVTrack>(1000021), item<ZVTrack>(1000022),
                     item<ZVRelease>(kRelease)});
    // The store forgets the session after the first add: the next asks for the account.
    zv::test::SampleStoreSwitch signedOut;
    signedOut.path = kAdd;
    signedOut.count = 1;
    signedOut.message = zv::test::SampleStoreSwitch::Message{
        QStringLiteral("error"), QStringLiteral("registrationAlertForm"), {}, {}, {}, {}};
    seedCart({{QStringLiteral("chart"), kChart, QStringLiteral("mp3")}});
    store().clearRequests();
    ASSERT_TRUE(store().addSwitch(signedOut));
    // Handed out one for each prompt: the first is refused, which brings the second prompt with
    // its failed flag set.
    passwords = {QStringLiteral("wrong"), QStringLiteral("secret")};

    upload(held);

    EXPECT_EQ(recorder.ends, QStringList({"finished"}));
    const QList<QPair<QString, bool>> expectedPrompts{
        {QStringLiteral("Trackmoor account details required"), false},
        {QStringLiteral("Failed to log in to Trackmoor"), true}};
    EXPECT_EQ(prompts, expectedPrompts);
    EXPECT_EQ(paths().count(kLogin), 2);
    EXPECT_EQ(paths().count(kClear), 2) << "cleared at the first check and after the log-in";
    // After the log-in the upload begins again with a cleared cart, so all four items are there
    // once each and the seeded chart is gone.
    EXPECT_EQ(kinds(),
              QStringList({"release 300003", "track 1000020", "track 1000021", "track 1000022"}));
}

TEST_F(CrateUploaderTest, ACancelledPromptEndsTheUploadWithoutAnItem)
{
    // Without cookies the store no longer knows the account, so the first request already asks for
    // a log-in. passwords is empty here, and the prompt then answers as if it had been cancelled.
    ZVCookieJar::sharedJar().deleteAllCookies();
    const zv::ManagedObjectPtr held = crateWith({item<ZVTrack>(kTrack)});
    upload(held);
    EXPECT_EQ(recorder.ends, QStringList({"failed nil"}));
    ASSERT_EQ(prompts.size(), 1);
    // No log-in is sent without a password, and the request is not repeated.
    EXPECT_EQ(paths(), QStringList({kOrderDetails}));
}

} // namespace
