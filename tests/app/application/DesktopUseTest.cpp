// The program as a desktop user meets it, against the sample store under a real X server: the
// keyboard (Tab out of lists, menu mnemonics and F10, Escape and Ctrl+W in the other windows,
// Find), every screen of the source list at a small and a large window size (no control cut,
// past the window or over another; saved for a person to look at), and the accessibility tree
// of every screen (every control and every cell named).
#include "AppController.h"
#include "ZVAboutWindowController.h"
#include "ZVMainMenu.h"
#include "ZVMainWindow.h"

#include "NamesInPlace.h"
#include "SourceItem.h"
#include "SourceListModel.h"
#include "SourceListView.h"
#include "ZVBrowserController.h"
#include "ZVController.h"
#include "ZVCrateController.h"
#include "ZVCrateUtils.h"
#include "ZVDownloadStatusCell.h"
#include "ZVOfInterestController.h"
#include "ZVOfInterestFilterController.h"
#include "ZVPreferencesController.h"
#include "ZVTableView.h"
#include "ZVTableViewHeaderCell.h"
#include "ZVTheme.h"

#include "ZVItem.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/Alert.h"
#include "ui/SegmentedControl.h"

#include "../shell/LoginPromptDriver.h"
#include "support/SampleStore.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "support/WidgetInput.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace {

zv::UserDefaults &defaults()
{
    return zv::UserDefaults::standard();
}

zv::test::SampleStore &store()
{
    return zv::test::SampleStore::shared();
}

// Tests call launch() first: show(), itemNamed() and mainHandle() use the controller that it
// creates. TearDown() also copes with a test that ended before there was one.
class DesktopUse : public ::testing::Test
{
protected:
    // googletest runs this once before the first test of the suite, so a later launch() in the
    // same process does not repeat it.
    static void SetUpTestSuite() { AppController::initialize(); }

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, but TearDown() still runs. It
        // then finds a null controller and empty optionals.
        ASSERT_TRUE(store().isRunning());
        // The reset comes before the route is overridden, so the override is laid on the fresh
        // state and not the other way round.
        store().reset();
        store().controlRoute("POST", QStringLiteral("/account"),
                             {{QStringLiteral("requireSession"), false}});
        // These values are written before any test body can call launch(), so the controller finds
        // them when it is built. Both addresses lead to the sample store.
        defaults().setString(store().baseUrl(), QStringLiteral("defaultUrl"));
        defaults().setString(store().baseUrl(), QStringLiteral("apiUrl"));
        defaults().setBool(true, QStringLiteral("userHasAgreedLicense"));
        defaults().setBool(true, QStringLiteral("hasSeenWelcome"));
        defaults().setBool(true, QStringLiteral("hasRunBefore"));
        defaults().setString(QStringLiteral("42"), QStringLiteral("territoryId"));
        // Answers every alert with its first button. A modal alert would otherwise wait for a
        // person and hold up the test.
        alertPresenter.emplace([](zv::Alert &, QWidget *) { return int(zv::Alert::FirstButton); });
        // The of-interest robot asks for the account's password when its screen first shows.
        loginPrompts.emplace([](QDialog *prompt) { prompt->reject(); });
    }

    void TearDown() override
    {
        if (controller)
            controller->applicationWillTerminate();
        controller.reset();
        zv::NotificationCenter::defaultCenter().removeObserver(loadedToken);
        alertPresenter.reset();
        loginPrompts.reset();
    }

    AppController &launch()
    {
        // Set by the observer below, which holds a reference to this local variable. The observer
        // therefore has to be removed before the method returns.
        bool loaded = false;
        // Registered before the controller is built, so that a notification posted in the middle
        // of launch() is not missed.
        loadedToken = zv::NotificationCenter::defaultCenter().addObserver(
            ZVConfigurationLoadedNotification, nullptr,
            [&loaded](const zv::Notification &) { loaded = true; });
        controller = std::make_unique<AppController>();
        // The checks here are EXPECT and not ASSERT, because googletest allows fatal assertions
        // only in functions that return void.
        EXPECT_TRUE(controller->launch());
        ZVMainWindow *window = controller->mainWindow();
        window->show();
        window->raise();
        window->activateWindow();
        // Some X servers run without a window manager that activates windows. After five seconds
        // without activation the controller is told directly, so that what depends on the main
        // window becoming active happens all the same.
        if (!zv::test::waitUntil([&] { return window->isActiveWindow(); },
                                 std::chrono::seconds(5)))
            controller->mainWindowDidBecomeKey();
        EXPECT_TRUE(zv::test::waitUntil([&] { return loaded; }, std::chrono::seconds(20)));
        zv::NotificationCenter::defaultCenter().removeObserver(loadedToken);
        loadedToken = {};
        return *controller;
    }

    QWindow *mainHandle() const { return controller->mainWindow()->windowHandle(); }

    // A key pressed as on the keyboard: to the active window, which hands it to its focus.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        // The key goes to the QWindow and not to a widget, so Qt picks the receiver by focus as it
        // does for real input. A failed assertion leaves this helper only; the test that called it
        // goes on.
        QWidget *active = QApplication::activeWindow();
        ASSERT_TRUE(active && active->windowHandle());
        QTest::keyClick(active->windowHandle(), key, modifiers);
        // Leaves time for events that the key queued, such as a focus change or a repaint, before
        // the caller looks at the result.
        zv::test::spinEventLoop(std::chrono::milliseconds(30));
    }

    // Selects the row of the item in the source list and lets its screen load.
    void show(const SourceItemPtr &item)
    {
        // The pause is a fixed time and not a condition. A test that needs rows has to wait for
        // rowCount() itself after this call.
        controller->selectSourceListItem(item.get());
        zv::test::spinEventLoop(std::chrono::milliseconds(600));
    }

    SourceItemPtr itemNamed(const QString &name) const
    {
        // The first item with exactly this name wins, in the order of allSourceListItems();
        // without a match the result is null.
        for (const SourceItemPtr &item : controller->allSourceListItems())
            if (item->name() == name)
                return item;
        return nullptr;
    }

    std::unique_ptr<AppController> controller;
    // Optionals, so that both live from SetUp() to TearDown() and can be ended at a chosen point
    // after the controller, whatever the order of the fields.
    std::optional<zv::AlertPresenter> alertPresenter;
    std::optional<zv::test::LoginPromptDriver> loginPrompts;
    // Holds the observer while launch() waits for the configuration, and is empty again once
    // launch() returns.
    zv::ObserverToken loadedToken;
};

