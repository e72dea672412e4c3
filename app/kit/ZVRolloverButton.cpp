/*
 * Chooses one of three images from the pressed and rolled-over state and paints it centred. Enter,
 * leave and window activation events all go through setRolledOver, which repaints only on a
 * change.
 */
#include "ZVRolloverButton.h"

#include "ThemedControls.h"

#include "ui/Drawing.h"

#include <QEvent>
#include <QPainter>

ZVRolloverButton::ZVRolloverButton(QWidget *parent)
    : QAbstractButton(parent)
{
    // Without this attribute Qt does not repaint on enter and leave; setRolledOver does it
    // instead.
    setAttribute(Qt::WA_Hover, false);
}

void ZVRolloverButton::setNormalImage(const QImage &image)
{
    _normalImage = image;
    updateGeometry();
    update();
}

void ZVRolloverButton::setRolloverImage(const QImage &image)
{
    _rolloverImage = image;
}

void ZVRolloverButton::setPressedImage(const QImage &image)
{
    _pressedImage = image;
    update();
}

QImage ZVRolloverButton::currentImage() const
{
    // Pressed wins over rolled over, and a missing image falls through to the normal one.
    if (isDown() && !_pressedImage.isNull())
        return _pressedImage;
    if (_rolledOver && !_rolloverImage.isNull())
        return _rolloverImage;
    return _normalImage;
}

QSize ZVRolloverButton::sizeHint() const
{
    // Device-independent, so a 32 pixel image at ratio 2 asks for 16.
    return _normalImage.isNull() ? QSize(16, 16) : _normalImage.deviceIndependentSize().toSize();
}

void ZVRolloverButton::paintEvent(QPaintEvent *)
{
    const QImage image = currentImage();
    if (image.isNull())
        return;
    QPainter painter(this);
    QRectF target(QPointF(), image.deviceIndependentSize());
    target.moveCenter(QRectF(rect()).center());
    if (!isEnabled())
        painter.setOpacity(0.5);
    painter.drawImage(zv::alignToDevicePixels(painter, target), image);
}

void ZVRolloverButton::enterEvent(QEnterEvent *event)
{
    // In an inactive window nothing changes here; event() catches up on activation if the pointer
    // is still over the button.
    if (zvIsInActiveWindow(this))
        setRolledOver(true);
    QAbstractButton::enterEvent(event);
}

void ZVRolloverButton::leaveEvent(QEvent *event)
{
    setRolledOver(false);
    QAbstractButton::leaveEvent(event);
}

bool ZVRolloverButton::event(QEvent *event)
{
    // Widgets inside a window learn of its activation through these two events.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        setRolledOver(event->type() == QEvent::WindowActivate && underMouse());
    // A picture button is named for a screen reader by its tool tip, unless named otherwise.
    if (event->type() == QEvent::ToolTipChange
        && (accessibleName().isEmpty() || accessibleName() == _nameFromToolTip)) {
        // Remembered so that the next tool tip may replace it, while a name set elsewhere differs
        // from it and stays.
        _nameFromToolTip = toolTip();
        setAccessibleName(_nameFromToolTip);
    }
    return QAbstractButton::event(event);
}

void ZVRolloverButton::setRolledOver(bool rolledOver)
{
    if (rolledOver == _rolledOver)
        return;
    _rolledOver = rolledOver;
    update();
}
