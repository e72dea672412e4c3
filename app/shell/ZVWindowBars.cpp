/*
 * Paints the window's bottom bar and menu row, and supplies the image sets and drawing helpers
 * that a title bar can share. A paint event picks an image set and hands it to zvDrawBar, which
 * lays out three images and may add an edge line. The active or inactive choice is made afresh at
 * each paint and not stored, so a bar needs a repaint when activation changes;
 * zvRedrawOnActivationChanges arranges that. Image sets load on first use and stay for the life of
 * the process.
 */
#include "ZVWindowBars.h"

#include "ImageNamed.h"

#include "ui/Drawing.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <mutex>

// Outside any namespace: the resource's initialiser is a global function.
void zvInitWindowResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(shellwindow); });
}

namespace {

ZVBarImages loadBar(const char *left, const char *centre, const char *right)
{
    // Registration has to come before the look-ups by name; doing it here spares callers of the
    // image sets any set-up call.
    zvInitWindowResources();
    return {zvImageNamed(QString::fromLatin1(left)), zvImageNamed(QString::fromLatin1(centre)),
            zvImageNamed(QString::fromLatin1(right))};
}

} // namespace

const ZVBarImages &ZVBarImages::titleBarActive()
{
    // Filled at the first call, with whatever the look-up returns then; the reference stays valid
    // afterwards.
    static const ZVBarImages images
        = loadBar("titlebar_left_bg", "titlebar_center_bg", "titlebar_right_bg");
    return images;
}

const ZVBarImages &ZVBarImages::titleBarInactive()
{
    static const ZVBarImages images = loadBar(
        "titlebar_left_inactive_bg", "titlebar_center_inactive_bg", "titlebar_right_inactive_bg");
    return images;
}

const ZVBarImages &ZVBarImages::bottomBarActive()
{
    static const ZVBarImages images
        = loadBar("bottombar_left_bg", "bottombar_center_bg", "bottombar_right_bg");
    return images;
}

const ZVBarImages &ZVBarImages::bottomBarInactive()
{
    static const ZVBarImages images
        = loadBar("bottombar_left_inactive_bg", "bottombar_center_inactive_bg",
                  "bottombar_right_inactive_bg");
    return images;
}

const ZVBarImages &ZVBarImages::menuBar()
{
    static const ZVBarImages images = loadBar("menu_bar_bg", "menu_bar_bg", "menu_bar_bg");
    return images;
}

void zvDrawBar(QPainter &painter, const QRect &rect, const ZVBarImages &images, Qt::Edge edge)
{
    zv::drawThreePartImage(painter, rect, images.left, images.centre, images.right, Qt::Horizontal);
    // The line goes on after the images, otherwise they would cover it.
    if (edge != Qt::Edge(0))
        zv::drawEdgeLine(painter, rect, edge, Qt::black);
}

bool zvDrawsActive(const QWidget *bar)
{
    // window() finds the top-level widget, so a bar may sit at any depth inside it.
    return QGuiApplication::applicationState() == Qt::ApplicationActive
           && bar->window()->isActiveWindow();
}

void zvRedrawOnActivationChanges(QWidget *widget)
{
    // update() merely queues a paint, so several signals in a row can end in one repaint.
    auto redraw = [widget] { widget->update(); };
    // The widget is the connection's context: its destruction drops both connections, and the
    // captured pointer is not used after that.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, widget, redraw);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, widget, redraw);
}

// --- bottom bar -----------------------------------------------------------------------------

ZVWindowBottomBar::ZVWindowBottomBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bottomBar"));
    setFixedHeight(kHeight);
    zvRedrawOnActivationChanges(this);
}

void ZVWindowBottomBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    zvDrawBar(painter, rect(),
              drawsActive() ? ZVBarImages::bottomBarActive() : ZVBarImages::bottomBarInactive(),
              Qt::TopEdge);
}

// --- backgrounds ----------------------------------------------------------------------------

namespace {

// The dirty rectangle's horizontal span over the full height.
QRect fillArea(const QWidget *view, const QRect &dirty)
{
    // A dirty area at x 30, y 5, 100 by 10, in a view 24 high, gives x 30, y 0, 100 by 24: the
    // image is laid from the view's top whichever strip needs repainting.
    return QRect(dirty.x(), 0, dirty.width(), view->height());
}

} // namespace

ZVMenuBarView::ZVMenuBarView(QWidget *parent)
    : QWidget(parent)
{}

void ZVMenuBarView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    zvDrawBar(painter, fillArea(this, event->rect()), ZVBarImages::menuBar(), Qt::Edge(0));
}