QString withoutMnemonic(QString text)
{
    // Drops an ampersand that no other follows: "&File" becomes "File". In "A && B" this already
    // removes the second of the pair and leaves "A & B". The next step is for pairs that remain:
    // "&&&File" becomes "&&File" here and "&File" there.
    text.replace(QRegularExpression(QStringLiteral("&(?!&)")), QString());
    return text.replace(QLatin1String("&&"), QLatin1String("&"));
}

// The letter after a single "&", or a null character.
QChar mnemonicOf(const QString &text)
{
    // The bound leaves out the last character, since an ampersand at the very end has no letter
    // after it. An empty text skips the loop.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        // Lower case, because Alt with a letter ignores case: "&File" and "&find" both give "f"
        // and so count as a clash.
        if (text.at(i + 1) != QLatin1Char('&'))
            return text.at(i + 1).toLower();
        // Steps over the second ampersand of an escaped pair. Without this, "A && B" would give
        // the space after the pair as its letter.
        ++i;
    }
    return {};
}

ZVTableView *visibleTable(QWidget *screen)
{
    // isVisible() is false as well for a table whose parent is hidden, so tables of screens that
    // exist but are not displayed are passed over. The result is null if none is left.
    for (ZVTableView *table : screen->findChildren<ZVTableView *>())
        if (table->isVisible())
            return table;
    return nullptr;
}

} // namespace

