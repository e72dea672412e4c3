// The window frame under a real X server: the title bar's layout, its buttons, the space
// bar, sheets and the active and inactive looks.
#include "ZVWindow.h"
#include "ZVWindowBars.h"
#include "ZVWindowTitleBar.h"

#include "ui/Sheet.h"

#include "support/Screenshots.h"
#include "support/TestSupport.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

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

const zv::WindowButtonLayout kMacLayout
    = zv::WindowButtonLayout::fromString(QStringLiteral("close,minimize,maximize:"));

TEST(Window, DoubleClickOnTheTitleBarMaximisesAndRestores)
{
    ShownWindow shown;
    ZVWindowTitleBar *bar = shown.window.titleBar();
    // Below the buttons' band as well as in it: the whole bar.
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(400, 40));
    ZV_WAIT_UNTIL(shown.window.isMaximized());
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(400, 10));
    ZV_WAIT_UNTIL(!shown.window.isMaximized());
    EXPECT_FALSE(shown.window.isMinimized());
}

// The test's X server has no window manager, so the window manager's move and resize
// (startSystemMove, startSystemResize) are refused there and the window moves and resizes
// itself; with a window manager the same presses hand the pointer to it.
TEST(Window, DraggingTheTitleBarMovesTheWindowAndItsEdgesResizeIt)
{
    ShownWindow shown;
    ZVWindowTitleBar *bar = shown.window.titleBar();
    const QPoint start = shown.window.pos();
    const QPoint grab(400, 24);

    // A press and a jitter below the drag distance: a click, no move.
    QTest::mousePress(bar, Qt::LeftButton, {}, grab);
    QTest::mouseMove(bar, grab + QPoint(1, 1));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, grab + QPoint(1, 1));
    zv::test::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(shown.window.pos(), start);

    QTest::mousePress(bar, Qt::LeftButton, {}, grab);
    QTest::mouseMove(bar, grab + QPoint(60, 40));
    ZV_WAIT_UNTIL(shown.window.pos() == start + QPoint(60, 40));
    // The bar has moved with the window: the same place of it follows on.
    QTest::mouseMove(bar, grab + QPoint(-20, 0));
    ZV_WAIT_UNTIL(shown.window.pos() == start + QPoint(40, 40));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, grab);
    zv::test::spinEventLoop(std::chrono::milliseconds(100));
    QTest::mouseMove(bar, grab + QPoint(100, 0));
    zv::test::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(shown.window.pos(), start + QPoint(40, 40)) << "the button is up: no more moves";

    // The right edge, then the bottom-left corner, as the pointer finds them.
    const QSize size = shown.window.size();
    QWidget *right = shown.window.childAt(size.width() - 2, size.height() / 2);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->cursor().shape(), Qt::SizeHorCursor);
    const QPoint inRight(1, right->height() / 2);
    QTest::mousePress(right, Qt::LeftButton, {}, inRight);
    QTest::mouseMove(right, inRight + QPoint(50, 30));
    QTest::mouseRelease(right, Qt::LeftButton, {}, inRight + QPoint(50, 30));
    ZV_WAIT_UNTIL(shown.window.size() == size + QSize(50, 0));

    const QRect before = shown.window.geometry();
    QWidget *corner = shown.window.childAt(1, before.height() - 2);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->cursor().shape(), Qt::SizeBDiagCursor);
    QTest::mousePress(corner, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseMove(corner, QPoint(1 - 30, 1 + 20));
    QTest::mouseRelease(corner, Qt::LeftButton, {}, QPoint(1 - 30, 1 + 20));
    ZV_WAIT_UNTIL(shown.window.geometry() == before.adjusted(-30, 0, 0, 20));
}

