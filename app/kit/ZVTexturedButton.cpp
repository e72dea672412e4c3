/*
 * Draws a push button in two steps: the style paints the bevel, then the icon is painted by hand,
 * centred in the bounds at iconSize. Without an icon the style draws its usual label instead.
 */
#include "ZVTexturedButton.h"

#include <QPainter>
#include <QStyleOptionButton>

ZVTexturedButton::ZVTexturedButton(QWidget *parent)
    : QPushButton(parent)
{}

void ZVTexturedButton::setControlSize(ZVControlSize size)
{
    _controlSize = size;
    update();
}

QRectF ZVTexturedButton::imageRectForBounds(const QRectF &bounds, ZVControlSize size)
{
    return size == ZVControlSize::Small ? bounds.translated(0, 0.5) : bounds;
}

void ZVTexturedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QIcon image = option.icon;
    // The icon is kept aside and removed from the option, so the style cannot draw it as well.
    option.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    // A button with an icon shows no text, since the label is drawn only in the other branch.
    if (!image.isNull()) {
        const QRectF target = imageRectForBounds(rect(), _controlSize);
        const QSize size = iconSize();
        QRectF place(QPointF(0, 0), QSizeF(size));
        place.moveCenter(target.center());
        // Asking for the screen's pixel ratio keeps the icon sharp, and the enabled and checked
        // states choose its variant.
        const QPixmap pixmap
            = image.pixmap(size, devicePixelRatioF(), isEnabled() ? QIcon::Normal : QIcon::Disabled,
                           isChecked() ? QIcon::On : QIcon::Off);
        painter.drawPixmap(place, pixmap, QRectF(pixmap.rect()));
    } else {
        style()->drawControl(QStyle::CE_PushButtonLabel, &option, &painter, this);
    }
}
