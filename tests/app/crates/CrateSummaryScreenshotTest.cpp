// The crate summary views and cells, and the export, share and import sheets, drawn by a real
// X server (Xvfb) and saved under screenshots/ for a person to see: the summary bar's text, the
// summary view's layout and backgrounds, the value transformer, the format cell's tint.
#include "CrateFixture.h"

#include "ZVCrateCategoryView.h"
#include "ZVCrateController.h"
#include "ZVCrateExportController.h"
#include "ZVCrateFormatCell.h"
#include "ZVCrateImportController.h"
#include "ZVCrateProgressView.h"
#include "ZVCrateShareController.h"
#include "foundation/UserDefaults.h"
#include "ZVCrateSummaryBar.h"
#include "ZVCrateSummaryView.h"
#include "ZVCrateValueTransformer.h"
#include "ZVSplitView.h"

#include "ListResources.h"
#include "ZVOfInterestFlagTransformer.h"
#include "ZVPlayedTransformer.h"
#include "ZVTheme.h"
#include "ZVView.h"

#include "ZVChart.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "support/TestSupport.h"
#include "support/Screenshots.h"

#include "ui/ValueTransformer.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

using zv::test::CrateFixture;

using zv::test::screenshotFolder;

// Shows crate widgets and sheets on screen, compares their texts, geometry and single pixels with
// exact expectations, and saves pictures of them. SetUp() prepares the defaults, the transformers
// and a main window that the application is pointed at. Several tests rest on the crate from
// pricedCrate(), so a change to its prices or format shifts the sums they expect. save() renders
// one widget by itself, while saveWindow() copies a rectangle of the screen and so picks up
// whatever stands over the main window.
class CrateSummaryTest : public CrateFixture
{
protected:
    void SetUp() override
    {
        CrateFixture::SetUp();
        // The list columns' images and transformers, as the application has them.
        zvInitListResources();
        ZVOfInterestFlagTransformer::registerOnce();
        zv::ValueTransformer::setValueTransformer(std::make_shared<ZVPlayedTransformer>(),
                                                  QStringLiteral("ZVPlayedTransformer"));
        // The amounts expected in the tests carry this "$"; TearDown() removes the key again.
        defaults().setObject(QVariantMap{{"1", "$"}}, QStringLiteral("currencySymbol"));
        window.setWindowTitle(QStringLiteral("Zarvel"));
        window.resize(900, 560);
        // A set size and position keep the rectangle that saveWindow() copies the same from run to
        // run.
        window.move(40, 40);
        window.setCentralWidget(new QLabel(QStringLiteral("crate screen"), &window));
        window.show();
        // The pointer leads to a member of this fixture, so it is good only for as long as the
        // fixture lives.
        application->window = &window;
    }
    void TearDown() override
    {
        defaults().removeObjectForKey(QStringLiteral("currencySymbol"));
        CrateFixture::TearDown();
    }

    // Builds a crate with one item of each kind, whose sums the tests rely on: 1.49 + 5.99 + 12.00
    // = 19.48 for the items, and $4.00 of WAV fee for the release's 4 tracks, 23.48 in all.
    zv::ManagedObjectPtr pricedCrate()
    {
        const zv::ManagedObjectPtr made = crate(QStringLiteral("Priced"));
        auto track = item<ZVTrack>(11, QStringLiteral("Night Drive"));
        track->setPriceUSD(1.49);
        track->setPrice(1.49);
        auto release = item<ZVRelease>(21, QStringLiteral("Deep Winter EP"));
        release->setPrice(5.99);
        release->setNumberOfTracks(4);
        auto chart = item<ZVChart>(31, QStringLiteral("Top 10"));
        chart->setPrice(12.0);
        ZVCrateUtils::addToCrate(made, track);
        // addToCrate() returns the crate entry, and the format is set on that entry, not on the
        // release. Only this entry is given wav here, so only its 4 tracks bring a fee.
        ZVCrateUtils::addToCrate(made, release)
            ->setValue(QStringLiteral("wav"), QStringLiteral("audioFormat"));
        ZVCrateUtils::addToCrate(made, chart);
        context->save();
        return made;
    }

    void save(QWidget &widget, const char *name)
    {
        // Lets pending layout and paint events run first; a grab taken at once could show a
        // half-arranged widget.
        zv::test::spinEventLoop(std::chrono::milliseconds(200));
        EXPECT_TRUE(widget.grab().toImage().save(screenshotFolder() + QLatin1Char('/')
                                                 + QString::fromLatin1(name)));
    }
    // Copies the main window from the screen with its frame, so a sheet lying over it is in the
    // picture too. The window must be visible, and anything else left open above it would be
    // copied as well.
    void saveWindow(const char *name)
    {
        zv::test::spinEventLoop(std::chrono::milliseconds(300));
        const QRect frame = window.frameGeometry();
        // Window 0 stands for the whole screen, which is why the rectangle is given in screen
        // coordinates.
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                                .toImage();
        EXPECT_TRUE(shot.save(screenshotFolder() + QLatin1Char('/') + QString::fromLatin1(name)));
    }

