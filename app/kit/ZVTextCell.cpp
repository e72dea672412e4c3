/*
 * Lays out, draws and hit-tests two lines of text, the primary in the upper half of the cell and
 * the secondary in the lower. paint and links get their texts from the same attributed text
 * methods and their places from the same rectangle helpers, so a subclass that changes a text
 * moves the drawn line and its link together. Fonts and colours are read from the theme on each
 * call, so a repaint is enough to show a changed theme.
 */
#include "ZVTextCell.h"

#include "ZVModelTexts.h"
#include "ZVTableView.h"
#include "ZVTheme.h"

#include "ZVItem.h"

#include <algorithm>

QString ZVTextCell::primaryText(const QModelIndex &index) const
{
    return index.data(Qt::DisplayRole).toString();
}

QString ZVTextCell::secondaryText(const QModelIndex &index) const
{
    return index.data(Qt::DisplayRole).toString();
}

ZVStyledText ZVTextCell::attributedPrimaryText(const QModelIndex &index, bool highlighted,
                                               bool hovered) const
{
    const ZVTheme &theme = ZVTheme::theme();
    ZVStyledText text;
    text.append(primaryText(index), ZVModelTexts::boldSystemFont(theme.primaryTextFontSize()),
                highlighted ? theme.tableHighlightedTextColour() : theme.tablePrimaryTextColour(),
                hovered && _trackPrimaryText);
    return text;
}

ZVStyledText ZVTextCell::attributedSecondaryText(const QModelIndex &index, bool highlighted,
                                                 bool hovered) const
{
    const ZVTheme &theme = ZVTheme::theme();
    ZVStyledText text;
    text.append(secondaryText(index), ZVModelTexts::boldSystemFont(theme.secondaryTextFontSize()),
                highlighted ? theme.tableHighlightedTextColour()
                            : theme.tableSecondaryTextColour(),
                hovered && _trackSecondaryText);
    return text;
}

// Centres the line in the upper half: in a frame 40 high at y = 0, a text 14 high starts at (20 -
// 14) / 2 = 3 and ends at 17. The width stops at the cell's, so a long text gives no link area
// beyond it.
QRectF ZVTextCell::primaryRect(const QRectF &f, const QSizeF &t)
{
    return QRectF(f.x(), f.y() + (f.height() / 2 - t.height()) / 2,
                  std::min(t.width(), f.width()), t.height());
}

// Centres the line in the lower half, then lifts it by 1: with the same numbers it runs from 20 -
// 1 + 3 = 22 to 36.
QRectF ZVTextCell::secondaryRect(const QRectF &f, const QSizeF &t)
{
    return QRectF(f.x(), f.y() + f.height() / 2 - 1 + (f.height() / 2 - t.height()) / 2,
                  std::min(t.width(), f.width()), t.height());
}

// Reaches from the top of the text down to the middle of the cell, 3 to 20 in the example of a
// 40-point frame and 14-point text. secondaryTrackingRect goes on from there, 20 to 37, so the
// mouse crosses no gap between the lines.
QRectF ZVTextCell::primaryTrackingRect(const QRectF &f, const QSizeF &t)
{
    const qreal top = (f.height() / 2 - t.height()) / 2;
    return QRectF(f.x(), f.y() + top, std::min(t.width(), f.width()), f.height() / 2 - top);
}

QRectF ZVTextCell::secondaryTrackingRect(const QRectF &f, const QSizeF &t)
{
    return QRectF(f.x(), f.y() + f.height() / 2, std::min(t.width(), f.width()),
                  t.height() + (f.height() / 2 - t.height()) / 2);
}

void ZVTextCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                       const QModelIndex &index) const
{
    const bool highlighted = isHighlighted(option, index);
    // One hover flag serves both lines.
    const bool hovered = hoveredPart(option, index) >= 0;
    // The flag goes to both lines, and each attributed text method then underlines its line only
    // if that line is tracked.
    const ZVStyledText primary = attributedPrimaryText(index, highlighted, hovered);
    const ZVStyledText secondary = attributedSecondaryText(index, highlighted, hovered);
    const QRectF frame = option.rect;
    primary.draw(*painter, primaryRect(frame, primary.size()));
    secondary.draw(*painter, secondaryRect(frame, secondary.size()));
}

QList<ZVCellLink> ZVTextCell::links(const ZVTableView *, const QModelIndex &index,
                                    const QRectF &frame) const
{
    QList<ZVCellLink> links;
    if (_trackPrimaryText) {
        // Measured as neither highlighted nor hovered, since here those states change just the
        // colour and the underline, not the size.
        const QSizeF size = attributedPrimaryText(index, false, false).size();
        // A line without width gives no link. The first number of a link is its part, 0 for the
        // primary line and 1 for the secondary; it comes back through hoveredPart and linkClicked.
        if (size.width() > 0)
            links.append({0, primaryRect(frame, size), primaryTrackingRect(frame, size), true});
    }
    if (_trackSecondaryText) {
        const QSizeF size = attributedSecondaryText(index, false, false).size();
        // The secondary line's area is active in inactive windows too.
        if (size.width() > 0)
            links.append(
                {1, secondaryRect(frame, size), secondaryTrackingRect(frame, size), false});
    }
    return links;
}

std::shared_ptr<ZVItem> ZVTextCell::itemOf(const QModelIndex &index)
{
    return zv::archivableCast<ZVItem>(index.data(Qt::DisplayRole));
}

QString ZVTextCell::accessibleText(const QModelIndex &index) const
{
    const QString primary = primaryText(index);
    const QString secondary = secondaryText(index);
    // One text is returned when the other is empty or both are equal, as with the default texts,
    // so nothing is read out twice. "Song" and "Artist" give "Song, Artist".
    if (primary.isEmpty() || secondary.isEmpty() || primary == secondary)
        return primary.isEmpty() ? secondary : primary;
    return primary + QStringLiteral(", ") + secondary;
}
