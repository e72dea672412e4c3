// The preferences window: its toolbar of seven panes, switching between them with the
// window's height animated, and the recorders' start state. Each pane is built in a file of
// its own (ZVPreferences<Pane>Pane.cpp).

#include "ZVPreferencesController.h"
#include "ZVPreferencesPanes.h"

#include "PreferencesResources.h"
#include "ZVGlobalHotKeyTable.h"
#include "ZVHotKeyRecorder.h"

#include "ImageNamed.h"
#include "WindowPlacement.h"

#include "foundation/UserDefaults.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QTimer>
#include <QToolBar>
#include <QVariantAnimation>

#include <algorithm>

using namespace preferencepanes;

namespace {

// A new pane needs an entry in this table as well as in paneIdentifiers() and in the constructor's
// _panes.
QIcon toolbarIcon(const QString &identifier)
{
    static const QHash<QString, QString> images = {
        {ZVGeneralToolbarItemIdentifier, QStringLiteral("general_32")},
        {ZVOfInterestToolbarItemIdentifier, QStringLiteral("ofinterest_32")},
        {ZVDownloadsToolbarItemIdentifier, QStringLiteral("download_32")},
        {ZVCratesToolbarItemIdentifier, QStringLiteral("crate_32")},
        {ZVHotKeysToolbarItemIdentifier, QStringLiteral("keyboard_settings_32")},
        {ZVTaggingToolbarItemIdentifier, QStringLiteral("artwork_tagging_32")},
        {ZVStyleToolbarItemIdentifier, QStringLiteral("style_32")},
    };
    return QIcon(QPixmap::fromImage(zvImageNamed(images.value(identifier))));
}

} // namespace

// --- creation -------------------------------------------------------------------------------

ZVPreferencesController &ZVPreferencesController::sharedInstance()
{
    // Never destroyed: its window must not outlive the application object.
    static auto *instance = new ZVPreferencesController;
    // The first call builds the window and all panes, so the application object must already
    // exist.
    return *instance;
}

ZVPreferencesController::ZVPreferencesController()
    : _defaults(zv::UserDefaults::standard())
{
    zvInitPreferencesResources();
    _window = new QMainWindow;
    _window->setObjectName(QStringLiteral("preferencesWindow"));
    // Closing only hides the window, so _window and the panes stay valid for the next showing.
    _window->setAttribute(Qt::WA_DeleteOnClose, false);
    _activeContentView = new QWidget(_window);
    _activeContentView->setObjectName(QStringLiteral("activeContentView"));
    _window->setCentralWidget(_activeContentView);

    _panes.insert(ZVGeneralToolbarItemIdentifier, makeGeneralPane());
    _panes.insert(ZVOfInterestToolbarItemIdentifier, makeOfInterestPane());
    _panes.insert(ZVDownloadsToolbarItemIdentifier, makeDownloadsPane());
    _panes.insert(ZVCratesToolbarItemIdentifier, makeCratesPane());
    _panes.insert(ZVHotKeysToolbarItemIdentifier, makeHotKeysPane());
    _panes.insert(ZVTaggingToolbarItemIdentifier, makeTaggingPane());
    _panes.insert(ZVStyleToolbarItemIdentifier, makeStylePane());
    // The content view takes ownership of the panes. The explicit hide matters: child widgets not
    // hidden this way would all appear when the window is first shown.
    for (QWidget *pane : std::as_const(_panes)) {
        pane->setParent(_activeContentView);
        pane->hide();
    }
    // Must come after the panes are made: it measures the General pane and uses the recorders
    // without checking for null.
    awakeFromNib();
}

ZVPreferencesController::~ZVPreferencesController() = default;

