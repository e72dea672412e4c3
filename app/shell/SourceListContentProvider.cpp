/*
 * Supplies the answers for contributors without a view or drop support; one that takes drops has
 * to override both the validating and the accepting function.
 */
#include "SourceListContentProvider.h"

QWidget *SourceListContentProvider::viewForItem(SourceItem *)
{
    return nullptr;
}

Qt::DropAction SourceListContentProvider::sourceListViewValidateDrop(SourceListView *, QDropEvent *,
                                                                     const QModelIndex &, int)
{
    return Qt::IgnoreAction;
}

bool SourceListContentProvider::sourceListViewAcceptDrop(SourceListView *, QDropEvent *,
                                                         const QModelIndex &, int)
{
    return false;
}
