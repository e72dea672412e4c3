#include "ZVMainMenu.h"

#include "AppController.h"
#include "ZVEditCommands.h"
#include "ZVActions.h"

#include "ZVOfInterestController.h"

#include "ui/Responder.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QShortcut>

namespace {

const char *const kActionProperty = "zvAction";

} // namespace

ZVMainMenu::ZVMainMenu(QMenuBar *menuBar, AppController *controller)
    : QObject(menuBar)
    , _menuBar(menuBar)
    , _controller(controller)
{
    QMenu *application = addMenu(tr("&Zarvel"), QStringLiteral("applicationMenu"));
    addItem(application, tr("&About Zarvel"), zv::actions::showAboutWindow);
    application->addSeparator();
    addItem(application, tr("&Preferences..."), zv::actions::showPreferences,
            QKeySequence(QKeySequence::Preferences).isEmpty() ? QKeySequence(tr("Ctrl+,"))
                                                              : QKeySequence::Preferences);
    addItem(application, tr("Check for &Updates..."), zv::actions::checkForUpdates);
    application->addSeparator();
    addItem(application, tr("&Hide Zarvel"), zv::actions::toggleHideState,
            QKeySequence(tr("Ctrl+H")));
    addItem(application, tr("&Quit Zarvel"), zv::actions::terminate, QKeySequence::Quit);

    QMenu *file = addMenu(tr("&File"), QStringLiteral("fileMenu"));
    addItem(file, tr("&New Crate"), zv::actions::addCrate, QKeySequence(tr("Ctrl+N")));
    addItem(file, tr("&Import Crate..."), zv::actions::importCrate, QKeySequence(tr("Ctrl+O")));
    file->addSeparator();
    addItem(file, tr("&Close Tab"), zv::actions::closeTab, QKeySequence(tr("Ctrl+W")));
    addItem(file, tr("Close &Window"), zv::actions::closeWindow, QKeySequence(tr("Ctrl+Shift+W")));
    file->addSeparator();
    addItem(file, tr("&Save"), zv::actions::saveAction, QKeySequence::Save);

    // Undo and Redo act on the focused text field, else on the screen shown (the artwork
    // tagger's writes) or the local store's edits; Find opens the screen's filter bar.
    QMenu *edit = addMenu(tr("&Edit"), QStringLiteral("editMenu"));
    addItem(edit, tr("&Undo"), zv::actions::undo, QKeySequence::Undo);
    addItem(edit, tr("&Redo"), zv::actions::redo, QKeySequence(tr("Ctrl+Shift+Z")));
    edit->addSeparator();
    addItem(edit, tr("Cu&t"), zv::actions::cut, QKeySequence::Cut);
    addItem(edit, tr("&Copy"), zv::actions::copy, QKeySequence::Copy);
    addItem(edit, tr("Copy &Link"), zv::actions::copyLink, QKeySequence(tr("Ctrl+Shift+C")));
    addItem(edit, tr("&Paste"), zv::actions::paste, QKeySequence::Paste);
    addItem(edit, tr("Select &All"), zv::actions::selectAll, QKeySequence::SelectAll);
    edit->addSeparator();
    addItem(edit, tr("&Find"), zv::actions::filter, QKeySequence::Find);

    _viewMenu = addMenu(tr("&View"), QStringLiteral("viewMenu"));
    _columnsMenu = _viewMenu->addMenu(tr("&Columns"));
    _columnsMenu->setObjectName(QStringLiteral("columnsMenu"));
    connect(_viewMenu, &QMenu::aboutToShow, this, [this] {
        if (_controller)
            _controller->menuNeedsUpdate(_viewMenu);
    });
    connect(_columnsMenu, &QMenu::aboutToShow, this, [this] {
        if (_controller)
            _controller->menuNeedsUpdate(_columnsMenu);
    });

    QMenu *controls = addMenu(tr("&Controls"), QStringLiteral("controlsMenu"));
    // Space stays the window's key (a text field takes its own): the menu shows it in the
    // shortcut column without taking it.
    addItem(controls, AppController::playMenuTitle(false), zv::actions::play);
    addItem(controls, tr("&Next"), zv::actions::next, QKeySequence(tr("Ctrl+Right")));
    addItem(controls, tr("P&revious"), zv::actions::previous, QKeySequence(tr("Ctrl+Left")));
    addItem(controls, tr("Play Previous &Track"), zv::actions::playPrevious);
    addItem(controls, tr("Play Next R&elease"), zv::actions::playNextRelease,
            QKeySequence(tr("Ctrl+Shift+Right")));
    addItem(controls, tr("Scan &Forward"), zv::actions::scanForward,
            QKeySequence(tr("Ctrl+Alt+Right")));
    addItem(controls, tr("Scan &Backward"), zv::actions::scanBackward,
            QKeySequence(tr("Ctrl+Alt+Left")));
    controls->addSeparator();
    addItem(controls, tr("Volume &Up"), zv::actions::volumeUp, QKeySequence(tr("Ctrl+Up")));
    addItem(controls, tr("Volume &Down"), zv::actions::volumeDown, QKeySequence(tr("Ctrl+Down")));
    controls->addSeparator();
    addItem(controls, tr("Show Play&list"), zv::actions::showPlaylist, QKeySequence(tr("Ctrl+L")));
    addItem(controls, tr("Show Playing Trac&k"), zv::actions::showDetailsOfCurrentPlayingTrack);
    addItem(controls, tr("Add Playing Track to Default &Crate"),
            zv::actions::addCurrentPlayingTrackToDefaultCrate, QKeySequence(tr("Ctrl+B")));
    // The tray menu's crate choice, for desktops without a tray.
    _addToCrateMenu = controls->addMenu(tr("&Add Playing Track to Crate"));
    _addToCrateMenu->setObjectName(QStringLiteral("addPlayingTrackToCrateMenu"));
    connect(controls, &QMenu::aboutToShow, this, [this] {
        if (_controller)
            _controller->updateAddPlayingTrackToCrateMenu(_addToCrateMenu);
    });

    _ofInterestMenu = addMenu(tr("&Of Interest"), QStringLiteral("ofInterestMenu"));
    addItem(_ofInterestMenu, tr("&Manage Artists, Labels and Genres..."),
            zv::actions::showOfInterestManager);
    addItem(_ofInterestMenu, tr("&Update Now"), zv::actions::updateOfInterest)
        ->setProperty(ZVOfInterestController::kTagProperty, 8);
    addItem(_ofInterestMenu, tr("&Reset Last Update Time"),
            zv::actions::resetOfInterestLastUpdateTime);
    _ofInterestMenu->addSeparator();
    // The of-interest controller adds the add and remove entries (six submenus) the first
    // time the menu opens, and fills them from the selected items each time it opens.
    connect(_ofInterestMenu, &QMenu::aboutToShow, this,
            [this] { ZVOfInterestController::sharedInstance().menuNeedsUpdate(_ofInterestMenu); });

    QMenu *window = addMenu(tr("&Window"), QStringLiteral("windowMenu"));
    addItem(window, tr("&Main Window"), zv::actions::showMainWindow, QKeySequence(tr("Ctrl+1")));

    QMenu *help = addMenu(tr("&Help"), QStringLiteral("helpMenu"));
    addItem(help, tr("&Welcome to Zarvel"), zv::actions::showWelcomeTab);
    addItem(help, tr("&Visit Trackmoor"), zv::actions::visitTrackmoor);

    // Items filled in as a menu opens (crates, columns, the of-interest entries) get their
    // keys once filled: these connections come after the ones that fill.
    for (QMenu *menu : _menuBar->findChildren<QMenu *>())
        connect(menu, &QMenu::aboutToShow, menu, [menu] { assignMnemonics(menu); });
    // F10 opens the first menu, as in the desktop's other programs.
    auto *openMenus = new QShortcut(QKeySequence(Qt::Key_F10), _menuBar->window());
    openMenus->setContext(Qt::WindowShortcut);
    connect(openMenus, &QShortcut::activated, this, [this] {
        const QList<QAction *> menus = _menuBar->actions();
        if (!menus.isEmpty())
            _menuBar->setActiveAction(menus.constFirst());
    });
}

