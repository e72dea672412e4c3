#pragma once

#include "ZVLoginDetailsController.h"
#include "ZVModelTypes.h"

#include "foundation/Error.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;
class QUrl;
class QWidget;
class SourceItem;
class ZVItem;
class SourceListModel;
class SourceListView;

namespace zv {
class DesktopNotifier;
class ManagedObjectContext;
class OperationQueue;
} // namespace zv

// What the subsystems need of the application controller: the bottom-bar summary and the
// source-list selection of the content controllers and source items, what their work
// runs on (the main context of the local store, the shared queue, the main window, the
// desktop notifier, the log-in prompt, the preferences window), and what the item rules
// (ZVItemState) ask of the crates and the player above the shell. The application controller
// implements it and registers itself with setShared() when it is created (and nullptr when
// it goes); a test registers an object of its own. Before that, controllers show no status
// and no errors, and the ZVApplication calls below find nothing.
//
// The application controller must also be a QObject: it is held as a back reference.
// Main thread only.
class AppControllerInterface
{
public:
    virtual ~AppControllerInterface() = default;

    static AppControllerInterface *shared();
    static void setShared(AppControllerInterface *controller);

    // Shows the object's property keyPath in the bottom bar from now on (any pending error
    // reset is cancelled). ZVBottomBarSummary implements it.
    virtual void bindSummaryLabelToObject(QObject *object, const QString &keyPath) = 0;
    // Shows a non-fatal error in the bottom bar for a while ("Error: ...").
    virtual void displayError(const zv::Error &error) = 0;
    // Selects the item's row in the source list (which shows its content); an item that is
    // not in the tree changes nothing.
    virtual void selectSourceListItem(SourceItem *item) = 0;
    // The item whose row is selected in the source list; none in the base.
    virtual SourceItem *selectedSourceListItem() const { return nullptr; }
    // The main window, whose bottom bar this is; none in the base.
    virtual QWidget *mainWindow() const { return nullptr; }
    // The shared queue of the background work (robots, the artist page's picture); none in
    // the base.
    virtual zv::OperationQueue *backgroundQueue() { return nullptr; }
    // The main context of the local store (the item rules count the of-interest entries in
    // it); none in the base.
    virtual zv::ManagedObjectContext *mainContext() { return nullptr; }
    // Whether mainContext() can be had without waiting on the disk (the store opens off the
    // main thread); runs fn on the main thread once it can (at once when it can already),
    // skipped when the receiver, if given, is gone by then. Always in the base.
    virtual bool contextIsReady() const { return true; }
    virtual void whenContextReady(QObject *receiver, std::function<void()> fn);
    // The notifier of desktop notices; none in the base.
    virtual zv::DesktopNotifier *notifier() { return nullptr; }
    // The source list's tree and view; none in the base.
    virtual SourceListModel *sourceListModel() const { return nullptr; }
    virtual SourceListView *sourceListView() const { return nullptr; }
    // The one log-in path for a request that found no session or whose log-in was refused
    // (ZVLoginDetailsController::logIn); done runs later with what came of it. The base: the
    // shared log-in prompt's.
    virtual void logIn(QObject *receiver, const QString &message, const QString &information,
                       bool failed, ZVLoginDetailsController::LogInHandler done);
    // Opens the preferences window on the pane (a toolbar item identifier); nothing in the
    // base.
    virtual void showPreferences(const QString &pane);
    // Opens a URL that ZVWorkspace let through in the desktop's program for it (the user's
    // web browser or mail program); false when it could not. The base: the desktop's opener,
    // without waiting (ZVWorkspace::launchURL: the user is told when nothing opened it).
    virtual bool openExternalURL(const QUrl &url);
    // The standard presentation of an error no window of its own shows (ZVExtensions::
    // presentError hands it here on the main thread). The base: a modal warning message.
    virtual void presentErrorMessage(const zv::Error &error);
    // For the item rules: some crate holds an entry of the item's kind with its identifier;
    // the account bought the track (for a release or chart: any of its tracks); the track
    // last handed to the player; the item was played. False or none in the base.
    virtual bool crateContainsItem(const ZVItem &item);
    virtual bool hasItemAlreadyBeenPurchased(const ZVItem &item);
    virtual ZVTrackPtr currentTrack();
    virtual bool hasItemBeenPlayed(const ZVItem &item);
    // Puts the view (not owned; nullptr for none) into the right part of the bottom bar.
    virtual void setBottomRightAccessoryView(QWidget *view) = 0;
    // The bottom-bar summary follows nothing and shows nothing from now on.
    virtual void unbindSummaryLabel() = 0;
    // A screen whose status the bottom bar may show has left the screen (an error shown over
    // its status ends with it).
    virtual void summaryObjectLeftScreen(QObject *) {}
};

// The registered application's parts, each null (or nothing done) without one. Main thread
// only.
namespace ZVApplication {

// The main context once it is ready, else null.
zv::ManagedObjectContext *context();
bool contextIsReady();
// Runs fn once the context is ready: at once when it is, or without an application.
void whenContextReady(QObject *receiver, std::function<void()> fn);
zv::OperationQueue *backgroundQueue();
QWidget *mainWindow();
zv::DesktopNotifier *notifier();
SourceListModel *sourceListModel();
SourceListView *sourceListView();
// Without an application: the shared log-in prompt's log-in.
void logIn(QObject *receiver, const QString &message, const QString &information, bool failed,
           ZVLoginDetailsController::LogInHandler done);
void showPreferences(const QString &pane);
// Without an application: the desktop's opener.
bool openExternalURL(const QUrl &url);
// Without an application: the modal warning message.
void presentErrorMessage(const zv::Error &error);
// The track last handed to the player, or null.
ZVTrackPtr currentTrack();
// Whether the object is the application's main context (false without one).
bool isMainContext(const void *object);

} // namespace ZVApplication
