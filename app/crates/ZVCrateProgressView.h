#pragma once

#include <QWidget>

// The frame of a crate task's progress panel: a rounded rectangle (radius 10) stroked in black
// three wide, 2 inside the bounds.
class ZVCrateProgressView : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
