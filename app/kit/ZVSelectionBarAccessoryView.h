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
