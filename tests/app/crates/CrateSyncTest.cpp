// The task sheet and the synchronisation of a crate from the sample store's cart: what the
// sheet says, what enters the crate and in which format, what is listed as not imported.
#include "CrateStoreFixture.h"

#include "ZVCrateSyncController.h"

#include <QTableWidget>

namespace {

using zv::test::CrateStoreFixture;

// Fills the store's cart, runs a synchronisation into a new crate and compares what was recorded
// on the way with what the crate holds at the end. start() hooks the recorders to the controller
// and returns while the run goes on, so each test that uses it waits for isDone() before reading
// results. Carts, switches and passwords must be in place before start(). The recorded lists are
// not emptied between runs, so a test makes one run only.
const QString kReleaseLines = QStringLiteral("/en-US/xml/purchase/orderItems/release");
const QString kChartLines = QStringLiteral("/en-US/xml/purchase/orderItems/chart");

class CrateSyncTest : public CrateStoreFixture
{
protected:
    // Starts a run into a new crate, recording the sheet's texts, determinate progress and the
    // closing dialog's rows.
    void start(ZVCrateSyncController &sync, const QString &name = QStringLiteral("Synced"))
    {
        // Stands in for showing the closing dialog: its rows are read as "name | reason" and the
        // call returns at once, so nobody has to close it. A run that needs no dialog leaves
        // dialogs empty.
        sync.setDialogRunner([this](QDialog *dialog) {
            auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("itemsNotSyncedView"));
            ASSERT_TRUE(table);
            QStringList rows;
            for (int row = 0; row < table->rowCount(); ++row)
                rows.append(table->item(row, 0)->text() + QStringLiteral(" | ")
                            + table->item(row, 1)->text());
            dialogs.append(rows);
        });
        // The connection lasts as long as sync, which is a local of the test and so goes before
        // the lists this lambda writes to.
        QObject::connect(&sync, &ZVModalTaskController::progressTextChanged,
                         [this](const QString &text) { texts.append(text); });
        QObject::connect(&sync, &ZVModalTaskController::progressChanged,
                         [this](double value, double maximum, bool indeterminate) {
                             // Indeterminate stretches and a maximum of 0 are left out, so the
                             // list holds only real steps.
                             if (!indeterminate && maximum > 0)
                                 progress.append({value, maximum});
                         });
        target = crate(name);
        // Comes last, so the first texts the run sends are already recorded.
        sync.syncCrate(target);
    }

    static QStringList fetching(const QStringList &texts)
    {
        return texts.filter(QStringLiteral("Fetching"));
    }

    // Looks the entry up by item alone, so it does not tell which crate holds it. An item in no
    // crate gives an empty string, and the comparison fails instead of a null entry being read.
    QString formatOf(const ZVItemPtr &held)
    {
        const zv::ManagedObjectPtr entry = ZVCrateUtils::objectForItem(*held);
        return entry ? entry->valueForKey(QStringLiteral("audioFormat")).toString() : QString();
    }

    zv::ManagedObjectPtr target;
    QStringList texts;
    QList<QPair<double, double>> progress;
    QList<QStringList> dialogs;
};

TEST_F(CrateSyncTest, CancellingAndClosingTwiceChangeNothingMore)
{
    ZVCrateSyncController sync;
    ASSERT_TRUE(sync.sheet());
    EXPECT_FALSE(sync.cancelButton()->normalImage().isNull());
    EXPECT_FALSE(sync.cancelButton()->rolloverImage().isNull());
    EXPECT_EQ(sync.cancelButton()->toolTip(), QStringLiteral("Cancel sync"));
    sync.showSheet();
    EXPECT_TRUE(sync.sheet()->isVisible());
    sync.cancel();
    // The second cancel() and, below, the second closeSheet() must do no harm.
    sync.cancel();
    EXPECT_TRUE(sync.cancelled());
    EXPECT_TRUE(sync.sheet()->isVisible()) << "the task closes the sheet, not the button";
    sync.closeSheet();
    sync.closeSheet();
    EXPECT_FALSE(sync.sheet()->isVisible());
}

TEST_F(CrateSyncTest, AnEmptyCartShowsTheThreeFetchingTextsAndNoDialog)
{
    ZVCrateSyncController sync;
    start(sync);
    ZV_WAIT_UNTIL(sync.isDone());
    // All three kinds are asked for, in this order, even when each turns out empty.
    EXPECT_EQ(texts,
              QStringList({"Fetching tracks...", "Fetching releases...", "Fetching charts..."}));
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_FALSE(sync.sheet()->isVisible());
}