// The order here is the toolbar's order, and the list also decides which identifiers count as
// known; others fall back to General.
const QStringList &ZVPreferencesController::paneIdentifiers()
{
    static const QStringList identifiers
        = {ZVGeneralToolbarItemIdentifier,   ZVOfInterestToolbarItemIdentifier,
           ZVDownloadsToolbarItemIdentifier, ZVCratesToolbarItemIdentifier,
           ZVHotKeysToolbarItemIdentifier,   ZVTaggingToolbarItemIdentifier,
           ZVStyleToolbarItemIdentifier};
    return identifiers;
}

void ZVPreferencesController::awakeFromNib()
{
    _toolbar = new QToolBar(_window);
    _toolbar->setObjectName(QStringLiteral("preferences"));
    _toolbar->setMovable(false);
    _toolbar->setFloatable(false);
    // Keeps the main window's own context menu, which can hide toolbars, from opening here.
    _toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    _toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    _toolbar->setIconSize(QSize(32, 32));
    _toolbarGroup = new QActionGroup(_toolbar);
    _toolbarGroup->setExclusive(true);
    for (const QString &identifier : paneIdentifiers()) {
        // The label is translated but the item's data keeps the raw identifier, so toolbarItem()
        // finds it in any language.
        QAction *item = _toolbar->addAction(toolbarIcon(identifier), tr(qPrintable(identifier)));
        item->setData(identifier);
        item->setCheckable(true);
        _toolbarGroup->addAction(item);
        // triggered is not emitted by setChecked(), so checking an item from
        // setActiveViewWithIdentifier() does not call back into it.
        connect(item, &QAction::triggered, this,
                [this, identifier] { setActiveViewWithIdentifier(identifier, true); });
    }
    _window->addToolBar(Qt::TopToolBarArea, _toolbar);
    toolbarItem(ZVGeneralToolbarItemIdentifier)->setChecked(true);
    setActiveViewWithIdentifier(ZVGeneralToolbarItemIdentifier, false);

    // The recorders show the hot keys registered now.
    for (const ZVGlobalHotKey &row : kZVGlobalHotKeys) {
        // Each row of the table needs a recorder under the same identifier, since the lookup at
        // the end of the loop is dereferenced directly.
        const QString identifier = QString::fromLatin1(row.identifier);
        zv::GlobalHotKeys &service = zv::GlobalHotKeys::shared();
        zv::KeyCombination combination;
        // What the service has registered takes precedence; the stored dictionary is used only for
        // a hot key that is not registered.
        if (service.isRegistered(identifier))
            combination = service.combination(identifier);
        else
            combination
                = zv::KeyCombination::fromDictionary(_defaults.dictionaryForKey(identifier));
        // setCombination() emits nothing, so filling the recorders does not count as recording a
        // new hot key.
        _recorders.value(identifier)->setCombination(combination);
    }
}

// --- window and panes -----------------------------------------------------------------------

QAction *ZVPreferencesController::toolbarItem(const QString &identifier) const
{
    // Returns null for an unknown identifier; showWindowWithItem() replaces such names before it
    // uses the result.
    for (QAction *item : _toolbarGroup->actions()) {
        if (item->data().toString() == identifier)
            return item;
    }
    return nullptr;
}

QWidget *ZVPreferencesController::paneForIdentifier(const QString &identifier) const
{
    return _panes.value(identifier);
}

void ZVPreferencesController::showWindowWithItem(const QString &identifier)
{
    const QString shown
        = paneIdentifiers().contains(identifier) ? identifier : ZVGeneralToolbarItemIdentifier;
    toolbarItem(shown)->setChecked(true);
    // The pane is set before the window is shown, so the window opens at that pane's size and
    // without animation.
    setActiveViewWithIdentifier(shown, false);
    showWindow();
}

void ZVPreferencesController::showWindow()
{
    // Read before zvShowWindow(), because afterwards the window would count as already open.
    const bool opening = !_window->isVisible();
    zvShowWindow(_window, opening);
    // Fitted again once open: the toolbar's buttons may have grown with the system font since
    // the pane was shown (a hidden window takes a new font as it shows).
    if (opening)
        QTimer::singleShot(0, this, [this] {
            QWidget *pane = _panes.value(_activeIdentifier);
            // By the time this runs the window may be closed again or a pane switch may be under
            // way; refitting then would cut the animation short.
            if (pane && _window->isVisible() && !isAnimating())
                setActiveView(pane, false);
        });
}

