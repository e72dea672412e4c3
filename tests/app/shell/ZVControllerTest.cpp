/*
 * Exercises a controller together with what surrounds it: its task delegate, its spinner, the view
 * it owns, the responder chain and the application's bottom bar. Tests that need the bar or a
 * source item selection create a TestAppController first and never hand it to the controller; they
 * read its label, summary and recorded calls. Being on screen follows from real widget parents,
 * window visibility and the current page of a stack, so the order of those calls is part of each
 * such test. Results that arrive through the event loop are waited for or let in with
 * processEvents.
 */
#include "ZVController.h"
#include "ShellTestSupport.h"

#include "ZVProgressIndicator.h"
#include "ZVTheme.h"
#include "ZVView.h"
#include "foundation/ErrorDomains.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Keeps the controllers it is called with, in order, so a test can check both how often it was
// called and for whom.
class TaskDelegate : public QObject, public ZVControllerDelegate
{
public:
    void controllerDidStartTask(ZVController *controller) override { started.append(controller); }
    void controllerDidFinishTask(ZVController *controller) override { finished.append(controller); }
    QList<ZVController *> started;
    QList<ZVController *> finished;
};

// A responder behind the content view, to see actions passed on.
class TrailingResponder : public QWidget, public zv::Responder
{
public:
    QObject *responderObject() override { return this; }
    bool respondsToAction(const QString &action) const override
    {
        // Claims a single action, the one the passing-on test sends.
        return action == QLatin1String("showPreviousSourceItem:");
    }
    bool performAction(const QString &action, QObject *) override
    {
        actions.append(action);
        // True reports the action as handled, which that test expects back from sendAction.
        return true;
    }
    QStringList actions;
};

zv::Error errorWithDescription(const QString &description)
{
    return zv::Error(zv::kZarvelErrorDomain, 1, {{zv::kLocalizedDescriptionKey, description}});
}

} // namespace

TEST(ZVControllerTest, EachDelegateHearsOnceWhenItsOwnWorkStartsAndEnds)
{
    ZVController first, second;
    TaskDelegate firstDelegate, secondDelegate;
    first.setDelegate(&firstDelegate);
    second.setDelegate(&secondDelegate);

    // The tasks of the two controllers overlap on purpose: a count shared between them would hold
    // back the second start or the finish of "x".
    first.startTask(QStringLiteral("a"));
    second.startTask(QStringLiteral("x"));
    first.startTask(QStringLiteral("b"));
    EXPECT_EQ(firstDelegate.started, QList<ZVController *>{&first});
    EXPECT_EQ(secondDelegate.started, QList<ZVController *>{&second});

    // Task "b" is still running, so the first delegate must not hear of an end yet.
    first.finishTask(QStringLiteral("a"));
    EXPECT_TRUE(firstDelegate.finished.isEmpty());
    second.finishTask(QStringLiteral("x"));
    EXPECT_EQ(secondDelegate.finished, QList<ZVController *>{&second});
    first.finishTask(QStringLiteral("b"));
    EXPECT_EQ(firstDelegate.finished, QList<ZVController *>{&first});
    EXPECT_EQ(firstDelegate.started.size(), 1);
}

TEST(ZVControllerTest, TasksAreCountedByPresenceNotByDepth)
{
    ZVController controller;
    TaskDelegate delegate;
    controller.setDelegate(&delegate);

    // Finishing without a start still says the work is done.
    controller.finishTask(QStringLiteral("never"));
    EXPECT_EQ(delegate.finished.size(), 1);

    // The same task is listed twice, but the delegate hears only the first start, when the list
    // stops being empty.
    controller.startTask(7);
    controller.startTask(7);
    EXPECT_EQ(controller.tasks().size(), 2);
    EXPECT_EQ(delegate.started.size(), 1);
    // One finish removes both entries, so starts and finishes need not be paired. The count of two
    // includes the finish without a start above.
    controller.finishTask(7);
    EXPECT_TRUE(controller.tasks().isEmpty());
    EXPECT_EQ(delegate.finished.size(), 2);
}

TEST(ZVControllerTest, DelegateThatIsGoneHearsNothing)
{
    ZVController controller;
    {
        TaskDelegate delegate;
        controller.setDelegate(&delegate);
    }
    // The delegate was destroyed while still set, and the controller must have let go of it by
    // itself. The two calls after this have no check of their own: they must simply not reach the
    // dead object.
    EXPECT_EQ(controller.delegate(), nullptr);
    controller.startTask(1);
    controller.finishTask(1);
}

