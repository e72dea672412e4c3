/*
 * Paints a cover scaled to fit and centred, with its size written on a strip. setImage stores the
 * image and schedules a repaint; paintEvent does the fitting and then calls drawSizeStrip, which
 * is static so that other painters can put the same strip on their covers.
 */
#include "ZVArtworkImageView.h"

#include "ui/Drawing.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr qreal kStripHeight = 15.0;
}

ZVArtworkImageView::ZVArtworkImageView(QWidget *parent)
    : QWidget(parent)
{}

void ZVArtworkImageView::setImage(const QImage &image)
{
    _image = image;
    update();
}

QString ZVArtworkImageView::sizeCaption(const QSizeF &size)
{
    return QStringLiteral("%1 x %2").arg(QString::number(size.width(), 'f', 0),
                                         QString::number(size.height(), 'f', 0));
}

void ZVArtworkImageView::drawSizeStrip(QPainter &painter, const QRectF &bounds, const QSizeF &size)
{
    const QRectF strip(bounds.left(), bounds.bottom() - kStripHeight, bounds.width(), kStripHeight);
    painter.save();
    painter.fillRect(strip, QColor(0, 0, 0, 128));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Measured after setFont, so that the text is elided for the bold font it is drawn in.
    const QString text
        = painter.fontMetrics().elidedText(sizeCaption(size), Qt::ElideRight, int(strip.width()));
    painter.drawText(strip, Qt::AlignCenter, text);
    painter.restore();
}

void ZVArtworkImageView::paintEvent(QPaintEvent *)
{
    if (_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The pixel ratio is divided out: 1000 x 800 pixels at ratio 2 count as 500 x 400, which a 200
    // x 200 view shows as 200 x 160, starting 20 down.
    const QSizeF logical = _image.deviceIndependentSize();
    const QSizeF fitted = logical.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                        fitted);
    zv::drawImageOnThisThread(painter, target, _image);
    drawSizeStrip(painter, QRectF(rect()), logical);
}

void ZVArtworkImageView::mousePressEvent(QMouseEvent *event)
{
    event->ignore();
}
