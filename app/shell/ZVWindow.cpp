/*
 * Draws and runs a window without a system frame: its own title bar buttons, resize grips along
 * its edges, and a slot each for a menu row and a content view. placeButtons lays out the buttons
 * from the current button layout, and runs again when that layout or the title bar's width
 * changes. placeGrips keeps the grips along the window's border and above its other children, so
 * it follows each resize, state change, show and change of hosted views. An event filter on the
 * whole application feeds the buttons' roll-over state and catches the space bar before the
 * focused widget handles it.
 */
#include "ZVWindow.h"

#include "ZVWindowBars.h"
#include "ZVWindowTitleBar.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace {

constexpr int kButtonX = 7;
constexpr int kButtonGap = 7;

// A strip along an edge or a corner of a frameless window that resizes it.
class ResizeGrip : public QWidget
{
public:
    ResizeGrip(Qt::Edges edges, QWidget *window)
        : QWidget(window)
        , _edges(edges)
    {
        const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
        const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
        if (horizontal && vertical) {
            // Top left and bottom right share the diagonal that falls from left to right; the
            // other two corners share the rising one.
            const bool falling = edges == (Qt::TopEdge | Qt::LeftEdge)
                                 || edges == (Qt::BottomEdge | Qt::RightEdge);
            setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        } else {
            setCursor(horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        }
    }

    Qt::Edges edges() const { return _edges; }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepted for every button, so that a press on the grip does not travel on to the window
        // beneath it.
        event->accept();
        if (event->button() != Qt::LeftButton)
            return;
        // The window manager resizes where it can; without one the grip does.
        QWindow *handle = window()->windowHandle();
        if (handle && handle->startSystemResize(_edges))
            return;
        // The pointer and the geometry are kept as they were at the press. Each move is measured
        // from them and not from the previous move, so rounding and clamping do not add up during
        // a drag.
        _pressedAt = event->globalPosition().toPoint();
        _startGeometry = window()->geometry();
        _resizing = true;
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        event->accept();
        if (!_resizing)
            return;
        const QPoint delta = event->globalPosition().toPoint() - _pressedAt;
        QRect frame = _startGeometry;
        // The larger of the layout's minimum and the explicitly set one, taken for width and
        // height separately.
        const QSize least = window()->minimumSizeHint().expandedTo(window()->minimumSize());
        // QRect::right() is left + width - 1, hence the + 1. With right() at 999 and a least width
        // of 300, left stops at 700, which leaves exactly 300. The opposite edge stays put, so the
        // window shrinks to its minimum and does not start to slide.
        if (_edges & Qt::LeftEdge)
            frame.setLeft(std::min(frame.left() + delta.x(), frame.right() - least.width() + 1));
        // The same limit from the other side: with left at 100 and a least width of 300, right
        // stops at 399.
        if (_edges & Qt::RightEdge)
            frame.setRight(std::max(frame.right() + delta.x(), frame.left() + least.width() - 1));
        if (_edges & Qt::TopEdge)
            frame.setTop(std::min(frame.top() + delta.y(), frame.bottom() - least.height() + 1));
        if (_edges & Qt::BottomEdge)
            frame.setBottom(
                std::max(frame.bottom() + delta.y(), frame.top() + least.height() - 1));
        window()->setGeometry(frame);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        _resizing = false;
    }

private:
    Qt::Edges _edges;
    bool _resizing = false;
    QPoint _pressedAt;
    QRect _startGeometry;
};

// Text input that takes the space bar before the window does.
bool takesText(const QWidget *widget)
{
    // Qt sets this attribute on widgets that accept input-method text, so editors are recognised
    // without listing their classes.
    return widget && widget->testAttribute(Qt::WA_InputMethodEnabled);
}

} // namespace

// --- buttons --------------------------------------------------------------------------------

ZVWindowButton::ZVWindowButton(Kind kind, ZVWindow *window, QWidget *parent)
    : QAbstractButton(parent)
    , _kind(kind)
    , _window(window)
{
    // A click on a button must not take the keyboard focus from the view that has it.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    // Indexed by the kind, as is the colour table in paintEvent: both must keep the order close,
    // miniaturize, zoom.
    static const char *const names[] = {"Close", "Minimise", "Zoom"};
    setAccessibleName(tr(names[kind]));
    setToolTip(accessibleName());
    // Built from the untranslated word ("closeButton", "minimiseButton", "zoomButton"), so lookups
    // by object name work in any language.
    setObjectName(QString::fromLatin1(names[kind]).toLower() + QStringLiteral("Button"));
}

void ZVWindowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The disc is coloured while the window is active or the mouse is over the button group, and
    // grey otherwise. The symbol depends on the mouse alone and shows on all buttons of the window
    // together, not just the one under the pointer.
    const bool main = _window && _window->isActiveWindow();
    const bool rollOver = _window && _window->mouseInGroup();
    static const QColor colours[]
        = {QColor(236, 95, 87), QColor(245, 190, 79), QColor(98, 196, 85)};
    QColor fill = (main || rollOver) ? colours[_kind] : QColor(120, 120, 120);
    if (isDown())
        fill = fill.darker(130);
    // Half a pixel in on each side, so that the outline, one pixel wide and centred on the edge,
    // is not cut off by the widget's bounds.
    const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(fill.darker(150), 1));
    painter.setBrush(fill);
    painter.drawEllipse(disc);
    if (!rollOver)
        return;
    painter.setPen(QPen(QColor(0, 0, 0, 150), 1.3, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = disc.center();
    const qreal r = 3.2;
    switch (_kind) {
    case Close:
        painter.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
        painter.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
        break;
    case Miniaturize:
        painter.drawLine(c + QPointF(-r - 0.5, 0), c + QPointF(r + 0.5, 0));
        break;
    case Zoom:
        painter.drawLine(c + QPointF(-r - 0.5, 0), c + QPointF(r + 0.5, 0));
        painter.drawLine(c + QPointF(0, -r - 0.5), c + QPointF(0, r + 0.5));
        break;
    }
}

// --- window ---------------------------------------------------------------------------------

ZVWindow::ZVWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , _buttonLayout(zv::DesktopButtonLayout::shared().layout())
{
    // _buttonLayout must be filled by now: setupSubviews ends up in placeButtons, which reads it.
    setupSubviews();
    // Installed on the application because key presses go to the focused widget, which may be any
    // child of this window. The filter therefore also sees the events of other windows and has to
    // sort them out itself.
    qApp->installEventFilter(this);
    _desktopLayoutConnection
        = connect(&zv::DesktopButtonLayout::shared(), &zv::DesktopButtonLayout::layoutChanged,
                  this, [this](const zv::WindowButtonLayout &layout) {
                      _buttonLayout = layout;
                      placeButtons();
                  });
}

ZVWindow::~ZVWindow()
{
    qApp->removeEventFilter(this);
}

void ZVWindow::setupSubviews()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _titleBar = new ZVWindowTitleBar(this);
    layout->addWidget(_titleBar);
    _bottomBar = new ZVWindowBottomBar(this);
    // This stretch holds the place directly before the bottom bar, which setContentView later
    // swaps for the view.
    layout->addStretch(1);
    layout->addWidget(_bottomBar);

    _closeButton = new ZVWindowButton(ZVWindowButton::Close, this, _titleBar);
    _miniaturizeButton = new ZVWindowButton(ZVWindowButton::Miniaturize, this, _titleBar);
    _zoomButton = new ZVWindowButton(ZVWindowButton::Zoom, this, _titleBar);
    for (ZVWindowButton *button : {_closeButton, _miniaturizeButton, _zoomButton})
        button->installEventFilter(this);
    connect(_closeButton, &QAbstractButton::clicked, this, &QWidget::close);
    connect(_miniaturizeButton, &QAbstractButton::clicked, this, &ZVWindow::performMiniaturize);
    connect(_zoomButton, &QAbstractButton::clicked, this, &ZVWindow::performZoom);
    connect(_titleBar, &ZVWindowTitleBar::zoomRequested, this, &ZVWindow::performZoom);
    _titleBar->installEventFilter(this);
    placeButtons();

    // Four sides and four corners. They get their geometry from placeGrips, at the latest when the
    // window is shown.
    for (Qt::Edges edges :
         {Qt::Edges(Qt::LeftEdge), Qt::Edges(Qt::RightEdge), Qt::Edges(Qt::TopEdge),
          Qt::Edges(Qt::BottomEdge), Qt::TopEdge | Qt::LeftEdge, Qt::TopEdge | Qt::RightEdge,
          Qt::BottomEdge | Qt::LeftEdge, Qt::BottomEdge | Qt::RightEdge})
        _grips.append(new ResizeGrip(edges, this));
    updateTrackingAreas();
}

