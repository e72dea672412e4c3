#pragma once

#include "objectstore/ManagedObject.h"

#include <QPointer>
#include <QStyledItemDelegate>

// The entry rows of the filter outline: the name, with a pill badge at the right holding the
// entry's count of rows (the locale's thousands separator, bold 10-point text) while it is
// above 0. The entry is read from the row's represented object.
class ZVOfInterestFilterCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ZVOfInterestFilterCell(QObject *parent = nullptr);

    int filterType() const { return _filterType; }
    void setFilterType(int type) { _filterType = type; }

    // The badge's text for a count, in the user's locale ("1,234").
    static QString counterText(int count);
    static QFont counterFont();
    // The badge in a cell frame for a text of that size: 14 high, max(text + 8, 20) + 2 wide,
    // 3 points inside the right edge, centred vertically.
    static QRectF counterRectForFrame(const QRectF &frame, const QSizeF &textSize);

    // The cell that draws the heading rows (the outline's group rows); without one they are
    // drawn as entries.
    void setGroupCell(QStyledItemDelegate *cell) { _groupCell = cell; }
    QStyledItemDelegate *groupCell() const { return _groupCell; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int _filterType = 0;
    QPointer<QStyledItemDelegate> _groupCell;
};
