#pragma once

#include <QMargins>
#include <QWidget>

// The frame of a crate task's progress panel: a rounded rectangle (radius 10) stroked in black
// three wide, 2 inside the bounds.
class ZVCrateProgressView : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Lays out a task's progress panel: the indicator with the cancel button beside it, the
    // step text below; by default inside the frame, clear of its stroke and rounded corners.
    static void layOutPanel(QWidget *panel, QWidget *indicator, QWidget *cancel, QWidget *text,
                            const QMargins &margins = QMargins(16, 14, 16, 14));

protected:
    void paintEvent(QPaintEvent *event) override;
};