TEST_F(DesktopUse, TabLeavesTheListsAndGoesRoundTheWindowWithTheFocusShown)
{
    AppController &app = launch();
    ZVMainWindow *window = app.mainWindow();
    show(itemNamed(QStringLiteral("Top Downloads")));
    ZVTableView *table = visibleTable(window->mainView());
    ASSERT_TRUE(table);
    ZV_WAIT_UNTIL(table->rowCount() > 0);
    auto *search = window->findChild<QLineEdit *>(QStringLiteral("searchField"));
    ASSERT_TRUE(search);
    // Taken before the test moves the focus, to be compared at the end with the field when
    // focused.
    const QImage searchUnfocused = search->grab().toImage();

    // Tab goes from the list on and round the window: the search field, the source list and
    // back to the list.
    table->setFocus(Qt::MouseFocusReason);
    ZV_WAIT_UNTIL(QApplication::focusWidget() == table);
    QList<QWidget *> visited;
    // The isEmpty() test lets the first Tab happen although the focus is still on the table. After
    // that the walk stops as soon as it is back there, which makes the table the last entry. The
    // limit of 40 ends a walk that never returns.
    for (int i = 0; i < 40 && (visited.isEmpty() || QApplication::focusWidget() != table); ++i) {
        press(Qt::Key_Tab);
        visited.append(QApplication::focusWidget());
    }
    ASSERT_FALSE(visited.isEmpty());
    // The class and object name of every stop, printed only if a check below fails. A stop without
    // any focus widget reads "none".
    QStringList order;
    for (QWidget *w : visited)
        order.append(w ? QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ')
                             + w->objectName()
                       : QStringLiteral("none"));
    SCOPED_TRACE(order.join(QStringLiteral(", ")).toStdString());
    EXPECT_NE(visited.first(), table) << "Tab stays in the list";
    EXPECT_TRUE(visited.contains(search));
    EXPECT_TRUE(visited.contains(app.sourceListView()));
    EXPECT_EQ(QApplication::focusWidget(), table) << "Tab does not come round to the list";
    // The source list comes before the screen it shows.
    const qsizetype sourceList = visited.indexOf(app.sourceListView());
    EXPECT_EQ(visited.value(sourceList + 1)->window(), window);
    EXPECT_TRUE(window->mainView()->isAncestorOf(visited.value(sourceList + 1)));

    // Shift+Tab and Ctrl+Tab leave the list too, back and on.
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
          Qt::ControlModifier | Qt::ShiftModifier}) {
        // The combination before this one moved the focus away, so each starts from the table
        // again.
        table->setFocus(Qt::MouseFocusReason);
        ZV_WAIT_UNTIL(QApplication::focusWidget() == table);
        press(Qt::Key_Tab, modifiers);
        EXPECT_NE(QApplication::focusWidget(), table) << int(modifiers);
    }

    // In the source list the arrows move between rows and the focus stays there; the focus
    // shows as a ring.
    app.sourceListView()->setFocus(Qt::TabFocusReason);
    ZV_WAIT_UNTIL(QApplication::focusWidget() == app.sourceListView());
    const QModelIndex before = app.sourceListView()->currentIndex();
    press(Qt::Key_Down);
    // Long enough for the newly selected row's screen to load. A screen that grabs the focus as it
    // appears is thus caught by the check of the focus widget below.
    zv::test::spinEventLoop(std::chrono::milliseconds(300));
    EXPECT_NE(app.sourceListView()->currentIndex(), before);
    EXPECT_EQ(QApplication::focusWidget(), app.sourceListView())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "none");

    // The search field shows that it has the focus.
    search->setFocus(Qt::TabFocusReason);
    ZV_WAIT_UNTIL(QApplication::focusWidget() == search);
    zv::test::spinEventLoop(std::chrono::milliseconds(50));
    // Compares the pixels, so any visible difference counts as showing the focus, the text cursor
    // included.
    EXPECT_NE(search->grab().toImage(), searchUnfocused) << "the search field draws no focus";
    window->grab().save(zv::test::screenshotFolder() + QStringLiteral("/keyboard-focus.png"));
}

TEST_F(DesktopUse, EveryMenuAndItemHasAMnemonicAndF10OpensTheFirstMenu)
{
    AppController &app = launch();
    QMenuBar *bar = app.mainWindow()->menuBar();
    // Letters have to be unique within the bar, and separately within each menu: the same letter
    // in two menus is no clash, as only one of them is read at a time.
    QSet<QChar> barLetters;
    for (QAction *menuAction : bar->actions()) {
        const QChar letter = mnemonicOf(menuAction->text());
        EXPECT_FALSE(letter.isNull()) << menuAction->text().toStdString();
        EXPECT_FALSE(barLetters.contains(letter)) << menuAction->text().toStdString();
        barLetters.insert(letter);
        // Every item, the ones filled in as the menu opens too; a submenu's items as well.
        QList<QMenu *> menus{menuAction->menu()};
        // A queue: it starts with the bar's own menu, and submenus join at the end as their parent
        // is read, so any depth of nesting is covered.
        while (!menus.isEmpty()) {
            QMenu *menu = menus.takeFirst();
            // Items that are filled in on opening exist only after this signal. Emitting it by
            // hand fills the menu without a popup on the screen, and it has to come before
            // actions() is read.
            Q_EMIT menu->aboutToShow();
            QSet<QChar> letters;
            for (QAction *item : menu->actions()) {
                if (item->isSeparator())
                    continue;
                const QChar itemLetter = mnemonicOf(item->text());
                EXPECT_FALSE(itemLetter.isNull())
                    << menu->title().toStdString() << ": " << item->text().toStdString();
                EXPECT_FALSE(letters.contains(itemLetter))
                    << menu->title().toStdString() << ": " << item->text().toStdString();
                letters.insert(itemLetter);
                // The submenu is read in a later round, after aboutToHide has gone out for its
                // parent, so it has to exist beyond that signal.
                if (item->menu())
                    menus.append(item->menu());
            }
            Q_EMIT menu->aboutToHide();
        }
    }

    // F10 opens the first menu; Escape closes it; Alt+F opens File.
    QMenu *first = bar->actions().constFirst()->menu();
    // Sent to the main window by press(), since no popup is open yet. The Escape keys below go
    // straight to the menu and to the bar.
    press(Qt::Key_F10);
    ZV_WAIT_UNTIL(first->isVisible());
    QTest::keyClick(first, Qt::Key_Escape);
    // The first Escape closes the popup. The menu bar can stay in keyboard mode with its item
    // highlighted after that, so a second one goes to the bar itself and Alt+F starts from a plain
    // state.
    QTest::keyClick(bar, Qt::Key_Escape);
    ZV_WAIT_UNTIL(!first->isVisible());
    QMenu *file = zv::test::menuBarMenu(bar, QStringLiteral("fileMenu"));
    press(Qt::Key_F, Qt::AltModifier);
    ZV_WAIT_UNTIL(file->isVisible());
    EXPECT_EQ(withoutMnemonic(file->title()), QStringLiteral("File"));
    QTest::keyClick(file, Qt::Key_Escape);
    ZV_WAIT_UNTIL(!file->isVisible());
}

