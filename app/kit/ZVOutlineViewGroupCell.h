#pragma once

#include <QStyledItemDelegate>

// The text of outline group rows: white, bold, in the theme's primary text size, truncated at
// the tail, left-aligned and vertically centred, 2 points in and 1 point up.
class ZVOutlineViewGroupCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ZVOutlineViewGroupCell(QObject *parent = nullptr);

    static QFont font();
    // Where a text of the given size goes in the cell frame.
    static QRectF textRect(const QRectF &frame, const QSizeF &textSize);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
