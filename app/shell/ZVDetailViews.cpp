/*
 * Paints the noise background of a detail header and stacks such a header above a list. The
 * container has no Qt layout: both setters and each resize end in layoutViews(), which reads the
 * header's current height and gives the list what remains. The size hints add up the same height,
 * and the setters call updateGeometry() so that a surrounding layout asks for them again.
 */
#include "ZVDetailViews.h"

#include "ZVView.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

ZVDetailBackgroundView::ZVDetailBackgroundView(QWidget *parent)
    : QWidget(parent)
{}

void ZVDetailBackgroundView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    // A dirty area of 100 x 10 at (40, 30) in a view 80 high gives the rectangle 100 x 80 at (40,
    // 0); Qt clips the painting to the dirty part.
    ZVView::drawNoisePattern(painter, QRect(dirty.x(), 0, dirty.width(), height()));
}

// --- detail container -----------------------------------------------------------------------

ZVDetailContainerView::ZVDetailContainerView(QWidget *parent)
    : QWidget(parent)
{}

void ZVDetailContainerView::setDetailView(ZVDetailBackgroundView *view)
{
    _detailView = view;
    // Qt hides a widget when its parent changes, so a view added to a container already on screen
    // needs show() from the caller.
    if (view)
        view->setParent(this);
    layoutViews();
    updateGeometry();
}

void ZVDetailContainerView::setTracksView(QWidget *view)
{
    _tracksView = view;
    if (view)
        view->setParent(this);
    layoutViews();
    updateGeometry();
}

QSize ZVDetailContainerView::sizeHint() const
{
    const QSize detail = _detailView ? _detailView->sizeHint() : QSize(0, 0);
    const QSize tracks = _tracksView ? _tracksView->sizeHint() : QSize(0, 0);
    // The 2 makes up for the narrower list: hints of 300 for the header and 320 for the list give
    // 322. The header counts with its actual height, not its hint, and a list without a hint (-1)
    // adds 0.
    return QSize(std::max(detail.width(), tracks.width() + 2),
                 (_detailView ? _detailView->height() : 0) + std::max(tracks.height(), 0));
}

QSize ZVDetailContainerView::minimumSizeHint() const
{
    // As narrow as the pane's contents let it be; as low as its own height.
    const QSize detail = _detailView ? _detailView->minimumSizeHint() : QSize(0, 0);
    const QSize tracks = _tracksView ? _tracksView->minimumSizeHint() : QSize(0, 0);
    return QSize(std::max(detail.width(), tracks.width() + 2),
                 (_detailView ? _detailView->height() : 0) + std::max(tracks.height(), 0));
}

void ZVDetailContainerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutViews();
}

void ZVDetailContainerView::layoutViews()
{
    // y grows downwards here: the pane sits at the top with its own height.
    const int detailHeight = _detailView ? _detailView->height() : 0;
    if (_detailView)
        _detailView->setGeometry(_detailView->x(), 0, width(), detailHeight);
    // Clamped because the container can be lower than its header: at height 50 with a header of
    // 80, the list gets 0 rather than -30.
    if (_tracksView)
        _tracksView->setGeometry(0, detailHeight, std::max(0, width() - 2),
                                 std::max(0, height() - detailHeight));
}
