#pragma once

#include "ZVTableCell.h"

#include <QStringList>

#include <functional>

// The "Format" cell of the crate tables: the entry's audio format as a pop-up button, drawn in
// the theme's primary text font and tinted in its table text colour. A click anywhere in the
// cell opens the list of formats; the one chosen goes to the handler with the row.
class ZVCrateFormatCell : public ZVTableCell
{
    Q_OBJECT

public:
    using Handler = std::function<void(int row, const QString &format)>;

    ZVCrateFormatCell(QStringList formats, Handler handler, QObject *parent = nullptr);

    QStringList formats() const { return _formats; }
    // What a choice from the pop-up does: a format of the list goes to the handler.
    void chooseFormat(int row, const QString &format) const;

    QList<ZVCellLink> links(const ZVTableView *table, const QModelIndex &index,
                            const QRectF &frame) const override;
    void linkClicked(ZVTableView *table, const QModelIndex &index, int part,
                     const QPoint &globalPosition) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // Draws the borderless pop-up (its text and arrow) into frame in a layer of its own, then
    // tints exactly what it drew (source-atop) in the theme's table text colour.
    static void drawWithFrame(QPainter &painter, const QRect &frame, const QString &text,
                              const QWidget *view);

private:
    QStringList _formats;
    Handler _handler;
};