TEST_F(DesktopUse, EscapeAndCtrlWCloseTheOtherWindowsNotTheBrowsersTab)
{
    AppController &app = launch();
    ZVBrowserController &browser = ZVBrowserController::sharedInstance();
    show(itemNamed(QStringLiteral("Top Downloads")));
    // A browser without a tab control counts as no tabs. The number is taken before any window
    // opens, so a Ctrl+W that reached the browser and closed a tab would show as a lower count.
    const int tabs = browser.tabControl() ? browser.tabControl()->count() : 0;

    QMainWindow *preferences = ZVPreferencesController::sharedInstance().window();
    QWidget *about = ZVAboutWindowController::sharedInstance().window();
    // One row for each window: how a user or the program opens it, and the widget to watch.
    // Preferences is opened through its shortcut, About through its controller.
    const struct
    {
        const char *name;
        std::function<void()> open;
        QWidget *window;
    } windows[] = {
        {"Preferences", [&] { press(Qt::Key_Comma, Qt::ControlModifier); }, preferences},
        {"About", [&] { ZVAboutWindowController::sharedInstance().showWindow(); }, about},
    };
    // Two windows and two keys make four rounds. Closing only hides a window, so the pointers
    // taken above serve again when the next round reopens it.
    for (const auto &w : windows) {
        for (const auto &key : {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers()},
                                std::pair{Qt::Key_W, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
            SCOPED_TRACE(std::string(w.name) + (key.first == Qt::Key_W ? " Ctrl+W" : " Escape"));
            // The shortcut for Preferences is sent to the active window. The main window has to be
            // active again after the round before, or the key would go elsewhere.
            app.mainWindow()->activateWindow();
            ZV_WAIT_UNTIL(app.mainWindow()->isActiveWindow());
            w.open();
            // Waits for activation and not just for visibility, because press() sends the closing
            // key to whichever window is active.
            ASSERT_TRUE(zv::test::waitUntil([&] { return w.window->isActiveWindow(); }));
            press(key.first, key.second);
            EXPECT_TRUE(zv::test::waitUntil([&] { return !w.window->isVisible(); }));
            EXPECT_EQ(browser.tabControl() ? browser.tabControl()->count() : 0, tabs);
        }
    }
    // In the main window Escape closes nothing.
    app.mainWindow()->activateWindow();
    ZV_WAIT_UNTIL(app.mainWindow()->isActiveWindow());
    press(Qt::Key_Escape);
    EXPECT_TRUE(app.mainWindow()->isVisible());
}

TEST_F(DesktopUse, FindPutsTheCursorInTheScreensFilterAndIsOffWithoutOne)
{
    AppController &app = launch();
    // Fetched once. The same action object is later checked for being disabled on a screen without
    // a filter.
    QAction *find = app.mainMenu()->itemForAction(QStringLiteral("filter:"));
    ASSERT_TRUE(find);
    ZVOfInterestController &ofInterest = ZVOfInterestController::sharedInstance();
    show(ofInterest.releaseSourceItem());
    QLineEdit *field = ofInterest.releasesFilterController()->searchField();
    ASSERT_TRUE(field);
    // Twice: the filter opens the first time, and is open already the second.
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        // Puts the focus in the table, if the screen shows one, so that the second round starts
        // outside the field and really proves that Find moves the cursor back.
        if (ZVTableView *table = visibleTable(app.mainWindow()->mainView())) {
            table->setFocus();
            ZV_WAIT_UNTIL(QApplication::focusWidget() == table);
        }
        press(Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(zv::test::waitUntil([&] { return QApplication::focusWidget() == field; }));
        EXPECT_TRUE(field->isVisible());
    }

    // Top Downloads has no filter: Find is off and the key changes nothing.
    show(itemNamed(QStringLiteral("Top Downloads")));
    ZVTableView *table = visibleTable(app.mainWindow()->mainView());
    ASSERT_TRUE(table);
    table->setFocus();
    ZV_WAIT_UNTIL(QApplication::focusWidget() == table);
    // Whether an item is enabled is worked out by validate(). The test calls it by hand for the
    // Edit menu, so that the check below reflects the screen now shown.
    ZVMainMenu::validate(zv::test::menuBarMenu(app.mainWindow()->menuBar(),
                                               QStringLiteral("editMenu")));
    EXPECT_FALSE(find->isEnabled());
    // Qt does not trigger a disabled action through its shortcut, so the focus has to stay where
    // it was.
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), table);
}

