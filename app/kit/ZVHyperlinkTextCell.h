#pragma once

#include "ZVStandardTextCell.h"
#include "ZVStyledText.h"

// A one-line link: the standard cell's text, underlined while hovered, in a rectangle that
// is the text's own box. A click on it calls the action with the table (which knows the
// clicked row). trackText off makes it plain text.
class ZVHyperlinkTextCell : public ZVStandardTextCell
{
    Q_OBJECT

public:
    using ZVStandardTextCell::ZVStandardTextCell;

    bool trackText() const { return _trackText; }
    void setTrackText(bool track) { _trackText = track; }

    // The line as drawn, with the hover underline.
    virtual ZVStyledText attributedStringValue(const QStyleOptionViewItem &option,
                                               const QModelIndex &index, bool hovered) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QList<ZVCellLink> links(const ZVTableView *table, const QModelIndex &index,
                            const QRectF &frame) const override;

    // For the frame and the text size: 1 point in, vertically centred, the text's width or
    // the frame's less 1 point when the text is wider.
    static QRectF textRect(const QRectF &frame, const QSizeF &textSize);

private:
    bool _trackText = true;
};
