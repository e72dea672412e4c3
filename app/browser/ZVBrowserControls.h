#pragma once

#include <QWidget>

// The browser's controls area at the right end of its tab strip, on which the return button
// sits: a light panel with its top-right corner rounded (radius half the smaller side,
// at most 6 points), outlined in grey and filled with a light gradient under a shadow cast
// right and up, with a soft dark band along its bottom edge.
class ZVBrowserControls : public QWidget
{
    Q_OBJECT

public:
    explicit ZVBrowserControls(QWidget *parent = nullptr);

    // The outline in the view's coordinates, open along the left edge.
    static QPainterPath outline(const QRectF &bounds);

protected:
    void paintEvent(QPaintEvent *event) override;
};
