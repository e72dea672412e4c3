#pragma once

#include <QObject>

#include <functional>

class AppControllerHost;
class ZVSoftwareUpdater;

// The launch after the wake-up: the licence agreement, the update feed and the expanded rows'
// autosave (applicationWillFinishLaunching); the welcome tab at the first run or the source
// list's last selection at later ones, the start-up counters, the mailing-list prompt and the
// main window brought forward (applicationFinishedLaunching); and the selection kept for the
// next run. Main thread only.
class AppLaunch : public QObject
{
    Q_OBJECT

public:
    AppLaunch(AppControllerHost &host, ZVSoftwareUpdater &softwareUpdater,
              QObject *parent = nullptr);

    // Whether the user agreed to the licence (at this launch or an earlier one).
    static bool hasAgreedLicense();
    // False when the user declined the licence: the application quits.
    bool applicationWillFinishLaunching();
    // How the licence agreement is shown at launch; empty: its window.
    void setLicensePresenter(std::function<bool(const QString &licenseText)> presenter)
    {
        _licensePresenter = std::move(presenter);
    }
    void applicationFinishedLaunching();

    void showWelcomeTab();
    void showListSubscribeDialog();
    void loadSourceListSelection();
    void saveSourceListSelection();
    // Makes the main window key and brings it to the front.
    void showMainWindow();
    // A click on the dock icon (here: a later launch with nothing to open).
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

Q_SIGNALS:
    // The mailing-list prompt was shown.
    void listSubscribeDialogShown();
    // The main window was made key and brought to the front.
    void mainWindowBroughtForward();

private:
    // The user defaults of the launch.
    static constexpr QLatin1StringView kUserHasAgreedLicense{"userHasAgreedLicense"};
    static constexpr QLatin1StringView kShowBetaUpdates{"showBetaUpdates"};
    static constexpr QLatin1StringView kUpdateFeedURL{"updateFeedURL"};
    static constexpr QLatin1StringView kBetaUpdateFeedURL{"betaUpdateFeedURL"};
    static constexpr QLatin1StringView kHasSeenWelcome{"hasSeenWelcome"};
    static constexpr QLatin1StringView kHasRunBefore{"hasRunBefore"};
    static constexpr QLatin1StringView kStartupCount{"startupCount"};
    static constexpr QLatin1StringView kHasSeenMailingList{"hasSeenMailingList"};
    static constexpr QLatin1StringView kLastRunVersion{"lastRunVersion"};
    static constexpr QLatin1StringView kSourceListLastSelection{"sourceListLastSelection"};

    AppControllerHost &_host;
    ZVSoftwareUpdater &_softwareUpdater;
    std::function<bool(const QString &licenseText)> _licensePresenter;
};