void ZVWindow::setButtonLayout(const zv::WindowButtonLayout &layout)
{
    // A layout of the window's own: the desktop's changes no longer apply.
    disconnect(_desktopLayoutConnection);
    _buttonLayout = layout;
    placeButtons();
}

void ZVWindow::placeButtons()
{
    using Layout = zv::WindowButtonLayout;
    const auto buttonFor = [this](Layout::Button button) -> ZVWindowButton * {
        switch (button) {
        case Layout::Close:
            return _closeButton;
        case Layout::Minimise:
            return _miniaturizeButton;
        case Layout::Maximise:
            break;
        }
        return _zoomButton;
    };
    // All are hidden first, so a button that the layout names on neither side stays hidden.
    for (ZVWindowButton *button : {_closeButton, _miniaturizeButton, _zoomButton})
        button->setVisible(false);
    // Each side: 7 points from the edge, 7 between buttons, and the hosted views 7 further
    // on (10 from a side without buttons).
    const auto widthOf = [&](const QList<Layout::Button> &side) {
        // Each button counts with a gap after it, the last one too: two buttons of width w give 2w
        // + 14.
        int width = 0;
        for (Layout::Button button : side)
            width += buttonFor(button)->width() + kButtonGap;
        return width;
    };
    int x = kButtonX;
    for (Layout::Button kind : _buttonLayout.left) {
        ZVWindowButton *button = buttonFor(kind);
        button->move(x, int(std::floor((ZVWindowTitleBar::kHeight - button->height()) / 2.0)));
        button->setVisible(true);
        x += button->width() + kButtonGap;
    }
    // The gap added back cancels the one counted after the last button. With two buttons of width
    // w, x starts at the bar's width - 2w - 14, and the second button ends 7 short of the right
    // edge.
    x = _titleBar->width() - kButtonX - widthOf(_buttonLayout.right) + kButtonGap;
    for (Layout::Button kind : _buttonLayout.right) {
        ZVWindowButton *button = buttonFor(kind);
        button->move(x, int(std::floor((ZVWindowTitleBar::kHeight - button->height()) / 2.0)));
        button->setVisible(true);
        x += button->width() + kButtonGap;
    }
    const auto inset = [&](const QList<Layout::Button> &side) {
        return side.isEmpty() ? ZVWindowTitleBar::kGap : kButtonX + widthOf(side);
    };
    _titleBar->setInsets(inset(_buttonLayout.left), inset(_buttonLayout.right));
    // The buttons may have moved from under a resting pointer, so the roll-over state is worked
    // out afresh. The repaint below is needed even when the state comes out unchanged as false.
    _entered = false;
    updateTrackingAreas();
    redisplayButtons();
}

QList<QRect> ZVWindow::buttonGroups() const
{
    // One bounding rectangle for each side that has buttons. It covers the gaps as well, so the
    // symbols do not flicker while the mouse passes from one button to the next.
    QList<QRect> groups;
    for (const QList<zv::WindowButtonLayout::Button> *side :
         {&_buttonLayout.left, &_buttonLayout.right}) {
        QRect group;
        for (ZVWindowButton *button : {_closeButton, _miniaturizeButton, _zoomButton}) {
            const auto kind = button == _closeButton         ? zv::WindowButtonLayout::Close
                              : button == _miniaturizeButton ? zv::WindowButtonLayout::Minimise
                                                             : zv::WindowButtonLayout::Maximise;
            if (side->contains(kind))
                group = group.united(button->geometry());
        }
        if (!group.isNull())
            groups.append(group);
    }
    return groups;
}

void ZVWindow::setMenuRow(QWidget *row)
{
    // Takes the old row out and deletes it, so row must be a different widget or null; null leaves
    // the window without a menu row. Index 1 is directly below the title bar.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    if (_menuRow) {
        layout->removeWidget(_menuRow);
        delete _menuRow.data();
    }
    _menuRow = row;
    if (row)
        layout->insertWidget(1, row);
    placeGrips();
}

void ZVWindow::setContentView(QWidget *view)
{
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // The stretch stands in for missing content.
    const int index = layout->indexOf(_bottomBar) - 1;
    // takeAt hands over the layout item, which is deleted here along with the previous view. A
    // stretch item has no widget, so only the item goes.
    if (QLayoutItem *item = layout->takeAt(index)) {
        if (QWidget *old = item->widget())
            delete old;
        delete item;
    }
    _contentView = view;
    if (view)
        layout->insertWidget(index, view, 1);
    else
        layout->insertStretch(index, 1);
    // A newly inserted view would lie above the grips and take their mouse events; placing them
    // again raises them.
    placeGrips();
}

