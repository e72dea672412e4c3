#pragma once

#include <QColor>
#include <QStyledItemDelegate>

// An item of the results grid: the candidate's cover in an 82 x 82 frame (centred in the
// item and 5 points up) with its size strip, a 2-point stroke around the frame (white when
// selected, black otherwise) and the name under it (white when selected, grey otherwise).
// Only a press inside the frame counts (rectForImageFrame).
class ZVArtworkResultView : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ZVArtworkResultView(QObject *parent = nullptr);

    static QRect rectForImageFrame(const QRect &itemRect);
    static QSize itemSize() { return {104, 116}; }
    static QColor frameColour(bool selected) { return selected ? Qt::white : Qt::black; }
    static QColor captionColour(bool selected);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
