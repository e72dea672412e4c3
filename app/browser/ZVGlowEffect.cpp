/*
 * Draws its source as a pixmap at an opacity, then adds it onto itself for the bloom. The setters
 * clamp their value and ask for a repaint only when it changes.
 */
#include "ZVGlowEffect.h"

#include <QPainter>

ZVGlowEffect::ZVGlowEffect(QObject *parent)
    : QGraphicsEffect(parent)
{}

void ZVGlowEffect::setOpacity(qreal opacity)
{
    opacity = qBound(0.0, opacity, 1.0);
    if (qFuzzyCompare(opacity, _opacity))
        return;
    _opacity = opacity;
    update();
}

void ZVGlowEffect::setIntensity(qreal intensity)
{
    intensity = qBound(0.0, intensity, 1.5);
    // qFuzzyCompare does not work well against zero, the value for no bloom, so both sides are
    // shifted by one.
    if (qFuzzyCompare(intensity + 1, _intensity + 1))
        return;
    _intensity = intensity;
    update();
}

void ZVGlowEffect::draw(QPainter *painter)
{
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, PadToEffectiveBoundingRect);
    if (source.isNull() || _opacity <= 0)
        return;
    painter->save();
    // The pixmap and its offset are in device coordinates already, so the painter's transform must
    // not apply again.
    painter->setWorldTransform(QTransform());
    painter->setOpacity(_opacity);
    painter->drawPixmap(offset, source);
    if (_intensity > 0) {
        // The bloom: the picture added onto itself, brighter as the intensity grows.
        painter->setCompositionMode(QPainter::CompositionMode_Plus);
        // Opacity 0.5 and intensity 0.75 give 0.5 * 0.5 * 0.7 = 0.175.
        painter->setOpacity(_opacity * _intensity / 1.5 * 0.7);
        painter->drawPixmap(offset, source);
    }
    painter->restore();
}