void ZVWindow::setSpaceBarAction(std::function<void(QObject *)> action)
{
    _spaceBarAction = std::move(action);
}

void ZVWindow::performMiniaturize()
{
    showMinimized();
}

void ZVWindow::performZoom()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

int ZVWindow::sheetTop() const
{
    // QRect::bottom() is the last row inside the bar, so one more is the first row below it.
    return _titleBar->geometry().bottom() + 1;
}

void ZVWindow::updateTrackingAreas()
{
    // The cursor's position is asked for instead of taken from an event, so one check serves
    // enter, leave and move events of the bar and its buttons, and calls without an event.
    const QPoint mouse = _titleBar->mapFromGlobal(QCursor::pos());
    bool inside = false;
    for (const QRect &group : buttonGroups())
        inside = inside || (isVisible() && group.contains(mouse));
    // Repaints only when the state flips, as this runs on every mouse move over the bar.
    if (inside == _entered)
        return;
    _entered = inside;
    redisplayButtons();
}

void ZVWindow::redisplayButtons()
{
    for (ZVWindowButton *button : {_closeButton, _miniaturizeButton, _zoomButton})
        button->update();
}

void ZVWindow::placeGrips()
{
    const int b = kResizeBand;
    const int w = width();
    const int h = height();
    for (QWidget *widget : std::as_const(_grips)) {
        auto *grip = static_cast<ResizeGrip *>(widget);
        const Qt::Edges edges = grip->edges();
        // Corners are squares of side b, and the sides fill what lies between them without
        // overlap. With b = 5 in a window of 800 by 600, the right grip is at 795, 5 and measures
        // 5 by 590, and the bottom left one is at 0, 595.
        const int x = edges & Qt::LeftEdge ? 0 : edges & Qt::RightEdge ? w - b : b;
        const int y = edges & Qt::TopEdge ? 0 : edges & Qt::BottomEdge ? h - b : b;
        const int gw = edges & (Qt::LeftEdge | Qt::RightEdge) ? b : w - 2 * b;
        const int gh = edges & (Qt::TopEdge | Qt::BottomEdge) ? b : h - 2 * b;
        grip->setGeometry(x, y, gw, gh);
        // A maximised window is not resized by its edges.
        grip->setVisible(!isMaximized() && !isFullScreen());
        grip->raise();
    }
}

void ZVWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeGrips();
}

void ZVWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::ActivationChange:
    case QEvent::ThemeChange:
    case QEvent::PaletteChange:
        redisplayButtons();
        break;
    case QEvent::WindowStateChange:
        // Maximising, full screen and restoring change whether the grips are shown at all, not
        // just where they are.
        placeGrips();
        break;
    default:
        break;
    }
}

bool ZVWindow::event(QEvent *event)
{
    if (event->type() == QEvent::Show)
        placeGrips();
    return QWidget::event(event);
}

bool ZVWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        // The right side's buttons keep their distance to the bar's right edge.
        if (watched == _titleBar)
            placeButtons();
        break;
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::MouseMove:
        // Through the application filter this also matches buttons of other windows. The check
        // uses this window's own bar and groups, so such events do not light up its buttons.
        if (watched == _titleBar || qobject_cast<ZVWindowButton *>(watched))
            updateTrackingAreas();
        break;
    case QEvent::KeyPress:
        // Answering true stops the key here, before the widget it was meant for.
        if (handleSpaceBar(watched, event))
            return true;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool ZVWindow::handleSpaceBar(QObject *receiver, QEvent *event)
{
    auto *key = static_cast<QKeyEvent *>(event);
    // Space with Shift, Ctrl or another modifier passes through; the keypad flag alone does not
    // count as one.
    if (key->key() != Qt::Key_Space || (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    auto *widget = qobject_cast<QWidget *>(receiver);
    // The native window object receives the key as well but is not a QWidget, so it drops out
    // here, as do widgets of other windows and text fields.
    if (!widget || widget->window() != this || takesText(widget))
        return false;
    // A key that bubbles up from a widget reaches the filter again for each parent: the
    // first delivery decides.
    if (widget != QApplication::focusWidget() && QApplication::focusWidget()
        && QApplication::focusWidget()->window() == this)
        return false;
    if (_spaceBarAction)
        _spaceBarAction(this);
    // The key is consumed even when no action is set, so space does not press a focused button in
    // this window.
    return true;
}
