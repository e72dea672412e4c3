#pragma once

#include "ZVTableCell.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>

// A one-line cell: the cell's value as text in the theme's primary font and colour (white on
// highlighted rows), vertically centred, truncated at the tail, aligned as the column is. An
// image value is drawn centred instead. The table's cell for columns without their own.
class ZVStandardTextCell : public ZVTableCell
{
    Q_OBJECT

public:
    using ZVTableCell::ZVTableCell;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // The text shown for the cell's value.
    virtual QString stringValue(const QModelIndex &index) const;
    QString accessibleText(const QModelIndex &index) const override { return stringValue(index); }
    virtual QFont font() const;
    virtual QColor textColour(bool highlighted) const;
    // The column's alignment, unless the cell has its own.
    virtual Qt::Alignment textAlignment(const QModelIndex &index) const;

    // For the frame and the text height: centred vertically when the text is lower than the
    // frame, else the whole frame; 2 points in from the left.
    static QRectF drawingRect(const QRectF &frame, qreal textHeight);

private:
    // The text as fitted to the width in the font: eliding lays the whole text out, and a
    // table draws the same cells at every repaint.
    QString elidedText(const QString &text, const QFont &font, qreal width) const;

    struct ElidedEntry
    {
        QFont font;
        QString text;
    };
    mutable QHash<std::pair<QString, qreal>, ElidedEntry> _elided;
};
