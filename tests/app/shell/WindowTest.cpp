// The window frame under a real X server: the title bar's layout, its buttons, the space
// bar, sheets and the active and inactive looks.
#include "ZVWindow.h"
#include "ZVWindowBars.h"
#include "ZVWindowTitleBar.h"

#include "ui/Sheet.h"

#include "support/TestSupport.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A window with a text field and a list, shown and made active.
struct ShownWindow
{
    ZVWindow window;
    QLineEdit *field = nullptr;
    QTreeWidget *list = nullptr;
    int spaces = 0;

    ShownWindow()
    {
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        field = new QLineEdit(content);
        list = new QTreeWidget(content);
        layout->addWidget(field);
        layout->addWidget(list);
        window.setContentView(content);
        window.setSpaceBarAction([this](QObject *sender) {
            EXPECT_EQ(sender, &window);
            ++spaces;
        });
        window.setGeometry(100, 100, 800, 500);
        window.show();
        activate(&window);
    }

    static void activate(QWidget *widget)
    {
        widget->activateWindow();
        widget->raise();
        EXPECT_TRUE(
            zv::test::waitUntil([&] { return widget->isActiveWindow(); }, std::chrono::seconds(5)));
    }
};

QWidget *sizedView(int width)
{
    auto *view = new QWidget;
    view->resize(width, 30);
    return view;
}

} // namespace

TEST(WindowTitleBar, LayoutOfItsThreeViewsFromWideToVeryNarrow)
{
    // Left view 150 wide at x 70; centre 400 and right 200 as recorded.
    struct Case
    {
        int width;
        QRect centre, right;
    } cases[] = {
        // Wide: centre centred, right 10 from the edge.
        {1200, QRect(400, 0, 400, 48), QRect(990, 0, 200, 48)},
        // Narrowing: the centre would overlap the left view; it starts 10 right of it and
        // shrinks symmetrically; the right view keeps its place.
        {800, QRect(230, 0, 340, 48), QRect(590, 0, 200, 48)},
        // Very narrow: the centre never gets below the right's width plus 10; the right
        // view starts 10 right of it and shrinks (here to nothing left).
        {500, QRect(230, 0, 210, 48), QRect(450, 0, 40, 48)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        const auto layout = ZVWindowTitleBar::layout(c.width, 48, 150, 400, 200);
        EXPECT_EQ(layout.left, QRect(70, 0, 150, 48));
        EXPECT_EQ(layout.centre, c.centre);
        EXPECT_EQ(layout.right, c.right);
    }

    // The bar lays out the views it hosts with their recorded sizes as it narrows.
    ZVWindowTitleBar bar;
    bar.resize(1200, ZVWindowTitleBar::kHeight);
    bar.show();
    bar.setLeftView(sizedView(150));
    bar.setCenterView(sizedView(400));
    bar.setRightView(sizedView(200));
    bar.resize(500, ZVWindowTitleBar::kHeight);
    EXPECT_EQ(bar.centerView()->geometry(), QRect(230, 0, 210, 48));
    EXPECT_EQ(bar.rightView()->geometry(), QRect(450, 0, 40, 48));
    bar.resize(1200, ZVWindowTitleBar::kHeight);
    EXPECT_EQ(bar.centerView()->geometry(), QRect(400, 0, 400, 48));
}

TEST(Window, SpaceTypesInAFieldAndTogglesPlaybackElsewhere)
{
    ShownWindow shown;
    shown.field->setFocus();
    QTest::keyClick(shown.field, Qt::Key_Space);
    EXPECT_EQ(shown.field->text(), QStringLiteral(" "));
    EXPECT_EQ(shown.spaces, 0);

    shown.list->setFocus();
    QTest::keyClick(shown.list, Qt::Key_Space);
    EXPECT_EQ(shown.spaces, 1);
    // Modified spaces are not the play key.
    QTest::keyClick(shown.list, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(shown.spaces, 1);
    EXPECT_EQ(shown.field->text(), QStringLiteral(" "));
}

TEST(Window, DoubleClickMinimisesOnlyInTheTopBandOfTheTitleBar)
{
    ShownWindow shown;
    int requests = 0;
    QObject::connect(shown.window.titleBar(), &ZVWindowTitleBar::miniaturizeRequested,
                     [&] { ++requests; });
    QTest::mouseDClick(shown.window.titleBar(), Qt::LeftButton, {}, QPoint(400, 30));
    EXPECT_EQ(requests, 0);
    QTest::mouseDClick(shown.window.titleBar(), Qt::LeftButton, {}, QPoint(400, 10));
    EXPECT_EQ(requests, 1);
}

TEST(Window, ButtonsAreNamedAndSitInTheTitleBar)
{
    ShownWindow shown;
    ZVWindowButton *buttons[]
        = {shown.window.closeButton(), shown.window.miniaturizeButton(), shown.window.zoomButton()};
    const char *names[] = {"Close", "Minimise", "Zoom"};
    int x = 7;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[i]->accessibleName(), QString::fromLatin1(names[i]));
        EXPECT_EQ(buttons[i]->parentWidget(), shown.window.titleBar());
        EXPECT_EQ(buttons[i]->geometry().topLeft(), QPoint(x, (48 - 14) / 2));
        EXPECT_EQ(buttons[i]->focusPolicy(), Qt::NoFocus);
        x += 14 + 7;
    }
}