TEST(ZVControllerTest, SpinnerIsCentredHiddenWhileStoppedAndStartsFromAnyThread)
{
    QWidget window;
    window.resize(300, 200);
    // Declared after the window, so it is destroyed first and deletes its view while the view's
    // parent is still there.
    ZVController controller;
    auto *view = new ZVView(&window);
    view->resize(200, 100);
    controller.setView(view);
    controller.awakeFromNib();
    window.show();

    ZVProgressIndicator *spinner = controller.progressIndicator();
    EXPECT_EQ(spinner->parentWidget(), view);
    // A spinner 34 wide and high in a 200 by 100 view: (200 - 34) / 2 = 83 and (100 - 34) / 2 =
    // 33.
    EXPECT_EQ(spinner->geometry(), QRect(83, 33, 34, 34));
    EXPECT_EQ(spinner->colour(), ZVTheme::theme().progressIndicatorColour());
    EXPECT_FALSE(spinner->isVisible());

    // Qt widgets may be touched only on the main thread, so the start has to travel there through
    // the event loop. That is why the test waits after the join instead of checking at once.
    std::thread worker([&controller] { controller.startProgress(nullptr); });
    worker.join();
    ZV_WAIT_UNTIL(spinner->isAnimating());
    EXPECT_TRUE(spinner->isVisible());

    view->resize(400, 300);
    // Centred again without a call from the test: (400 - 34) / 2 = 183 and (300 - 34) / 2 = 133.
    EXPECT_EQ(spinner->geometry(), QRect(183, 133, 34, 34));

    // Called on the main thread, the stop takes effect before the call returns, so no wait is
    // needed.
    controller.stopProgress(nullptr);
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isVisible());
}

TEST(ZVControllerTest, ControllerIsTheViewsDelegateAndFollowsIt)
{
    TrailingResponder container;
    ZVController controller;
    auto *view = new ZVView;
    controller.setView(view);
    EXPECT_EQ(view->controller(), &controller);
    EXPECT_EQ(view->delegate(), &controller);

    // The controller is not told of the new parent, yet its next responder must be the container.
    // An action thus goes from view to controller to container.
    view->setParent(&container);
    EXPECT_EQ(view->nextResponder(), &controller);
    EXPECT_EQ(controller.nextResponder(), &container);

    // The controller deletes its view when it goes.
    QPointer<ZVView> watched(view);
    {
        ZVController owner;
        owner.setView(new ZVView);
        // A QPointer turns null when its object is destroyed, so it can be asked after the owner
        // is gone.
        watched = owner.view();
    }
    EXPECT_TRUE(watched.isNull());
}

TEST(ZVControllerTest, TheBottomBarAndErrorsBelongToTheScreenOnShow)
{
    TestAppController app;
    QWidget window;
    window.resize(400, 300);
    auto *pages = new QStackedWidget(&window);
    auto *front = new QWidget;
    pages->addWidget(front);
    ZVController controller;
    controller.setStatus(QStringLiteral("12 Tracks"));
    controller.setView(new ZVView);
    // Reads the label right after presenting, with no event loop in between, so it returns what
    // the bar shows at that moment.
    const auto error = [&] {
        controller.presentError(errorWithDescription(QStringLiteral("the request timed out.")));
        return app.label.text();
    };

    // Placed in a window that never showed (not the main window), then behind another page.
    controller.view()->setParent(&window);
    EXPECT_FALSE(controller.isViewOnScreen());
    // A stack shows the first widget added to it, so this second page stays behind front even once
    // the window is shown.
    pages->addWidget(controller.view());
    window.show();
    EXPECT_FALSE(controller.isViewOnScreen()) << "a page behind another";
    EXPECT_EQ(app.summary.objectBoundToSummaryLabel(), nullptr);
    EXPECT_EQ(error(), QString());

    // Brought to the front: the bar shows its status, and its errors.
    pages->setCurrentWidget(controller.view());
    EXPECT_TRUE(controller.isViewOnScreen());
    EXPECT_EQ(app.summary.objectBoundToSummaryLabel(), &controller);
    EXPECT_EQ(app.label.text(), QStringLiteral("12 Tracks"));
    controller.setStatus(QStringLiteral("13 Tracks"));
    EXPECT_EQ(app.label.text(), QStringLiteral("13 Tracks"));
    EXPECT_EQ(error(), QStringLiteral("Error: The Request Timed Out."));

    // An error that came while the page was behind is told once it is in front again, over
    // the status it brings back.
    pages->setCurrentWidget(front);
    controller.presentError(errorWithDescription(QStringLiteral("service unavailable")));
    // Going behind has ended the timeout error, so the status is back at once. The held error
    // follows through the event loop, which keeps the binding from overwriting it.
    pages->setCurrentWidget(controller.view());
    EXPECT_EQ(app.label.text(), QStringLiteral("13 Tracks"));
    QCoreApplication::processEvents();
    EXPECT_EQ(app.label.text(), QStringLiteral("Error: Service Unavailable"));
    // Told once.
    pages->setCurrentWidget(front);
    pages->setCurrentWidget(controller.view());
    QCoreApplication::processEvents();
    EXPECT_EQ(app.label.text(), QStringLiteral("13 Tracks"));

    // Taken out of the window as the main window hands a screen back.
    controller.view()->hide();
    controller.view()->setParent(nullptr);
    EXPECT_FALSE(controller.isViewOnScreen());
}

