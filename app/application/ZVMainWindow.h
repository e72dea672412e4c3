#pragma once

#include "ZVWindow.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QMenuBar;
class QSplitter;
class SourceListView;
class ZVView;

// The main window: the title bar with the player's controls at the left, its display in the
// centre and the search field at the right; the menus in a thin row under it; the source
// list on the left and the selected item's screen on the right; the bottom bar with the
// status line and the screen's accessory view.
//
// Closing the window asks the application to quit (closeRequested): the window stays open
// when the quit is cancelled. Activation is reported with didBecomeKey.
class ZVMainWindow : public ZVWindow
{
    Q_OBJECT

public:
    explicit ZVMainWindow(QWidget *parent = nullptr);
    ~ZVMainWindow() override;

    SourceListView *sourceListView() const { return _sourceListView; }
    QSplitter *mainSplitView() const { return _mainSplitView; }
    // The container of the selected item's screen.
    ZVView *mainView() const { return _mainView; }
    // The bottom bar's status text.
    QLabel *summaryLabel() const { return _summaryLabel; }
    // The menus, in the row under the title bar.
    QMenuBar *menuBar() const { return _menuBar; }

    // Places the three views of the top bar (each may be null); the window takes them over.
    void setTitleBarViews(QWidget *left, QWidget *centre, QWidget *right);

    // Whether the window may close; a quit that is not cancelled closes it.
    void setAllowsClose(bool allows) { _allowsClose = allows; }

Q_SIGNALS:
    void closeRequested();
    void didBecomeKey();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    SourceListView *_sourceListView = nullptr;
    QSplitter *_mainSplitView = nullptr;
    ZVView *_mainView = nullptr;
    QLabel *_summaryLabel = nullptr;
    QMenuBar *_menuBar = nullptr;
    bool _allowsClose = false;
};
