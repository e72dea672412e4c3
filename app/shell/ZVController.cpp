/*
 * Gives a screen its common behaviour: a view built on first use, a spinner, task counting, and
 * access to the application's bottom bar. The view's move and visibility callbacks lead to
 * updateOnScreen(), which acts only when the on-screen state flips. Coming on screen binds the
 * status and then delivers an error held back while the view was off screen; leaving tells the
 * application first and then runs the subclass hook. Table cells that lack a picture start artwork
 * loads through a helper object owned by the controller.
 */
#include "ZVController.h"

#include "AppControllerInterface.h"
#include "SourceItem.h"
#include "SourceListView.h"
#include "ZVActions.h"

#include "ZVImageLoader.h"
#include "ZVObject.h"
#include "ZVProgressIndicator.h"
#include "ZVTableView.h"
#include "ZVTheme.h"
#include "ZVView.h"
#include "foundation/MainThread.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace {

constexpr int kProgressIndicatorSide = 34;

constexpr QLatin1StringView kAlbumArtworkColumn{"Album Artwork"};

// The artwork loads of one controller's tables: one loader per item at a time, each
// putting its picture on the item and redrawing the table that asked.
class ArtworkLoads : public QObject, public ZVImageLoaderDelegate
{
public:
    using QObject::QObject;

    ~ArtworkLoads() override
    {
        // The loaders were given this object as their delegate, so loads still under way are
        // cancelled before it goes.
        for (const Load &load : std::as_const(_loads))
            load.loader->cancel();
    }

    void load(const ZVObjectPtr &item, ZVTableView *table)
    {
        // Loads are keyed by the item's address. A second request during a load is dropped, even
        // from another table, so only the table that asked first is redrawn.
        if (_loads.contains(item.get()))
            return;
        auto loader = ZVImageLoader::imageLoaderWithItem(item, QSizeF(32, 32),
                                                         QStringLiteral("release"), this);
        loader->setImageSize(3);
        loader->setKey(QStringLiteral("smallDisplayImage"));
        // Entered before the load starts, so that imageLoader() finds the entry however soon it is
        // called.
        _loads.insert(item.get(), {loader, item, table});
        loader->startLoad();
    }

    void imageLoader(ZVImageLoader *, const QImage &image, const ZVObjectPtr &item) override
    {
        if (!item)
            return;
        // Taking the entry out lets the item be loaded again later; the local copy holds on to the
        // loader pointer until this call returns. The table may have been deleted meanwhile, in
        // which case its QPointer is null and only the item gets the picture.
        const Load load = _loads.take(item.get());
        item->setSmallDisplayImage(image);
        if (load.table)
            load.table->viewport()->update();
    }

private:
    struct Load
    {
        ZVImageLoaderPtr loader;
        ZVObjectPtr item;
        QPointer<ZVTableView> table;
    };
    QHash<const ZVObject *, Load> _loads;
};

} // namespace

void ZVControllerDelegate::controllerDidStartTask(ZVController *) {}

void ZVControllerDelegate::controllerDidFinishTask(ZVController *) {}

ZVController::ZVController(QObject *parent)
    : QObject(parent)
{}

ZVController::~ZVController()
{
    if (_themeObserver)
        zv::NotificationCenter::defaultCenter().removeObserver(_themeObserver);
    // The view is unhooked before it is deleted, so that it no longer refers to a controller that
    // is being destroyed.
    if (_view) {
        _view->setController(nullptr);
        _view->setDelegate(nullptr);
        delete _view.data();
    }
    // A spinner inside the view was deleted with it, which nulls the QPointer. One that never got
    // a parent has no other owner and is deleted here.
    if (_progressIndicator && !_progressIndicator->parent())
        delete _progressIndicator.data();
}

