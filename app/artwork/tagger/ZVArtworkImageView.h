#pragma once

#include <QImage>
#include <QWidget>

// A cover with its size: the image scaled to fit, and along the bottom a 15-point strip of
// half-transparent black holding "W x H" (the image's size in points) in bold white. Without
// an image there is no strip. Mouse presses go on to the parent.
class ZVArtworkImageView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVArtworkImageView(QWidget *parent = nullptr);

    QImage image() const { return _image; }
    void setImage(const QImage &image);

    // The caption for a size: "500 x 400".
    static QString sizeCaption(const QSizeF &size);
    // Draws the strip for an image of that size along the bottom of bounds.
    static void drawSizeStrip(QPainter &painter, const QRectF &bounds, const QSizeF &size);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QImage _image;
};
