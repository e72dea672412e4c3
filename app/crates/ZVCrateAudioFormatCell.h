#pragma once

#include "ZVStandardTextCell.h"

#include <QStringList>

#include <functional>

// The "Format" cell of the crate lists: the entry's audio format with a pop-up mark; a click
// opens the list of formats, and the one chosen goes to the handler with the row.
class ZVCrateAudioFormatCell : public ZVStandardTextCell
{
    Q_OBJECT

public:
    using Handler = std::function<void(int row, const QString &format)>;

    ZVCrateAudioFormatCell(QStringList formats, Handler handler, QObject *parent = nullptr);

    QStringList formats() const { return _formats; }
    // What a choice from the pop-up does.
    void chooseFormat(int row, const QString &format) const;

    QList<ZVCellLink> links(const ZVTableView *table, const QModelIndex &index,
                            const QRectF &frame) const override;
    void linkClicked(ZVTableView *table, const QModelIndex &index, int part,
                     const QPoint &globalPosition) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    QStringList _formats;
    Handler _handler;
};