TEST(ZVControllerTest, OnlyTheOutermostScreenTakesTheBottomBar)
{
    TestAppController app;
    // The main window before it first shows: its screens count as on screen.
    QWidget window;
    // Naming the window makes the difference: in the test above, a view in a window that has not
    // been shown counts as off screen.
    app.window = &window;
    ZVController page;
    page.setStatus(QStringLiteral("Page"));
    page.setView(new ZVView(&window));
    ZVController list;
    list.setStatus(QStringLiteral("List"));
    list.setView(new ZVView(page.view()));
    EXPECT_TRUE(page.isViewOnScreen());
    EXPECT_TRUE(list.isViewOnScreen());

    window.show();
    EXPECT_EQ(app.summary.objectBoundToSummaryLabel(), &page)
        << "a list inside a page leaves the bar to the page";
    // Showing the inner view on its own must not win the bar either, though it is now the last one
    // shown.
    list.view()->hide();
    list.view()->show();
    EXPECT_EQ(app.summary.objectBoundToSummaryLabel(), &page);
}

TEST(ZVControllerTest, PreviousSourceItemIsSelectedOrTheActionPassedOn)
{
    TestAppController app;
    TrailingResponder container;
    ZVController controller;
    auto *view = new ZVView(&container);
    controller.setView(view);

    // No return item: the action travels on behind the controller.
    EXPECT_TRUE(
        zv::ResponderChain::sendAction(QStringLiteral("showPreviousSourceItem:"), nullptr, view));
    EXPECT_EQ(container.actions, QStringList{QStringLiteral("showPreviousSourceItem:")});
    EXPECT_TRUE(app.selected.isEmpty());

    auto item = std::make_shared<SourceItem>();
    controller.setReturnSourceItem(item);
    // With a return item set the controller handles the action itself, so the container's record
    // stays at one entry.
    zv::ResponderChain::sendAction(QStringLiteral("showPreviousSourceItem:"), nullptr, view);
    EXPECT_EQ(app.selected, QList<SourceItem *>{item.get()});
    EXPECT_EQ(container.actions.size(), 1);

    // The return item is a back reference.
    item.reset();
    // The test held the last strong reference, so a controller that kept the item alive would
    // still return it here.
    EXPECT_EQ(controller.returnSourceItem(), nullptr);
}

TEST(ZVControllerTest, DetailsOfThePlayingTrackGoToTheApplicationDelegate)
{
    TestAppController app;
    zv::ResponderChain::setApplicationDelegate(&app);
    ZVController controller;
    controller.showDetailsOfCurrentPlayingTrack(nullptr);
    EXPECT_EQ(app.actions, QStringList{QStringLiteral("showDetailsOfCurrentPlayingTrack:")});
    // The application delegate is set for the whole process and app lives on this stack, so it has
    // to be cleared before the test ends.
    zv::ResponderChain::setApplicationDelegate(nullptr);
}

TEST(ZVControllerTest, InitialState)
{
    ZVController controller;
    EXPECT_EQ(controller.status(), QString(""));
    EXPECT_TRUE(controller.automaticallyMakeViewActive());
    EXPECT_FALSE(controller.containsItem(nullptr));
    EXPECT_EQ(controller.accessoryView(), nullptr);
}