namespace {

QString textOf(const QWidget *widget)
{
    // The text whose width can be measured on one line. A button's mnemonic marks are not drawn
    // and so are taken out. Wrapped labels may use several lines and rich text contains markup, so
    // both give an empty string, which geometryFaults() does not measure.
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return withoutMnemonic(button->text());
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->wordWrap() || label->textFormat() == Qt::RichText ? QString()
                                                                         : label->text();
    return {};
}

// What is wrong with the controls of the window: a text control narrower than its text, a
// control outside the window, two controls of the same parent over each other, a list whose
// columns leave the view or its header titles cut.
QStringList geometryFaults(QWidget *window)
{
    QStringList faults;
    // In the window's own coordinates, starting at 0,0. Each control is mapped into the same
    // system before the comparison.
    const QRect bounds = window->rect();
    // Names a widget in a fault line by class, by its text or else its object name, and by the
    // class of its parent. Texts stop at 40 characters to keep the line readable.
    const auto describe = [](const QWidget *w) {
        const QString text = textOf(w);
        return QStringLiteral("%1 \"%2\" (%3)")
            .arg(QString::fromLatin1(w->metaObject()->className()),
                 text.isEmpty() ? w->objectName() : text.left(40),
                 w->parentWidget() ? QString::fromLatin1(
                                         w->parentWidget()->metaObject()->className())
                                   : QString());
    };
    QList<QWidget *> controls;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // A widget can be visible to Qt and still be clipped away entirely, which the empty region
        // tells. Popups and dialogs that are children of the window have a frame of their own and
        // are not laid out in it.
        if (!w->isVisible() || w->visibleRegion().isEmpty() || w->isWindow())
            continue;
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w)
                             || qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w)
                             || qobject_cast<QSlider *>(w)
                             || qobject_cast<zv::SegmentedControl *>(w);
        if (!control)
            continue;
        // Controls in a scrolled view scroll into view.
        bool scrolled = false;
        // Item views are scroll areas too, so widgets placed in the cells of a table are left out
        // here along with the contents of scrolled panes.
        for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea *>(p))
                scrolled = true;
        if (scrolled)
            continue;
        controls.append(w);
        const QRect frame(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!bounds.contains(frame))
            faults.append(QStringLiteral("past the window: ") + describe(w));
        const QString text = textOf(w);
        // A name drawn elided shows the whole in its tool tip.
        if (!text.isEmpty() && !w->inherits("ZVElidedLabel")) {
            // A text 60 px wide needs 68 px on a button, compared with the button's full width. On
            // a label it needs 60 px, compared with the contents rectangle, which leaves out the
            // label's frame and margins.
            const int needed = w->fontMetrics().horizontalAdvance(text)
                               + (qobject_cast<QAbstractButton *>(w) ? 8 : 0);
            const int room = qobject_cast<QLabel *>(w) ? w->contentsRect().width() : w->width();
            if (room < needed)
                faults.append(QStringLiteral("cut (%1 of %2 px): ").arg(room).arg(needed)
                              + describe(w));
        }
        // Catches controls without text as well, such as a combo box or a slider that the layout
        // has crushed.
        if (w->width() <= 2 || w->height() <= 2)
            faults.append(QStringLiteral("squeezed to nothing: ") + describe(w));
    }
    // Starting j after i reports a pair once. The parents have to be the same because geometry()
    // is relative to the parent; rectangles from different parents could not be compared.
    for (qsizetype i = 0; i < controls.size(); ++i)
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            if (controls[i]->parentWidget() == controls[j]->parentWidget()
                && controls[i]->geometry().intersects(controls[j]->geometry()))
                faults.append(QStringLiteral("over each other: ") + describe(controls[i])
                              + QStringLiteral(" and ") + describe(controls[j]));

    for (ZVTableView *table : window->findChildren<ZVTableView *>()) {
        if (!table->isVisible() || table->visibleRegion().isEmpty())
            continue;
        QHeaderView *header = table->horizontalHeader();
        // Titles may be cut only where the view has not the room for every title whole.
        int titlesNeed = 0;
        // Adds up the least width of every shown column. If that comes to 620 px in a view of 600
        // px, cut titles are accepted; in a view of 700 px each title has to be whole.
        for (int c = 0; c < table->columnCount(); ++c)
            if (!table->isColumnHidden(c))
                titlesNeed += table->minimumWidthForColumn(c);
        const bool roomForTitles = titlesNeed <= table->viewport()->width();
        int used = 0;
        for (int c = 0; c < table->columnCount(); ++c) {
            if (table->isColumnHidden(c))
                continue;
            used += header->sectionSize(c);
            const QString title = table->column(c).title;
            // A column with a sort key is measured as sortable, which is passed as the second
            // argument. Columns without a title or with an image in the header are left out of the
            // check below.
            const int needed = ZVTableViewHeaderCell::widthForTitle(
                title, !table->column(c).sortKeyPath.isEmpty());
            if (roomForTitles && !title.isEmpty() && table->column(c).headerImageName.isEmpty()
                && header->sectionSize(c) < needed)
                faults.append(QStringLiteral("header cut (%1 of %2 px): %3 in %4")
                                  .arg(header->sectionSize(c))
                                  .arg(needed)
                                  .arg(title, table->objectName()));
        }
        // One pixel over is tolerated here and up to 40 px of empty space below. In a view of 800
        // px the columns may therefore take from 760 to 801 px.
        if (used > table->viewport()->width() + 1)
            faults.append(QStringLiteral("columns past the view (%1 of %2 px) in %3")
                              .arg(used)
                              .arg(table->viewport()->width())
                              .arg(table->objectName()));
        if (used < table->viewport()->width() - 40)
            faults.append(QStringLiteral("columns leave %1 px empty in %2")
                              .arg(table->viewport()->width() - used)
                              .arg(table->objectName()));
    }
    return faults;
}

