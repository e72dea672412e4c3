/*
 * Tests how a ZVView passes keys along, keeps its place in the responder chain, and draws. Small
 * recording classes stand in for the controller, the delegate and a superview with a chain of its
 * own; tests link them to a view, send a key or change the parent, then read the links and the
 * recorded lists. The drawing tests render into images and compare pixels.
 */
#include "ZVView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A controller stand-in: a plain responder that records the keys it sees.
class Responder : public QObject, public zv::Responder
{
public:
    explicit Responder(bool takesKeys = false)
        : _takesKeys(takesKeys)
    {}
    QObject *responderObject() override { return this; }
    bool keyDown(QKeyEvent *event) override
    {
        // Recorded before answering, so a declined key shows up in the list too.
        keys.append(event->key());
        return _takesKeys;
    }
    QList<int> keys;

private:
    bool _takesKeys;
};

class Delegate : public QObject, public ZVViewDelegate
{
public:
    explicit Delegate(bool handles)
        : _handles(handles)
    {}
    bool keyDown(QKeyEvent *event, ZVView *sender) override
    {
        keys.append(event->key());
        lastSender = sender;
        return _handles;
    }
    // Reads the parent at the moment of the call, so the list also proves that the new parent is
    // already in place. Leaving a superview is recorded as null.
    void viewDidMoveToSuperview(ZVView *view) override { moves.append(view->parentWidget()); }

    QList<int> keys;
    QList<QWidget *> moves;
    ZVView *lastSender = nullptr;

private:
    bool _handles;
};

// A parent view that is a responder of its own, so the widget tree's chain is visible.
class ResponderWidget : public QWidget, public zv::Responder
{
public:
    QObject *responderObject() override { return this; }
};

// sendEvent delivers before it returns, so the event can live on the stack and callers can check
// the results straight away. The widget needs neither focus nor a visible window.
void pressKey(QWidget *widget, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// The chain starts as view, parent. Setting a gives view, a, parent; replacing it with b must also
// clear the link out of a, or a would still lead into a chain it has left.
TEST(ZVViewTest, ControllerSitsRightBehindTheViewAndIsUnlinkedWhenReplaced)
{
    ResponderWidget parent;
    auto *view = new ZVView(&parent);
    ASSERT_EQ(view->nextResponder(), &parent);

    Responder a, b;
    view->setController(&a);
    EXPECT_EQ(view->controller(), &a);
    EXPECT_EQ(view->nextResponder(), &a);
    EXPECT_EQ(a.nextResponder(), &parent);

    view->setController(&b);
    EXPECT_EQ(view->nextResponder(), &b);
    EXPECT_EQ(b.nextResponder(), &parent);
    EXPECT_EQ(a.nextResponder(), nullptr);

    view->setController(nullptr);
    EXPECT_EQ(view->nextResponder(), &parent);
    // Removing the controller must bring back the default link to the superview, not leave the
    // parent behind as an explicitly set responder.
    EXPECT_FALSE(view->hasExplicitNextResponder());
    EXPECT_EQ(b.nextResponder(), nullptr);
}

TEST(ZVViewTest, ExplicitNextResponderGoesBehindTheController)
{
    ResponderWidget parent;
    auto *view = new ZVView(&parent);
    Responder first, controller, later;
    view->setNextResponder(&first);
    ASSERT_EQ(view->nextResponder(), &first);

    view->setController(&controller);
    EXPECT_EQ(controller.nextResponder(), &first);

    // Changes what follows the controller, not the controller's place.
    view->setNextResponder(&later);
    EXPECT_EQ(view->nextResponder(), &controller);
    EXPECT_EQ(controller.nextResponder(), &later);

    // Unlinking gives the view back what followed the controller.
    view->setController(nullptr);
    EXPECT_EQ(view->nextResponder(), &later);
}

TEST(ZVViewTest, ControllerFollowsTheViewIntoANewSuperview)
{
    ResponderWidget first, second;
    // Declared after both parents, so it is destroyed first and leaves its superview; a parent
    // destroyed earlier would try to delete this stack object.
    ZVView view;
    Responder controller;
    view.setController(&controller);
    // No next responder was set explicitly, so what follows the controller is taken from the
    // superview and has to change with each move.
    view.setParent(&first);
    EXPECT_EQ(controller.nextResponder(), &first);
    view.setParent(&second);
    EXPECT_EQ(controller.nextResponder(), &second);
    EXPECT_EQ(view.nextResponder(), &controller);
}

TEST(ZVViewTest, KeysGoToTheDelegateThenTravelOnToTheController)
{
    ResponderWidget parent;
    auto *view = new ZVView(&parent);
    Responder controller(/*takesKeys=*/true);
    view->setController(&controller);

    Delegate declines(false);
    view->setDelegate(&declines);
    pressKey(view, Qt::Key_A);
    EXPECT_EQ(declines.keys, QList<int>{Qt::Key_A});
    EXPECT_EQ(declines.lastSender, view);
    // The delegate returned false, so the same key reached the controller as well.
    EXPECT_EQ(controller.keys, QList<int>{Qt::Key_A});

    Delegate handles(true);
    view->setDelegate(&handles);
    pressKey(view, Qt::Key_B);
    EXPECT_EQ(handles.keys, QList<int>{Qt::Key_B});
    // Still just the first key: the delegate returned true for B, which ended its journey.
    EXPECT_EQ(controller.keys, QList<int>{Qt::Key_A});
}

TEST(ZVViewTest, DelegateThatIsGoneIsNotCalled)
{
    ZVView view;
    Responder controller;
    view.setController(&controller);
    {
        // Would take the key if it were called, so the key arriving at the controller below shows
        // that the destroyed delegate was skipped.
        Delegate delegate(true);
        view.setDelegate(&delegate);
    }
    EXPECT_EQ(view.delegate(), nullptr);
    pressKey(&view, Qt::Key_C);
    EXPECT_EQ(controller.keys, QList<int>{Qt::Key_C});
}

TEST(ZVViewTest, TellsTheDelegateWhenItMovesToASuperview)
{
    QWidget superview;
    ZVView view;
    Delegate delegate(false);
    view.setDelegate(&delegate);
    view.setParent(&superview);
    view.setParent(nullptr);
    EXPECT_EQ(delegate.moves, (QList<QWidget *>{&superview, nullptr}));
}

// Samples single pixels of a 20 by 20 view. The border is one pixel wide: (0, 0) and (19, 10), in
// the last column, have its colour, while (1, 1) already shows the fill.
TEST(ZVViewTest, DrawsBorderOnlyWhenAskedAndFillsWithItsColourOrTheNoise)
{
    ZVView view;
    view.resize(20, 20);
    EXPECT_TRUE(view.drawsBorder());

    view.setBackgroundColour(QColor(10, 120, 200));
    view.setBorderColour(QColor(250, 0, 0));
    QImage image = view.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(250, 0, 0));
    EXPECT_EQ(image.pixelColor(19, 10), QColor(250, 0, 0));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(10, 120, 200));

    view.setDrawsBorder(false);
    image = view.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(10, 120, 200));

    // No border colour: black.
    view.setDrawsBorder(true);
    view.setBorderColour(QColor());
    EXPECT_EQ(view.grab().toImage().pixelColor(0, 0), QColor(0, 0, 0));

    // No colour: the dark noise pattern.
    view.setBackgroundColour(QColor());
    view.setDrawsBorder(false);
    image = view.grab().toImage();
    const QImage noise = ZVView::noisePattern();
    // The pattern starts at the view's top left corner, and 5 and 7 are below the tile size, so
    // view and tile can be read at the same coordinates.
    EXPECT_EQ(image.pixelColor(5, 7), noise.pixelColor(5, 7));
    EXPECT_LT(image.pixelColor(5, 7).red(), 50);
}