TEST_F(CrateSyncTest, LinesEnterInTheirFormatAndRefusedOnesAreListed)
{
    // The store names the release it refuses, so the number is not written into the test.
    const qint64 restricted
        = store().controlRoute("GET", "/catalogue")["restrictedRelease"].toInteger();
    // Already in another crate: refused by the purchase rules and listed with their reason.
    crateWith({item<ZVTrack>(1000024)}, QStringLiteral("Elsewhere"));
    // Two of these six lines are refused: track 1000024 and the restricted release. That leaves
    // three tracks and one chart to enter.
    seedCart({{"track", 1000020, "wav"},
              {"track", 1000021, "m4a"},
              {"track", 1000022, "flac"},
              {"track", 1000024, "mp3"},
              {"release", restricted, "mp3"},
              {"chart", 500002, "wav"}});
    ZVCrateSyncController sync;
    start(sync);
    ZV_WAIT_UNTIL(sync.isDone());

    EXPECT_EQ(formatOf(item<ZVTrack>(1000020)), QStringLiteral("wav"));
    // The cart's m4a is called mp4 in the crate.
    EXPECT_EQ(formatOf(item<ZVTrack>(1000021)), QStringLiteral("mp4"));
    EXPECT_EQ(formatOf(item<ZVTrack>(1000022)), QStringLiteral("mp3")) << "unknown: the default";
    EXPECT_EQ(formatOf(item<ZVChart>(500002)), QStringLiteral("wav"));
    EXPECT_EQ(target->countOfObjects(QStringLiteral("tracks")), 3);
    EXPECT_FALSE(context->hasChanges()) << "every entry is saved";
    ASSERT_EQ(dialogs.size(), 1);
    // Rows follow the order of fetching, so the refused track stands before the refused release.
    ASSERT_EQ(dialogs[0].size(), 2);
    EXPECT_TRUE(
        dialogs[0][0].endsWith(QStringLiteral("| This item is already in one of your crates")));
    EXPECT_TRUE(
        dialogs[0][1].endsWith(QStringLiteral("| This item is not available in your territory")));
    // Four track lines are validated although three enter: the refused one is counted as well.
    EXPECT_EQ(texts.filter(QStringLiteral("Validating track - \"")).size(), 4);
    EXPECT_EQ(texts.filter(QStringLiteral("Validating chart - \"")).size(), 1);
}

TEST_F(CrateSyncTest, TrackLinesInTwoPagesShowTheProgressTwice)
{
    QList<zv::test::CartLine> lines;
    for (qint64 t = 1000020; t < 1000030; ++t)
        lines.append({"track", t, "mp3"});
    seedCart(lines);
    ZVCrateSyncController sync;
    start(sync);
    ZV_WAIT_UNTIL(sync.isDone());
    QList<QPair<double, double>> expected;
    // Ten lines come as pages of 8 and 2, and each page starts again from 0 with its own maximum:
    // (0, 800) to (800, 800) is 9 steps, then (0, 200) to (200, 200) is 3.
    for (const int count : {8, 2}) {
        for (int i = 0; i <= count; ++i)
            expected.append({i * 100.0, count * 100.0});
    }
    EXPECT_EQ(progress, expected);
    EXPECT_EQ(target->countOfObjects(QStringLiteral("tracks")), 10);
}

TEST_F(CrateSyncTest, CancelDuringTheReleaseFetchClosesOnItsAnswerAndKeepsTheTracks)
{
    seedCart({{"track", 1000020, "mp3"}, {"release", 300003, "mp3"}});
    zv::test::SampleStoreSwitch slow;
    slow.path = kReleaseLines;
    // Holds back the answer about releases, so that cancel() falls while the request is still
    // open.
    slow.delay = 0.5;
    ASSERT_TRUE(store().addSwitch(slow));
    ZVCrateSyncController sync;
    start(sync);
    ZV_WAIT_UNTIL(texts.contains(QStringLiteral("Fetching releases...")));
    sync.cancel();
    EXPECT_TRUE(sync.sheet()->isVisible());
    ZV_WAIT_UNTIL(sync.isDone());
    EXPECT_FALSE(sync.sheet()->isVisible());
    // The track was added before the cancel and stays; the release in the late answer is dropped,
    // and the charts are not asked for at all.
    EXPECT_EQ(target->countOfObjects(QStringLiteral("tracks")), 1);
    EXPECT_EQ(target->countOfObjects(QStringLiteral("releases")), 0);
    EXPECT_FALSE(paths().contains(kChartLines));
    EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(CrateSyncTest, ALogInMidRunStartsOverWithoutListingWhatThisRunAdded)
{
    seedCart({{"track", 1000020, "mp3"}, {"track", 1000021, "wav"}, {"release", 300003, "mp3"}});
    zv::test::SampleStoreSwitch signedOut;
    signedOut.path = kReleaseLines;
    // Only one request for releases is answered this way; after the log-in the same request
    // succeeds.
    signedOut.count = 1;
    signedOut.message = zv::test::SampleStoreSwitch::Message{
        QStringLiteral("error"), QStringLiteral("registrationAlertForm"), {}, {}, {}, {}};
    ASSERT_TRUE(store().addSwitch(signedOut));
    passwords = {QStringLiteral("secret")};
    ZVCrateSyncController sync;
    start(sync);
    ZV_WAIT_UNTIL(sync.isDone());
    ASSERT_EQ(prompts.size(), 1);
    // The run begins again at the tracks, not at the request that was refused.
    EXPECT_EQ(fetching(texts),
              QStringList({"Fetching tracks...", "Fetching releases...", "Fetching tracks...",
                           "Fetching releases...", "Fetching charts..."}));
    // On the second pass both tracks are already in the crate, put there by the first. They must
    // be neither listed as refused nor added twice, so the count below is 2, not 4.
    EXPECT_TRUE(sync.itemsNotSynced().isEmpty());
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(target->countOfObjects(QStringLiteral("tracks")), 2);
    EXPECT_EQ(target->countOfObjects(QStringLiteral("releases")), 1);
    EXPECT_EQ(formatOf(item<ZVTrack>(1000021)), QStringLiteral("wav"));
}

} // namespace
