#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QStackedWidget>
#include <QString>
#include <QWidget>

#include <memory>

class QMenu;
class QTimer;

namespace zv {

class TabBar;

// What the bar keeps of one tab, and what its style reads when it measures and draws it.
// Frames are in the bar's coordinates (y grows downwards).
struct TabBarCell
{
    QRectF frame;           // empty while the tab sits in the overflow menu
    int state = 0;          // 1 = selected
    bool highlighted = false;  // the pointer is over the tab
    QString title;
    bool hasCloseButton = true;
    bool closeButtonSuppressed = false; // the only tab, when the bar does not let it close
    bool closeButtonOver = false;
    bool closeButtonPressed = false;
    bool isEdited = false;
    bool hasIcon = false;
    bool indicatorHidden = true;
    int objectCount = 0;
    bool isInOverflowMenu = false;
    QObject *identifier = nullptr; // the owner's object for the tab (not owned)
    QPointer<QWidget> page;        // the tab's page in the bar's page stack
};

// A text with the attributes a style draws it with.
struct TabBarText
{
    QString text;
    QFont font;
    QColor colour;
    QColor shadowColour;    // invalid: no shadow
    QPointF shadowOffset;   // in the bar's coordinates
    Qt::Alignment alignment = Qt::AlignHCenter;
    Qt::TextElideMode elideMode = Qt::ElideRight;

    // The text's own width and height.
    QSizeF size() const;
    // Draws the text in rect (its shadow first), elided to the rect's width.
    void draw(QPainter &painter, const QRectF &rect) const;
};

// Everything the bar measures and draws, it asks of its style.
class TabBarStyle
{
public:
    virtual ~TabBarStyle() = default;

    virtual QString name() const = 0;
    virtual qreal leftMargin() const = 0;
    virtual void setLeftMargin(qreal margin) = 0;
    virtual qreal rightMargin() const = 0;
    virtual qreal topMargin() const = 0;
    virtual void setOrientation(Qt::Orientation orientation) = 0;

    virtual QImage addTabButtonImage() const = 0;
    virtual QImage addTabButtonPressedImage() const = 0;
    virtual QImage addTabButtonRolloverImage() const = 0;

    virtual qreal tabCellHeight() const = 0;
    virtual QRectF dragRectForTabCell(const TabBarCell &cell) const = 0;
    // The close button of the tab when its frame is frame; empty without one.
    virtual QRectF closeButtonRectForBounds(const TabBarCell &cell, const QRectF &frame) const = 0;
    virtual QRectF iconRectForTabCell(const TabBarCell &cell) const = 0;
    virtual QRectF indicatorRectForTabCell(const TabBarCell &cell) const = 0;
    virtual QRectF objectCounterRectForTabCell(const TabBarCell &cell) const = 0;
    virtual qreal minimumWidthOfTabCell(const TabBarCell &cell) const = 0;
    virtual qreal desiredWidthOfTabCell(const TabBarCell &cell) const = 0;
    virtual TabBarText attributedObjectCountValueForTabCell(const TabBarCell &cell) const = 0;
    virtual TabBarText attributedStringValueForTabCell(const TabBarCell &cell) const = 0;

    virtual void drawTabCell(QPainter &painter, const TabBarCell &cell, const TabBar &bar) = 0;
    virtual void drawBackgroundInRect(QPainter &painter, const QRectF &rect, const TabBar &bar) = 0;
    virtual void drawTabBar(QPainter &painter, const TabBar &bar, const QRectF &rect) = 0;

