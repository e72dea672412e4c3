/*
 * Draws a strip that grows in width but keeps its height: 8 from the size hint, or the height
 * given to insertAtTop.
 */
#include "ZVBrowserSpacerView.h"

#include "BrowserResources.h"

#include "ui/Drawing.h"

#include <QBoxLayout>
#include <QPainter>

ZVBrowserSpacerView::ZVBrowserSpacerView(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ZVBrowserSpacerView *ZVBrowserSpacerView::insertAtTop(QWidget *view, int height)
{
    auto *spacer = new ZVBrowserSpacerView(view);
    spacer->setFixedHeight(height);
    // The cast is unchecked: view must already have a QBoxLayout.
    static_cast<QBoxLayout *>(view->layout())->insertWidget(0, spacer);
    return spacer;
}

QSize ZVBrowserSpacerView::sizeHint() const
{
    return QSize(100, 8);
}

void ZVBrowserSpacerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Loaded at the first paint and shared by all strips; the edge line is drawn after it to stay
    // visible.
    static const QImage image = zvBrowserImage("browser_separator_bg.png");
    zv::drawThreePartImage(painter, rect(), image, image, image, Qt::Horizontal);
    zv::drawEdgeLine(painter, rect(), Qt::BottomEdge, Qt::black);
}
