#pragma once

#include <QWidget>

// The view behind the browser's tab strip: a 28-point strip along its top filled with the
// "browser_tab_bg" image, with a black one-pixel line along the strip's bottom edge.
class ZVBrowserTabContainerView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVBrowserTabContainerView(QWidget *parent = nullptr);

    static constexpr qreal kStripHeight = 28.0;

protected:
    void paintEvent(QPaintEvent *event) override;
};
