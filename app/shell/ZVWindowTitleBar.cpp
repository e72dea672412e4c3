#include "ZVWindowTitleBar.h"

#include "ZVWindowBars.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLeftViewX = 70;
constexpr int kGap = 10;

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

ZVWindowTitleBar::Layout ZVWindowTitleBar::layout(int width, int height, int leftWidth,
                                                  int centreWidth, int rightWidth)
{
    Layout result;
    result.left = QRect(kLeftViewX, 0, leftWidth, height);

    const int afterLeft = result.left.x() + result.left.width() + kGap;
    const int centreX = int(std::floor((width - centreWidth) / 2.0));
    if (centreX >= afterLeft) {
        result.centre = QRect(centreX, 0, centreWidth, height);
    } else {
        const int shrunk = std::max(width - 2 * afterLeft, rightWidth + kGap);
        result.centre = QRect(afterLeft, 0, shrunk, height);
    }

    const int afterCentre = result.centre.x() + result.centre.width() + kGap;
    const int rightX = width - rightWidth - kGap;
    if (rightX >= afterCentre)
        result.right = QRect(rightX, 0, rightWidth, height);
    else
        result.right = QRect(afterCentre, 0, width - afterCentre - kGap, height);
    return result;
}

QRect ZVWindowTitleBar::rectForViewType(int type) const
{
    const int leftWidth = _views[Left] ? _views[Left]->width() : 0;
    const Layout rects = layout(width(), height(), leftWidth, _recordedSizes[Centre].width(),
                                _recordedSizes[Right].width());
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
    if (event->button() == Qt::LeftButton) {
        if (QWindow *handle = window()->windowHandle()) {
            if (handle->startSystemMove()) {
                event->accept();
                return;
            }
        }
    }
    QWidget::mousePressEvent(event);
}

void ZVWindowTitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && event->position().y() < kMiniaturizeBand) {
        event->accept();
        Q_EMIT miniaturizeRequested();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}
