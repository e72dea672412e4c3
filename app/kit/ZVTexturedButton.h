#pragma once

#include "ThemedControls.h"

#include <QPushButton>

// A textured push button whose image takes the whole bounds; at the small size the image is
// drawn half a point lower.
class ZVTexturedButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ZVTexturedButton(QWidget *parent = nullptr);

    void setControlSize(ZVControlSize size);
    ZVControlSize controlSize() const { return _controlSize; }

    // Where the image goes in the bounds.
    static QRectF imageRectForBounds(const QRectF &bounds, ZVControlSize size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ZVControlSize _controlSize = ZVControlSize::Regular;
};
