// Start-up: the launch after the wake-up (licence, first run, the source list's last
// selection, the welcome and mailing-list windows) and the main window's reappearance.

#include "AppLaunch.h"

#include "AppControllerHost.h"
#include "AppControllerSupport.h"
#include "ApplicationLogging.h"
#include "ZVLicenseWindowController.h"
#include "ZVMailingListController.h"
#include "ZVMainWindow.h"
#include "ZVPlaylist.h"
#include "ZVSoftwareUpdater.h"
#include "ZVWebViews.h"

#include "SourceListModel.h"
#include "SourceListView.h"

#include "ZVBrowserController.h"
#include "ZVOfInterestController.h"
#include "ZVPlayerController.h"

#include "foundation/BundleInfo.h"
#include "foundation/Logging.h"
#include "foundation/UserDefaults.h"

#include <QApplication>
#include <QUrl>
#include <QWindow>

AppLaunch::AppLaunch(AppControllerHost &host, ZVSoftwareUpdater &softwareUpdater,
                     QObject *parent)
    : QObject(parent)
    , _host(host)
    , _softwareUpdater(softwareUpdater)
{}

// --- launch ---------------------------------------------------------------------------------

bool AppLaunch::hasAgreedLicense()
{
    return defaults().boolForKey(kUserHasAgreedLicense);
}

bool AppLaunch::applicationWillFinishLaunching()
{
    if (!defaults().boolForKey(kUserHasAgreedLicense)) {
        ZVLicenseWindowController license;
        license.setPresenter(_licensePresenter);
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
    _softwareUpdater.setFeedURL(QUrl(feed));
    if (defaults().boolForKey(ZVSoftwareUpdater::kCheckAtLaunchKey))
        _softwareUpdater.checkForUpdates(false);

    // Now that the tree is built and its headers are open, the user's expanded rows come back.
    if (SourceListView *list = _host.sourceListView())
        list->setAutosaveExpandedItems(true);
    return true;
}

void AppLaunch::applicationFinishedLaunching()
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

void AppLaunch::showWelcomeTab()
{
    if (ZVWebViews *web = ZVWebViews::shared())
        ZVBrowserController::sharedInstance().showViewFromController(
            web->createWelcomeController(), QStringLiteral("Welcome"), QImage(), true);
    defaults().setBool(true, kHasRunBefore);
}

void AppLaunch::showListSubscribeDialog()
{
    // Asked once only, whatever the answer or the request's fate.
    defaults().setBool(true, kHasSeenMailingList);
    ZVMailingListController::show(_host.mainWindow());
    Q_EMIT listSubscribeDialogShown();
}

void AppLaunch::loadSourceListSelection()
{
    QList<int> path{0, 1};
    const QByteArray stored = defaults().objectForKey(kSourceListLastSelection).toByteArray();
    if (!stored.isEmpty()) {
        if (const auto saved = SourceListModel::unarchivedIndexPath(stored))
            path = *saved;
    }
    SourceListModel *tree = _host.sourceListModel();
    SourceListView *list = _host.sourceListView();
    if (!tree || !list)
        return;
    const QModelIndex index = tree->indexForIndexPath(path);
    if (index.isValid())
        list->setCurrentIndex(index);
    else if (!_host.contextIsReady())
        // A crate's row comes once the store is open; unless another row is chosen first.
        _host.whenContextReady(this, [this] {
            if (!_host.selectedSourceListItem())
                loadSourceListSelection();
        });
}

void AppLaunch::saveSourceListSelection()
{
    SourceListModel *tree = _host.sourceListModel();
    SourceListView *list = _host.sourceListView();
    if (!tree || !list)
        return;
    const QModelIndexList selected = list->selectionModel()->selectedIndexes();
    if (selected.size() != 1)
        return;
    const QList<int> path = tree->indexPathForIndex(selected.first());
    defaults().setObject(SourceListModel::archivedIndexPath(path), kSourceListLastSelection);
}

void AppLaunch::showMainWindow()
{
    ZVMainWindow *window = _host.mainWindow();
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
    // Hidden while it had the focus and shown again before the window system reported the focus
    // gone, the window is still the focus window: the focus that comes back changes nothing, so
    // no activation would follow and the window, shown, would stay inactive. It is made the
    // active window here instead.
    if (QWindow *handle = window->windowHandle();
        handle && QGuiApplication::focusWindow() == handle
        && QApplication::activeWindow() != window)
        QApplication::setActiveWindow(window);
    Q_EMIT mainWindowBroughtForward();
}

bool AppLaunch::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (hasVisibleWindows)
        return true;
    showMainWindow();
    return false;
}