    QMainWindow window;
};

TEST_F(CrateSummaryTest, TransformerAndBarShowTheTotalsWhenHandedTheCrate)
{
    // Values that are not crates come back unchanged, whether text or number, and the transformer
    // works in one direction only.
    const ZVCrateValueTransformer total(QStringLiteral("totalPrice"));
    EXPECT_EQ(total.transformedValue(QStringLiteral("text")), QVariant(QStringLiteral("text")));
    EXPECT_EQ(total.transformedValue(42), QVariant(42));
    EXPECT_FALSE(total.allowsReverseTransformation());

    const zv::ManagedObjectPtr made = pricedCrate();
    EXPECT_EQ(total.transformedValue(QVariant::fromValue(made)).toString(),
              QStringLiteral("$23.48"));
    QWidget screen;
    auto *layout = new QVBoxLayout(&screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("crate lists")), 1);
    // Created without a parent, but adding it to the layout hands it to screen, which deletes it
    // at the end of the test.
    auto *bar = new ZVCrateSummaryBar;
    layout->addWidget(bar);
    screen.resize(760, 200);
    screen.show();
    bar->setCrate(made);
    EXPECT_EQ(bar->summaryLabel()->text(),
              QStringLiteral("Tracks: $1.49    Releases: $5.99    Charts: $12.00    WAV Fee: $4.00"
                             "    Total: $23.48"));
    // A new track shows once the crate is handed over again.
    auto added = item<ZVTrack>(12, QStringLiteral("Second"));
    added->setPrice(2.0);
    ZVCrateUtils::addToCrate(made, added);
    // The bar keeps the text made in setCrate() and does not follow the crate, so the old sum
    // still stands here. The second setCrate() gives 1.49 + 2.00 = 3.49 for the tracks and 23.48 +
    // 2.00 = 25.48 in total.
    EXPECT_TRUE(bar->summaryLabel()->text().startsWith(QStringLiteral("Tracks: $1.49")));
    bar->setCrate(made);
    EXPECT_TRUE(bar->summaryLabel()->text().startsWith(QStringLiteral("Tracks: $3.49")));
    EXPECT_TRUE(bar->summaryLabel()->text().endsWith(QStringLiteral("Total: $25.48")));
    save(screen, "crate-summary-bar.png");
    // Its top line is black, its background the image's.
    const QImage drawn = bar->grab().toImage();
    // Row 0 is the line. The middle row in the same column must differ, so a bar painted black all
    // over fails.
    EXPECT_EQ(drawn.pixelColor(3, 0), QColor(Qt::black));
    EXPECT_NE(drawn.pixelColor(3, drawn.height() / 2), QColor(Qt::black));
}

TEST_F(CrateSummaryTest, SummaryViewLaysOutItsBlocksAndFollowsTheApplicationState)
{
    struct Case
    {
        int height;
        int block;
    };
    // A block's height is (height - 74) / 3 rounded down, at most 100; the 74 are four spaces of
    // 10, the total's 24 and 10 below it. So 300 gives 226 / 3 = 75, 373 gives 299 / 3 = 99, 374
    // gives exactly 100, and 400 would give 108 but is held at 100.
    for (const Case &c : {Case{300, 75}, Case{400, 100}, Case{374, 100}, Case{373, 99}}) {
        const auto layout = ZVCrateSummaryView::layoutForSize(QSize(260, c.height));
        SCOPED_TRACE(c.height);
        EXPECT_EQ(layout.blocks[0].height(), c.block);
        EXPECT_EQ(layout.blocks[0].top(), 10);
        EXPECT_EQ(layout.blocks[1].top(), 10 + c.block + 10);
        EXPECT_EQ(layout.blocks[2].top(), 10 + 2 * (c.block + 10));
        EXPECT_EQ(layout.total, QRect(10, c.height - 34, 240, 24));
    }

    ZVCrateSummaryView view;
    view.resize(260, 400);
    view.show();
    // Without a crate the category blocks stay hidden; setCrate() brings them up.
    EXPECT_TRUE(view.tracksView()->isHidden());
    view.setCrate(pricedCrate());
    EXPECT_FALSE(view.tracksView()->isHidden());
    EXPECT_EQ(view.tracksView()->text(), QStringLiteral("Tracks: $1.49"));
    EXPECT_EQ(view.releasesView()->text(), QStringLiteral("Releases: $5.99"));
    EXPECT_EQ(view.chartsView()->text(), QStringLiteral("Charts: $12.00"));
    EXPECT_EQ(view.totalView()->text(), QStringLiteral("Total: $23.48"));
    EXPECT_EQ(view.tracksView()->geometry(), QRect(10, 10, 240, 100));
    // The category block: a square image on top, the label 5 below it.
    EXPECT_EQ(view.tracksView()->image()->geometry(), QRect(84, 0, 71, 71));
    // In the 240 by 100 block the label takes the lowest 24, from 76 on. With 5 between them the
    // image gets 100 - 24 - 5 = 71 each way, and is centred at (240 - 71) / 2 = 84, rounded down.
    EXPECT_EQ(view.tracksView()->label()->geometry(), QRect(0, 76, 240, 24));
    // The state is passed in directly, so the result does not hang on which window really has the
    // focus.
    view.applicationActiveStateChanged(true);
    save(view, "crate-summary-view.png");
    // Column 3 lies left of the blocks, which begin at 10, so the pixel shows the bare background.
    EXPECT_EQ(view.grab().toImage().pixelColor(3, 200),
              ZVCrateSummaryView::activeBackgroundColour());
    view.applicationActiveStateChanged(false);
    EXPECT_EQ(view.grab().toImage().pixelColor(3, 200),
              ZVCrateSummaryView::inactiveBackgroundColour());
    save(view, "crate-summary-view-inactive.png");
}

