// Start-up: the launch after the wake-up (licence, first run, the source list's last
// selection, the welcome and mailing-list windows) and the main window's reappearance.

#include "AppController.h"
#include "AppControllerSupport.h"

#include "ApplicationLogging.h"
#include "ZVAboutWindowController.h"
#include "ZVLicenseWindowController.h"
#include "ZVMailingListController.h"
#include "ZVMainMenu.h"
#include "ZVPlaylist.h"
#include "ZVPreferencesController.h"
#include "ZVSoftwareUpdater.h"
#include "ZVWebViews.h"

#include "SourceListModel.h"

#include "ZVServices.h"

#include "ZVBrowserController.h"
#include "ZVCrateController.h"
#include "ZVCrateUtils.h"
#include "ZVOfInterestController.h"
#include "ZVPlayerController.h"

#include "desktop/GlobalHotKeys.h"
#include "foundation/BundleInfo.h"
#include "foundation/Logging.h"
#include "objectstore/ManagedObjectContext.h"

#include <QApplication>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <utility>

// --- launch ---------------------------------------------------------------------------------

bool AppController::applicationWillFinishLaunching()
{
    if (!defaults().boolForKey(kUserHasAgreedLicense)) {
        ZVLicenseWindowController license;
        if (!license.runModal(nullptr)) {
            ZV_LOG_CLASS(lcApplication, kClassName,
                         QStringLiteral("applicationWillFinishLaunching"),
                         QStringLiteral("licence declined"));
            return false;
        }
        defaults().setBool(true, kUserHasAgreedLicense);
    }

    const QString feed = defaults().stringForKey(
        defaults().boolForKey(kShowBetaUpdates) ? kBetaUpdateFeedURL : kUpdateFeedURL);
    _softwareUpdater->setFeedURL(QUrl(feed));
    if (defaults().boolForKey(ZVSoftwareUpdater::kCheckAtLaunchKey))
        _softwareUpdater->checkForUpdates(false);

    // Now that the tree is built and its headers are open, the user's expanded rows come back.
    _sourceListView->setAutosaveExpandedItems(true);
    return true;
}

void AppController::applicationFinishedLaunching()
{
    if (!defaults().boolForKey(kHasSeenWelcome)) {
        showWelcomeTab();
        defaults().setBool(true, kHasSeenWelcome);
    } else if (defaults().boolForKey(kHasRunBefore)) {
        loadSourceListSelection();
    }

    ZVPlayerController::sharedInstance().playlist().load();
    const qint64 startupCount = defaults().integerForKey(kStartupCount);
    showMainWindow();
    if (startupCount > 2 && !defaults().boolForKey(kHasSeenMailingList))
        showListSubscribeDialog();
    defaults().setInteger(startupCount + 1, kStartupCount);
    // The version text, compared component by component at the next start.
    defaults().setString(zv::BundleInfo::shortVersionString(), kLastRunVersion);
    ZVOfInterestController::sharedInstance().applicationFinishedLaunching();
}

void AppController::mainWindowDidBecomeKey()
{
    if (!_mainWindowKeyConnection)
        return;
    disconnect(_mainWindowKeyConnection);
    _mainWindowKeyConnection = {};
    fetchConfiguration();
}

void AppController::showWelcomeTab(QObject *)
{
    if (ZVWebViews *web = ZVWebViews::shared())
        ZVBrowserController::sharedInstance().showViewFromController(
            web->createWelcomeController(), QStringLiteral("Welcome"), QImage(), true);
    defaults().setBool(true, kHasRunBefore);
}

void AppController::showListSubscribeDialog()
{
    // Asked once only, whatever the answer or the request's fate.
    defaults().setBool(true, kHasSeenMailingList);
    ZVMailingListController::show(_mainWindow);
    Q_EMIT listSubscribeDialogShown();
}

void AppController::loadSourceListSelection()
{
    QList<int> path{0, 1};
    const QByteArray stored = defaults().objectForKey(kSourceListLastSelection).toByteArray();
    if (!stored.isEmpty()) {
        if (const auto saved = SourceListModel::unarchivedIndexPath(stored))
            path = *saved;
    }
    const QModelIndex index = _sourceListController->indexForIndexPath(path);
    if (index.isValid())
        _sourceListView->setCurrentIndex(index);
    else if (!contextIsReady())
        // A crate's row comes once the store is open; unless another row is chosen first.
        whenContextReady(this, [this] {
            if (!selectedSourceListItem())
                loadSourceListSelection();
        });
}

void AppController::saveSourceListSelection()
{
    if (!_sourceListView)
        return;
    const QModelIndexList selected = _sourceListView->selectionModel()->selectedIndexes();
    if (selected.size() != 1)
        return;
    const QList<int> path = _sourceListController->indexPathForIndex(selected.first());
    defaults().setObject(SourceListModel::archivedIndexPath(path), kSourceListLastSelection);
}

void AppController::showMainWindow(QObject *)
{
    if (!_mainWindow)
        return;
    if (_mainWindow->isMinimized())
        _mainWindow->showNormal();
    _mainWindow->show();
    _mainWindow->raise();
    _mainWindow->activateWindow();
    // Hidden while it had the focus and shown again before the window system reported the focus
    // gone, the window is still the focus window: the focus that comes back changes nothing, so
    // no activation would follow and the window, shown, would stay inactive. It is made the
    // active window here instead.
    if (QWindow *handle = _mainWindow->windowHandle();
        handle && QGuiApplication::focusWindow() == handle
        && QApplication::activeWindow() != _mainWindow)
        QApplication::setActiveWindow(_mainWindow);
    Q_EMIT mainWindowBroughtForward();
}

bool AppController::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (hasVisibleWindows)
        return true;
    showMainWindow();
    return false;
}
