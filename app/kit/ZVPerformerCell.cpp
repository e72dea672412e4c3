/*
 * Shows an item's performers for one role as a single linked line and opens them on a click.
 * paint() and links() both build the line with text() and place it with textRect(), so the link
 * area follows what is drawn. A click ends in showPerformersForRef(), which opens a lone performer
 * directly and offers a menu for several.
 */
#include "ZVPerformerCell.h"

#include "NamesInPlace.h"
#include "ZVServices.h"
#include "ZVModelTexts.h"
#include "ZVTableView.h"
#include "ZVTheme.h"

#include "ZVItem.h"
#include "ZVPerformer.h"

#include <QMenu>

#include <algorithm>
#include <cmath>

ZVPerformerCell::ZVPerformerCell(const QString &ref, QObject *parent)
    : ZVTableCell(parent)
    , _ref(ref)
{
}

ZVStyledText ZVPerformerCell::attributedStringForPerformers(const ZVItem &item,
                                                            const QString &ref,
                                                            const QFont &font,
                                                            const QColor &colour, bool mouseOver,
                                                            bool highlighted,
                                                            bool highlightOfInterestItems)
{
    // On a highlighted row the theme's colour replaces the caller's for names and separators
    // alike. The highlighted flag is passed on as the selected state, which keeps the of-interest
    // colour out too.
    const QColor shown = highlighted ? ZVTheme::theme().tableHighlightedTextColour() : colour;
    return highlightOfInterestItems
               ? ZVModelTexts::highlightedPerformerString(item, ref, font, shown, mouseOver,
                                                          highlighted)
               : ZVModelTexts::performerString(item, ref, font, shown, mouseOver, highlighted);
}

ZVStyledText ZVPerformerCell::text(const QModelIndex &index, bool highlighted,
                                   bool hovered) const
{
    const ZVItemPtr item = zv::archivableCast<ZVItem>(index.data(Qt::DisplayRole));
    // A value that is not an item gives an empty text, and links() then offers no link.
    if (!item)
        return ZVStyledText();
    const ZVTheme &theme = ZVTheme::theme();
    return attributedStringForPerformers(*item, _ref, theme.primaryTextFont(),
                                         theme.tablePrimaryTextColour(), hovered && _trackText,
                                         highlighted, _highlightOfInterestItems);
}

QRectF ZVPerformerCell::textRect(const QRectF &frame, const QSizeF &textSize)
{
    // Rounding the offset down keeps the shift to whole pixels: a text 14 high in a frame 21 high
    // moves down by 3, not 3.5. A text wider than the frame is held to the frame's width.
    return QRectF(frame.x(), frame.y() + std::floor((frame.height() - textSize.height()) / 2),
                  std::min(textSize.width(), frame.width()), textSize.height());
}

void ZVPerformerCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    const ZVStyledText line
        = text(index, isHighlighted(option, index), hoveredPart(option, index) >= 0);
    line.draw(*painter, textRect(option.rect, line.size()));
}

QList<ZVCellLink> ZVPerformerCell::links(const ZVTableView *, const QModelIndex &index,
                                         const QRectF &frame) const
{
    if (!_trackText)
        return {};
    // Only the size of the line and whether it is empty matter here, so it is built without
    // highlight or hover.
    const ZVStyledText line = text(index, false, false);
    if (line.isEmpty())
        return {};
    const QRectF rect = textRect(frame, line.size());
    return {ZVCellLink{0, rect, rect, true}};
}

void ZVPerformerCell::linkClicked(ZVTableView *table, const QModelIndex &index, int,
                                  const QPoint &globalPosition) const
{
    showPerformersForRef(zv::archivableCast<ZVItem>(index.data(Qt::DisplayRole)), _ref, table,
                         globalPosition);
}

QMenu *ZVPerformerCell::performersMenu(const ZVItem &item, QWidget *parent)
{
    auto *menu = new QMenu(QObject::tr("Performers"), parent);
    menu->setObjectName(QStringLiteral("Performers"));
    menu->setToolTipsVisible(true);
    // The menu is filled from performers(), with no role applied; the role only settles in
    // showPerformersForRef() whether a menu is needed.
    for (const ZVPerformerPtr &performer : item.performers()) {
        if (!performer)
            continue;
        QAction *action = menu->addAction(QString());
        zvSetMenuItemName(action, QStringLiteral("%1"), performer->name());
        // The pointer is captured by value, because the loop's reference is gone by the time the
        // action is triggered.
        QObject::connect(action, &QAction::triggered, menu,
                         [performer] { ZVServices::showPerformer(performer, true); });
    }
    return menu;
}

void ZVPerformerCell::showPerformersForRef(const ZVItemPtr &item, const QString &ref,
                                           ZVTableView *table, const QPoint &globalPosition)
{
    if (!item)
        return;
    const QList<ZVPerformerPtr> performers = item->performersForRef(ref);
    if (performers.size() == 1) {
        ZVServices::showPerformer(performers.first(), true);
        return;
    }
    // This check follows the single case because opening one performer needs no table, while the
    // menu needs it as its parent and for the tracking.
    if (performers.isEmpty() || !table)
        return;
    // The menu goes when it hides; hover tracking waits for it.
    QMenu *menu = performersMenu(*item, table);
    table->stopTracking();
    // The guard keeps the handler from calling startTracking() on a table that no longer exists.
    QPointer<ZVTableView> guard(table);
    QObject::connect(menu, &QMenu::aboutToHide, table, [guard, menu] {
        if (guard)
            guard->startTracking();
        // Deletion waits for the event loop, because the menu is still emitting aboutToHide and
        // the chosen action's triggered signal may come after it.
        menu->deleteLater();
    });
    // popup() returns at once, which is why the clean-up hangs on aboutToHide instead of following
    // this call.
    menu->popup(globalPosition);
}
