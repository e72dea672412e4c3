#pragma once

#include "ZVInterfacePointer.h"
#include "ZVViewDelegate.h"

#include "ui/Responder.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QPainter;

// The root view of every content screen. It paints the application's dark background (a
// noise pattern unless given a colour) and a thin border, puts its controller into the
// responder chain right behind itself, and tells its delegate about keys and its moves
// between superviews (the content controller is usually the delegate, so it learns when its
// screen is put on screen).
//
// Responder chain: with a controller C set, the chain runs view, C, then whatever followed
// the view before (its parent's responder or the application delegate while the view
// follows the widget tree; the responder given to setNextResponder otherwise).
class ZVView : public QWidget, public zv::Responder
{
    Q_OBJECT

public:
    // A view made in code draws its border.
    explicit ZVView(QWidget *parent = nullptr);
    ~ZVView() override;

    QObject *responderObject() override { return this; }

    // The content controller of the screen (a back reference), or none.
    zv::Responder *controller() const;
    // Moves the controller into the responder chain right behind the view; another
    // controller is unlinked first, and none restores the plain chain.
    void setController(zv::Responder *controller);

    // With a controller, the responder that follows the controller; else the view's own
    // next responder (nullptr restores the widget tree's chain). Call it on the view
    // itself, not through a zv::Responder pointer.
    void setNextResponder(zv::Responder *responder) override;

    // The delegate must be a QObject too; it is held as a back reference.
    ZVViewDelegate *delegate() const;
    void setDelegate(ZVViewDelegate *delegate);

    int tag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

    // Invalid: the shared noise pattern. Plain accessors; they ask for no redraw.
    QColor backgroundColour() const { return _backgroundColour; }
    void setBackgroundColour(const QColor &colour) { _backgroundColour = colour; }
    // Invalid: black.
    QColor borderColour() const { return _borderColour; }
    void setBorderColour(const QColor &colour) { _borderColour = colour; }
    bool drawsBorder() const { return _drawsBorder; }
    void setDrawsBorder(bool draws) { _drawsBorder = draws; }

    // Responder: the delegate's keyDown(event, this).
    bool keyDown(QKeyEvent *event) override;

    // The tile of the noise pattern ("noise_bg"), made once from a fixed seed.
    static QImage noisePattern();
    // Fills rect with the noise pattern, its tiles laid from the painter's origin (as a brush
    // of the tile at the origin lays them).
    static void drawNoisePattern(QPainter &painter, const QRect &rect);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The responder that follows the view in the widget tree.
    zv::Responder *treeNextResponder();

    QPointer<QObject> _controller;
    ZVInterfacePointer<ZVViewDelegate> _delegate;
    int _tag = 0;
    QColor _backgroundColour;
    QColor _borderColour;
    bool _drawsBorder = true;
    // Whether the view's link before the controller was the widget tree's (then the
    // controller follows the view's parent as the view moves).
    bool _controllerFollowsTree = false;
};
