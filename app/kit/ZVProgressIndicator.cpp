/*
 * Draws a spinner from a single phase, which a timer steps and from which the opacity of the rays
 * is derived at each paint. The running timer also decides, together with the
 * displayed-when-stopped flag, whether the widget is visible. An event filter on the parent keeps
 * the widget centred and moves along when the parent changes.
 */
#include "ZVProgressIndicator.h"

#include <QEvent>
#include <QPainter>
#include <QtMath>

namespace {

constexpr int kRays = 12;
// One full turn takes 12 * 80 = 960 ms.
constexpr int kStepMilliseconds = 80;

} // namespace

ZVProgressIndicator::ZVProgressIndicator(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    _timer.setInterval(kStepMilliseconds);
    connect(&_timer, &QTimer::timeout, this, &ZVProgressIndicator::advance);
    // The parent passed to the constructor never reaches this class's event(), so its filter is
    // installed here.
    watchParent();
}

void ZVProgressIndicator::setColour(const QColor &colour)
{
    if (_colour == colour)
        return;
    _colour = colour;
    update();
}

void ZVProgressIndicator::setDisplayedWhenStopped(bool displayed)
{
    _displayedWhenStopped = displayed;
    updateVisibility();
}

void ZVProgressIndicator::setKeepsCentredInParent(bool keepsCentred)
{
    _keepsCentred = keepsCentred;
    if (_keepsCentred)
        centreInParent();
}

void ZVProgressIndicator::startAnimation()
{
    // Starting a running timer again would restart its interval and delay the next step.
    if (!_timer.isActive())
        _timer.start();
    updateVisibility();
    update();
}

void ZVProgressIndicator::stopAnimation()
{
    // The phase is kept, so a later start goes on from the same ray.
    _timer.stop();
    updateVisibility();
    update();
}

void ZVProgressIndicator::advance()
{
    _phase = (_phase + 1) % kRays;
    update();
}

void ZVProgressIndicator::updateVisibility()
{
    // Never shown as a window of its own.
    setVisible((_timer.isActive() || _displayedWhenStopped) && parentWidget());
}

void ZVProgressIndicator::centreInParent()
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    const QRect bounds = parent->rect();
    move(bounds.x() + (bounds.width() - width()) / 2,
         bounds.y() + (bounds.height() - height()) / 2);
}

void ZVProgressIndicator::watchParent()
{
    if (_watchedParent == parentWidget())
        return;
    // The old parent has to lose the filter, or its events would still arrive here.
    if (_watchedParent)
        _watchedParent->removeEventFilter(this);
    _watchedParent = parentWidget();
    if (_watchedParent)
        _watchedParent->installEventFilter(this);
}

bool ZVProgressIndicator::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        watchParent();
        if (_keepsCentred)
            centreInParent();
    }
    return QWidget::event(event);
}

bool ZVProgressIndicator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _watchedParent && event->type() == QEvent::Resize && _keepsCentred)
        centreInParent();
    return QWidget::eventFilter(watched, event);
}

void ZVProgressIndicator::paintEvent(QPaintEvent *)
{
    const qreal side = qMin(width(), height());
    if (side <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal inner = side * 0.27;
    const qreal outer = side * 0.48;
    QPen pen(_colour);
    pen.setWidthF(qMax<qreal>(1.0, side * 0.08));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kRays; ++i) {
        // The ray at the phase is brightest; the ones behind it fade out.
        const int behind = (_phase - i + kRays) % kRays;
        // With phase 3, ray 3 has behind 0 and full alpha, ray 2 has 1 and 11/12, and ray 4 has
        // 11, whose 1/12 is raised to the floor of 0.15.
        QColor colour = _colour;
        colour.setAlphaF(_colour.alphaF() * qMax(0.15, 1.0 - behind / qreal(kRays)));
        pen.setColor(colour);
        painter.setPen(pen);
        // Ray 0 points straight up and the others follow clockwise, as y grows downwards. The 30
        // degrees are 360 / kRays and must change with it.
        const qreal angle = qDegreesToRadians(-90.0 + 30.0 * i);
        painter.drawLine(QPointF(qCos(angle) * inner, qSin(angle) * inner),
                         QPointF(qCos(angle) * outer, qSin(angle) * outer));
    }
}
