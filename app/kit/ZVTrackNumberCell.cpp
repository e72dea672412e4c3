/*
 * Numbers a row by looking its row object up in the controller's content, with the item's own
 * track number as the fallback.
 */
#include "ZVTrackNumberCell.h"

#include "ZVTableView.h"

#include "ZVTrack.h"

#include "ui/ArrayController.h"

ZVTrackNumberCell::ZVTrackNumberCell(zv::ArrayController *controller, QObject *parent)
    : ZVStandardTextCell(parent)
    , _controller(controller)
{
}

QString ZVTrackNumberCell::stringValue(const QModelIndex &index) const
{
    const QVariant row = index.data(ZVTableView::RowObjectRole);
    // The QPointer turns null when the controller is destroyed, which then counts as not found.
    const qsizetype position = _controller ? _controller->indexOfContentObject(row) : -1;
    // Positions start at 0: with a first number of 101, position 4 shows "105".
    if (position >= 0)
        return QString::number(position + _firstNumber);
    if (auto track = zv::archivableCast<ZVTrack>(index.data(ZVTableView::ItemRole)))
        return QString::number(track->trackNumber());
    return QString();
}

Qt::Alignment ZVTrackNumberCell::textAlignment(const QModelIndex &) const
{
    return Qt::AlignHCenter | Qt::AlignVCenter;
}
