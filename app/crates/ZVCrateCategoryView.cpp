/*
 * Lays out a square picture above a one-line label. The setters store the full picture and text,
 * and layoutSubviews() derives what is shown from them again on each change or resize, so growing
 * the view brings back detail and text.
 */
#include "ZVCrateCategoryView.h"

#include "ZVGlossTextField.h"

#include <QLabel>
#include <QPixmap>

ZVCrateCategoryView::ZVCrateCategoryView(QWidget *parent)
    : QWidget(parent)
    , _label(new ZVGlossTextField(this))
    , _image(new QLabel(this))
{
    _label->setObjectName(QStringLiteral("label"));
    _image->setObjectName(QStringLiteral("image"));
    _image->setAlignment(Qt::AlignCenter);
}

void ZVCrateCategoryView::setText(const QString &text)
{
    _text = text;
    layoutSubviews();
}

void ZVCrateCategoryView::setImage(const QImage &image)
{
    _picture = image;
    layoutSubviews();
}

void ZVCrateCategoryView::layoutSubviews()
{
    const int width = this->width();
    // The label's 24 and the gap of 5 come off the height first. A 100 x 100 view gets a side of
    // 71, the image at x 14 and the label at y 76.
    const int side = qMax(0, qMin(width, height() - 24 - 5));
    _image->setGeometry((width - side) / 2, 0, side, side);
    if (!_picture.isNull() && side > 0) {
        const qreal ratio = devicePixelRatioF();
        QPixmap pixmap = QPixmap::fromImage(_picture.scaled(
            QSize(side, side) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        _image->setPixmap(pixmap);
    } else {
        _image->clear();
    }
    _label->setGeometry(0, side + 5, width, 24);
    _label->setText(_label->fontMetrics().elidedText(_text, Qt::ElideLeft, qMax(0, width - 12)));
}

void ZVCrateCategoryView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}