bool isControlRole(QAccessible::Role role)
{
    // Roles that a user operates or reads one at a time need a name. Others, such as panes and
    // plain containers, may go without, and collectNameless() still looks at what is inside them.
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Cell:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
    case QAccessible::ColumnHeader:
        return true;
    default:
        return false;
    }
}

// The controls and cells of the accessibility tree below the interface that have no name.
void collectNameless(QAccessibleInterface *node, QStringList &nameless, int depth = 0)
{
    // An invisible node ends the walk for everything below it. The depth limit stops a tree that
    // is nested without end.
    if (!node || !node->isValid() || depth > 40 || node->state().invisible)
        return;
    if (isControlRole(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
        // Tells where the nameless node is. Cells often have no QObject of their own, so the
        // nearest ancestor that has one is used instead, marked with "in".
        QString where;
        if (QObject *object = node->object())
            where = QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(' ')
                    + object->objectName();
        for (QAccessibleInterface *up = node->parent(); where.isEmpty() && up; up = up->parent())
            if (QObject *object = up->object())
                where = QStringLiteral("in ") + QString::fromLatin1(object->metaObject()->className())
                        + QLatin1Char(' ') + object->objectName();
        nameless.append(QStringLiteral("role %1 %2").arg(int(node->role())).arg(where));
    }
    // For a table the walk stops after twelve rows' worth of children: with 5 columns that is 60,
    // even if there are thousands. The count of columns is taken as at least 1, so that a table
    // reporting none still has some children read.
    const int count = node->childCount();
    // A list's first rows stand for the rest.
    const int limit = node->tableInterface() ? std::min(count, 12 * std::max(1, node->tableInterface()->columnCount())) : count;
    for (int i = 0; i < limit; ++i)
        collectNameless(node->child(i), nameless, depth + 1);
}

QString fileNameFor(const SourceItemPtr &item, int index)
{
    // "Top Downloads" at index 3 becomes "03-top-downloads". The index keeps two items apart whose
    // names come out the same once other characters have turned into hyphens or the name is cut at
    // 40.
    QString name = item->name().toLower();
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    return QStringLiteral("%1-%2").arg(index, 2, 10, QLatin1Char('0')).arg(name.left(40));
}

} // namespace

TEST_F(DesktopUse, EveryScreenFitsASmallAndALargeWindowAndNamesItsControls)
{
    AppController &app = launch();
    // Added before the items are listed, so that a crate's screen is among those visited.
    ZVCrateController::sharedInstance().addCrateWithName(QStringLiteral("Warm-up Set"));
    zv::test::spinEventLoop(std::chrono::milliseconds(200));
    ZVMainWindow *window = app.mainWindow();
    app.sourceListView()->expandAll();
    const QList<SourceItemPtr> items = app.allSourceListItems();
    // Guards against a hollow pass: with a nearly empty source list the loops below would check
    // next to nothing.
    ASSERT_GT(items.size(), 8);
    const QString folder = zv::test::screenshotFolder();
    for (const QSize size : {QSize(1024, 640), QSize(1920, 1080)}) {
        window->resize(size);
        ZV_WAIT_UNTIL(window->size() == size);
        // Starts again for each size and counts skipped items too, so an item has the same number
        // in its small and its large screenshot.
        int index = 0;
        // A catalogue row's genres show its screen with other rows: the first stands for
        // the rest.
        QSet<QString> genreScreens;
        for (const SourceItemPtr &item : items) {
            ++index;
            // An item without a controller has no screen to check. Browser items are let through
            // even without one.
            if (!item->controller() && !item->inherits("ZVBrowserSourceItem"))
                continue;
            if (item->inherits("ZVCatalogueGenreSourceItem")) {
                // The class of the controller stands for the screen, so one genre is visited for
                // each class and for each window size.
                const QString screen
                    = QString::fromLatin1(item->controller()->metaObject()->className());
                if (genreScreens.contains(screen))
                    continue;
                genreScreens.insert(screen);
            }
            SCOPED_TRACE(QStringLiteral("%1 at %2x%3")
                             .arg(item->name())
                             .arg(size.width())
                             .arg(size.height())
                             .toStdString());
            show(item);
            const QStringList faults = geometryFaults(window);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            QStringList nameless;
            collectNameless(QAccessible::queryAccessibleInterface(window), nameless);
            // Cells of one table produce identical lines, as the place they report is the table's;
            // one of each is enough.
            nameless.removeDuplicates();
            EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(window->grab().save(QStringLiteral("%1/screen-%2-%3x%4.png")
                                                .arg(folder, fileNameFor(item, index))
                                                .arg(size.width())
                                                .arg(size.height())));
        }
    }
}

