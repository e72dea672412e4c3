#pragma once

#include <QObject>
#include <QLatin1StringView>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QWidget;

namespace zv {

// The name of an action, declared once as a compile-time constant (the application's are in
// app/kit/ZVActions.h: inline constexpr ActionName copy{"copy:"}) and used through that
// declaration everywhere; scripts/check-names finds a name written out anywhere else.
using ActionName = QLatin1StringView;

// A link of the responder chain. Untargeted actions (menu items, toolbar buttons,
// keys nobody handled) start at the focused widget and walk from responder to
// responder until one performs them.
//
// A responder is a QObject (a widget or a controller). Its next responder is the one
// set with setNextResponder(); when none is set, a widget's next responder is the
// nearest responder among its parent widgets, a window's is the application delegate.
class Responder
{
public:
    virtual ~Responder();

    // The QObject this responder is; its lifetime bounds every link to it.
    virtual QObject *responderObject() = 0;

    Responder *nextResponder();
    // nullptr restores the default chain of the widget tree.
    virtual void setNextResponder(Responder *responder);
    bool hasExplicitNextResponder() const { return _hasExplicitNext; }

    // Actions are named like selectors ("copy:", "showInfo:").
    virtual bool respondsToAction(const QString &action) const;
    // Performs the action; false passes it on.
    virtual bool performAction(const QString &action, QObject *sender);
    // Whether a menu item or button for an action this responder performs is enabled.
    virtual bool validateAction(const QString &action, QObject *item);
    // A key nobody handled so far; false passes it on.
    virtual bool keyDown(QKeyEvent *event);

private:
    QPointer<QObject> _next;
    bool _hasExplicitNext = false;
};

// Walks the chain.
class ResponderChain
{
public:
    // The responder that receives what the windows pass on (the application delegate).
    static void setApplicationDelegate(Responder *delegate);
    static Responder *applicationDelegate();

    // The responder of a widget: itself when it is one, else its nearest responder parent;
    // a window without any goes to the application delegate.
    static Responder *responderForWidget(QWidget *widget);
    // The widget an untargeted action starts at: the focus widget of the key window. While a
    // menu or another popup is open it takes the keyboard, but the key window stays the one
    // below it, and so does its focus widget: an open menu is never the first responder.
    static QWidget *focusWidget();
    // Where an untargeted action starts: the responder of focusWidget(), or of the key window
    // itself when nothing in it has the focus; the application delegate without a window.
    static Responder *firstResponder();

    // The first responder in the chain from start (firstResponder() when null) that
    // responds to the action, or null.
    static Responder *targetForAction(const QString &action, Responder *start = nullptr);
    // Sends an untargeted action; false when nobody performed it.
    static bool sendAction(const QString &action, QObject *sender, Responder *start = nullptr);
    // Whether a menu item for the action is enabled: a target exists and validates it.
    static bool validateAction(const QString &action, QObject *item, Responder *start = nullptr);
    // Passes an unhandled key along the chain from start.
    static bool sendKey(QKeyEvent *event, Responder *start = nullptr);
};

} // namespace zv
