// The one place where the application controller installs the services through which the
// libraries reach the subsystems above them (ZVServices) and the application
// (AppControllerInterface, the item rules' sources, the sections' store), and removes them
// when it goes.

#include "AppController.h"
#include "AppControllerSupport.h"

#include "ZVAboutWindowController.h"
#include "ZVMainMenu.h"
#include "ZVPlaylist.h"
#include "ZVPreferencesController.h"

#include "ZVServices.h"

#include "ZVBrowserController.h"
#include "ZVCrateUtilsService.h"
#include "ZVDownloadController.h"
#include "ZVOfInterestController.h"
#include "ZVOfInterestManagerController.h"
#include "ZVPlayerController.h"

#include "desktop/DesktopNotifier.h"
#include "desktop/GlobalHotKeys.h"
#include "foundation/OperationQueue.h"

#include <algorithm>
#include <chrono>
#include <utility>

// --- services -------------------------------------------------------------------------------

void AppController::installServices()
{
    // What the subsystems ask of the application: this controller.
    AppControllerInterface::setShared(this);
    zv::ResponderChain::setApplicationDelegate(this);
    // What a library asks of a subsystem above it: the kit's tables reach the player and the
    // browser, the lists and the player reach the crates.
    ZVServices::setPlayer(&ZVPlayerController::sharedInstance());
    ZVServices::setBrowser(&ZVBrowserController::sharedInstance());
    ZVServices::setCrates(new ZVCrateUtilsService(this));
    // The item rules ask the crates and the player through this controller.
    ZVItemState::install();
    // The playlist announces its tracks through the application's notifier.
    ZVPlayerController::sharedInstance().playlist().setNotifier(_notifier);
}

void AppController::installSectionServices()
{
    // The shared of-interest controller is made with these on its first use (installed later,
    // they change nothing); they reach whichever controller is the application's by then.
    if (!_ofInterestServicesInstalled) {
        ZVOfInterestController::Services services;
        services.enqueue = [](const zv::OperationPtr &robot) {
            if (AppController *app = AppController::sharedInstance())
                app->sharedOperationQueue().addOperation(robot);
        };
        ZVOfInterestController::installServices(std::move(services));
    }
    ZVOfInterestController::sharedInstance().setStoreStack(_store.get());
    ZVOfInterestManagerController::setStoreStack(_store.get());
    _ofInterestServicesInstalled = true;
    // The lists' of-interest menus and the artist page's follow button reach the section.
    ZVServices::setOfInterest(&ZVOfInterestController::sharedInstance());
    ZVDownloadController::setStoreStack(_store.get());
    // Its notices go through the application's notifier, whose clicks come back here.
    ZVDownloadController::sharedInstance().setNotifier(_notifier);
}

void AppController::uninstallServices()
{
    if (AppControllerInterface::shared() == this)
        ZVItemState::uninstall();
    // The downloads controller lives on; it stops reading this controller's store.
    ZVDownloadController::setStoreStack(nullptr);
    if (zv::ResponderChain::applicationDelegate() == this)
        zv::ResponderChain::setApplicationDelegate(nullptr);
    if (AppControllerInterface::shared() == this)
        AppControllerInterface::setShared(nullptr);
    if (_ofInterestServicesInstalled) {
        // The of-interest section outlives this controller; its store goes with it.
        ZVOfInterestController::sharedInstance().setStoreStack(nullptr);
        ZVOfInterestManagerController::setStoreStack(nullptr);
    }
    // The services that are this controller's objects (the crates') go with it; the player,
    // the browser and the of-interest section live on and stay installed.
}
