#pragma once

#include <QPushButton>

// A circular gradient button: an oval of the bounds (1 point less tall) over a soft light
// shadow below-left, filled top to bottom with a light grey gradient (darker while pressed),
// stroked inside in dark grey; while pressed two dark inner shadows sink it. Its icon or
// title is drawn over it.
class ZVRoundButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ZVRoundButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
