/*
 * Draws the label's text into an off-screen image and paints the reflected copy in place of the
 * label. Nothing is cached, so each paint uses the current text, font, palette and size.
 */
#include "ZVReflectionTextField.h"

#include "ReflectedImage.h"

#include <QPainter>

ZVReflectionTextField::ZVReflectionTextField(QWidget *parent)
    : QLabel(parent)
{}

ZVReflectionTextField::ZVReflectionTextField(const QString &text, QWidget *parent)
    : ZVReflectionTextField(parent)
{
    setText(text);
}

QImage ZVReflectionTextField::reflection() const
{
    const qreal ratio = devicePixelRatioF();
    // In device pixels: 100 x 20 at ratio 2 makes 200 x 40.
    QImage text(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    text.setDevicePixelRatio(ratio);
    text.fill(Qt::transparent);
    {
        // The scope ends this painter before the image is read.
        QPainter painter(&text);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRectF(rect()).adjusted(margin(), margin(), -margin(), -margin()),
                         int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0), this->text());
    }
    return zv::reflectedImage(text, 0.8f);
}

void ZVReflectionTextField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(QRectF(rect()), reflection());
}
