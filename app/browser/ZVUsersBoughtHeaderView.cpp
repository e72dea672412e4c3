/*
 * Paints the title strip and keeps it in step with a scroll area it does not own. An event filter
 * on that area's viewport triggers a repaint, and each repaint asks afresh whether the vertical
 * scroll bar is visible. That answer decides both the title's rectangle and the separate part at
 * the right, so no scroller state is stored.
 */
#include "ZVUsersBoughtHeaderView.h"

#include "ImageNamed.h"
#include "ZVTextStyle.h"
#include "ui/Drawing.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// Used for the title's rectangle and for the part drawn at the right, so the two stay aligned.
constexpr qreal kScrollerWidth = 13;

} // namespace

ZVUsersBoughtHeaderView::ZVUsersBoughtHeaderView(QWidget *parent)
    : QWidget(parent)
    , _headerString(tr("Users Also Bought"))
{
    setFixedHeight(18);
}

ZVUsersBoughtHeaderView::~ZVUsersBoughtHeaderView()
{
    // The pointer is a QPointer and turns null if the viewport was destroyed first.
    if (_clipView)
        _clipView->removeEventFilter(this);
}

void ZVUsersBoughtHeaderView::setScrollView(QAbstractScrollArea *scrollView)
{
    // The filter leaves the previous viewport first, so resizes there no longer repaint this
    // header.
    if (_clipView)
        _clipView->removeEventFilter(this);
    _scrollView = scrollView;
    // The viewport is watched rather than the scroll area, because a scroll bar that appears
    // narrows the viewport while the area keeps its size.
    _clipView = scrollView ? scrollView->viewport() : nullptr;
    if (_clipView)
        _clipView->installEventFilter(this);
    update();
}

bool ZVUsersBoughtHeaderView::isScrollerShown() const
{
    return _scrollView && _scrollView->verticalScrollBar()->isVisible();
}

QRectF ZVUsersBoughtHeaderView::titleRect() const
{
    // For a header 200 wide and 18 high this gives x 3, y 1, 194 by 16; with the scroller shown
    // the width is 200 - 13 - 6 = 181.
    QRectF area = rect();
    if (isScrollerShown())
        area.setWidth(area.width() - kScrollerWidth);
    return area.adjusted(3, 1, -3, -1);
}

bool ZVUsersBoughtHeaderView::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: it is passed on below, so the viewport still handles it.
    if (watched == _clipView && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        update();
    return QWidget::eventFilter(watched, event);
}

void ZVUsersBoughtHeaderView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    // Looked up at the first painting and then shared by later ones; a null image leads to the
    // plain dark fill.
    static const QImage background = zvImageNamed(QStringLiteral("tableview_header_bg.png"));
    if (!background.isNull())
        zv::drawThreePartImage(painter, bounds, background, background, background, Qt::Horizontal);
    else
        painter.fillRect(bounds, QColor(40, 40, 40));
    zv::drawEdgeLine(painter, bounds, Qt::TopEdge, Qt::black);
    zv::drawEdgeLine(painter, bounds, Qt::BottomEdge, Qt::black);
    if (isScrollerShown()) {
        // With a width of 200 the part starts at x 187, and its left edge line separates it from
        // the title.
        const QRectF strip(bounds.right() - kScrollerWidth, bounds.top(), kScrollerWidth,
                           bounds.height());
        zv::drawEdgeLine(painter, strip, Qt::LeftEdge, Qt::black);
    }
    painter.setFont(zvBoldFont(painter.font(), 10));
    painter.setPen(Qt::white);
    const QRectF title = titleRect();
    const QString text
        = painter.fontMetrics().elidedText(_headerString, Qt::ElideRight, int(title.width()));
    painter.drawText(title, Qt::AlignCenter, text);
}
