#pragma once

class QKeyEvent;
class ZVView;

// The optional messages a ZVView sends its delegate. Every message has a default that
// does nothing, so a delegate implements only what it needs. A delegate must also be a
// QObject: the view holds it as a back reference and sends nothing once it is gone.
class ZVViewDelegate
{
public:
    virtual ~ZVViewDelegate() = default;

    // A key pressed while the view (or a child that passed it on) had the focus; true
    // when the delegate handled it, and then the view does nothing more with it.
    virtual bool keyDown(QKeyEvent *event, ZVView *sender);
    // Sent after the view was put into a superview or taken out of one.
    virtual void viewDidMoveToSuperview(ZVView *view);
    // Sent after the view was shown or hidden: itself, with a widget around it or with its
    // window (not when the window is only minimised or covered).
    virtual void viewDidChangeVisibility(ZVView *view);
};