ZVView *ZVController::view() const
{
    // The flag stops recursion: if loadView() itself asks for view(), it gets the current pointer,
    // possibly null, instead of loading again. When loadView() sets no view, as in this class, the
    // next call tries again.
    if (!_view && !_loadingView) {
        // Built on first use: the view is part of the controller's state, not of its
        // interface, so asking for it from a const controller builds it.
        auto *self = const_cast<ZVController *>(this);
        self->_loadingView = true;
        self->loadView();
        self->_loadingView = false;
    }
    return _view;
}

ZVView *ZVController::viewIfLoaded() const
{
    return _view;
}

void ZVController::loadView() {}

void ZVController::setView(ZVView *view)
{
    if (_view == view)
        return;
    // The previous view is only unhooked, not deleted; from here on the destructor deletes the new
    // one instead.
    if (_view) {
        _view->setController(nullptr);
        _view->setDelegate(nullptr);
    }
    _view = view;
    if (_view) {
        _view->setController(this);
        _view->setDelegate(this);
    }
}

void ZVController::awakeFromNib()
{
    // A spinner asked for before there was a view has no parent yet, so it is placed in the view
    // here. The check on the observer token below keeps a second call from registering twice.
    if (_view) {
        ZVProgressIndicator *indicator = progressIndicator();
        indicator->setParent(_view);
        indicator->setKeepsCentredInParent(true);
    }
    if (!_themeObserver) {
        _themeObserver = zv::NotificationCenter::defaultCenter().addObserver(
            ZVThemeDidChangeNotification, nullptr, this,
            [this](const zv::Notification &) { themeDidChange(); });
    }
}

void ZVController::themeDidChange()
{
    // Reads the field rather than progressIndicator(), so a theme change does not create a
    // spinner; one made later takes the theme's colour at creation.
    if (_progressIndicator)
        _progressIndicator->setColour(ZVTheme::theme().progressIndicatorColour());
}

void ZVController::clear() {}

void ZVController::cancel() {}

void ZVController::reload() {}

bool ZVController::containsItem(const ZVObjectPtr &) const
{
    return false;
}

QWidget *ZVController::accessoryView() const
{
    return _accessoryView;
}

void ZVController::setAccessoryView(QWidget *view)
{
    _accessoryView = view;
}

bool ZVController::isViewOnScreen() const
{
    // Qt treats a widget without a parent as a window, so a view not yet placed in a hierarchy
    // counts as off screen.
    if (!_view || _view->isWindow())
        return false;
    if (_view->isVisible())
        return true;
    // The main window before it first shows: the view is shown within it (no widget up to
    // the window hidden), and the window has never been hidden on purpose.
    const QWidget *window = _view->window();
    AppControllerInterface *app = AppControllerInterface::shared();
    if (!app || app->mainWindow() != window
        || window->testAttribute(Qt::WA_WState_ExplicitShowHide))
        return false;
    return _view->isVisibleTo(window);
}

bool ZVController::isViewInsideAnotherScreen() const
{
    // The walk starts at the parent, so the controller's own view does not count. A surrounding
    // ZVView counts only if its controller is a ZVController.
    for (QWidget *around = _view ? _view->parentWidget() : nullptr; around;
         around = around->parentWidget()) {
        if (auto *view = qobject_cast<ZVView *>(around)) {
            if (dynamic_cast<ZVController *>(view->controller()))
                return true;
        }
    }
    return false;
}

void ZVController::viewDidMoveToSuperview(ZVView *)
{
    updateOnScreen();
}

void ZVController::viewDidChangeVisibility(ZVView *)
{
    updateOnScreen();
}

void ZVController::updateOnScreen()
{
    const bool onScreen = isViewOnScreen();
    if (onScreen == _onScreen)
        return;
    // Stored before the hooks run, so a nested call from inside them sees no change and returns,
    // unless the state has really flipped again.
    _onScreen = onScreen;
    if (onScreen) {
        viewDidAppear();
        presentUnshownErrorSoon();
    } else {
        if (AppControllerInterface *app = AppControllerInterface::shared())
            app->summaryObjectLeftScreen(this);
        viewDidDisappear();
    }
}

