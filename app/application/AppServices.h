#pragma once

class AppControllerInterface;
class QObject;
class ZVStoreStack;

namespace zv {
class DesktopNotifier;
class Responder;
} // namespace zv

// The one place that installs the services through which the libraries reach the subsystems
// above them (ZVServices) and the application (AppControllerInterface, the responder chain's
// application delegate, the item rules' sources, the sections' store and notifier), and
// removes what it installed when it goes. Main thread only.
class AppServices
{
public:
    // application: what the subsystems ask of the application, also the responder chain's
    // application delegate; owner: the parent of the services made here (the crates').
    AppServices(AppControllerInterface &application, zv::Responder &applicationDelegate,
                QObject &owner, zv::DesktopNotifier *notifier);
    ~AppServices();
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;

    // Those the libraries reach from the start.
    void installServices();
    // Those of the sections, once the source list is built: the store they read.
    void installSectionServices(ZVStoreStack &store);
    void uninstallServices();

private:
    AppControllerInterface &_application;
    zv::Responder &_applicationDelegate;
    QObject &_owner;
    zv::DesktopNotifier *_notifier;
    bool _installed = false;
    bool _ofInterestServicesInstalled = false;
};
