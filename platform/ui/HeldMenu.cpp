#include "HeldMenu.h"

#include <QColor>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QWidget>

namespace zv {

namespace {

// The arrow: a triangle this wide, inset this far from the part's right and bottom edges.
constexpr qreal kHeldMenuArrowWidth = 5.0;
constexpr qreal kHeldMenuArrowInset = 3.0;

} // namespace

HeldMenu::HeldMenu(QObject *parent)
    : QObject(parent)
{
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, [this] {
        _opened = true;
        if (const std::function<void()> open = _open)
            open();
    });
}

void HeldMenu::pressStarted(QWidget *widget, std::function<void()> open)
{
    _open = std::move(open);
    _opened = false;
    _timer.start(delay(widget));
}

bool HeldMenu::pressEnded()
{
    _timer.stop();
    _open = nullptr;
    const bool click = !_opened;
    _opened = false;
    return click;
}

int HeldMenu::delay(const QWidget *widget)
{
    QStyle *style = widget ? widget->style() : nullptr;
    const int hint
        = style ? style->styleHint(QStyle::SH_ToolButton_PopupDelay, nullptr, widget) : 0;
    // A style that opens at once would make every press a menu: keep a pause a click fits in.
    return hint > 0 ? hint : 600;
}

void HeldMenu::popUpBelow(QMenu *menu, QWidget *widget, const QRectF &frame)
{
    if (!menu || !widget)
        return;
    menu->popup(widget->mapToGlobal(frame.bottomLeft().toPoint()));
}

void HeldMenu::drawIndicator(QPainter &painter, const QRectF &frame, const QColor &colour)
{
    const qreal right = frame.right() - kHeldMenuArrowInset;
    const qreal bottom = frame.bottom() - kHeldMenuArrowInset;
    QPainterPath arrow;
    arrow.moveTo(right - kHeldMenuArrowWidth, bottom - kHeldMenuArrowWidth / 2);
    arrow.lineTo(right, bottom - kHeldMenuArrowWidth / 2);
    arrow.lineTo(right - kHeldMenuArrowWidth / 2, bottom);
    arrow.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(arrow, colour);
    painter.restore();
}

} // namespace zv