void ZVController::presentUnshownErrorSoon()
{
    if (!_unshownError)
        return;
    // After the bindings that the screen's coming on makes (its own, its page's, the
    // browser's): the error then stands over the status that comes back after it.
    QTimer::singleShot(0, this, [this] {
        // Both conditions are checked again because the view may have left the screen since the
        // call was queued, which keeps the error for the next time. If the view came on twice and
        // queued two calls, the first takes the error and the second finds none.
        if (_unshownError && isViewOnScreen())
            presentError(std::exchange(_unshownError, zv::Error()));
    });
}

void ZVController::viewDidAppear()
{
    // A screen nested in another leaves the bottom bar to the outer one, so that its own status
    // does not replace the outer status.
    if (!isViewInsideAnotherScreen())
        showStatusInBottomBar();
}

void ZVController::viewDidDisappear() {}

void ZVController::showStatusInBottomBar()
{
    if (AppControllerInterface *app = AppControllerInterface::shared())
        app->bindSummaryLabelToObject(this, QStringLiteral("status"));
}

void ZVController::bindBottomBarSummary(QObject *object)
{
    AppControllerInterface *app = AppControllerInterface::shared();
    // Requests from a controller that is off screen are ignored, so it cannot overwrite the text
    // of the screen being shown.
    if (!app || !isViewOnScreen())
        return;
    if (object)
        app->bindSummaryLabelToObject(object, QStringLiteral("status"));
    else
        app->unbindSummaryLabel();
}

void ZVController::setBottomBarAccessory(QWidget *view)
{
    AppControllerInterface *app = AppControllerInterface::shared();
    if (app && isViewOnScreen())
        app->setBottomRightAccessoryView(view);
}

void ZVController::showPreviousSourceItem(QObject *sender)
{
    // The nearest controller with a return item handles the action. Without one it is passed on
    // from the next responder, so an inner screen can use the return item of an outer one.
    if (std::shared_ptr<SourceItem> item = returnSourceItem()) {
        if (AppControllerInterface *app = AppControllerInterface::shared())
            app->selectSourceListItem(item.get());
        return;
    }
    if (zv::Responder *next = nextResponder())
        zv::ResponderChain::sendAction(zv::actions::showPreviousSourceItem, sender, next);
}

void ZVController::showDetailsOfCurrentPlayingTrack(QObject *sender)
{
    zv::Responder *application = zv::ResponderChain::applicationDelegate();
    // The comparison with this prevents endless recursion: performAction() would lead straight
    // back to this method if the controller were itself the application delegate.
    if (application && application != this
        && application->respondsToAction(zv::actions::showDetailsOfCurrentPlayingTrack))
        application->performAction(zv::actions::showDetailsOfCurrentPlayingTrack, sender);
}

ZVProgressIndicator *ZVController::progressIndicator()
{
    if (!_progressIndicator) {
        // Uses the field and not view(), so asking for the spinner does not build the view. The
        // parent may therefore be null until awakeFromNib() sets it.
        auto *indicator = new ZVProgressIndicator(_view);
        indicator->resize(kProgressIndicatorSide, kProgressIndicatorSide);
        indicator->setColour(ZVTheme::theme().progressIndicatorColour());
        indicator->setDisplayedWhenStopped(false);
        indicator->setKeepsCentredInParent(true);
        _progressIndicator = indicator;
    }
    return _progressIndicator;
}

void ZVController::startProgress(QObject *)
{
    // Widgets live on the main thread: the start is queued there, without waiting.
    QPointer<ZVController> self(this);
    // The queued call may run after the controller is gone; the QPointer is then null and nothing
    // happens.
    zv::runOnMainThread(
        [self] {
            if (self)
                self->progressIndicator()->startAnimation();
        },
        false);
}

