// The menu actions: the table of actions the application answers in the responder chain,
// their validation, the View and Columns menus, and the actions themselves (search, windows,
// the playing track, undo and save).

#include "AppController.h"
#include "AppControllerSupport.h"
#include "AppEntryPoints.h"
#include "ZVActions.h"

#include "ZVAboutWindowController.h"
#include "ZVColumnsMenu.h"
#include "ZVLicenseWindowController.h"
#include "ZVMailingListController.h"
#include "ZVMainMenu.h"
#include "ZVPreferencesController.h"
#include "ZVSoftwareUpdater.h"
#include "ZVWebViews.h"

#include "SourceListContentProvider.h"
#include "SourceListView.h"
#include "ZVController.h"

#include "ZVServices.h"

#include "ZVArtworkTaggerController.h"
#include "ZVBrowserController.h"
#include "ZVCatalogueSourceItem.h"
#include "ZVCrateController.h"
#include "ZVCrateUtils.h"
#include "ZVOfInterestController.h"
#include "ZVOfInterestManagerController.h"
#include "ZVPlayerController.h"
#include "StartupDeferral.h"
#include "ZVWorkspace.h"

#include "ZVTrack.h"

#include "objectstore/ManagedObjectContext.h"
#include "objectstore/UndoManager.h"
#include "ui/Alert.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QUndoStack>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

using ActionHandler = std::function<void(AppController &, QObject *sender)>;

// One entry per action name. respondsToAction and performAction both read this table, so an action
// inserted here is answered and can be performed at once, while a name left out is refused by
// both. validateAction does not consult it, so an action that can be disabled also needs a branch
// there.
const QHash<QString, ActionHandler> &actionTable()
{
    // Built on the first call and kept for the life of the process. It is returned by reference,
    // so the iterators performAction compares belong to the same hash.
    static const QHash<QString, ActionHandler> table = [] {
        // Inserting a name a second time replaces the first handler without notice, so each action
        // name must appear once.
        QHash<QString, ActionHandler> t;
        t.insert(zv::actions::play,
                 [](AppController &, QObject *sender) { ZVServices::playbackClicked(sender); });
        using PlayerAction = void (ZVPlayerController::*)(QObject *);
        // Player actions that differ only in the method called; a new one of the same signature
        // needs just a row here.
        const struct
        {
            zv::ActionName action;
            PlayerAction method;
        } player[] = {{zv::actions::next, &ZVPlayerController::forwardClicked},
                      {zv::actions::previous, &ZVPlayerController::backwardsClicked},
                      {zv::actions::playPrevious, &ZVPlayerController::playPrevious},
                      {zv::actions::playNextRelease, &ZVPlayerController::playNextRelease},
                      {zv::actions::scanForward, &ZVPlayerController::scanForward},
                      {zv::actions::scanBackward, &ZVPlayerController::scanBackward},
                      {zv::actions::volumeUp, &ZVPlayerController::volumeUp},
                      {zv::actions::volumeDown, &ZVPlayerController::volumeDown}};
        for (const auto &entry : player) {
            // Copied so that the handler captures the pointer by value: the array is gone once the
            // table is built, and a reference into it would dangle.
            const PlayerAction method = entry.method;
            // The shared controller is looked up when the action runs, not when the table is
            // built, so asking whether an action is answered does not touch any controller. The
            // handlers below follow the same pattern.
            t.insert(QString(entry.action), [method](AppController &, QObject *sender) {
                (ZVPlayerController::sharedInstance().*method)(sender);
            });
        }
        t.insert(zv::actions::showPlaylist, [](AppController &, QObject *sender) {
            ZVPlayerController::sharedInstance().showPlaylist(sender);
        });
        t.insert(zv::actions::addCrate, [](AppController &, QObject *sender) {
            ZVCrateController::sharedInstance().addCrate(sender);
        });
        t.insert(zv::actions::importCrate, [](AppController &, QObject *sender) {
            ZVCrateController::sharedInstance().importCrate(sender);
        });
        // With no current track nothing is added, yet performAction still reports the action as
        // handled.
        t.insert(zv::actions::addCurrentPlayingTrackToDefaultCrate,
                 [](AppController &c, QObject *) {
                     if (const ZVTrackPtr track = c.currentTrack())
                         ZVCrateUtils::addItemToDefaultCrate(track, true);
                 });
        t.insert(zv::actions::showDetailsOfCurrentPlayingTrack,
                 [](AppController &c, QObject *) { c.showDetailsOfCurrentPlayingTrackAction(); });
        t.insert(zv::actions::showOfInterestManager, [](AppController &, QObject *sender) {
            ZVOfInterestController::sharedInstance().showManager(sender);
        });
        t.insert(zv::actions::resetOfInterestLastUpdateTime, [](AppController &, QObject *sender) {
            ZVOfInterestController::sharedInstance().resetLastUpdateTime(sender);
        });
        t.insert(zv::actions::updateOfInterest, [](AppController &, QObject *sender) {
            ZVOfInterestController::sharedInstance().update(sender);
        });
        t.insert(zv::actions::search,
                 [](AppController &c, QObject *sender) { c.searchAction(sender); });
        // The address is read from the defaults on each use, so a changed value applies the next
        // time without rebuilding the table.
        t.insert(zv::actions::visitTrackmoor, [](AppController &, QObject *) {
            ZVWorkspace::openURL(QUrl(defaults().stringForKey(QStringLiteral("defaultUrl"))));
        });
        t.insert(zv::actions::closeWindow,
                 [](AppController &c, QObject *) { c.closeWindowAction(); });
        t.insert(zv::actions::closeTab, [](AppController &, QObject *) {
            ZVBrowserController::sharedInstance().closeVisibleTab();
        });
        t.insert(zv::actions::showMainWindow,
                 [](AppController &c, QObject *sender) { c.showMainWindow(sender); });
        t.insert(zv::actions::toggleHideState,
                 [](AppController &c, QObject *) { c.toggleHideStateAction(); });
        t.insert(zv::actions::showWelcomeTab,
                 [](AppController &c, QObject *sender) { c.showWelcomeTab(sender); });
        t.insert(zv::actions::showPreferences, [](AppController &, QObject *) {
            ZVPreferencesController::sharedInstance().showWindow();
        });
        t.insert(zv::actions::showAboutWindow, [](AppController &, QObject *) {
            ZVAboutWindowController::sharedInstance().showWindow();
        });
        t.insert(zv::actions::checkForUpdates,
                 [](AppController &c, QObject *) { c.checkForUpdates(); });
        t.insert(zv::actions::saveAction, [](AppController &c, QObject *) { c.saveAction(); });
        t.insert(zv::actions::undo, [](AppController &c, QObject *) { c.undoAction(true); });
        t.insert(zv::actions::redo, [](AppController &c, QObject *) { c.undoAction(false); });
        // The result of terminate is dropped here: a quit that is cancelled still counts as a
        // performed action.
        t.insert(zv::actions::terminate,
                 [](AppController &c, QObject *sender) { c.terminate(sender); });
        return t;
    }();
    return table;
}

} // namespace

