/*
 * Keeps the one registered application controller and gives the rest of the program a way to reach
 * it that also works when there is none. The interface's own methods here are defaults that a
 * controller may override. The ZVApplication functions look the controller up afresh on each call,
 * forward to it, and otherwise return null or fall back to a default of their own. The
 * registration is plain shared state without a lock, which is why it belongs to the main thread.
 */
#include "AppControllerInterface.h"

#include "ZVLoginDetailsController.h"
#include "ZVWorkspace.h"

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QUrl>

namespace {

// The same controller held twice: the QPointer turns null when the QObject is destroyed, while the
// plain pointer would dangle. The plain pointer may be used only after the QPointer has been
// tested.
struct SharedController
{
    QPointer<QObject> object;
    AppControllerInterface *controller = nullptr;
};

SharedController &sharedController()
{
    static SharedController shared;
    return shared;
}

// A message box needs a QApplication. In a program with only a QCoreApplication, or with no
// application object yet, the error is dropped silently.
void showWarningMessage(const zv::Error &error)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QMessageBox::warning(nullptr, QCoreApplication::applicationName(),
                             error.localizedDescription());
}

} // namespace

// The QPointer clears only once destruction reaches the QObject base, so a controller being torn
// down is still returned while its own destructor runs. Calling setShared(nullptr) first closes
// that gap.
AppControllerInterface *AppControllerInterface::shared()
{
    const SharedController &shared = sharedController();
    return shared.object ? shared.controller : nullptr;
}

void AppControllerInterface::setShared(AppControllerInterface *controller)
{
    // A cross-cast: the interface does not derive from QObject, so the object's real type must
    // supply it. A null controller gives a null object and clears the registration.
    QObject *object = dynamic_cast<QObject *>(controller);
    Q_ASSERT_X(!controller || object, "AppControllerInterface::setShared",
               "the application controller must be a QObject");
    SharedController &shared = sharedController();
    shared.object = object;
    // Where assertions are compiled out, a controller that is not a QObject is registered as none.
    shared.controller = object ? controller : nullptr;
}

// Runs fn before returning, which matches the base contextIsReady() being true. A controller that
// overrides one of the two must override the other.
void AppControllerInterface::whenContextReady(QObject *, std::function<void()> fn)
{
    fn();
}

void AppControllerInterface::logIn(QObject *receiver, const QString &message,
                                   const QString &information, bool failed,
                                   ZVLoginDetailsController::LogInHandler done)
{
    ZVLoginDetailsController::sharedInstance().logIn(receiver, message, information, failed,
                                                     std::move(done));
}

void AppControllerInterface::showPreferences(const QString &) {}

// The result is true whatever becomes of the launch, since launchURL is not waited for.
bool AppControllerInterface::openExternalURL(const QUrl &url)
{
    ZVWorkspace::launchURL(url);
    return true;
}

void AppControllerInterface::presentErrorMessage(const zv::Error &error)
{
    showWarningMessage(error);
}

bool AppControllerInterface::crateContainsItem(const ZVItem &)
{
    return false;
}

bool AppControllerInterface::hasItemAlreadyBeenPurchased(const ZVItem &)
{
    return false;
}

ZVTrackPtr AppControllerInterface::currentTrack()
{
    return nullptr;
}

bool AppControllerInterface::hasItemBeenPlayed(const ZVItem &)
{
    return false;
}

namespace ZVApplication {

zv::ManagedObjectContext *context()
{
    // Readiness is asked first, because mainContext() may wait on the disk while the store is
    // still opening.
    AppControllerInterface *app = AppControllerInterface::shared();
    return app && app->contextIsReady() ? app->mainContext() : nullptr;
}

bool contextIsReady()
{
    AppControllerInterface *app = AppControllerInterface::shared();
    // No application counts as ready, yet context() is then null, so callers must still check the
    // pointer.
    return !app || app->contextIsReady();
}

void whenContextReady(QObject *receiver, std::function<void()> fn)
{
    // Exactly one branch takes fn. In the second it runs before this function returns, so callers
    // cannot count on it being deferred.
    if (AppControllerInterface *app = AppControllerInterface::shared(); app && !app->contextIsReady())
        app->whenContextReady(receiver, std::move(fn));
    else
        fn();
}

zv::OperationQueue *backgroundQueue()
{
    AppControllerInterface *app = AppControllerInterface::shared();
    return app ? app->backgroundQueue() : nullptr;
}

QWidget *mainWindow()
{
    AppControllerInterface *app = AppControllerInterface::shared();
    return app ? app->mainWindow() : nullptr;
}

zv::DesktopNotifier *notifier()
{
    AppControllerInterface *app = AppControllerInterface::shared();
    return app ? app->notifier() : nullptr;
}

SourceListModel *sourceListModel()
{
    AppControllerInterface *app = AppControllerInterface::shared();
    return app ? app->sourceListModel() : nullptr;
}

SourceListView *sourceListView()
{
    AppControllerInterface *app = AppControllerInterface::shared();
    return app ? app->sourceListView() : nullptr;
}

void logIn(QObject *receiver, const QString &message, const QString &information, bool failed,
           ZVLoginDetailsController::LogInHandler done)
{
    if (AppControllerInterface *app = AppControllerInterface::shared())
        app->logIn(receiver, message, information, failed, std::move(done));
    else
        ZVLoginDetailsController::sharedInstance().logIn(receiver, message, information, failed,
                                                         std::move(done));
}

void showPreferences(const QString &pane)
{
    if (AppControllerInterface *app = AppControllerInterface::shared())
        app->showPreferences(pane);
}

bool openExternalURL(const QUrl &url)
{
    if (AppControllerInterface *app = AppControllerInterface::shared())
        return app->openExternalURL(url);
    ZVWorkspace::launchURL(url);
    return true;
}

void presentErrorMessage(const zv::Error &error)
{
    if (AppControllerInterface *app = AppControllerInterface::shared())
        app->presentErrorMessage(error);
    else
        showWarningMessage(error);
}

ZVTrackPtr currentTrack()
{
    AppControllerInterface *app = AppControllerInterface::shared();
    return app ? app->currentTrack() : nullptr;
}

bool isMainContext(const void *object)
{
    AppControllerInterface *app = AppControllerInterface::shared();
    const zv::ManagedObjectContext *main = app ? app->mainContext() : nullptr;
    // Compares addresses only, so object may be of any type and is never dereferenced. Without a
    // main context the answer is false, even for a null object.
    return main && object == main;
}

} // namespace ZVApplication
