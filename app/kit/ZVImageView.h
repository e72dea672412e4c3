#pragma once

#include <QImage>
#include <QWidget>

// An image in a one-point black frame, black behind its transparent parts; the image is
// scaled down proportionally to fit inside the frame and centred.
class ZVImageView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVImageView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    QImage image() const { return _image; }

    // Where the image goes in the bounds.
    static QRectF imageRect(const QRectF &bounds, const QSizeF &imageSize);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage _image;
};
