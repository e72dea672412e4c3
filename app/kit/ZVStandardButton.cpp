/*
 * Draws a push button from three image slices chosen by its state, with one line of title over
 * them. The slices fill the whole widget, while the title is placed in a fixed-height band inside
 * it. Setters only store a value and ask for a repaint; title and state are worked out afresh at
 * each paint.
 */
#include "ZVStandardButton.h"

#include "KitFonts.h"

#include "ui/Drawing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

ZVStandardButton::ZVStandardButton(QWidget *parent)
    : QPushButton(parent)
{
    setFont(zvSystemFont(10.0, true));
}

ZVStandardButton::ZVStandardButton(const QString &title, QWidget *parent)
    : ZVStandardButton(parent)
{
    setText(title);
}

void ZVStandardButton::setAlternateTitle(const QString &title)
{
    _alternateTitle = title;
    update();
}

void ZVStandardButton::setShowsStateBy(int mask)
{
    _showsStateBy = mask;
    update();
}

QString ZVStandardButton::currentTitle() const
{
    // The mask is tested bitwise, so 6 (4 + 2) also shows the alternate title and 2 does not.
    if (isChecked() && (_showsStateBy & kChangeGrayCellMask))
        return _alternateTitle;
    return text();
}

ZVButtonImageState ZVStandardButton::imageState() const
{
    // Tested first, so a disabled button never looks pressed.
    if (!isEnabled())
        return ZVButtonImageState::Disabled;
    if (isDown())
        return ZVButtonImageState::Pressed;
    return ZVButtonImageState::Active;
}

QRectF ZVStandardButton::drawingRectForBounds(const QRectF &bounds)
{
    // Floored to keep whole points: bounds 21 high leave 1.5 above, so the band starts 1 below the
    // top.
    return QRectF(bounds.x(), bounds.y() + std::floor((bounds.height() - 18.0) * 0.5),
                  bounds.width(), 18.0);
}

QSize ZVStandardButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The wider of both titles counts, so switching the button on or off does not change the hint.
    const qreal title
        = std::max(metrics.horizontalAdvance(text()), metrics.horizontalAdvance(_alternateTitle));
    return QSize(int(std::ceil(title)) + 24, 20);
}

void ZVStandardButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ZVThreePartImages &images = zvSharedStandardButtonImages(imageState());
    zv::drawThreePartImage(painter, rect(), images.left, images.centre, images.right,
                           Qt::Horizontal);

    const QRectF frame = drawingRectForBounds(rect());
    const QFontMetricsF metrics(font());
    const qreal height = metrics.height();
    const QRectF title(frame.x(), frame.y() + std::floor((frame.height() - height) * 0.5),
                       frame.width(), height);
    painter.setFont(font());
    painter.setPen(isEnabled() ? QColor(Qt::white) : zvDisabledTextColour());
    // The 8 points held back leave at least 4 on each side of the centred title: a button 80 wide
    // gives it 72.
    const QString shown = metrics.elidedText(currentTitle(), Qt::ElideRight, title.width() - 8.0);
    painter.drawText(title, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, shown);
}
