/*
 * Paints a push button from a bezel image and the button's icon. The control size, the window's
 * active state and the pressed state together choose the bezel's name, which both painting and the
 * size hint turn into an image. Whatever changes one of these states must also cause a repaint,
 * since the name is worked out afresh in each paint.
 */
#include "ZVTransportButton.h"

#include "ImageNamed.h"

#include "ui/Drawing.h"

#include <QEvent>
#include <QPainter>

namespace {

// Each bezel is drawn when it is first shown and then kept with the application's images: a
// window starts with one of the five.
QImage bezel(const QString &name)
{
    return zvImageNamed(name);
}

} // namespace

ZVTransportButton::ZVTransportButton(QWidget *parent)
    : QPushButton(parent)
{
    setFlat(true);
}

void ZVTransportButton::setControlSize(ZVControlSize size)
{
    // The bezel also sets the size hint, so the layout has to be told as well as the painting.
    _controlSize = size;
    updateGeometry();
    update();
}

QString ZVTransportButton::bezelImageName(ZVControlSize size, bool inActiveWindow, bool pressed)
{
    if (size == ZVControlSize::Regular)
        return pressed ? QStringLiteral("transport_regular_pressed.png")
                       : QStringLiteral("transport_regular.png");
    if (!inActiveWindow)
        return QStringLiteral("transport_small_inactive.png");
    return pressed ? QStringLiteral("transport_small_pressed.png")
                   : QStringLiteral("transport_small.png");
}

QString ZVTransportButton::bezelImageName() const
{
    return bezelImageName(_controlSize, zvIsInActiveWindow(this), isDown());
}

QSize ZVTransportButton::sizeHint() const
{
    // Always measures the active, unpressed bezel, so pressing the button or leaving the window
    // cannot shift the layout.
    const QImage image = bezel(bezelImageName(_controlSize, true, false));
    return image.isNull() ? QSize(26, 26) : image.deviceIndependentSize().toSize();
}

void ZVTransportButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QImage image = bezel(bezelImageName());
    if (!image.isNull()) {
        // Uses device-independent size: a 52-pixel image with a pixel ratio of 2 covers 26 units.
        const QSizeF size = image.deviceIndependentSize();
        QRectF target(QPointF(), size);
        target.moveCenter(QRectF(rect()).center());
        painter.drawImage(zv::alignToDevicePixels(painter, target), image);
    }
    if (!icon().isNull()) {
        const QSize iconSize = this->iconSize();
        QRect target(QPoint(), iconSize);
        target.moveCenter(rect().center());
        icon().paint(&painter, target, Qt::AlignCenter,
                     isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
}

bool ZVTransportButton::event(QEvent *event)
{
    // The bezel can depend on window activation, so both changes ask for a repaint.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        update();
    return QPushButton::event(event);
}
