#pragma once

#include <QGraphicsEffect>

// The fades and the pulse of a "Users Also Bought" tile's overlays: draws its widget at an
// opacity (0 to 1) with a bloom over it whose intensity runs from 0 (none) to 1.5.
class ZVGlowEffect : public QGraphicsEffect
{
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(qreal intensity READ intensity WRITE setIntensity)

public:
    explicit ZVGlowEffect(QObject *parent = nullptr);

    qreal opacity() const { return _opacity; }
    void setOpacity(qreal opacity);
    qreal intensity() const { return _intensity; }
    void setIntensity(qreal intensity);

protected:
    void draw(QPainter *painter) override;

private:
    qreal _opacity = 1.0;
    qreal _intensity = 0.0;
};