TEST_F(CrateSummaryTest, FormatCellIsTintedAndTheProgressFrameDrawn)
{
    QImage image(120, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read; drawing must be finished by
        // then.
        QPainter painter(&image);
        ZVCrateFormatCell::drawWithFrame(painter, image.rect(), QStringLiteral("wav"), nullptr);
    }
    // Text and arrow only, all in the tint: a bevel under them would take the tint as well
    // and leave one block of colour with the text hidden in it.
    const QColor tint = ZVTheme::theme().tablePrimaryTextColour();
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0)
                continue;
            // Faint pixels count as drawn too, although their colour is not compared.
            ++drawn;
            // Colours are stored multiplied by alpha, so low alpha loses precision: at 128 one
            // stored step is worth about 2 levels, which the tolerance of 2 covers, but at 10 it
            // is worth about 25.
            if (pixel.alpha() < 128)
                continue; // premultiplied rounding
            EXPECT_LE(std::abs(pixel.red() - tint.red()), 2) << x << "," << y;
            EXPECT_LE(std::abs(pixel.green() - tint.green()), 2) << x << "," << y;
            EXPECT_LE(std::abs(pixel.blue() - tint.blue()), 2) << x << "," << y;
        }
    }
    EXPECT_GT(drawn, 20) << "the pop-up was drawn";
    // The image has 120 * 24 = 2880 pixels, so fewer than 720 may be drawn.
    EXPECT_LT(drawn, image.width() * image.height() / 4) << "no block of colour";
    image.save(screenshotFolder() + QStringLiteral("/crate-format-cell.png"));

    ZVCrateProgressView frame;
    frame.resize(200, 80);
    frame.show();
    const QImage progress = frame.grab().toImage();
    // The point (100, 2) lies on the middle of the top edge and (100, 40) in the centre: the
    // border is black, the inside is not. rgb() leaves alpha out of the comparison.
    EXPECT_EQ(progress.pixelColor(100, 2).rgb(), QColor(Qt::black).rgb());
    EXPECT_NE(progress.pixelColor(100, 40).rgb(), QColor(Qt::black).rgb());
}