TEST_F(DesktopUse, ALongCrateNameIsElidedInMenusAndKeepsTheSourceListsWidth)
{
    AppController &app = launch();
    ZVMainWindow *window = app.mainWindow();
    window->resize(1024, 640);
    ZV_WAIT_UNTIL(window->width() == 1024);
    show(itemNamed(QStringLiteral("Top Downloads")));
    ZVTableView *table = visibleTable(window->mainView());
    ASSERT_TRUE(table);
    ZV_WAIT_UNTIL(table->rowCount() > 0);
    const auto track = std::dynamic_pointer_cast<ZVItem>(table->objectAtRow(0));
    ASSERT_TRUE(track);
    // Measured before the long name exists, to be compared with the width once the crate's row and
    // screen are shown.
    const int sourceListWidth = app.sourceListView()->width();

    // 300 characters in all: ten with the ampersand, then 290 times "x". The ampersand also tests
    // escaping, since a single one in a menu text would be taken as a mnemonic.
    const QString name = QStringLiteral("Sunrise & ") + QString(290, QLatin1Char('x'));
    ZVCrateController::sharedInstance().addCrateWithName(name);
    zv::test::spinEventLoop(std::chrono::milliseconds(200));
    // The Buy menu and the Move to Crate menu: no wider than a fraction of the screen, the
    // whole name in the item's tool tip, the ampersand shown as one.
    QMenu buy;
    const auto items = ZVCrateUtils::menuItemsForItem(track, &buy, {});
    ASSERT_TRUE(items);
    buy.addActions(*items);
    QMenu move;
    const auto moves = ZVCrateUtils::moveMenuItemsForItems({track}, &move, {});
    ASSERT_TRUE(moves);
    move.addActions(*moves);
    for (QMenu *menu : {&buy, &move}) {
        EXPECT_LT(menu->sizeHint().width(), 520);
        bool found = false;
        for (QAction *item : menu->actions()) {
            // The item's text is shortened, so the item is recognised by its tool tip, which has
            // to contain the whole name. If no item has it, the check of found fails.
            if (!item->toolTip().contains(name))
                continue;
            found = true;
            // The doubled ampersand is drawn as one. The two letters after it show that the start
            // of the name survived the shortening.
            EXPECT_TRUE(item->text().contains(QStringLiteral("\"Sunrise && xx")))
                << item->text().toStdString();
        }
        EXPECT_TRUE(found);
    }

    // Its screen leaves the source list as wide as it was.
    SourceItemPtr crate;
    for (const SourceItemPtr &item : app.allSourceListItems())
        if (item->name() == name)
            crate = item;
    ASSERT_TRUE(crate);
    show(crate);
    EXPECT_EQ(app.sourceListView()->width(), sourceListWidth);
    const QStringList faults = geometryFaults(window);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    window->grab().save(zv::test::screenshotFolder() + QStringLiteral("/long-crate-name.png"));
}

TEST(NamesInPlace, FileNamesAreCutToTheLimitNotWithinACharacter)
{
    // 200 letters make 400 bytes in UTF-8. The 70 emoji below make 280 bytes but 140 QChars, so a
    // limit counted in characters would let both through uncut.
    const QString accented(200, QChar(0xe9));       // 2 bytes each
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xA7"); // 4 bytes, a surrogate pair
    QString emojis;
    for (int i = 0; i < 70; ++i)
        emojis += emoji;
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"short", QStringLiteral("Warm-up Set")},
        {"ascii", QString(300, QLatin1Char('a'))},
        {"two-byte", accented},
        {"surrogate pairs", emojis},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = zvFileNameWithinLimit(c.text, QStringLiteral("crate"));
        EXPECT_LE(file.toUtf8().size(), 255);
        EXPECT_TRUE(file.endsWith(QStringLiteral(".crate")));
        // Takes off ".crate", which is six characters and also six bytes. What is left has to be
        // an unchanged beginning of the given text.
        const QString stem = file.chopped(6);
        EXPECT_TRUE(c.text.startsWith(stem));
        // Valid text: no half of a pair at the cut.
        EXPECT_EQ(QString::fromUtf8(file.toUtf8()), file);
        // isEmpty() is tested first because back() must not be called on an empty string.
        EXPECT_FALSE(stem.isEmpty() || stem.back().isHighSurrogate());
        // Six bytes for the ending leave 249 for the stem. The longest cuts that fit are 249 ASCII
        // letters, 124 two-byte letters or 62 emoji, for files of 255, 254 and 254 bytes. No
        // character here is wider than 4 bytes, so a file of 251 bytes or less has been cut too
        // short.
        if (c.text.toUtf8().size() + 6 <= 255)
            EXPECT_EQ(stem, c.text);
        else
            EXPECT_GT(file.toUtf8().size(), 255 - 4);
    }
}

