#pragma once

#include "foundation/Error.h"

#include <QString>

class QObject;
class QWidget;
class SourceItem;

namespace zv {
class OperationQueue;
}

// What the content controllers and source items need of the application controller: the
// bottom-bar summary and the source-list selection. The application controller implements
// it and registers itself with setShared() when it is created (and nullptr when it goes);
// before that, controllers show no status and no errors.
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
    // Puts the view (not owned; nullptr for none) into the right part of the bottom bar.
    virtual void setBottomRightAccessoryView(QWidget *view) = 0;
    // The bottom-bar summary follows nothing and shows nothing from now on.
    virtual void unbindSummaryLabel() = 0;
};
