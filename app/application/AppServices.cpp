// The one place where the application installs the services through which the libraries reach
// the subsystems above them (ZVServices) and the application (AppControllerInterface, the item
// rules' sources, the sections' store), and removes them when it goes.

#include "AppServices.h"

#include "AppControllerInterface.h"
#include "ZVItemState.h"
#include "ZVPlaylist.h"
#include "ZVStoreStack.h"

#include "ZVServices.h"

#include "ZVBrowserController.h"
#include "ZVCrateUtilsService.h"
#include "ZVDownloadController.h"
#include "ZVOfInterestController.h"
#include "ZVOfInterestManagerController.h"
#include "ZVPlayerController.h"

#include "desktop/DesktopNotifier.h"
#include "foundation/OperationQueue.h"
#include "ui/Responder.h"

#include <utility>

AppServices::AppServices(AppControllerInterface &application, zv::Responder &applicationDelegate,
                         QObject &owner, zv::DesktopNotifier *notifier)
    : _application(application)
    , _applicationDelegate(applicationDelegate)
    , _owner(owner)
    , _notifier(notifier)
{}

AppServices::~AppServices()
{
    uninstallServices();
}

void AppServices::installServices()
{
    _installed = true;
    // What the subsystems ask of the application.
    AppControllerInterface::setShared(&_application);
    zv::ResponderChain::setApplicationDelegate(&_applicationDelegate);
    // What a library asks of a subsystem above it: the kit's tables reach the player and the
    // browser, the lists and the player reach the crates.
    ZVServices::setPlayer(&ZVPlayerController::sharedInstance());
    ZVServices::setBrowser(&ZVBrowserController::sharedInstance());
    ZVServices::setCrates(new ZVCrateUtilsService(&_owner));
    // The item rules ask the crates and the player through the application.
    ZVItemState::install();
    // The playlist announces its tracks through the application's notifier.
    ZVPlayerController::sharedInstance().playlist().setNotifier(_notifier);
}

void AppServices::installSectionServices(ZVStoreStack &store)
{
    // The shared of-interest controller is made with these on its first use (installed later,
    // they change nothing); they reach whichever application is registered by then.
    if (!_ofInterestServicesInstalled) {
        ZVOfInterestController::Services services;
        services.enqueue = [](const zv::OperationPtr &robot) {
            if (zv::OperationQueue *queue = ZVApplication::backgroundQueue())
                queue->addOperation(robot);
        };
        ZVOfInterestController::installServices(std::move(services));
    }
    ZVOfInterestController::sharedInstance().setStoreStack(&store);
    ZVOfInterestManagerController::setStoreStack(&store);
    _ofInterestServicesInstalled = true;
    // The lists' of-interest menus and the artist page's follow button reach the section.
    ZVServices::setOfInterest(&ZVOfInterestController::sharedInstance());
    ZVDownloadController::setStoreStack(&store);
    // Its notices go through the application's notifier, whose clicks come back here.
    ZVDownloadController::sharedInstance().setNotifier(_notifier);
}

void AppServices::uninstallServices()
{
    if (!_installed)
        return;
    _installed = false;
    if (AppControllerInterface::shared() == &_application)
        ZVItemState::uninstall();
    // The downloads controller lives on; it stops reading the application's store.
    ZVDownloadController::setStoreStack(nullptr);
    if (zv::ResponderChain::applicationDelegate() == &_applicationDelegate)
        zv::ResponderChain::setApplicationDelegate(nullptr);
    if (AppControllerInterface::shared() == &_application)
        AppControllerInterface::setShared(nullptr);
    if (_ofInterestServicesInstalled) {
        // The of-interest section outlives the application; its store goes with it.
        ZVOfInterestController::sharedInstance().setStoreStack(nullptr);
        ZVOfInterestManagerController::setStoreStack(nullptr);
    }
    // The services that are the application's objects (the crates') go with it; the player,
    // the browser and the of-interest section live on and stay installed.
}
