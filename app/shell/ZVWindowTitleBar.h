#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

// The main window's title bar, 48 points high: the window's buttons on the sides the desktop
// gives them, and between them three hosted views (the player's transport controls, the
// player display in the centre, the search field at the right) laid out by rectForViewType().
// Drawn from the active or inactive three-part images with a black line along its lower edge.
// A double click on the bar itself maximises the window or restores it; dragging it moves the
// window, through the window manager where it can (QWindow::startSystemMove, so that its
// snapping and tiling apply), else by the bar itself.
class ZVWindowTitleBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 48;
    // Between the hosted views, and between a view and a side without buttons.
    static constexpr int kGap = 10;
    // The room the window's buttons leave at each side by default: three at the left.
    static constexpr int kDefaultLeftInset = 70;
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

    // Where the left view starts and how far the right view ends from the right edge: the
    // room the window's buttons take at each side.
    void setInsets(int left, int right);
    int leftInset() const { return _leftInset; }
    int rightInset() const { return _rightInset; }

    // The frame of a place for the bar's current width (a view lower than the bar is
    // centred in it vertically).
    QRect rectForViewType(int type) const;
    // The layout of the three places for a bar width, the left view's width and the recorded
    // widths of the centre and right views; each rectangle spans the bar's height.
    struct Layout
    {
        QRect left, centre, right;
    };
    static Layout layout(int width, int height, int leftWidth, int centreWidth, int rightWidth,
                         int leftInset = kDefaultLeftInset, int rightInset = kGap);

    // Whether the bar draws its active images (application active and its window key).
    bool drawsActive() const;

Q_SIGNALS:
    void zoomRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void setView(int type, QWidget *view);
    void layoutViews();
    static void placeView(QWidget *view, const QRect &rect);

    QPointer<QWidget> _views[3];
    QSize _recordedSizes[3];
    int _leftInset = kDefaultLeftInset;
    int _rightInset = kGap;
    // A press on the bar: where, in global coordinates, and the window's place then; a drag
    // the window manager did not take moves the window from here.
    enum class Drag { None, Pressed, Moving };
    Drag _drag = Drag::None;
    QPoint _pressedAt;
    QPoint _windowAt;
};