TEST(DownloadProgress, TheFillContrastsWithItsTrackInEveryRowStateAndTheme)
{
    // The palette belongs to the whole process, so it is kept here and put back at the end for the
    // tests that follow.
    const QPalette original = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0x3d, 0x48));
    dark.setColor(QPalette::Text, Qt::white);
    // Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted,
    // which gives 0 for black and 1 for white.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](qreal v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF())
               + 0.0722 * channel(c.blueF());
    };
    // Never shown. It supplies the widget and the palette for the style option, and its palette
    // follows the application's as the themes change.
    ZVTableView table;
    table.resize(400, 100);
    for (const auto &theme : {std::pair{"light", original}, std::pair{"dark", dark}}) {
        QApplication::setPalette(theme.second);
        for (const bool selected : {false, true}) {
            SCOPED_TRACE(std::string(theme.first) + (selected ? " selected" : " unselected"));
            QImage image(300, 34, QImage::Format_ARGB32_Premultiplied);
            // The row's own background: the stripe or the selection.
            image.fill(selected ? ZVTheme::theme().tableSelectionActiveColour()
                                : QColor(0x3a, 0x3a, 0x3a));
            QPainter painter(&image);
            QStyleOptionViewItem option;
            // Copies state and palette from the table, so it has to come before the selected flag
            // is added, which it would otherwise overwrite.
            option.initFrom(&table);
            option.widget = &table;
            option.palette = table.palette();
            if (selected)
                option.state |= QStyle::State_Selected;
            ZVDownloadStatusCell::Drawing drawing;
            drawing.bar = true;
            // Half of a 300 px row, so the fill ends near the middle. The samples at x 75 and x
            // 225 then lie well inside the fill and the track.
            drawing.fraction = 0.5;
            ZVDownloadStatusCell::drawProgress(&painter, drawing, QRectF(0, 0, 300, 34), option);
            // Painting has to be finished before the pixels are read or the image is saved.
            painter.end();
            const QColor fill = image.pixelColor(75, 10);
            const QColor track = image.pixelColor(225, 10);
            const qreal a = luminance(fill), b = luminance(track);
            // The lighter colour is divided by the darker, whichever of the two is the fill. Equal
            // colours give 1, and white against black gives 1.05 / 0.05 = 21.
            const qreal contrast = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
            EXPECT_GE(contrast, 3.0) << fill.name().toStdString() << " on "
                                     << track.name().toStdString();
            image.save(zv::test::screenshotFolder()
                       + QStringLiteral("/download-progress-%1-%2.png")
                             .arg(QString::fromLatin1(theme.first),
                                  selected ? QStringLiteral("selected")
                                           : QStringLiteral("unselected")));
        }
    }
    QApplication::setPalette(original);
}

TEST_F(DesktopUse, WithALargerSystemFontEveryPreferencesPaneStaysInSight)
{
    launch();
    const QFont original = QApplication::font();
    QFont large = original;
    // A font of 10 points becomes one of 18. It is set for the whole application and put back at
    // the end of the test.
    large.setPointSizeF(original.pointSizeF() * 1.8);
    QApplication::setFont(large);
    ZVPreferencesController &preferences = ZVPreferencesController::sharedInstance();
    // The controller is shared, so the window may be left over from an earlier test. Hiding it
    // first makes showWindow() bring it up anew with the large font.
    preferences.window()->hide();
    preferences.showWindow();
    ZV_WAIT_UNTIL(preferences.window()->isVisible());
    zv::test::spinEventLoop(std::chrono::milliseconds(200));
    QToolBar *toolbar = preferences.window()->findChild<QToolBar *>();
    ASSERT_TRUE(toolbar);
    int shown = 0;
    QStringList where;
    for (QAction *pane : toolbar->actions()) {
        QWidget *button = toolbar->widgetForAction(pane);
        // A toolbar that is too narrow hides the buttons that do not fit and offers them behind an
        // extension button. A pane counts only if its own button is visible and lies wholly within
        // the toolbar; the geometry is relative to the toolbar, so it compares directly with
        // rect().
        if (button && button->isVisible()
            && toolbar->rect().contains(button->geometry()))
            ++shown;
        if (button)
            where.append(QStringLiteral("%1 %2+%3 (hint %4)")
                             .arg(pane->text())
                             .arg(button->x())
                             .arg(button->width())
                             .arg(button->sizeHint().width()));
    }
    // The number of panes is fixed here, so adding or removing one means changing it. On a failure
    // the message lists each button's position, width and preferred width.
    EXPECT_EQ(shown, 7) << "toolbar " << toolbar->width() << ": "
                        << where.join(QStringLiteral(", ")).toStdString();
    preferences.window()->grab().save(zv::test::screenshotFolder()
                                      + QStringLiteral("/preferences-large-font.png"));
    preferences.window()->hide();
    QApplication::setFont(original);
}
