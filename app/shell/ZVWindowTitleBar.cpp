#include "ZVWindowTitleBar.h"

#include "ZVWindowBars.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kGap = ZVWindowTitleBar::kGap;

} // namespace

ZVWindowTitleBar::ZVWindowTitleBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(kHeight);
    zvRedrawOnActivationChanges(this);
}

ZVWindowTitleBar::~ZVWindowTitleBar() = default;

void ZVWindowTitleBar::setView(int type, QWidget *view)
{
    if (_views[type] == view)
        return;
    if (_views[type])
        delete _views[type].data();
    _views[type] = view;
    if (!view)
        return;
    // A view never sized by its maker is taken at its preferred size.
    if (!view->testAttribute(Qt::WA_Resized))
        view->resize(view->sizeHint());
    _recordedSizes[type] = view->size();
    view->setParent(this);
    placeView(view, rectForViewType(type));
    view->show();
}

void ZVWindowTitleBar::placeView(QWidget *view, const QRect &rect)
{
    // A view lower than the bar keeps its height and sits in the middle.
    const int height = std::min(rect.height(), view->maximumHeight());
    view->setGeometry(rect.x(), rect.y() + (rect.height() - height) / 2, rect.width(), height);
}

void ZVWindowTitleBar::setInsets(int left, int right)
{
    if (left == _leftInset && right == _rightInset)
        return;
    _leftInset = left;
    _rightInset = right;
    layoutViews();
}

ZVWindowTitleBar::Layout ZVWindowTitleBar::layout(int width, int height, int leftWidth,
                                                  int centreWidth, int rightWidth, int leftInset,
                                                  int rightInset)
{
    Layout result;
    result.left = QRect(leftInset, 0, leftWidth, height);

    const int afterLeft = result.left.x() + result.left.width() + kGap;
    const int centreX = int(std::floor((width - centreWidth) / 2.0));
    if (centreX >= afterLeft) {
        result.centre = QRect(centreX, 0, centreWidth, height);
    } else {
        const int shrunk = std::max(width - 2 * afterLeft, rightWidth + kGap);
        result.centre = QRect(afterLeft, 0, shrunk, height);
    }

    const int afterCentre = result.centre.x() + result.centre.width() + kGap;
    const int rightX = width - rightWidth - rightInset;
    if (rightX >= afterCentre)
        result.right = QRect(rightX, 0, rightWidth, height);
    else
        result.right = QRect(afterCentre, 0, std::max(0, width - afterCentre - rightInset), height);
    return result;
}

QRect ZVWindowTitleBar::rectForViewType(int type) const
{
    const int leftWidth = _views[Left] ? _views[Left]->width() : 0;
    const Layout rects = layout(width(), height(), leftWidth, _recordedSizes[Centre].width(),
                                _recordedSizes[Right].width(), _leftInset, _rightInset);
    switch (type) {
    case Left:
        return rects.left;
    case Centre:
        return rects.centre;
    default:
        return rects.right;
    }
}

void ZVWindowTitleBar::layoutViews()
{
    for (int type : {Left, Centre, Right}) {
        if (_views[type])
            placeView(_views[type], rectForViewType(type));
    }
}

void ZVWindowTitleBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutViews();
}

bool ZVWindowTitleBar::drawsActive() const
{
    return zvDrawsActive(this);
}

void ZVWindowTitleBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    zvDrawBar(painter, rect(),
              drawsActive() ? ZVBarImages::titleBarActive() : ZVBarImages::titleBarInactive(),
              Qt::BottomEdge);
}

void ZVWindowTitleBar::mousePressEvent(QMouseEvent *event)
{
    // The bar itself moves the window (its hosted views and buttons take their own presses).
    // The move starts once the pointer has gone a little way, so that a double click stays
    // one.
    if (event->button() == Qt::LeftButton) {
        _drag = Drag::Pressed;
        _pressedAt = event->globalPosition().toPoint();
        _windowAt = window()->pos();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ZVWindowTitleBar::mouseMoveEvent(QMouseEvent *event)
{
    if (_drag == Drag::None || !(event->buttons() & Qt::LeftButton)) {
        _drag = Drag::None;
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPoint offset = event->globalPosition().toPoint() - _pressedAt;
    if (_drag == Drag::Pressed) {
        if (offset.manhattanLength() < QApplication::startDragDistance())
            return;
        // Through the window manager where it can; it then has the pointer until the
        // button goes up. Without one (or one that refuses) the bar moves the window.
        QWindow *handle = window()->windowHandle();
        if (handle && handle->startSystemMove()) {
            _drag = Drag::None;
            return;
        }
        // A maximised window comes back to its size before it follows the pointer.
        if (window()->isMaximized())
            window()->showNormal();
        _drag = Drag::Moving;
    }
    window()->move(_windowAt + offset);
}

void ZVWindowTitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && _drag != Drag::None) {
        _drag = Drag::None;
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ZVWindowTitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        _drag = Drag::None;
        event->accept();
        Q_EMIT zoomRequested();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}