namespace {

// The position of the text's mnemonic mark ("&" before its letter), or -1; "&&" is an
// ampersand.
qsizetype mnemonicIndex(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) != QLatin1Char('&'))
            return i;
        ++i;
    }
    return -1;
}

} // namespace

void ZVMainMenu::assignMnemonics(QMenu *menu)
{
    if (!menu)
        return;
    QSet<QChar> taken;
    for (const QAction *item : menu->actions()) {
        const QString text = item->text();
        if (const qsizetype at = mnemonicIndex(text); at >= 0)
            taken.insert(text.at(at + 1).toLower());
    }
    for (QAction *item : menu->actions()) {
        const QString text = item->text();
        if (item->isSeparator() || text.isEmpty() || mnemonicIndex(text) >= 0)
            continue;
        // The label up to the shortcut column; a word's first letter first, then any letter.
        const qsizetype end = text.contains(QLatin1Char('\t')) ? text.indexOf(QLatin1Char('\t'))
                                                               : text.size();
        qsizetype chosen = -1;
        for (int pass = 0; pass < 2 && chosen < 0; ++pass) {
            for (qsizetype i = 0; i < end; ++i) {
                const QChar c = text.at(i);
                const bool wordStart = i == 0 || text.at(i - 1).isSpace();
                if (!c.isLetterOrNumber() || (pass == 0 && !wordStart)
                    || taken.contains(c.toLower()))
                    continue;
                if (i > 0 && text.at(i - 1) == QLatin1Char('&'))
                    continue;
                chosen = i;
                break;
            }
        }
        if (chosen < 0)
            continue;
        taken.insert(text.at(chosen).toLower());
        item->setText(text.left(chosen) + QLatin1Char('&') + text.mid(chosen));
    }
    // Submenus filled with their parent (the of-interest entries) have their items now.
    for (QAction *item : menu->actions())
        if (item->menu())
            assignMnemonics(item->menu());
}

