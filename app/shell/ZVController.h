#pragma once

#include "ZVControllerDelegate.h"
#include "ZVInterfacePointer.h"
#include "ZVViewDelegate.h"

#include "ZVModelTypes.h"
#include "foundation/Error.h"
#include "foundation/NotificationCenter.h"
#include "ui/Responder.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

class QWidget;
class SourceItem;
class ZVProgressIndicator;
class ZVTableView;
class ZVView;

// The base of the content controllers: every screen that the source list or a browser tab
// shows. It gives each the same frame: a content view (a ZVView, owned by the controller),
// an optional accessory view for the right of the bottom bar, a "status" text that the
// bottom bar shows while the view is on screen, a task list that tells a delegate when work
// starts and stops, a centred spinner, its own source item and the one to go back to, and a
// way to show a non-fatal error in the bottom bar.
//
// The controller sits in the responder chain right behind its view, and is the view's
// delegate (setView wires both). Main thread only, except startProgress().
class ZVController : public QObject, public zv::Responder, public ZVViewDelegate
{
    Q_OBJECT
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)

public:
    explicit ZVController(QObject *parent = nullptr);
    ~ZVController() override;

    using zv::Responder::keyDown;
    using ZVViewDelegate::keyDown;

    QObject *responderObject() override { return this; }

    // The content view. The controller takes it over (it deletes it when it goes), puts
    // itself behind it in the responder chain and becomes its delegate. A controller that
    // builds its view on first use (loadView) builds it when it is first asked for here.
    ZVView *view() const;
    void setView(ZVView *view);
    // The content view if it exists, without building it; whether it exists.
    ZVView *viewIfLoaded() const;
    // Once the content view exists: adds the spinner to it and follows theme changes.
    virtual void awakeFromNib();

    // Overridden by the screens: empty the view, stop pending work, fetch the content
    // again. Nothing in the base.
    virtual void clear();
    virtual void cancel();
    virtual void reload();
    // Whether the screen's list shows the store item; false in the base.
    virtual bool containsItem(const ZVObjectPtr &item) const;

    // The view for the right part of the bottom bar, or none (not owned).
    virtual QWidget *accessoryView() const;
    void setAccessoryView(QWidget *view);

    // Whether the screen shows: its view is inside a window and visible there (the view,
    // every widget around it and the window shown, or the window about to be). A page behind
    // another tab, a screen taken out of the window or one not placed yet does not. The one
    // test of every "while on screen" rule: the bottom bar, errors, redraws.
    bool isViewOnScreen() const;
    // Sent by the content view; both follow the view on and off screen (viewDidAppear,
    // viewDidDisappear).
    void viewDidMoveToSuperview(ZVView *view) override;
    void viewDidChangeVisibility(ZVView *view) override;
    // Binds the bottom-bar summary to the status this screen shows: its own in the base.
    // Sent when the screen comes on screen, unless it sits inside another controller's
    // screen (a list in a page, a page in a tab): that one decides what the bar shows.
    virtual void showStatusInBottomBar();

    // Selects the return source item, when there is one; otherwise passes the action on to
    // the next responder.
    virtual void showPreviousSourceItem(QObject *sender);
    // Hands the action to the application delegate; screens that list the playing track
    // select it instead.
    virtual void showDetailsOfCurrentPlayingTrack(QObject *sender);

    // The spinner, made on first use: 34 x 34 points, centred in the content view and kept
    // centred, the theme's progress colour, hidden while stopped.
    ZVProgressIndicator *progressIndicator();
    // Any thread: the animation starts on the main thread (queued, without waiting).
    virtual void startProgress(QObject *sender = nullptr);
    virtual void stopProgress(QObject *sender = nullptr);

    // Tasks are counted by presence: the same task started twice is two entries, and
    // finishing it once removes both. The delegate hears controllerDidStartTask when the
    // list holds exactly one task after a start, controllerDidFinishTask whenever a finish
    // leaves it empty.
    void startTask(const QVariant &task);
    void finishTask(const QVariant &task);
    QVariantList tasks() const { return _tasks; }

    // Makes the content view the focus of its window.
    virtual void makeActive();

    // The table-delegate work every list shares: an "Album Artwork" cell whose item has no
    // small cover yet starts one load of it (32 x 32, the "release" image in its small
    // size), kept on the item under "smallDisplayImage"; the table redraws when it arrives.
    virtual void tableViewWillDisplayCell(ZVTableView *table, const QString &columnIdentifier,
                                          int row);

    // Shows the error in the bottom bar while the screen is showing (isViewOnScreen). A
    // screen that is not showing (a page behind another tab, a screen the user has left)
    // keeps the last such error and shows it when it next comes on screen, once the bar
    // shows its status: a failure is never lost. Always true.
    bool presentError(const zv::Error &error);

    QVariant representedObject() const { return _representedObject; }
    void setRepresentedObject(const QVariant &object)
    {
        _representedObject = object;
        Q_EMIT representedObjectChanged();
    }

    // The task delegate must also be a QObject; it is held as a back reference.
    ZVControllerDelegate *delegate() const;
    void setDelegate(ZVControllerDelegate *delegate);

    QString status() const { return _status; }
    void setStatus(const QString &status);

    // The item that was selected before this controller's item (set on every selection).
    std::shared_ptr<SourceItem> returnSourceItem() const { return _returnSourceItem.lock(); }
    void setReturnSourceItem(const std::shared_ptr<SourceItem> &item) { _returnSourceItem = item; }
    // The controller's own item, when a source item made it.
    std::shared_ptr<SourceItem> sourceItem() const { return _sourceItem.lock(); }
    void setSourceItem(const std::shared_ptr<SourceItem> &item) { _sourceItem = item; }

    // Read by the browser when it activates a page, and by lists whose rows arrive; true
    // after creation. Never while the user moves through the source list by keyboard: the
    // screens shown leave the focus there.
    bool automaticallyMakeViewActive() const;
    void setAutomaticallyMakeViewActive(bool value) { _automaticallyMakeViewActive = value; }

    // Responder: "showPreviousSourceItem:" and "showDetailsOfCurrentPlayingTrack:".
    bool respondsToAction(const QString &action) const override;
    bool performAction(const QString &action, QObject *sender) override;

