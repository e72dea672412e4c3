/*
 * Paints a round push button in layers from back to front: outer shadow, gradient oval, stroke,
 * inner shadows while pressed, and the label last. Each layer may cover the ones before it, so the
 * order matters.
 */
#include "ZVRoundButton.h"

#include "ui/Drawing.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

namespace {

struct RoundButtonResources
{
    QColor pressedTop = QColor::fromRgbF(0.35f, 0.35f, 0.35f);
    QColor pressedBottom = QColor::fromRgbF(0.81f, 0.81f, 0.81f);
    QColor normalTop = QColor(186, 186, 186);
    QColor normalBottom = QColor(Qt::white);
    QColor outerShadow = QColor::fromRgbF(0.863f, 0.863f, 0.863f, 0.75f);
    QColor innerShadowOne = QColor(Qt::black);
    QColor innerShadowTwo = QColor::fromRgbF(0, 0, 0, 0.52f);
    QColor stroke = QColor(Qt::darkGray);
};

const RoundButtonResources &roundButtonResources()
{
    // Built at the first paint, then shared by the buttons and never changed.
    static const RoundButtonResources shared;
    return shared;
}

} // namespace

ZVRoundButton::ZVRoundButton(QWidget *parent)
    : QPushButton(parent)
{}

void ZVRoundButton::paintEvent(QPaintEvent *)
{
    const RoundButtonResources &r = roundButtonResources();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The point left free at the bottom gives room to the shadow, which is offset 1 downwards.
    const QRectF frame = QRectF(rect()).adjusted(0, 0, 0, -1.0);
    QPainterPath oval;
    oval.addEllipse(frame);

    // The light shadow falls below and to the left (the design's offset (-1, -1) in a
    // coordinate system whose y grows upwards).
    zv::drawOuterShadow(painter, oval, QPointF(-1.0, 1.0), 1.0, r.outerShadow);
    const bool pressed = isDown();
    QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
    gradient.setColorAt(0, pressed ? r.pressedTop : r.normalTop);
    gradient.setColorAt(1, pressed ? r.pressedBottom : r.normalBottom);
    painter.fillPath(oval, gradient);

    // Stroked inside its outline.
    painter.save();
    painter.setClipPath(oval);
    painter.setPen(QPen(r.stroke, 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(oval);
    painter.restore();

    if (pressed) {
        QPainterPath inner;
        inner.addEllipse(frame.adjusted(0.5, 0.5, -0.5, -0.5));
        zv::drawInnerShadow(painter, inner, QPointF(0, 0), 5.0, r.innerShadowOne);
        zv::drawInnerShadow(painter, inner, QPointF(0, 1.0), 3.0, r.innerShadowTwo);
    }

    // Only the label element is requested from the style, so the icon and title follow the
    // button's state while the style's own bezel stays out.
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = rect();
    style()->drawControl(QStyle::CE_PushButtonLabel, &option, &painter, this);
}
