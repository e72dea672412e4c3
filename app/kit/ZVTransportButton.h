#pragma once

#include "ThemedControls.h"

#include <QPushButton>

// The player's round transport buttons: a bezel image at its own size centred in the
// button, its icon over it. Regular size: "transport_regular_pressed.png" while pressed, else
// "transport_regular.png". Small and mini: "transport_small_inactive.png" whenever the
// window is not the active one (even while pressed), else "transport_small_pressed.png"
// while pressed and "transport_small.png" otherwise.
class ZVTransportButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ZVTransportButton(QWidget *parent = nullptr);

    void setControlSize(ZVControlSize size);
    ZVControlSize controlSize() const { return _controlSize; }

    static QString bezelImageName(ZVControlSize size, bool inActiveWindow, bool pressed);
    QString bezelImageName() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    ZVControlSize _controlSize = ZVControlSize::Regular;
};