void ZVController::stopProgress(QObject *)
{
    if (!zv::isMainThread()) {
        // Only the main thread may touch the spinner.
        QPointer<ZVController> self(this);
        zv::runOnMainThread(
            [self] {
                if (self && self->_progressIndicator)
                    self->_progressIndicator->stopAnimation();
            },
            false);
        return;
    }
    // Stopping never creates a spinner: if none was made, there is nothing to stop.
    if (_progressIndicator)
        _progressIndicator->stopAnimation();
}

void ZVController::startTask(const QVariant &task)
{
    _tasks.append(task);
    // The delegate hears only of the first task to start and of the list becoming empty: start A,
    // start B, finish A, finish B gives one start notice and one finish notice.
    if (_tasks.size() == 1) {
        if (ZVControllerDelegate *target = delegate())
            target->controllerDidStartTask(this);
    }
}

void ZVController::finishTask(const QVariant &task)
{
    // Removes every equal entry, so a task started twice is ended by a single finish.
    _tasks.removeAll(task);
    if (_tasks.isEmpty()) {
        if (ZVControllerDelegate *target = delegate())
            target->controllerDidFinishTask(this);
    }
}

bool ZVController::automaticallyMakeViewActive() const
{
    if (!_automaticallyMakeViewActive)
        return false;
    const SourceListView *sourceList = ZVApplication::sourceListView();
    // A user who reached the source list by keyboard keeps the focus there, whatever the flag
    // says. Without a source list the flag alone decides.
    return !sourceList || !sourceList->hasKeyboardFocus();
}

void ZVController::makeActive()
{
    if (_view)
        _view->setFocus(Qt::OtherFocusReason);
}

bool ZVController::presentError(const zv::Error &error)
{
    // Off screen only the latest error is kept, each one replacing the one before;
    // updateOnScreen() has it presented when the view comes on. The result is true in both cases.
    if (!isViewOnScreen()) {
        _unshownError = error;
        return true;
    }
    _unshownError = zv::Error();
    if (AppControllerInterface *app = AppControllerInterface::shared())
        app->displayError(error);
    return true;
}

ZVControllerDelegate *ZVController::delegate() const
{
    return _delegate.get();
}

void ZVController::setDelegate(ZVControllerDelegate *delegate)
{
    _delegate.set(delegate);
}

void ZVController::setStatus(const QString &status)
{
    if (_status == status)
        return;
    _status = status;
    Q_EMIT statusChanged(_status);
}

bool ZVController::respondsToAction(const QString &action) const
{
    // Must name the same actions that performAction() handles; an action added to one needs adding
    // to the other.
    return action == zv::actions::showPreviousSourceItem
           || action == zv::actions::showDetailsOfCurrentPlayingTrack;
}

bool ZVController::performAction(const QString &action, QObject *sender)
{
    if (action == zv::actions::showPreviousSourceItem) {
        showPreviousSourceItem(sender);
        return true;
    }
    if (action == zv::actions::showDetailsOfCurrentPlayingTrack) {
        showDetailsOfCurrentPlayingTrack(sender);
        return true;
    }
    return false;
}

void ZVController::tableViewWillDisplayCell(ZVTableView *table, const QString &columnIdentifier,
                                            int row)
{
    if (!table || columnIdentifier != kAlbumArtworkColumn)
        return;
    const ZVObjectPtr item = table->objectAtRow(row);
    // An item that already has its picture needs no load, so redrawing the table after a load does
    // not start another for that item.
    if (!item || !item->smallDisplayImage().isNull())
        return;
    // Created for the first missing picture, as a child of the controller, so it is destroyed with
    // the controller and cancels its loads then. The cast below relies on this being the type
    // stored in the field.
    if (!_artworkLoads)
        _artworkLoads = new ArtworkLoads(this);
    static_cast<ArtworkLoads *>(_artworkLoads)->load(item, table);
}
