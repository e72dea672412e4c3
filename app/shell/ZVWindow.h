#pragma once

#include "desktop/WindowButtonLayout.h"
#include "ui/Sheet.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

class ZVWindow;
class ZVWindowBottomBar;
class ZVWindowTitleBar;

// One of the window's own close, minimise and zoom buttons: a coloured disc while its window
// is the active one (grey otherwise), with its sign while the mouse is over the group of
// the three. It never takes the keyboard focus.
class ZVWindowButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum Kind { Close, Miniaturize, Zoom };

    ZVWindowButton(Kind kind, ZVWindow *window, QWidget *parent);
    Kind kind() const { return _kind; }
    QSize sizeHint() const override { return QSize(14, 14); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind _kind;
    QPointer<ZVWindow> _window;
};

// A window that draws its own title bar (48 points) and bottom bar (24 points) from images,
// with its own close, minimise and zoom buttons in the title bar, placed on the sides and in
// the order the desktop's button layout gives (zv::DesktopButtonLayout; a button it does not
// name is hidden). The window manager's frame is off: dragging the bar moves the window and
// its edges resize it, through the window manager where it can (so that its snapping and
// tiling apply), else by the window itself. Between the bars: an optional menu row and the
// content. The space bar toggles playback unless a text field has the focus; sheets
// (zv::Sheet) meet the lower edge of the title bar.
class ZVWindow : public QWidget, public zv::SheetHost
{
    Q_OBJECT

public:
    explicit ZVWindow(QWidget *parent = nullptr);
    ~ZVWindow() override;

    ZVWindowTitleBar *titleBar() const { return _titleBar; }
    ZVWindowBottomBar *bottomBar() const { return _bottomBar; }
    ZVWindowButton *closeButton() const { return _closeButton; }
    ZVWindowButton *miniaturizeButton() const { return _miniaturizeButton; }
    ZVWindowButton *zoomButton() const { return _zoomButton; }

    // The row under the title bar (the menus); the window takes it over.
    void setMenuRow(QWidget *row);
    QWidget *menuRow() const { return _menuRow; }
    // The content between the bars; the window takes it over.
    void setContentView(QWidget *view);
    QWidget *contentView() const { return _contentView; }

    // Where the three buttons sit; the window follows the desktop's layout until a layout is
    // set here.
    void setButtonLayout(const zv::WindowButtonLayout &layout);
    zv::WindowButtonLayout buttonLayout() const { return _buttonLayout; }

    // What the space bar does (the player's play or pause), with the window as sender.
    void setSpaceBarAction(std::function<void(QObject *sender)> action);

    // Whether the mouse is over the group of the three buttons (their roll-over look).
    bool mouseInGroup() const { return _entered; }
    // Reads the mouse position again and redraws the buttons when the answer changed.
    void updateTrackingAreas();

    void performMiniaturize();
    void performZoom();

    // zv::SheetHost: the title bar's lower edge.
    int sheetTop() const override;

    // The thickness of the band along the edges that resizes the window.
    static constexpr int kResizeBand = 4;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupSubviews();
    void placeButtons();
    // The buttons of each side, together, as the roll-over look takes them.
    QList<QRect> buttonGroups() const;
    void redisplayButtons();
    void placeGrips();
    bool handleSpaceBar(QObject *receiver, QEvent *event);

    ZVWindowTitleBar *_titleBar = nullptr;
    ZVWindowBottomBar *_bottomBar = nullptr;
    ZVWindowButton *_closeButton = nullptr;
    ZVWindowButton *_miniaturizeButton = nullptr;
    ZVWindowButton *_zoomButton = nullptr;
    QPointer<QWidget> _menuRow;
    QPointer<QWidget> _contentView;
    QList<QWidget *> _grips;
    std::function<void(QObject *)> _spaceBarAction;
    bool _entered = false;
    zv::WindowButtonLayout _buttonLayout;
    QMetaObject::Connection _desktopLayoutConnection;
};
