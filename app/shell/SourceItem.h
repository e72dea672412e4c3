#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QMenu;
class SourceItem;
class ZVController;
class ZVProgressIndicator;

using SourceItemPtr = std::shared_ptr<SourceItem>;

// A row of the source list. Top-level items are group headers; their children are the
// places the user can select, each shown through its controller. Contributors subclass it
// and override what they compute (name, children, status value, menu, controller...).
//
// Items are shared: the source list model holds the top-level items, each item its
// children. An item refers to its controller without owning it (a subclass that makes its
// controller owns it, e.g. as the controller's QObject parent).
//
// The setters store the value and emit itemDidChange(), on which the source list redraws
// the row; children changes (setChildren, setIsLeaf, refresh) emit childrenDidChange(), on
// which it reads the children again. Main thread only.
class SourceItem : public QObject
{
    Q_OBJECT

public:
    // Status types.
    static constexpr int kStatusCount = 1; // count badge, drawn while the value is above 0
    static constexpr int kStatusBusy = 2;  // a spinning progress indicator replaces the badge

    SourceItem();
    ~SourceItem() override;

    virtual QString name() const;
    virtual void setName(const QString &name);
    // The row's tooltip: the name by default.
    virtual QString tooltip() const;

    // The children in display order.
    virtual QList<SourceItemPtr> children() const;
    // Keeps its own copy of the list (later changes to the caller's list do not reach it);
    // the list the item holds already changes nothing.
    void setChildren(const QList<SourceItemPtr> &children);
    // 0 for a leaf, else the number of children.
    virtual int countOfChildren() const;
    // Tells the source list to read the children again (for computed children).
    void refresh();

    bool isGroupItem() const { return _isGroupItem; }
    void setIsGroupItem(bool isGroupItem);
    bool isLeaf() const { return _isLeaf; }
    // Stores the flag and starts a fresh, empty child list.
    void setIsLeaf(bool isLeaf);
    bool showsStatus() const { return _showsStatus; }
    void setShowsStatus(bool showsStatus);
    bool isEditable() const { return _isEditable; }
    void setIsEditable(bool isEditable);
    // The expanded state last set through the source list.
    bool isExpanded() const { return _isExpanded; }
    void setIsExpanded(bool isExpanded);
    // Whether the row shows a disclosure triangle; rows that do not are always expanded.
    bool isExpandable() const { return _isExpandable; }
    void setIsExpandable(bool isExpandable);

    // The count shown in the badge while the status type is kStatusCount.
    virtual double statusValue() const;
    void setStatusValue(double value);
    int statusType() const { return _statusType; }
    // Leaving kStatusBusy stops the spinner and takes it out of the source list at the
    // next turn of the event loop; every change redraws the list.
    void setStatusType(int type);

    // The icon left of the title (16 points), or a null image.
    virtual QImage image() const;
    void setImage(const QImage &image);

    // The content controller shown when the item is selected, or none.
    virtual ZVController *controller() const;
    void setController(ZVController *controller);

    // Kept for subclasses; the source list draws every title in white.
    QColor textColour() const { return _textColour; }
    void setTextColour(const QColor &colour);

    // The row's context menu (owned by the item), or none. Subclasses build it on
    // newContextMenu().
    virtual QMenu *contextMenu();
    // The "hide:" action; nothing by default.
    virtual void hide(QObject *sender);

    // Made on first request: an indeterminate white spinner with an empty frame, which the
    // row cell puts into the source list while the item is busy.
    ZVProgressIndicator *progressIndicator();
    // The spinner if it was made and still exists, without making one.
    ZVProgressIndicator *existingProgressIndicator() const;

Q_SIGNALS:
    void itemDidChange();
    void childrenDidChange();

protected:
    // An empty menu that the item keeps as its context menu, in place of the one made
    // before. The item lets its menus go at the next turn of the event loop, never at once: a
    // command of the menu may drop the row itself (deleting or sorting crates, hiding a
    // genre), and the menu still sending that command must outlive the row.
    QMenu *newContextMenu();

private:
    QString _name;
    QList<SourceItemPtr> _children;
    bool _isGroupItem = false;
    bool _isLeaf = false;
    bool _showsStatus = false;
    bool _isEditable = false;
    bool _isExpanded = false;
    bool _isExpandable = true;
    double _statusValue = 0.0;
    int _statusType = kStatusCount;
    QImage _image;
    QPointer<ZVController> _controller;
    QColor _textColour = Qt::black;
    QPointer<ZVProgressIndicator> _progressIndicator;
    QPointer<QMenu> _contextMenu;
};
