#pragma once

#include "ZVStandardTextCell.h"

#include <QPointer>

namespace zv {
class ArrayController;
}

// The row's position in the array controller's content (the unsorted rows), counted from 1
// and centred, so that a sorted list still shows each track's place in its release; a row
// that is not in the content shows its item's track number.
class ZVTrackNumberCell : public ZVStandardTextCell
{
    Q_OBJECT

public:
    explicit ZVTrackNumberCell(zv::ArrayController *controller, QObject *parent = nullptr);

    // The number of the content's first row (1 by default): a later page of a ranked list
    // goes on counting from where the pages before it ended.
    void setFirstNumber(int number) { _firstNumber = number; }
    int firstNumber() const { return _firstNumber; }

    QString stringValue(const QModelIndex &index) const override;
    Qt::Alignment textAlignment(const QModelIndex &index) const override;

private:
    QPointer<zv::ArrayController> _controller;
    int _firstNumber = 1;
};
