#pragma once

#include <QWidget>

// The bar at the top of the filter side bar: the search field (tag 1001) from 5 points in,
// the reset button (tag 1002) 5 points from the right edge, both centred vertically, over
// the bar's background image stretched across.
class ZVOfInterestFilterBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSearchFieldTag = 1001;
    static constexpr int kResetButtonTag = 1002;

    explicit ZVOfInterestFilterBar(QWidget *parent = nullptr);

    void layoutSubViews();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
