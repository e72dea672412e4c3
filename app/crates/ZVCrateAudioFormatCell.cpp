/*
 * Draws a format name with a small triangle beside it and opens a menu of formats when the cell is
 * clicked. links() makes the whole cell clickable, linkClicked() runs the menu, and chooseFormat()
 * passes the choice to the handler; the cell itself does not write to the model.
 */
#include "ZVCrateAudioFormatCell.h"

#include "ZVTableView.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <utility>

namespace {

constexpr qreal kMarkWidth = 7.0;
constexpr qreal kMarkMargin = 6.0;

} // namespace

ZVCrateAudioFormatCell::ZVCrateAudioFormatCell(QStringList formats, Handler handler,
                                               QObject *parent)
    : ZVStandardTextCell(parent)
    , _formats(std::move(formats))
    , _handler(std::move(handler))
{}

void ZVCrateAudioFormatCell::chooseFormat(int row, const QString &format) const
{
    // A format outside the list is ignored, as is any choice when no handler was given.
    if (_handler && _formats.contains(format))
        _handler(row, format);
}

// The whole cell opens the pop-up.
QList<ZVCellLink> ZVCrateAudioFormatCell::links(const ZVTableView *, const QModelIndex &,
                                                const QRectF &frame) const
{
    ZVCellLink link;
    link.textRect = frame;
    link.trackingRect = frame;
    return {link};
}

void ZVCrateAudioFormatCell::linkClicked(ZVTableView *table, const QModelIndex &index, int,
                                         const QPoint &globalPosition) const
{
    const QString current = index.data(Qt::DisplayRole).toString();
    QMenu menu(table);
    for (const QString &format : _formats) {
        QAction *action = menu.addAction(format);
        action->setData(format);
        action->setCheckable(true);
        // Ticks the entry equal to the cell's text; when the text is not in the list, nothing is
        // ticked.
        action->setChecked(format == current);
    }
    // The menu runs its own event loop, in which the model may change or this cell may be deleted.
    // The row is therefore read beforehand, and the cell is checked for afterwards.
    const int row = index.row();
    QPointer<const ZVCrateAudioFormatCell> self(this);
    if (QAction *chosen = menu.exec(globalPosition); chosen && self)
        chooseFormat(row, chosen->data().toString());
}

void ZVCrateAudioFormatCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    QStyleOptionViewItem textOption(option);
    // Keeps the text clear of the mark: 7 for its width and 6 on either side, 19 in all.
    textOption.rect.setRight(option.rect.right() - int(kMarkWidth + 2 * kMarkMargin));
    ZVStandardTextCell::paint(painter, textOption, index);
    // A small down-pointing mark tells the cell opens a list.
    const QRectF frame = option.rect;
    const qreal x = frame.right() - kMarkMargin - kMarkWidth;
    const qreal y = frame.center().y() - 2;
    QPainterPath mark;
    mark.moveTo(x, y);
    mark.lineTo(x + kMarkWidth, y);
    mark.lineTo(x + kMarkWidth / 2, y + 4);
    mark.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(mark, textColour(isHighlighted(option, index)));
    painter->restore();
}