// --- responder ------------------------------------------------------------------------------

bool AppController::respondsToAction(const QString &action) const
{
    // Tells only that a handler exists, not that the action is enabled: undo with an empty history
    // gives true here and false from validateAction.
    return actionTable().contains(action);
}

// The result says whether a handler was found, not whether it had any effect: a search for blank
// text returns true. Nothing is validated first, so a handler must cope with being called while
// its menu item would be disabled.
bool AppController::performAction(const QString &action, QObject *sender)
{
    const auto handler = actionTable().constFind(action);
    if (handler == actionTable().constEnd())
        return false;
    (*handler)(*this, sender);
    return true;
}

// Returns whether the action is enabled and, for some actions, also updates the menu item. The
// item may be null or something other than a QAction; the cast then gives null and only the update
// is skipped.
bool AppController::validateAction(const QString &action, QObject *item)
{
    if (action == zv::actions::play) {
        if (auto *menuItem = qobject_cast<QAction *>(item))
            menuItem->setText(playMenuTitle(playerIsPlaying()));
        // Enabled in both states, since the same item starts and stops playback; only its title
        // changes.
        return true;
    }
    if (action == zv::actions::closeTab) {
        // The test of _currentView for null is needed as well as the comparison: with no view on
        // screen and no browser view loaded, two null pointers would compare equal.
        ZVBrowserController &browser = ZVBrowserController::sharedInstance();
        // A browser never built is not on screen (and has no tabs).
        return _currentView && _currentView == static_cast<QWidget *>(browser.viewIfLoaded())
               && browser.canCloseTab();
    }
    // Chooses the history in the same order as undoAction. The two must stay in step, or the menu
    // would be enabled for one history and act on the other.
    if (action == zv::actions::undo || action == zv::actions::redo) {
        const bool undo = action == zv::actions::undo;
        // The tagger's stack decides even when it is empty: Undo is then disabled, although the
        // store may have edits to reverse.
        if (QUndoStack *writes = taggerUndoStackOnScreen())
            return undo ? writes->canUndo() : writes->canRedo();
        zv::UndoManager *edits = undoManager();
        return edits && (undo ? edits->canUndo() : edits->canRedo());
    }
    if (action == zv::actions::checkForUpdates) {
        if (auto *menuItem = qobject_cast<QAction *>(item))
            menuItem->setVisible(true);
        return true;
    }
    // Any other name counts as enabled, including one with no handler, so this answer does not
    // replace respondsToAction.
    return true;
}

