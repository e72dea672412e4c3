// The main window after start-up against the sample store, drawn by a real X server and
// saved for a person to look at.
#include "AppController.h"
#include "ZVMainWindow.h"

#include "SourceListModel.h"
#include "SourceListView.h"
#include "ZVTheme.h"
#include "ZVView.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/Alert.h"

#include "support/SampleStore.h"
#include "support/TestSupport.h"
#include "support/Screenshots.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QSplitter>
#include <QStyle>

#include <gtest/gtest.h>

TEST(MainWindow, ScreenshotAfterStartup)
{
    zv::test::SampleStore &store = zv::test::SampleStore::shared();
    ASSERT_TRUE(store.isRunning());
    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    defaults.setString(store.baseUrl(), QStringLiteral("defaultUrl"));
    defaults.setString(store.baseUrl(), QStringLiteral("apiUrl"));
    defaults.setBool(true, QStringLiteral("userHasAgreedLicense"));
    defaults.setBool(true, QStringLiteral("hasSeenWelcome"));
    defaults.setBool(true, QStringLiteral("hasRunBefore"));
    // A run after the first keeps the territory of the last configuration; the restored
    // selection's lists are read before this run's configuration arrives.
    defaults.setString(QStringLiteral("42"), QStringLiteral("territoryId"));
    const zv::AlertPresenter alertPresenter([](zv::Alert &alert, QWidget *) {
        ADD_FAILURE() << "unexpected alert: " << alert.messageText().toStdString();
        return int(zv::Alert::FirstButton);
    });

    AppController::initialize();
    bool loaded = false;
    const zv::ObserverToken token = zv::NotificationCenter::defaultCenter().addObserver(
        ZVConfigurationLoadedNotification, nullptr, [&](const zv::Notification &) { loaded = true; });
    {
        AppController controller;
        ASSERT_TRUE(controller.launch());
        ZVMainWindow *window = controller.mainWindow();
        ASSERT_TRUE(window->isVisible());
        // The window manager-less X server activates the window on request; the first
        // activation starts the store bootstrap.
        if (!zv::test::waitUntil([&] { return window->isActiveWindow(); },
                                 std::chrono::seconds(5)))
            controller.mainWindowDidBecomeKey();
        ZV_WAIT_UNTIL(loaded);

        // Open the first catalogue row to show the store's genres, and select it.
        SourceListModel *model = controller.sourceListController();
        const QModelIndex topDownloads = model->indexForIndexPath({0, 1});
        controller.sourceListView()->expand(topDownloads);
        controller.sourceListView()->setCurrentIndex(topDownloads);
        ASSERT_GT(model->rowCount(topDownloads), 0);
        EXPECT_FALSE(controller.summaryLabel()->text().isEmpty());
        zv::test::spinEventLoop(std::chrono::milliseconds(300));

        const QImage shot = window->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        const QString folder = zv::test::screenshotFolder();
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/main-window.png")));

        // The divider between source list and content is one black line, and the pages below
        // it are drawn by the application's style, not through a style sheet's rules.
        QSplitterHandle *divider = window->mainSplitView()->handle(1);
        ASSERT_TRUE(divider);
        EXPECT_EQ(divider->contentsRect().width(), 1);
        const QPoint onDivider = divider->mapTo(window, divider->contentsRect().center());
        EXPECT_EQ(shot.pixelColor(onDivider * shot.devicePixelRatio()), QColor(Qt::black));
        EXPECT_FALSE(window->mainView()->style()->inherits("QStyleSheetStyle"));
        // Below its rows the source list shows its background: the active one here.
        QWidget *sourceList = controller.sourceListView()->viewport();
        const QPoint belowRows
            = sourceList->mapTo(window, sourceList->rect().bottomLeft() + QPoint(8, -8));
        const auto backgroundIn = [&](const QImage &image) {
            return image.pixelColor(belowRows * image.devicePixelRatio());
        };
        EXPECT_EQ(backgroundIn(shot), ZVTheme::theme().sourceListActiveBackgroundColour());

        // Another window takes the focus: the bars and buttons turn to their inactive look.
        QWidget other;
        other.setGeometry(window->geometry().right() - 200, 40, 200, 120);
        other.show();
        other.activateWindow();
        if (zv::test::waitUntil([&] { return other.isActiveWindow(); }, std::chrono::seconds(5))) {
            zv::test::spinEventLoop(std::chrono::milliseconds(200));
            const QImage inactive = window->grab().toImage();
            EXPECT_NE(inactive, shot);
            EXPECT_EQ(backgroundIn(inactive),
                      ZVTheme::theme().sourceListInactiveBackgroundColour());
            EXPECT_TRUE(inactive.save(folder + QStringLiteral("/main-window-inactive.png")));
        } else {
            ADD_FAILURE() << "the other window did not become active";
        }
        controller.applicationWillTerminate();
    }
    zv::NotificationCenter::defaultCenter().removeObserver(token);
}