Q_SIGNALS:
    void statusChanged(const QString &status);
    // The page shows another object (a stub swapped for its details, say).
    void representedObjectChanged();

protected:
    // Sets the spinner's colour from the theme.
    virtual void themeDidChange();
    // Called by view() while there is no content view: a controller that builds its screen
    // on first use builds it here (setView). Nothing in the base.
    virtual void loadView();
    // The view came on screen: the base shows the status in the bottom bar, unless the view
    // sits inside another controller's screen.
    virtual void viewDidAppear();
    // The view went off screen. Nothing in the base.
    virtual void viewDidDisappear();
    // Whether the view sits inside the view of another controller.
    bool isViewInsideAnotherScreen() const;
    // What a screen puts into the bottom bar of its own accord (a row chosen, its rows
    // changed): the summary bound to object's "status" (null empties it), the view for the
    // bar's right part. Done only while the screen is on screen (isViewOnScreen): a page behind
    // another tab, or a screen out of the window, leaves the bar to the one that shows.
    void bindBottomBarSummary(QObject *object);
    void setBottomBarAccessory(QWidget *view);

private:
    void updateOnScreen();
    // The error kept while off screen, shown after the events that bring the screen on.
    void presentUnshownErrorSoon();

    QPointer<ZVView> _view;
    bool _loadingView = false;
    bool _onScreen = false;
    QPointer<ZVProgressIndicator> _progressIndicator;
    QPointer<QWidget> _accessoryView;
    QVariant _representedObject;
    ZVInterfacePointer<ZVControllerDelegate> _delegate;
    QString _status;
    std::weak_ptr<SourceItem> _returnSourceItem;
    bool _automaticallyMakeViewActive = true;
    std::weak_ptr<SourceItem> _sourceItem;
    QVariantList _tasks;
    zv::Error _unshownError;
    zv::ObserverToken _themeObserver = 0;
    // The running artwork loads (a child object), made on first use.
    QObject *_artworkLoads = nullptr;
};
