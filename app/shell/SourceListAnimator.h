#pragma once

#include "SourceItem.h"

#include <QList>
#include <QObject>
#include <QPointer>

class SourceListView;

// The process-wide object that returns busy source-list items to idle. The application
// controller makes it for the list right after building the tree; from then on
// sharedInstance() answers it.
//
// Items get into its list through addItem(): the controller that makes an item busy adds
// it (the downloads subsystem its "Available" item), and removeItem() returns it to idle.
// The list holds the items it tracks. Main thread only.
class SourceListAnimator : public QObject
{
    Q_OBJECT

public:
    // The animator made last, or nullptr before the first one is made or once it is gone.
    static SourceListAnimator *sharedInstance();

    // The view is not owned.
    explicit SourceListAnimator(SourceListView *sourceListView, QObject *parent = nullptr);
    ~SourceListAnimator() override;

    SourceListView *sourceListView() const;
    QList<SourceItemPtr> items() const { return _items; }

    // Tracks the item; an item tracked already is not added again.
    void addItem(const SourceItemPtr &item);
    // Stops tracking the item (when it is tracked) and returns it to idle: status type
    // count, which takes its spinner out of the list, and a count of 0.
    void removeItem(const SourceItemPtr &item);

private:
    QList<SourceItemPtr> _items;
    QPointer<SourceListView> _sourceListView;
};