TEST_F(CrateSummaryTest, TaskSheetsAsTheyAppear)
{
    ZVCrateExportController exporter;
    exporter.showSheet();
    exporter.setProgressText(QStringLiteral("Writing items..."));
    exporter.advanceProgress(100.0);
    ZV_WAIT_UNTIL(exporter.sheet()->isVisible());
    EXPECT_EQ(exporter.cancelButton()->toolTip(), QStringLiteral("Cancel crate export"));
    // The progress panel stands in its rounded frame.
    EXPECT_EQ(exporter.progressIndicator()->parentWidget(),
              exporter.sheet()->findChild<ZVCrateProgressView *>());
    saveWindow("crate-export-sheet.png");
    // Each sheet is closed before the next is shown, as saveWindow() would copy a leftover one
    // along.
    exporter.closeSheet();

    const zv::ManagedObjectPtr made = pricedCrate();
    made->setValue(QStringLiteral("k3x9"), QStringLiteral("shareID"));
    made->setValue(QStringLiteral("https://share.example/crate-sharing/s/k3x9"),
                   QStringLiteral("shareURL"));
    made->setValue(QDateTime::currentDateTimeUtc().addDays(20), QStringLiteral("shareValidUntil"));
    ZVCrateShareController sharing;
    sharing.shareCrate(made);
    ZV_WAIT_UNTIL(sharing.sheet()->isVisible());
    saveWindow("crate-share-sheet.png");
    sharing.cancel();

    // Without a sharing service the sheet says what to set, and where.
    zv::UserDefaults::standard().removeObjectForKey(QStringLiteral("crateSharingUrl"));
    // The share ended a day ago and the service address is gone, so the controller can neither
    // show the old share nor make a new one and has to end in setUpView().
    made->setValue(QDateTime::currentDateTimeUtc().addDays(-1), QStringLiteral("shareValidUntil"));
    ZVCrateShareController unset;
    unset.shareCrate(made);
    ZV_WAIT_UNTIL(unset.currentView() == unset.setUpView() && unset.sheet()->isVisible());
    saveWindow("crate-share-sheet-not-set-up.png");
    unset.cancel();

    ZVCrateImportController importer;
    importer.showSheet();
    importer.setProgressText(QStringLiteral("Validating track \"Night Drive\"..."));
    ZV_WAIT_UNTIL(importer.sheet()->isVisible());
    saveWindow("crate-import-sheet.png");
    importer.closeSheet();
    auto track = item<ZVTrack>(11, QStringLiteral("Night Drive"));
    auto chart = item<ZVChart>(31, QStringLiteral("Deep Winter Top 10"));
    // The unique_ptr deletes the dialog before the window goes; Qt then takes it off its parent's
    // list, so it is not deleted twice. Each row pairs an item with its reason, given as free text
    // or as a ZVItemState constant.
    std::unique_ptr<QDialog> dialog(ZVCrateImportController::makeItemsNotImportedDialog(
        {{track, QStringLiteral("Item not found in Trackmoor")},
         {chart, ZVItemState::kAlreadyInCrate}},
        &window));
    // show() returns at once, where exec() would block the test until someone closed the dialog.
    dialog->show();
    ZV_WAIT_UNTIL(dialog->isVisible());
    save(*dialog, "crate-import-not-imported.png");
}

TEST_F(CrateSummaryTest, TheCrateScreenShowsTheSummaryBarAndTheSummaryView)
{
    // The controller is a shared instance that outlives this test, so the last lines must take
    // back both its view and its crate.
    ZVCrateController &controller = ZVCrateController::sharedInstance();
    const zv::ManagedObjectPtr made = pricedCrate();
    controller.setCrate(made);
    controller.updateCrateView();
    QWidget *screen = controller.view();
    ASSERT_TRUE(screen);
    // Taken out rather than replaced, because setCentralWidget() would delete the old central
    // widget.
    QWidget *previous = window.takeCentralWidget();
    window.setCentralWidget(screen);
    screen->show();
    EXPECT_TRUE(controller.summaryBar()->isVisible());
    EXPECT_TRUE(
        controller.summaryBar()->summaryLabel()->text().endsWith(QStringLiteral("Total: $23.48")));
    // The totals by kind in the side panel beside the lists.
    ZVCrateSummaryView *summary = controller.screen().summaryView();
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->isVisible());
    EXPECT_EQ(summary->parentWidget(), static_cast<QWidget *>(controller.mainSplitView()));
    EXPECT_GE(summary->width(), 120);
    EXPECT_TRUE(summary->tracksView()->isVisible());
    EXPECT_EQ(summary->tracksView()->text(), QStringLiteral("Tracks: $1.49"));
    EXPECT_EQ(summary->releasesView()->text(), QStringLiteral("Releases: $5.99"));
    EXPECT_EQ(summary->chartsView()->text(), QStringLiteral("Charts: $12.00"));
    saveWindow("crate-screen-summary-bar.png");

    // A track added to the crate shows in its totals once the screen has refreshed.
    auto another = item<ZVTrack>(12, QStringLiteral("Low Tide"));
    another->setPriceUSD(2.0);
    another->setPrice(2.0);
    ZVCrateUtils::addToCrate(made, another);
    context->save();
    // No second setCrate() is made here: the screen refreshes by itself after the change, at some
    // later turn of the event loop, hence the wait.
    ZV_WAIT_UNTIL(summary->tracksView()->text() == QStringLiteral("Tracks: $3.49"));
    // Read without another wait, so the total must be updated no later than the track sum: 23.48 +
    // 2.00 = 25.48.
    EXPECT_TRUE(summary->totalView()->text().endsWith(QStringLiteral("$25.48")));
    // The screen stays the controller's.
    window.takeCentralWidget();
    // A child of the window would be deleted with it, leaving the shared controller with a dead
    // view.
    screen->setParent(nullptr);
    window.setCentralWidget(previous);
    // Keeps the shared controller from holding this test's crate when the next test runs.
    controller.setCrate(nullptr);
}

} // namespace
