#pragma once

#include <QWidget>

// The frame of a crate task's progress panel: a rounded rectangle (radius 10) stroked in black
// three wide, 2 inside the bounds.
class ZVCrateProgressView : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Lays out a task's progress panel inside the frame: the indicator with the cancel button
    // beside it, the step text below.
    static void layOutPanel(ZVCrateProgressView *panel, QWidget *indicator, QWidget *cancel,
                            QWidget *text);

protected:
    void paintEvent(QPaintEvent *event) override;
};
