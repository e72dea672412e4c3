/*
 * Builds a splitter whose own handles paint the dividers and one of whose panes, chosen by index,
 * folds to zero and opens again. The thickness sets the handle width and, read back by each handle
 * as it paints, decides between a plain black line and the image. Collapsing remembers the pane's
 * size and gives it to one neighbour; expanding takes it back from the same one. The notification
 * carries no state, so the result is read from isCollapsibleSubviewCollapsed.
 */
#include "ZVSplitView.h"

#include "ImageNamed.h"

#include "foundation/NotificationCenter.h"
#include "ui/Drawing.h"

#include <QPainter>

#include <cmath>

ZVSplitView::ZVSplitView(Qt::Orientation orientation, QWidget *parent)
    : QSplitter(orientation, parent)
{
    setChildrenCollapsible(false);
    setDividerThickness(1.0);
}

ZVSplitView::ZVSplitView(QWidget *parent)
    : ZVSplitView(Qt::Horizontal, parent)
{}

void ZVSplitView::setDividerThickness(qreal thickness)
{
    _dividerThickness = thickness;
    setHandleWidth(std::max(1, int(std::ceil(thickness))));
    // Repainted explicitly because the style can change while the width does not: 1.005 and 1.5
    // both round up to 2 pixels, but the first is thin and the second uses the image.
    for (int i = 0; i < count(); ++i)
        handle(i)->update();
}

ZVSplitView::DividerStyle ZVSplitView::dividerStyleForThickness(qreal thickness)
{
    return thickness < 1.01 ? DividerStyle::Thin : DividerStyle::Image;
}

void ZVSplitView::setCollapsibleSubviewIndex(int index)
{
    // Not checked against the panes here, so it can be set before they are added; the methods that
    // use it check the range.
    _collapsibleIndex = index;
}

bool ZVSplitView::isCollapsibleSubviewCollapsed() const
{
    if (_collapsibleIndex < 0 || _collapsibleIndex >= count())
        return false;
    return sizes().value(_collapsibleIndex) == 0;
}

void ZVSplitView::collapseSubview()
{
    // An already collapsed pane is skipped, or a second call would overwrite the remembered size
    // with 0.
    if (_collapsibleIndex >= 0 && _collapsibleIndex < count() && !isCollapsibleSubviewCollapsed()) {
        QList<int> current = sizes();
        _rememberedSize = current[_collapsibleIndex];
        // The space goes to the neighbour next to it (the one after, or before when last).
        const int neighbour
            = _collapsibleIndex + 1 < count() ? _collapsibleIndex + 1 : _collapsibleIndex - 1;
        if (neighbour >= 0)
            current[neighbour] += _rememberedSize;
        current[_collapsibleIndex] = 0;
        // Must precede setSizes: QSplitter gives a non-collapsible pane its minimum size when
        // asked for 0.
        setCollapsible(_collapsibleIndex, true);
        setSizes(current);
    }
    postStateChange();
}

void ZVSplitView::expandSubview()
{
    if (_collapsibleIndex >= 0 && _collapsibleIndex < count() && isCollapsibleSubviewCollapsed()) {
        QList<int> current = sizes();
        const int neighbour
            = _collapsibleIndex + 1 < count() ? _collapsibleIndex + 1 : _collapsibleIndex - 1;
        int size
            = _rememberedSize > 0 ? _rememberedSize : widget(_collapsibleIndex)->sizeHint().width();
        if (neighbour >= 0) {
            // Never takes more than the neighbour has, so the total stays the same: 0 and 800 with
            // 200 remembered become 200 and 600.
            size = std::min(size, current[neighbour]);
            current[neighbour] -= size;
        }
        current[_collapsibleIndex] = size;
        setSizes(current);
        // Back to the constructor's rule, so that dragging the divider cannot fold the open pane.
        setCollapsible(_collapsibleIndex, false);
    }
    postStateChange();
}

void ZVSplitView::toggleCollapse()
{
    // With no valid index this answers false, so the call goes to collapseSubview, which changes
    // no size but still posts.
    if (isCollapsibleSubviewCollapsed())
        expandSubview();
    else
        collapseSubview();
}

void ZVSplitView::postStateChange()
{
    zv::NotificationCenter::defaultCenter().post(ZVSplitViewCollapsibleStateDidChangeNotification,
                                                 this);
}

QImage ZVSplitView::dividerImage()
{
    static const QImage image = zvImageNamed(QStringLiteral("splitview_bg.png"));
    return image;
}

QSplitterHandle *ZVSplitView::createHandle()
{
    return new ZVSplitViewHandle(orientation(), this);
}

ZVSplitViewHandle::ZVSplitViewHandle(Qt::Orientation orientation, ZVSplitView *parent)
    : QSplitterHandle(orientation, parent)
{}

void ZVSplitViewHandle::paintEvent(QPaintEvent *)
{
    // The cast relies on createHandle, which makes these handles only for a ZVSplitView.
    auto *split = static_cast<ZVSplitView *>(splitter());
    QPainter painter(this);
    if (ZVSplitView::dividerStyleForThickness(split->dividerThickness())
        == ZVSplitView::DividerStyle::Thin) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    const QRectF frame = zv::alignToDevicePixels(painter, QRectF(rect()));
    const QImage image = ZVSplitView::dividerImage();
    zv::drawThreePartImage(painter, frame.adjusted(0, 1, 0, -1), image, image, image,
                           Qt::Horizontal);
    if (orientation() == Qt::Vertical) {
        // Stacked panes: a black line along each long edge.
        zv::drawEdgeLine(painter, frame, Qt::TopEdge, Qt::black);
        zv::drawEdgeLine(painter, frame, Qt::BottomEdge, Qt::black);
    }
}
