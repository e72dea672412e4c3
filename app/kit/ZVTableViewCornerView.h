#pragma once

#include <QWidget>

// The piece of header above the item table's vertical scroll bar: the header image with
// black lines along its top, bottom and left edges.
class ZVTableViewCornerView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVTableViewCornerView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