TEST(Window, FirstClickOnTheCloseButtonOfAnInactiveWindowClosesIt)
{
    ShownWindow shown;
    QWidget other;
    other.setGeometry(950, 100, 300, 200);
    other.show();
    ShownWindow::activate(&other);
    ASSERT_FALSE(shown.window.isActiveWindow());

    const QPoint centre
        = shown.window.closeButton()->mapToGlobal(shown.window.closeButton()->rect().center());
    ASSERT_EQ(zv::test::runProcess(QStringLiteral("xdotool"),
                                   {QStringLiteral("mousemove"), QString::number(centre.x()),
                                    QString::number(centre.y()), QStringLiteral("click"),
                                    QStringLiteral("1")}),
              0);
    ZV_WAIT_UNTIL(!shown.window.isVisible());
}

TEST(Window, SheetMeetsTheLowerEdgeOfTheTitleBar)
{
    ShownWindow shown;
    auto *dialog = new QDialog;
    dialog->resize(300, 120);
    zv::Sheet::begin(dialog, &shown.window);
    ZV_WAIT_UNTIL(dialog->isVisible());
    const QPoint top = shown.window.mapToGlobal(QPoint(0, 0));
    ZV_WAIT_UNTIL(dialog->geometry().topLeft() == top + QPoint((800 - 300) / 2, 48));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), &shown.window);

    // It follows the window.
    shown.window.move(150, 130);
    const QPoint moved = QPoint(150, 130) + QPoint((800 - 300) / 2, 48);
    ZV_WAIT_UNTIL(dialog->geometry().topLeft()
                  == shown.window.mapToGlobal(QPoint(0, 0)) + QPoint((800 - 300) / 2, 48));
    Q_UNUSED(moved);
    dialog->reject();
    delete dialog;
}

TEST(Window, BarsDrawTheirInactiveImagesWhenTheWindowResignsKey)
{
    ShownWindow shown;
    ZVWindowTitleBar *title = shown.window.titleBar();
    ZVWindowBottomBar *bottom = shown.window.bottomBar();
    ASSERT_TRUE(title->drawsActive());
    ASSERT_TRUE(bottom->drawsActive());
    const QImage activeTitle = title->grab().toImage();
    const QImage activeBottom = bottom->grab().toImage();

    QWidget other;
    other.setGeometry(950, 100, 300, 200);
    other.show();
    ShownWindow::activate(&other);
    EXPECT_FALSE(title->drawsActive());
    EXPECT_FALSE(bottom->drawsActive());
    EXPECT_NE(title->grab().toImage(), activeTitle);
    EXPECT_NE(bottom->grab().toImage(), activeBottom);

    // The line facing the content is black in both looks.
    const QImage inactive = title->grab().toImage();
    EXPECT_EQ(QColor(inactive.pixel(inactive.width() / 2, inactive.height() - 1)),
              QColor(Qt::black));
    EXPECT_EQ(QColor(activeBottom.pixel(activeBottom.width() / 2, 0)), QColor(Qt::black));
}
