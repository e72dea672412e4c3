/*
 * Arranges a progress panel's widgets and strokes the rounded frame around them.
 */
#include "ZVCrateProgressView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

void ZVCrateProgressView::layOutPanel(QWidget *panel, QWidget *indicator, QWidget *cancel,
                                      QWidget *text, const QMargins &margins)
{
    auto *row = new QHBoxLayout;
    row->addWidget(indicator, 1);
    row->addWidget(cancel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(margins);
    layout->addLayout(row);
    layout->addWidget(text);
}

void ZVCrateProgressView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 3.0));
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path, so a stroke of 3 on a rectangle inset by 2 covers 0.5 to 3.5
    // inside the edge and isn't clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(2.0, 2.0, -2.0, -2.0), 10.0, 10.0);
}
