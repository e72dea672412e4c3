#pragma once

#include <QStyledItemDelegate>

class ZVArtworkSourceCell;

// The sources outline's cells: source rows (20 points high) through ZVArtworkSourceCell,
// candidate rows (30 points) through ZVArtworkSearchResultCell.
class ZVArtworkSourceOutlineDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ZVArtworkSourceOutlineDelegate(QObject *parent = nullptr);

    ZVArtworkSourceCell *sourceCell() const { return _sourceCell; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    ZVArtworkSourceCell *_sourceCell;
};
