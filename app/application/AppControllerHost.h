#pragma once

#include "ZVModelTypes.h"

#include <QString>

#include <functional>

class QObject;
class SourceItem;
class SourceListModel;
class SourceListView;
class ZVMainWindow;

// What the application controller's parts (launch, entry points, tray, services, quitting,
// hot keys) ask of the controller that owns them: its window and source list, the player as
// it sees it, its menu actions and the window's coming forward. The application controller
// implements it; a test gives a part an object of its own. Main thread only.
class AppControllerHost
{
public:
    virtual ~AppControllerHost() = default;

    // The main window and the source list (none before the wake-up).
    virtual ZVMainWindow *mainWindow() const = 0;
    virtual SourceListView *sourceListView() const = 0;
    virtual SourceListModel *sourceListModel() const = 0;
    virtual SourceItem *selectedSourceListItem() const = 0;
    virtual void selectSourceListItem(SourceItem *item) = 0;
    // Whether the local store's main context can be had without waiting; fn runs once it can.
    virtual bool contextIsReady() const = 0;
    virtual void whenContextReady(QObject *receiver, std::function<void()> fn) = 0;

    // The track last handed to the player, and whether it plays now (not paused).
    virtual ZVTrackPtr currentTrack() = 0;
    virtual bool playerIsPlaying() = 0;

    // A menu action of the application ("play:", "terminate:", ...); false when it has none
    // of that name.
    virtual bool performAction(const QString &action, QObject *sender) = 0;
    virtual bool isApplicationActive() const = 0;
    // Makes the main window key and brings it to the front.
    virtual void showMainWindow(QObject *sender) = 0;
    // The one quit path; false when the quit was cancelled.
    virtual bool terminate(QObject *sender) = 0;
    // Keeps the source list's selection for the next run.
    virtual void saveSourceListSelection() = 0;
};