void AppController::menuNeedsUpdate(QMenu *menu)
{
    if (!menu || !_mainWindow)
        return;
    // Item tables fill the Columns menu themselves.
    QWidget *focus = _mainWindow->focusWidget();
    const bool table = ZVColumnsMenu::isItemTable(focus);
    // Menus are told apart by object name (ZVMainMenu), never by their translated titles.
    if (menu->objectName() == QLatin1String("columnsMenu")) {
        ZVColumnsMenu::fill(focus, menu);
        return;
    }
    if (menu->objectName() == QLatin1String("viewMenu")) {
        // Only the entry that opens the Columns submenu is touched. Plain items have no submenu,
        // hence the null test before its name is read.
        for (QAction *item : menu->actions()) {
            // A window remembers its focus widget while another window is active, so the table
            // test alone would leave Columns enabled behind, say, the preferences window.
            if (item->menu() && item->menu()->objectName() == QLatin1String("columnsMenu"))
                item->setEnabled(table && _mainWindow->isActiveWindow());
        }
    }
}

// --- menu actions ---------------------------------------------------------------------------

void AppController::searchAction(QObject *sender)
{
    // Stays empty when there is no sender, or when the sender is not a line edit and has no
    // "stringValue" property; no search is then made.
    QString text;
    if (auto *field = qobject_cast<QLineEdit *>(sender))
        text = field->text();
    else if (sender)
        text = sender->property("stringValue").toString();
    // "  dub " searches for "dub", and a text of spaces alone becomes empty and is dropped.
    text = text.trimmed();
    if (!text.isEmpty())
        ZVServices::searchForAllMatching(text);
}

void AppController::closeWindowAction()
{
    // Acts on whichever window is active, so a dialog in front is closed and the main window
    // behind it stays. With no active window nothing happens.
    if (QWidget *window = QApplication::activeWindow()) {
        // Without a tray icon a hidden main window could be reached by nothing: it goes to
        // the desktop's task bar instead.
        if (window == _mainWindow && !hasTrayIcon())
            window->showMinimized();
        else if (window == _mainWindow)
            window->hide();
        else
            window->close();
    }
}

void AppController::toggleHideStateAction()
{
    if (!_mainWindow)
        return;
    // Showing wins unless the main window is visible, not minimised and the application is active.
    // If it is visible while another application is in front, the first use brings it forward and
    // the next one hides it.
    if (!_mainWindow->isVisible() || _mainWindow->isMinimized() || !isApplicationActive()) {
        showMainWindow();
        return;
    }
    // Hidden windows come back through the tray icon; without one they are minimised, so
    // that the desktop keeps them at hand.
    const bool tray = hasTrayIcon();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Skipping hidden windows matters without a tray icon: showMinimized would make a window
        // that was never on screen appear in the task bar.
        if (!window->isVisible() || !window->isWindow())
            continue;
        // With a tray icon all visible windows go, modal ones included. Without one, a modal
        // window other than the main window is left as it is.
        if (tray)
            window->hide();
        else if (window == _mainWindow || !window->isModal())
            window->showMinimized();
    }
}

void AppController::showDetailsOfCurrentPlayingTrackAction()
{
    if (!isApplicationActive())
        showMainWindow();
    _entryPoints->showPlayingTrackInBrowser();
}

void AppController::checkForUpdates(QObject *)
{
    _softwareUpdater->checkForUpdates(true);
}

zv::UndoManager *AppController::undoManager()
{
    // Only once the store is open: Undo never opens it, and never waits for it.
    if (!_store->hasManagedObjectContext())
        return nullptr;
    zv::ManagedObjectContext *context = _store->managedObjectContext();
    return context ? context->undoManager() : nullptr;
}

// Null means that the store's history applies. The result is the tagger's stack whenever its view
// is the current one, whether or not there is anything in it to undo.
QUndoStack *AppController::taggerUndoStackOnScreen() const
{
    ZVArtworkTaggerController &tagger = ZVArtworkTaggerController::sharedInstance();
    return _currentView && _currentView == tagger.viewIfLoaded() ? tagger.undoStack() : nullptr;
}

void AppController::undoAction(bool undo)
{
    // QUndoStack ignores an undo at the bottom and a redo at the top, so no check is needed.
    // Returning here also skips the store save below, which belongs to the store's own edits.
    if (QUndoStack *writes = taggerUndoStackOnScreen()) {
        undo ? writes->undo() : writes->redo();
        return;
    }
    // Null while the store is not open; there is then nothing to reverse and no save is made.
    zv::UndoManager *edits = undoManager();
    if (!edits)
        return;
    undo ? edits->undo() : edits->redo();
    // Kept at once, as the edit it reverses was.
    saveAction();
}

void AppController::saveAction()
{
    _store->saveAction();
}

// The title names what a click will do, not the current state: playing gives "Sto&p", a tab and
// "Space"; otherwise "&Play" comes first. The ampersand marks the mnemonic letter. The tab is kept
// out of the translated strings so that a translation cannot lose it, and "Space" is only text
// here: no shortcut is set by it.
QString AppController::playMenuTitle(bool playing)
{
    // The text after the tab is drawn in the menu's shortcut column.
    return (playing ? tr("Sto&p") : tr("&Play")) + QStringLiteral("\t") + tr("Space");
}