    // The button that opens the menu of tabs that do not fit, in the right margin.
    virtual QRectF overflowButtonRect(const TabBar &bar) const;
    virtual void drawOverflowButton(QPainter &painter, const QRectF &rect, bool pressed);
    // The busy indicator of a tab: phase counts 0..11 while it turns.
    virtual void drawProgressIndicator(QPainter &painter, const QRectF &rect, int phase);
};

// What the bar asks of its owner; both optional.
class TabBarDelegate
{
public:
    virtual ~TabBarDelegate() = default;
    virtual QString toolTipForTab(TabBar &bar, int index);
    // The menu to show for the tab (not owned), or none.
    virtual QMenu *menuForTab(TabBar &bar, int index);
};

// A strip of tabs bound to a page stack: each tab shows one page of the stack, and selecting
// a tab brings its page to the front. Tabs take the cell width (minimum to maximum, the
// optimum when there is room) within the style's margins; tabs that do not fit go to an
// overflow menu behind a button in the right margin, the selected tab always staying in
// the strip. The bar tracks the pointer over close buttons, closes a tab on a click on its
// button (the only tab too when allowed), turns a busy indicator on tabs whose indicator is
// shown, asks its delegate for tooltips and context menus, and reorders tabs by dragging.
// The style measures and draws everything.
class TabBar : public QWidget
{
    Q_OBJECT

public:
    explicit TabBar(QWidget *parent = nullptr);
    ~TabBar() override;

    // Not owned; must outlive the bar or be reset first.
    TabBarStyle *style() const { return _style; }
    void setStyle(TabBarStyle *style);
    TabBarDelegate *delegate() const { return _delegate; }
    void setDelegate(TabBarDelegate *delegate) { _delegate = delegate; }

    // The page stack whose pages the tabs show (not owned).
    QStackedWidget *tabView() const { return _tabView; }
    void setTabView(QStackedWidget *stack);

    void setCanCloseOnlyTab(bool value);
    void setCellWidths(qreal minimum, qreal maximum, qreal optimum);
    void setAlwaysShowActiveTab(bool value);
    // Always false: the bar moves tabs without animation.
    bool isAnimating() const { return false; }

    // Adds the page to the stack and a tab for it at the end; answers its index.
    int addTab(QWidget *page, QObject *identifier, const QString &title);
    // Removes the tab and takes its page out of the stack (the page is not deleted).
    void removeTab(int index);
    int count() const { return int(_cells.size()); }
    const TabBarCell &cell(int index) const { return *_cells.at(index); }
    QList<const TabBarCell *> cells() const;
    int indexOfIdentifier(const QObject *identifier) const;
    int indexOfPage(const QWidget *page) const;
    int selectedIndex() const;
    void selectTab(int index);
    void moveTab(int from, int to);

    void setTitle(int index, const QString &title);
    void setHasIcon(int index, bool value);
    void setIndicatorHidden(int index, bool hidden);
    void setObjectCount(int index, int count);
    void setEdited(int index, bool edited);

    // Whether some tabs sit in the overflow menu, and the menu's tabs in order.
    bool hasOverflow() const;
    QList<int> overflowTabs() const;
    // The tab whose frame holds the point; -1 for none.
    int tabAt(const QPointF &point) const;
    // Opens the overflow menu's actions as a menu of its own (for tests; owned by the caller).
    std::unique_ptr<QMenu> makeOverflowMenu();

    // Lays the tabs out again (done before every paint and on every change).
    void layoutTabs();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void currentChanged(int index);
    // A tab the user closed with its close button: its page is out of the stack, not deleted.
    void tabClosed(QObject *identifier, QWidget *page);
    void countChanged(int count);
    void tabMoved(int from, int to);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;

private:
    void updateStates();
    void updateIndicatorTimer();
    void stackCurrentChanged();
    void closeTabByUser(int index);
    bool closeButtonEnabled(const TabBarCell &cell) const;
    void updateHover(const QPointF &point);
    void showOverflowMenu();

    TabBarStyle *_style = nullptr;
    TabBarDelegate *_delegate = nullptr;
    QPointer<QStackedWidget> _tabView;
    QList<std::shared_ptr<TabBarCell>> _cells;
    bool _canCloseOnlyTab = false;
    bool _alwaysShowActiveTab = true;
    qreal _cellMinWidth = 100;
    qreal _cellMaxWidth = 280;
    qreal _cellOptimumWidth = 130;
    QTimer *_indicatorTimer = nullptr;
    int _indicatorPhase = 0;
    bool _overflow = false;
    bool _overflowPressed = false;
    // Pointer tracking: the tab whose close button is held, or whose drag may start.
    int _closeTracking = -1;
    int _pressedTab = -1;
    QPointF _pressPoint;
    bool _dragging = false;
    int _lastSelected = -1;
};

} // namespace zv
