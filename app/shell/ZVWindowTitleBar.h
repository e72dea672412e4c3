#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

// The main window's title bar, 48 points high: the window's three buttons at the left, then
// three hosted views (the player's transport controls, the player display in the centre,
// the search field at the right) laid out by rectForViewType(). Drawn from the active or
// inactive three-part images with a black line along its lower edge. A double click in its
// top 22 points minimises the window; a press on the bar itself moves the window.
class ZVWindowTitleBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 48;
    static constexpr int kMiniaturizeBand = 22;
    enum ViewType { Left = 0, Centre = 1, Right = 2 };

    explicit ZVWindowTitleBar(QWidget *parent = nullptr);
    ~ZVWindowTitleBar() override;

    QWidget *leftView() const { return _views[Left]; }
    QWidget *centerView() const { return _views[Centre]; }
    QWidget *rightView() const { return _views[Right]; }
    // The bar takes the view over (the previous one of that place is deleted) and records
    // its current size as the size the layout works from.
    void setLeftView(QWidget *view) { setView(Left, view); }
    void setCenterView(QWidget *view) { setView(Centre, view); }
    void setRightView(QWidget *view) { setView(Right, view); }

    // The frame of a place for the bar's current width (a view lower than the bar is
    // centred in it vertically).
    QRect rectForViewType(int type) const;
    // The layout of the three places for a bar width, the left view's width and the recorded
    // widths of the centre and right views; each rectangle spans the bar's height.
    struct Layout
    {
        QRect left, centre, right;
    };
    static Layout layout(int width, int height, int leftWidth, int centreWidth, int rightWidth);

    // Whether the bar draws its active images (application active and its window key).
    bool drawsActive() const;

Q_SIGNALS:
    void miniaturizeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void setView(int type, QWidget *view);
    void layoutViews();
    static void placeView(QWidget *view, const QRect &rect);

    QPointer<QWidget> _views[3];
    QSize _recordedSizes[3];
};
