#pragma once

#include "ZVStyledText.h"
#include "ZVTableCell.h"

class ZVItem;

// A two-line cell: a primary line over a secondary line, either of which can be a link.
// While the mouse is over either link line, every link line is underlined; a click on one
// calls the action with the table. Subclasses choose the texts (by default the cell value's
// text on both lines). The item is the cell's value.
class ZVTextCell : public ZVTableCell
{
    Q_OBJECT

public:
    using ZVTableCell::ZVTableCell;

    bool trackPrimaryText() const { return _trackPrimaryText; }
    void setTrackPrimaryText(bool track) { _trackPrimaryText = track; }
    bool trackSecondaryText() const { return _trackSecondaryText; }
    void setTrackSecondaryText(bool track) { _trackSecondaryText = track; }

    virtual QString primaryText(const QModelIndex &index) const;
    virtual QString secondaryText(const QModelIndex &index) const;
    // Both lines, the upper one first.
    QString accessibleText(const QModelIndex &index) const override;
    // The lines as drawn: bold theme fonts, the theme's colours (white on highlighted rows),
    // underlined while hovered when the line is a link.
    virtual ZVStyledText attributedPrimaryText(const QModelIndex &index, bool highlighted,
                                               bool hovered) const;
    virtual ZVStyledText attributedSecondaryText(const QModelIndex &index, bool highlighted,
                                                 bool hovered) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QList<ZVCellLink> links(const ZVTableView *table, const QModelIndex &index,
                            const QRectF &frame) const override;

    // The geometry of the two lines for the cell frame and a line's text size.
    static QRectF primaryRect(const QRectF &frame, const QSizeF &textSize);
    static QRectF secondaryRect(const QRectF &frame, const QSizeF &textSize);
    static QRectF primaryTrackingRect(const QRectF &frame, const QSizeF &textSize);
    static QRectF secondaryTrackingRect(const QRectF &frame, const QSizeF &textSize);

protected:
    // The cell's value as a store item, or null.
    static std::shared_ptr<ZVItem> itemOf(const QModelIndex &index);

private:
    bool _trackPrimaryText = true;
    bool _trackSecondaryText = true;
};
