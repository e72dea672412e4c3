/*
 * Draws the placeholder for a page stack that has no pages: the noise pattern, with the default
 * icon centred on top. As soon as a page exists, painting stops at the first check.
 */
#include "ZVTabView.h"

#include "ImageNamed.h"
#include "ZVView.h"

#include "ui/Drawing.h"

#include <QPaintEvent>
#include <QPainter>

ZVTabView::ZVTabView(QWidget *parent)
    : QStackedWidget(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Pages coming and going change what is drawn.
    connect(this, &QStackedWidget::widgetRemoved, this, [this] { update(); });
}

QImage ZVTabView::defaultIcon()
{
    // Looked up on the first call and shared by later ones.
    static const QImage image = zvImageNamed(QStringLiteral("tabview_default_icon"));
    return image;
}

void ZVTabView::paintEvent(QPaintEvent *event)
{
    if (count() > 0)
        return;
    QPainter painter(this);
    ZVView::drawNoisePattern(painter, event->rect());
    const QImage icon = defaultIcon();
    if (icon.isNull())
        return;
    QRectF place(QPointF(), icon.deviceIndependentSize());
    place.moveCenter(QRectF(rect()).center());
    painter.drawImage(zv::alignToDevicePixels(painter, place), icon);
}
