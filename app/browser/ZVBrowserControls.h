#pragma once

#include <QWidget>

// A light panel for controls: its top-right corner rounded (radius half the smaller side,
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
