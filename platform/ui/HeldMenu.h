#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <functional>

class QColor;
class QMenu;
class QPainter;
class QWidget;

namespace zv {

// The pull-down menu of a control part (a segment, a table cell's button), opened as a tool
// button's delayed pop-up is: by a press held for the style's pop-up delay, or at once by a
// right click; a press let go before the delay is an ordinary click. Parts with such a menu
// draw its small arrow in their bottom-right corner. Main thread only.
class HeldMenu : public QObject
{
    Q_OBJECT

public:
    explicit HeldMenu(QObject *parent = nullptr);

    // A press began on a part of that widget with a menu: after the delay `open` is called,
    // and the press then ends without a click.
    void pressStarted(QWidget *widget, std::function<void()> open);
    // The press ended (let go, cancelled): true when it is still a click, false when the
    // menu opened while it was held.
    bool pressEnded();
    bool isHolding() const { return _timer.isActive(); }

    // The style's delay before a held press opens a menu, in milliseconds.
    static int delay(const QWidget *widget);
    // Opens the menu under a frame of the widget (in its coordinates), as a pull-down opens.
    static void popUpBelow(QMenu *menu, QWidget *widget, const QRectF &frame);
    // The small downward arrow of a part with a menu, in the frame's bottom-right corner.
    static void drawIndicator(QPainter &painter, const QRectF &frame, const QColor &colour);

private:
    QTimer _timer;
    std::function<void()> _open;
    bool _opened = false;
};

} // namespace zv
