#include "ZVBrowserSpacerView.h"

#include "BrowserResources.h"

#include "ImageNamed.h"

#include "ui/Drawing.h"

#include <QPainter>

namespace {

const QImage &separatorImage()
{
    static const QImage image = [] {
        zvInitBrowserResources();
        return zvImageNamed(QStringLiteral("browser_separator_bg.png"));
    }();
    return image;
}

} // namespace

ZVBrowserSpacerView::ZVBrowserSpacerView(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ZVBrowserSpacerView::sizeHint() const
{
    return QSize(100, 8);
}

void ZVBrowserSpacerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QImage &image = separatorImage();
    zv::drawThreePartImage(painter, rect(), image, image, image, Qt::Horizontal);
    zv::drawEdgeLine(painter, rect(), Qt::BottomEdge, Qt::black);
}
