/*
 * Routes actions and key events along a chain of responders until one handles them. Without an
 * explicit start, a walk begins at the focus widget, or else at the key window, and climbs through
 * parent widgets to their window, then to the application delegate. Each responder supplies its
 * own successor through nextResponder(), so an explicit link can redirect the walk. The base class
 * handlers decline everything, leaving subclasses to opt in.
 */
#include "Responder.h"

#include <QApplication>
#include <QWidget>

namespace zv {

namespace {

// The QPointer turns null when the delegate object is destroyed, so the chain then ends at the
// window.
QPointer<QObject> &applicationDelegateObject()
{
    static QPointer<QObject> delegate;
    return delegate;
}

// Needs the dynamic type: a QObject that does not also derive from Responder gives null.
Responder *asResponder(QObject *object)
{
    return dynamic_cast<Responder *>(object);
}

// Guards against a chain that loops back on itself.
constexpr int kMaxChainLength = 256;

bool isPopup(const QWidget *window)
{
    return window && window->windowType() == Qt::Popup;
}

// The window a popup was opened from: past the menus a submenu opened from, up its parents.
QWidget *windowBelowPopups(QWidget *widget)
{
    QWidget *window = widget ? widget->window() : nullptr;
    // A submenu whose parent is a menu opened from a main window takes two steps: submenu to menu,
    // menu to main window. A popup without a parent gives null.
    while (isPopup(window))
        window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    return window;
}

// The window whose focus widget untargeted actions start at, or null.
QWidget *keyWindow()
{
    QWidget *active = QApplication::activeWindow();
    QWidget *popup = QApplication::activePopupWidget();
    if (!popup && !isPopup(active))
        return active;
    if (active && !isPopup(active))
        return active;
    return windowBelowPopups(popup ? popup : active);
}

} // namespace

Responder::~Responder() = default;

Responder *Responder::nextResponder()
{
    // Once an explicit next is set, a null _next ends the chain; there is no fall back to the
    // widget's parents.
    if (_hasExplicitNext)
        return _next ? asResponder(_next.data()) : nullptr;
    QObject *self = responderObject();
    auto *widget = qobject_cast<QWidget *>(self);
    if (!widget)
        return nullptr;
    if (widget->isWindow()) {
        Responder *delegate = ResponderChain::applicationDelegate();
        // The delegate may itself be a window, and would otherwise follow itself.
        return delegate == this ? nullptr : delegate;
    }
    return ResponderChain::responderForWidget(widget->parentWidget());
}

void Responder::setNextResponder(Responder *responder)
{
    _next = responder ? responder->responderObject() : nullptr;
    // Passing null restores the default route through the parents.
    _hasExplicitNext = responder != nullptr;
}

bool Responder::respondsToAction(const QString &) const
{
    return false;
}

bool Responder::performAction(const QString &, QObject *)
{
    return false;
}

bool Responder::validateAction(const QString &, QObject *)
{
    return true;
}

bool Responder::keyDown(QKeyEvent *)
{
    return false;
}

void ResponderChain::setApplicationDelegate(Responder *delegate)
{
    applicationDelegateObject() = delegate ? delegate->responderObject() : nullptr;
}

Responder *ResponderChain::applicationDelegate()
{
    QObject *object = applicationDelegateObject().data();
    return object ? asResponder(object) : nullptr;
}

Responder *ResponderChain::responderForWidget(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (Responder *responder = asResponder(w))
            return responder;
        // The window itself has been tested by now; stopping here keeps a dialog's chain out of
        // the window that is its parent.
        if (w->isWindow())
            break;
    }
    return applicationDelegate();
}

QWidget *ResponderChain::focusWidget()
{
    if (!QApplication::activePopupWidget() && !isPopup(QApplication::activeWindow()))
        return QApplication::focusWidget();
    QWidget *window = keyWindow();
    // While a popup is open, uses the focus widget remembered by the window below it, so a menu's
    // action reaches the view it was opened over.
    return window ? window->focusWidget() : nullptr;
}

Responder *ResponderChain::firstResponder()
{
    QWidget *focus = focusWidget();
    if (!focus)
        focus = keyWindow();
    return focus ? responderForWidget(focus) : applicationDelegate();
}

Responder *ResponderChain::targetForAction(const QString &action, Responder *start)
{
    Responder *responder = start ? start : firstResponder();
    for (int i = 0; responder && i < kMaxChainLength; ++i) {
        if (responder->respondsToAction(action))
            return responder;
        responder = responder->nextResponder();
    }
    return nullptr;
}

bool ResponderChain::sendAction(const QString &action, QObject *sender, Responder *start)
{
    Responder *responder = start ? start : firstResponder();
    for (int i = 0; responder && i < kMaxChainLength; ++i) {
        // A responder that claims the action but returns false from performAction() passes it on,
        // so the handler can lie beyond what targetForAction() returns.
        if (responder->respondsToAction(action) && responder->performAction(action, sender))
            return true;
        responder = responder->nextResponder();
    }
    return false;
}

bool ResponderChain::validateAction(const QString &action, QObject *item, Responder *start)
{
    Responder *target = targetForAction(action, start);
    // Only the first claimant is asked; its refusal is final, and no claimant at all also gives
    // false.
    return target && target->validateAction(action, item);
}

bool ResponderChain::sendKey(QKeyEvent *event, Responder *start)
{
    Responder *responder = start ? start : firstResponder();
    for (int i = 0; responder && i < kMaxChainLength; ++i) {
        if (responder->keyDown(event))
            return true;
        responder = responder->nextResponder();
    }
    return false;
}

} // namespace zv
