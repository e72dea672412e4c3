#pragma once

#include <QHash>
#include <QWidget>

// A row of controls at their preferred widths, for the accessory slots of the selection bar
// and similar places. awakeFromNib() records every child's width under its view tag; on every
// resize the children share the width (5 points apart), none wider than its recorded width.
//
// The alignment says where the row is pinned: Qt::AlignRight (the default) places the
// rightmost control flush with the right edge and the others leftwards, Qt::AlignLeft the
// leftmost from x = 0 rightwards, Qt::AlignHCenter only changes the widths.
class ZVSelectionBarAccessoryView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVSelectionBarAccessoryView(QWidget *parent = nullptr);

    // A row of the controls, laid out as an interface file would hold them: each at its size
    // hint, left to right 5 points apart and centred vertically, tagged by its position
    // (1, 2, ...) unless it has a tag. The row is wide enough for each to keep its width (its
    // equal share is the widest control's width) and has woken.
    static ZVSelectionBarAccessoryView *rowWithControls(const QList<QWidget *> &controls,
                                                        QWidget *parent = nullptr);

    // Records the children's widths by tag (a later child with the same tag wins). Call once
    // the children are in place.
    void awakeFromNib();

    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return _alignment; }

    void layoutSubviews();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QHash<int, qreal> _preferredWidths;
    Qt::Alignment _alignment = Qt::AlignRight;
};
