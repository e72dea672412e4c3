/*
 * Tracks items in a list without touching their state until removeItem() resets them, and
 * remembers the newest animator for sharedInstance().
 */
#include "SourceListAnimator.h"

#include "SourceListModel.h"
#include "SourceListView.h"

namespace {

QPointer<SourceListAnimator> &sharedAnimator()
{
    // The guarded pointer turns null by itself when the animator it holds is destroyed, so the
    // destructor has nothing to clear.
    static QPointer<SourceListAnimator> animator;
    return animator;
}

} // namespace

SourceListAnimator *SourceListAnimator::sharedInstance()
{
    return sharedAnimator();
}

SourceListAnimator::SourceListAnimator(SourceListView *sourceListView, QObject *parent)
    : QObject(parent)
    , _sourceListView(sourceListView)
{
    _items.reserve(5);
    sharedAnimator() = this;
}

SourceListAnimator::~SourceListAnimator() = default;

SourceListView *SourceListAnimator::sourceListView() const
{
    return _sourceListView;
}

void SourceListAnimator::addItem(const SourceItemPtr &item)
{
    Q_ASSERT(item);
    if (!item || _items.contains(item))
        return;
    _items.append(item);
}

void SourceListAnimator::removeItem(const SourceItemPtr &item)
{
    Q_ASSERT(item);
    if (!item)
        return;
    // The status reset below does not depend on a match here.
    _items.removeAll(item);
    item->setStatusType(SourceItem::kStatusCount);
    item->setStatusValue(0);
}
