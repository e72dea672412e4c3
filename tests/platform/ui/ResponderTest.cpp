/*
 * Checks how actions, validation and key events travel along a chain of responders, and how a
 * table turns action names into member calls. The fixture links a widget to a controller and
 * registers an application delegate as the last stop. The responders here record what reaches
 * them, so a test sends something in at the view and then reads back who got it. The table test
 * stands apart and compares a list of recorded calls.
 */
#include "ui/Responder.h"
#include "ui/ActionTable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace zv;

namespace {

// Records what reached it; performs the actions it is given.
class RecordingResponder : public QObject, public Responder
{
public:
    explicit RecordingResponder(QStringList actions, bool handlesKeys = false)
        : _actions(std::move(actions)), _handlesKeys(handlesKeys) {}
    QObject *responderObject() override { return this; }
    bool respondsToAction(const QString &action) const override { return _actions.contains(action); }
    bool performAction(const QString &action, QObject *) override
    {
        performed.append(action);
        return true;
    }
    // Refuses one name that the fixture also lists among the controller's actions, so a responder
    // can be the target of an action and still turn it down.
    bool validateAction(const QString &action, QObject *) override { return action != "disabled:"; }
    bool keyDown(QKeyEvent *) override
    {
        // Counted even when the key is declined, which tells a key that passed through from one
        // that never arrived.
        ++keys;
        return _handlesKeys;
    }
    QStringList performed;
    int keys = 0;

private:
    QStringList _actions;
    bool _handlesKeys;
};

class ResponderWidget : public QWidget, public Responder
{
public:
    using QWidget::QWidget;
    QObject *responderObject() override { return this; }
    bool respondsToAction(const QString &action) const override { return action == "viewAction:"; }
    bool performAction(const QString &action, QObject *) override
    {
        performed.append(action);
        return true;
    }
    QStringList performed;
};

} // namespace

class ResponderChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        // Qt's parent links own the view and the field, so these bare pointers hold as long as the
        // window lives.
        view = new ResponderWidget(window.get());
        field = new QLineEdit(view);
        controller = std::make_unique<RecordingResponder>(QStringList{"controllerAction:", "disabled:"});
        appDelegate = std::make_unique<RecordingResponder>(QStringList{"appAction:"}, true);
        ResponderChain::setApplicationDelegate(appDelegate.get());
        // The view is followed by its controller, which is followed by what followed the view.
        controller->setNextResponder(view->nextResponder());
        // Has to follow the line above: in the reverse order the controller would be given itself
        // as its successor and the chain would loop.
        view->setNextResponder(controller.get());
    }
    // The chain holds the delegate as a bare pointer beyond a single test, so it is cleared before
    // the fixture's members are destroyed.
    void TearDown() override { ResponderChain::setApplicationDelegate(nullptr); }

    std::unique_ptr<QWidget> window;
    ResponderWidget *view = nullptr;
    QLineEdit *field = nullptr;
    std::unique_ptr<RecordingResponder> controller;
    std::unique_ptr<RecordingResponder> appDelegate;
};

TEST_F(ResponderChainTest, ActionsWalkFromTheFocusedWidgetToTheApplicationDelegate)
{
    // The field is a plain line edit and no Responder, so the lookup ends at its parent, the view.
    Responder *start = ResponderChain::responderForWidget(field);
    EXPECT_EQ(start, view);
    EXPECT_TRUE(ResponderChain::sendAction("viewAction:", nullptr, start));
    EXPECT_TRUE(ResponderChain::sendAction("controllerAction:", nullptr, start));
    EXPECT_TRUE(ResponderChain::sendAction("appAction:", nullptr, start));
    EXPECT_FALSE(ResponderChain::sendAction("nobody:", nullptr, start));
    EXPECT_EQ(view->performed, QStringList{"viewAction:"});
    EXPECT_EQ(controller->performed, QStringList{"controllerAction:"});
    EXPECT_EQ(appDelegate->performed, QStringList{"appAction:"});
}

TEST_F(ResponderChainTest, ValidationAsksTheTarget)
{
    Responder *start = ResponderChain::responderForWidget(field);
    EXPECT_TRUE(ResponderChain::validateAction("controllerAction:", nullptr, start));
    // The controller responds to this name, so the false is its own refusal; for "nobody:" there
    // is no target to ask.
    EXPECT_FALSE(ResponderChain::validateAction("disabled:", nullptr, start));
    EXPECT_FALSE(ResponderChain::validateAction("nobody:", nullptr, start));
}

TEST_F(ResponderChainTest, UnhandledKeysTravelOn)
{
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    // The view does not override keyDown. The controller counts the key and declines it, and the
    // delegate takes it, which makes the result true.
    EXPECT_TRUE(ResponderChain::sendKey(&space, view));
    EXPECT_EQ(controller->keys, 1);
    EXPECT_EQ(appDelegate->keys, 1);
}

TEST_F(ResponderChainTest, ALinkToADestroyedResponderEndsTheChain)
{
    // The view's link must become null rather than dangle. The delegate responds to "appAction:"
    // but is no longer reached.
    controller.reset();
    EXPECT_EQ(view->nextResponder(), nullptr);
    EXPECT_FALSE(ResponderChain::sendAction("appAction:", nullptr, view));
}

namespace {

// Two actions of its own, each recording its name and sender.
struct TwoActions
{
    void first(QObject *sender) { calls.append({QStringLiteral("first"), sender}); }
    void second(QObject *sender) { calls.append({QStringLiteral("second"), sender}); }
    QList<std::pair<QString, QObject *>> calls;
};

} // namespace

TEST(ActionTable, EachNamePerformsItsOwnMemberWithTheSenderAndOthersPassOn)
{
    const ActionTable<TwoActions> table{{QStringLiteral("first:"), &TwoActions::first},
                                        {QStringLiteral("second:"), &TwoActions::second}};
    TwoActions target;
    QObject sender;
    EXPECT_TRUE(table.contains(QStringLiteral("second:")));
    EXPECT_FALSE(table.contains(QStringLiteral("second")));
    EXPECT_TRUE(table.perform(target, QStringLiteral("second:"), &sender));
    EXPECT_TRUE(table.perform(target, QStringLiteral("first:"), nullptr));
    EXPECT_FALSE(table.perform(target, QStringLiteral("third:"), &sender));
    // In the order of the calls, not of the table; a null sender is recorded too, and "third:"
    // leaves no entry.
    const QList<std::pair<QString, QObject *>> expected{{QStringLiteral("second"), &sender},
                                                        {QStringLiteral("first"), nullptr}};
    EXPECT_EQ(target.calls, expected);
}