QMenu *ZVMainMenu::addMenu(const QString &title, const QString &name)
{
    QMenu *menu = _menuBar->addMenu(title);
    menu->setObjectName(name);
    connect(menu, &QMenu::aboutToShow, menu, [menu] { validate(menu); });
    // Closed, the items stay enabled so that their shortcuts reach the check at the time
    // they are pressed.
    connect(menu, &QMenu::aboutToHide, menu, [menu] {
        for (QAction *item : menu->actions()) {
            if (!actionOf(item).isEmpty())
                item->setEnabled(true);
        }
    });
    return menu;
}

QAction *ZVMainMenu::addItem(QMenu *menu, const QString &title, zv::ActionName action,
                             const QKeySequence &shortcut)
{
    QAction *item = menu->addAction(title);
    item->setProperty(kActionProperty, QString(action));
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
        // The shortcuts work while the menus are closed, anywhere in the main window.
        item->setShortcutContext(Qt::ApplicationShortcut);
    }
    connect(item, &QAction::triggered, item, [item] {
        const QString name = actionOf(item);
        // The focused text field takes its own editing commands.
        if (ZVEditCommands::perform(name, zv::ResponderChain::focusWidget()))
            return;
        if (zv::ResponderChain::validateAction(name, item))
            zv::ResponderChain::sendAction(name, item);
    });
    return item;
}

QString ZVMainMenu::actionOf(const QAction *item)
{
    return item ? item->property(kActionProperty).toString() : QString();
}

QAction *ZVMainMenu::itemForAction(const QString &action) const
{
    for (QAction *item : _menuBar->findChildren<QAction *>()) {
        if (actionOf(item) == action)
            return item;
    }
    return nullptr;
}

void ZVMainMenu::validate(QMenu *menu)
{
    for (QAction *item : menu->actions()) {
        const QString action = actionOf(item);
        if (action.isEmpty())
            continue;
        bool enabled = false;
        if (!ZVEditCommands::takes(action, zv::ResponderChain::focusWidget(), &enabled))
            enabled = zv::ResponderChain::validateAction(action, item);
        item->setEnabled(enabled);
    }
}