TEST(ZVViewTest, NoisePatternIsLaidAsABrushOfItsTileLaysIt)
{
    // The tile is 128 pixels square; the painter may have moved its origin.
    struct Case
    {
        QRect rect;
        QPoint origin;
    };
    // In order: several tiles across and down, the same inset by one pixel, a narrow strip
    // starting inside the second tile (130 is 128 + 2), a negative start moved into the image
    // (-140 + 150 = 10, -3 + 20 = 17), one tile partly off the left side, and an empty rectangle
    // that must draw nothing.
    const Case cases[] = {
        {QRect(0, 0, 300, 200), QPoint()},       {QRect(1, 1, 298, 198), QPoint()},
        {QRect(130, 5, 7, 250), QPoint()},       {QRect(-140, -3, 200, 140), QPoint(150, 20)},
        {QRect(0, 0, 128, 128), QPoint(-64, 7)}, {QRect(5, 5, 0, 10), QPoint()},
    };
    for (const Case &c : cases) {
        QImage drawn(300, 260, QImage::Format_RGB32);
        // Both images start out red, so a pixel painted outside the rectangle, or missed inside
        // it, makes them differ.
        drawn.fill(Qt::red);
        QImage brushed = drawn;
        {
            // The inner scope ends the painter, so painting is finished before the images are
            // compared.
            QPainter painter(&drawn);
            painter.translate(c.origin);
            ZVView::drawNoisePattern(painter, c.rect);
        }
        {
            QPainter painter(&brushed);
            painter.translate(c.origin);
            painter.fillRect(QRectF(c.rect), QBrush(ZVView::noisePattern()));
        }
        EXPECT_EQ(drawn, brushed) << c.rect.x() << "," << c.rect.y() << " " << c.rect.width() << "x"
                                  << c.rect.height() << " at " << c.origin.x() << ","
                                  << c.origin.y();
    }
}
