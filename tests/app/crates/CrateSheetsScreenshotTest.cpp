// The synchronisation sheet over a main window and the closing dialog that lists the items not
// imported, drawn by a real X server (Xvfb) and saved under screenshots/ for a person to see.
#include "AppControllerInterface.h"
#include "app/shell/ShellTestSupport.h"
#include "ZVCrateSyncController.h"

#include "ZVChart.h"
#include "ZVTrack.h"

#include "support/TestSupport.h"
#include "support/Screenshots.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

using zv::test::screenshotFolder;

TEST(CrateSheetsScreenshotTest, TheSyncSheetSitsOnTheMainWindowAndTheClosingDialogListsItems)
{
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zarvel"));
    window.setCentralWidget(new QLabel(QStringLiteral("crate screen"), &window));
    window.resize(900, 560);
    window.move(40, 40);
    window.show();
    ZV_WAIT_UNTIL(window.isVisible());
    TestAppController application;
    // Set before showSheet(), since the sheet is expected to place itself over the application's
    // window.
    application.window = &window;

    ZVCrateSyncController sync;
    sync.showSheet();
    sync.setProgressText(QStringLiteral("Validating track - \"Night Drive (Original Mix)\""));
    sync.setDeterminate(800.0);
    sync.advanceProgress(300.0);
    ZV_WAIT_UNTIL(sync.sheet()->isVisible());
    // isVisible() turns true before the X server has drawn anything; the extra time lets the sheet
    // be painted before the screen is read.
    zv::test::spinEventLoop(std::chrono::milliseconds(300));
    const QRect sheet = sync.sheet()->frameGeometry();
    const QRect main = window.frameGeometry();
    EXPECT_EQ(sheet.center().x(), main.center().x()) << "centred over the window";
    EXPECT_GE(sheet.top(), main.top());
    // The picture is taken from the screen, window 0, cut to the main window's frame. Sheet and
    // window are separate top-level windows, so grabbing the main window alone would miss the
    // sheet.
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, main.x(), main.y(), main.width(), main.height())
                            .toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(screenshotFolder() + QStringLiteral("/crate-sync-sheet.png")));
    sync.closeSheet();

    auto track = std::make_shared<ZVTrack>();
    track->setName(QStringLiteral("Night Drive"));
    auto chart = std::make_shared<ZVChart>();
    chart->setName(QStringLiteral("Deep Winter Top 10"));
    // The test owns the dialog although the main window is its parent. Declared after the window,
    // it is destroyed first and leaves the window's children, so it isn't deleted twice.
    std::unique_ptr<QDialog> dialog(ZVCrateSyncController::makeItemsNotSyncedDialog(
        {{track, QStringLiteral("This item is already in one of your crates")},
         {chart, QStringLiteral("This item is not available in your territory")}},
        &window));
    dialog->show();
    ZV_WAIT_UNTIL(dialog->isVisible());
    zv::test::spinEventLoop(std::chrono::milliseconds(300));
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("itemsNotSyncedView"));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rowCount(), 2);
    // Here the dialog draws itself into the picture, so whatever else is on the screen doesn't
    // matter.
    const QImage closing = dialog->grab().toImage();
    EXPECT_TRUE(closing.save(screenshotFolder() + QStringLiteral("/crate-sync-not-imported.png")));
}

} // namespace
