/*
 * Brings a test window to the front, reads pixels from a widget's own rendering and compares
 * colours channel by channel, leaving alpha out.
 */
#include "ControlTestSupport.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>

namespace controltests {

bool activate(QWidget *window)
{
    window->show();
    window->activateWindow();
    window->raise();
    if (QTest::qWaitForWindowActive(window, 2000))
        return true;
    // The platform may not answer the request in two seconds, so Qt is told directly which window
    // is active.
    QApplication::setActiveWindow(window);
    return window->isActiveWindow();
}

QColor pixelAt(QWidget *widget, const QPoint &point)
{
    return widget->grab().toImage().pixelColor(point);
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace controltests
