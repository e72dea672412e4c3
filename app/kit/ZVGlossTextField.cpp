/*
 * Paints a label entirely by itself, back to front: rounded black body, gradient over the upper
 * half, line along the top, then the text. The order matters, since each layer covers the ones
 * before it. The colours live in one constant object shared by all the fields.
 */
#include "ZVGlossTextField.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

struct Resources
{
    QColor glossTop = QColor::fromRgbF(1, 1, 1, 0.2f);
    QColor glossBottom = QColor::fromRgbF(1, 1, 1, 0.1f);
    QColor fill = QColor(Qt::black);
    QColor line = QColor::fromRgbF(1, 1, 1, 0.2f);
};

const Resources &resources()
{
    static const Resources shared;
    return shared;
}

} // namespace

ZVGlossTextField::ZVGlossTextField(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    // paintEvent() reads the text colour back from this palette role, so a later palette change
    // recolours the text.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
}

ZVGlossTextField::ZVGlossTextField(const QString &text, QWidget *parent)
    : ZVGlossTextField(parent)
{
    setText(text);
}

void ZVGlossTextField::paintEvent(QPaintEvent *)
{
    const Resources &r = resources();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    QPainterPath body;
    body.addRoundedRect(frame, 5.0, 5.0);
    painter.fillPath(body, r.fill);

    // The gradient runs over this half only: in a field 30 high it goes from alpha 0.2 at y 0 to
    // 0.1 at y 15.
    const QRectF top(frame.x(), frame.y(), frame.width(), frame.height() / 2.0);
    QPainterPath gloss;
    gloss.addRoundedRect(top, 1.0, 1.0);
    QLinearGradient gradient(top.topLeft(), top.bottomLeft());
    gradient.setColorAt(0, r.glossTop);
    gradient.setColorAt(1, r.glossBottom);
    painter.fillPath(gloss, gradient);

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(frame.x(), frame.y(), frame.width(), 2.0), r.line);

    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // Nothing elides the text here, so one wider than the field is cut off.
    painter.drawText(frame, int(alignment()) | Qt::TextSingleLine, text());
}
