#pragma once

#include "SourceItem.h"

#include <QList>
#include <QModelIndex>
#include <Qt>

class QDropEvent;
class QWidget;
class SourceListView;

// The controllers that contribute a group to the source list (of interest, downloads,
// crates, the artwork tagger) implement this. Only addItems is required.
//
// The drop operations receive the model index of the target row (its SourceItem is
// SourceListModel::itemForIndex of it), not the item itself, and a child index of -1 for a
// drop onto the row.
class SourceListContentProvider
{
public:
    virtual ~SourceListContentProvider() = default;

    // Appends the contributor's group item to the top-level items.
    virtual void addItems(QList<SourceItemPtr> &items) = 0;

    // The content view to show for one of the contributor's items; nullptr (the default)
    // shows the controller's own view.
    virtual QWidget *viewForItem(SourceItem *item);

    // The drop operation permitted on the proposed row; Qt::IgnoreAction (the default)
    // refuses it.
    virtual Qt::DropAction sourceListViewValidateDrop(SourceListView *sourceListView,
                                                      QDropEvent *info,
                                                      const QModelIndex &proposedItem,
                                                      int proposedChildIndex);
    // True when the drop was taken; false (the default) refuses it.
    virtual bool sourceListViewAcceptDrop(SourceListView *sourceListView, QDropEvent *info,
                                          const QModelIndex &item, int childIndex);
};
