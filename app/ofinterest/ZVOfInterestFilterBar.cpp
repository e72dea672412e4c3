/*
 * Places a search field and a reset button, found by view tag, again on each resize, and paints a
 * stretched background image or a flat dark grey when the image is null. Either child may be
 * absent: the layout skips it.
 */
#include "ZVOfInterestFilterBar.h"

#include "ImageNamed.h"
#include "ViewTag.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace {

const QImage &backgroundImage()
{
    static const QImage image = zvImageNamed(QStringLiteral("ofinterest_filter_bar_bg"));
    return image;
}

} // namespace

ZVOfInterestFilterBar::ZVOfInterestFilterBar(QWidget *parent)
    : QWidget(parent)
{}

void ZVOfInterestFilterBar::layoutSubViews()
{
    QWidget *reset = viewWithTag(this, kResetButtonTag);
    QWidget *search = viewWithTag(this, kSearchFieldTag);
    int resetX = width();
    if (reset) {
        const QSize size = reset->size();
        resetX = width() - 5 - size.width();
        reset->move(resetX, int(std::floor((height() - size.height()) / 2.0)));
    }
    if (search) {
        const int h = search->height();
        // At width 200 with a 13-wide reset button, resetX is 182 and the field is 172 wide: it
        // spans 5 to 177, leaving a 5-pixel gap.
        search->setGeometry(5, int(std::ceil((height() - h) / 2.0)), std::max(0, resetX - 10), h);
    }
}

void ZVOfInterestFilterBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutSubViews();
}

void ZVOfInterestFilterBar::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect area(event->rect().x(), 0, event->rect().width(), height());
    if (backgroundImage().isNull())
        painter.fillRect(area, QColor(58, 58, 58));
    else
        painter.drawImage(area, backgroundImage());
}
