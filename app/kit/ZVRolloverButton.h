#pragma once

#include <QAbstractButton>
#include <QImage>

// An image button that changes on hover: its normal image, its rollover image while the
// pointer is over it in the active window, its pressed image while pressed. It has no
// border or bezel; leaving it or the window going inactive brings the normal image back.
class ZVRolloverButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ZVRolloverButton(QWidget *parent = nullptr);

    // Stored and shown at once.
    void setNormalImage(const QImage &image);
    QImage normalImage() const { return _normalImage; }
    // Stored; shown from the next time the pointer enters.
    void setRolloverImage(const QImage &image);
    QImage rolloverImage() const { return _rolloverImage; }
    // Shown while the button is pressed.
    void setPressedImage(const QImage &image);

    // What the button shows now.
    QImage currentImage() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void setRolledOver(bool rolledOver);

    QImage _normalImage;
    QImage _rolloverImage;
    QImage _pressedImage;
    bool _rolledOver = false;
    QString _nameFromToolTip;
};