TEST(Window, ButtonsFollowTheDesktopsLayout)
{
    ShownWindow shown;
    // Without the desktop's setting: close at the right, after minimise and maximise.
    EXPECT_EQ(shown.window.buttonLayout(), zv::WindowButtonLayout::defaultLayout());
    ZVWindowButton *close = shown.window.closeButton();
    ZVWindowButton *minimise = shown.window.miniaturizeButton();
    ZVWindowButton *zoom = shown.window.zoomButton();
    const int y = (48 - 14) / 2;
    const char *names[] = {"Close", "Minimise", "Zoom"};
    int i = 0;
    for (ZVWindowButton *button : {close, minimise, zoom}) {
        EXPECT_EQ(button->accessibleName(), QString::fromLatin1(names[i++]));
        EXPECT_EQ(button->parentWidget(), shown.window.titleBar());
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
    const struct
    {
        const char *layout;
        QList<std::pair<ZVWindowButton *, int>> shown; // the button and its x
        int leftInset, rightInset;
    } cases[] = {
        {":minimize,maximize,close", {{minimise, 800 - 63}, {zoom, 800 - 42}, {close, 800 - 21}},
         10, 70},
        {"close,minimize,maximize:", {{close, 7}, {minimise, 28}, {zoom, 49}}, 70, 10},
        {"appmenu:close", {{close, 800 - 21}}, 10, 28},
        {"close:maximize", {{close, 7}, {zoom, 800 - 21}}, 28, 28},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        shown.window.setButtonLayout(zv::WindowButtonLayout::fromString(QString::fromLatin1(c.layout)));
        for (ZVWindowButton *button : {close, minimise, zoom}) {
            const auto place = std::find_if(c.shown.begin(), c.shown.end(),
                                            [button](const auto &p) { return p.first == button; });
            EXPECT_EQ(button->isVisible(), place != c.shown.end()) << button->accessibleName().toStdString();
            if (place != c.shown.end())
                EXPECT_EQ(button->geometry().topLeft(), QPoint(place->second, y))
                    << button->accessibleName().toStdString();
        }
        EXPECT_EQ(shown.window.titleBar()->leftInset(), c.leftInset);
        EXPECT_EQ(shown.window.titleBar()->rightInset(), c.rightInset);
    }

    // The right side keeps to the right edge as the window widens; a click on a button
    // there acts.
    shown.window.setButtonLayout(zv::WindowButtonLayout::defaultLayout());
    shown.window.resize(900, 500);
    ZV_WAIT_UNTIL(close->geometry().topLeft() == QPoint(900 - 21, y));
    QTest::mouseClick(zoom, Qt::LeftButton, {}, zoom->rect().center());
    ZV_WAIT_UNTIL(shown.window.isMaximized());
    QTest::mouseClick(zoom, Qt::LeftButton, {}, zoom->rect().center());
    ZV_WAIT_UNTIL(!shown.window.isMaximized());
}

// The title bar with stand-ins for the player's controls, its display and the search field, in
// the desktop's default layout and in the Mac's.
TEST(Window, ScreenshotsOfTheTitleBarInBothLayouts)
{
    ShownWindow shown;
    auto *controls = new QLabel(QStringLiteral("\u25C0  \u25B6  \u25B6\u25B6"));
    controls->resize(150, 30);
    auto *display = new QLabel(QStringLiteral("Night Drive - Original Mix"));
    display->setAlignment(Qt::AlignCenter);
    display->setStyleSheet(QStringLiteral("background: #d8e0c8; border-radius: 4px;"));
    display->resize(360, 36);
    display->setMaximumHeight(36);
    auto *search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Search"));
    search->resize(180, 24);
    search->setMaximumHeight(24);
    shown.window.titleBar()->setLeftView(controls);
    shown.window.titleBar()->setCenterView(display);
    shown.window.titleBar()->setRightView(search);
    for (const auto &[layout, name] :
         {std::pair{zv::WindowButtonLayout::defaultLayout(), "right"},
          std::pair{kMacLayout, "left"}}) {
        shown.window.setButtonLayout(layout);
        zv::test::spinEventLoop(std::chrono::milliseconds(100));
        const QRect bar = shown.window.titleBar()->geometry();
        // Each view clear of the buttons.
        for (ZVWindowButton *button : {shown.window.closeButton(), shown.window.miniaturizeButton(),
                                       shown.window.zoomButton()}) {
            for (QWidget *view : {static_cast<QWidget *>(controls), static_cast<QWidget *>(display),
                                  static_cast<QWidget *>(search)})
                EXPECT_FALSE(view->geometry().intersects(button->geometry())) << name;
        }
        EXPECT_LE(search->geometry().right(), bar.width() - 10);
        EXPECT_TRUE(shown.window.grab(bar).save(zv::test::screenshotFolder()
                                                + QStringLiteral("/window-title-bar-buttons-%1.png")
                                                      .arg(QLatin1String(name))));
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
