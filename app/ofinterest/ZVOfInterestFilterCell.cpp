/*
 * Draws the rows of the filter outline and fixes their heights. Painting hands group rows to the
 * group cell, draws an entry without a positive count as a plain styled row, and otherwise draws
 * the row narrowed with a count pill beside it. The count is asked of the controller for the
 * current filter type at each paint, so nothing is cached here.
 */
#include "ZVOfInterestFilterCell.h"

#include "ZVOfInterestFilterController.h"
#include "ZVOutlineView.h"
#include "ZVTheme.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

ZVOfInterestFilterCell::ZVOfInterestFilterCell(QObject *parent)
    : QStyledItemDelegate(parent)
{}

QString ZVOfInterestFilterCell::counterText(int count)
{
    return QLocale().toString(count);
}

QFont ZVOfInterestFilterCell::counterFont()
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(10);
    font.setBold(true);
    return font;
}

QRectF ZVOfInterestFilterCell::counterRectForFrame(const QRectF &frame, const QSizeF &textSize)
{
    // The pill never gets narrower than 22: text 9 wide gives max(17, 20) + 2 = 22, text 30 wide
    // gives 38 + 2 = 40.
    const qreal width = std::max(textSize.width() + 8.0, 20.0) + 2.0;
    const qreal height = 14.0;
    return QRectF(frame.right() - 3.0 - width, frame.top() + (frame.height() - height) / 2.0,
                  width, height);
}

void ZVOfInterestFilterCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    if (_groupCell && ZVOutlineView::isGroupRow(index)) {
        _groupCell->paint(painter, option, index);
        return;
    }
    const auto entry
        = index.data(ZVOutlineView::RepresentedObjectRole).value<zv::ManagedObjectPtr>();
    // A row whose represented object is not a managed object yields a null entry and so counts as
    // 0.
    const int count = entry ? ZVOfInterestFilterController::counterValue(entry, _filterType) : 0;
    if (count <= 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QString text = counterText(count);
    const QFont font = counterFont();
    const QFontMetricsF metrics(font);
    const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
    const QRectF badge = counterRectForFrame(option.rect, textSize);

    QStyleOptionViewItem narrowed = option;
    // The 6 is the badge's 3-point margin at the right plus a 3-point gap, so a long name is
    // elided before it reaches the pill.
    narrowed.rect.setRight(int(option.rect.right() - badge.width() - 6));
    QStyledItemDelegate::paint(painter, narrowed, index);

    const bool highlighted = option.state.testFlag(QStyle::State_Selected);
    const bool active = QApplication::applicationState() == Qt::ApplicationActive;
    const ZVTheme &theme = ZVTheme::theme();
    const QColor fill = highlighted ? theme.sourceListBadgeHighlightedBackgroundColour()
                        : active    ? theme.sourceListBadgeActiveBackgroundColour()
                                    : theme.sourceListBadgeInactiveBackgroundColour();
    QColor textColour = Qt::white;
    if (highlighted)
        textColour = active && option.widget && option.widget->isActiveWindow()
                         ? QColor(12, 12, 12)
                         : QColor(45, 45, 45);
    // The view passes the same painter on to other rows, so the pen, font and antialiasing set
    // here must be undone.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(badge, 7.0, 7.0);
    painter->fillPath(pill, fill);
    painter->setFont(font);
    painter->setPen(textColour);
    const QPointF origin(badge.x() + (badge.width() - textSize.width()) / 2.0 + 0.4,
                         badge.y() + (badge.height() - textSize.height()) / 2.0 + 0.5);
    painter->drawText(QRectF(origin, textSize), Qt::AlignLeft | Qt::AlignTop, text);
    painter->restore();
}

QSize ZVOfInterestFilterCell::sizeHint(const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Rows without a parent are the headings, whether or not a group cell has been set.
    const bool heading = !index.parent().isValid();
    size.setHeight(heading ? 20 : 17);
    return size;
}