void ZVPreferencesController::setActiveViewWithIdentifier(const QString &identifier, bool animate)
{
    const QString shown
        = paneIdentifiers().contains(identifier) ? identifier : ZVGeneralToolbarItemIdentifier;
    if (QAction *item = toolbarItem(shown))
        item->setChecked(true);
    // Set before any animation starts, so activeIdentifier() already names the new pane while the
    // window is still resizing.
    _activeIdentifier = shown;
    // Checked again on each selection of the pane, so its note and recorders match the current
    // state.
    if (shown == ZVHotKeysToolbarItemIdentifier)
        updateHotKeysAvailability();
    setActiveView(_panes.value(shown), animate);
    _window->setWindowTitle(tr(qPrintable(shown)));
}

bool ZVPreferencesController::isAnimating() const
{
    // A finished animation object stays until the next switch, so its state is tested as well as
    // its existence.
    return _animation && _animation->state() == QAbstractAnimation::Running;
}

void ZVPreferencesController::setActiveView(QWidget *view, bool animate)
{
    // The target pane is not hidden, so choosing the pane already on show does not make it
    // flicker.
    for (QWidget *pane : std::as_const(_panes)) {
        if (pane != view)
            pane->hide();
    }
    // An animation stopped part-way does not emit finished, so the pane it was heading for is not
    // shown. The window keeps its intermediate size, from which the next animation starts.
    if (_animation) {
        _animation->stop();
        delete _animation;
    }
    // The window keeps its top-left corner; the bottom edge moves to fit the pane under the
    // toolbar.
    const QPoint topLeft = _window->geometry().topLeft();
    const QSize from = _window->size();
    // Never narrower than the toolbar: every pane's button stays in sight (a larger font
    // widens them), the pane centred below.
    int buttons = 0;
    for (QAction *pane : _toolbar->actions())
        if (QWidget *button = _toolbar->widgetForAction(pane))
            buttons += button->sizeHint().width() + _toolbar->layout()->spacing();
    const QMargins margins = _toolbar->contentsMargins() + _toolbar->layout()->contentsMargins();
    // The handle and the frame take a few points besides.
    const int toolbarWidth = buttons + margins.left() + margins.right() + 16;
    // For example, seven buttons of 80 with spacing 4 make 588; with side margins of 4 and the 16
    // extra the toolbar needs 612. A pane 500 wide then gets a window of 612 and is placed at x =
    // 56.
    const int width = std::max(view->width(), toolbarWidth);
    const QSize to(width, view->height() + _toolbar->sizeHint().height());
    // The fixed size stops the user from resizing the window, so each step must set a new one. The
    // geometry is set only while visible, to hold the top-left corner; a hidden window just takes
    // the size.
    auto apply = [this, topLeft](const QSize &size) {
        _window->setFixedSize(size);
        if (_window->isVisible())
            _window->setGeometry(QRect(topLeft, size));
    };
    view->move((width - view->width()) / 2, 0);
    // With equal sizes there is nothing to animate, so the pane appears at once.
    if (!animate || !_window->isVisible() || from == to) {
        apply(to);
        view->show();
        return;
    }
    _animation = new QVariantAnimation(this);
    _animation->setDuration(180);
    _animation->setStartValue(from);
    _animation->setEndValue(to);
    _animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(_animation, &QVariantAnimation::valueChanged, this,
            [apply](const QVariant &value) { apply(value.toSize()); });
    // The pane is shown only when the window has reached its full size, so it is never seen cut
    // off; until then the area below the toolbar is empty unless the pane was already visible.
    connect(_animation, &QVariantAnimation::finished, this, [apply, to, view] {
        apply(to);
        view->show();
    });
    _animation->start();
}
