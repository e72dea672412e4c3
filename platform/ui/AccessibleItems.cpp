/*
 * Presents widgets that draw their own items to Qt's accessibility as lists of child interfaces.
 * Registration records a widget class and installs one factory with Qt; the factory then builds a
 * list interface around a widget of that class, and the list makes an item's interface when it is
 * first asked for. Items hold a key, not an index, and ask the widget's source for their place at
 * each call. The list keeps the ids of the items it made and deletes them with itself or when
 * their keys vanish. The notify functions pass changes on as accessibility events.
 */
#include "AccessibleItems.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace zv {
namespace {

struct ItemsClass
{
    QString className;
    QAccessible::Role widgetRole;
    QAccessible::Role itemRole;
    AccessibleItemSourceFactory factory;
};

std::vector<ItemsClass> &itemsClasses()
{
    static std::vector<ItemsClass> classes;
    return classes;
}

class ItemListAccessible;

// One item, followed by its key.
class ItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    ItemAccessible(ItemListAccessible *list, quintptr key, QAccessible::Role role)
        : _list(list)
        , _key(key)
        , _role(role)
    {}

    // The place is looked up by key at each call: an item that moved from 2 to 0 answers 0 without
    // being told, and one that is gone answers -1, which makes isValid() false.
    int index() const;
    AccessibleItemSource *source() const;
    QWidget *widget() const;

    bool isValid() const override { return index() >= 0; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        QWidget *w = widget();
        return w && w->window() ? w->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *focusChild() const override { return nullptr; }

    QString text(QAccessible::Text type) const override
    {
        const int i = index();
        if (i < 0)
            return {};
        if (type == QAccessible::Name)
            return source()->itemName(i);
        if (type == QAccessible::Description)
            return source()->itemDescription(i);
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        const int i = index();
        const QRect frame = i >= 0 ? source()->itemRect(i) : QRect();
        if (frame.isEmpty())
            return {};
        return QRect(widget()->mapToGlobal(frame.topLeft()), frame.size());
    }
    QAccessible::Role role() const override { return _role; }
    QAccessible::State state() const override
    {
        const int i = index();
        if (i < 0)
            return {};
        QAccessible::State s = source()->itemState(i);
        if (source()->itemRect(i).isEmpty() || !widget()->isVisible())
            s.invisible = s.offscreen = true;
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the action interface is the second base, at another address than the
        // object, and the caller gets only a void pointer.
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        // A client may hold the item after it went, so the press is dropped once the key has no
        // index.
        if (action == pressAction() && isValid())
            source()->pressItem(index());
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    ItemListAccessible *_list;
    quintptr _key;
    QAccessible::Role _role;
};

// The widget: its items are its children, in order.
class ItemListAccessible : public QAccessibleWidget
{
public:
    ItemListAccessible(QWidget *widget, const ItemsClass &kind)
        : QAccessibleWidget(widget, kind.widgetRole)
        , _itemRole(kind.itemRole)
        , _source(kind.factory(widget))
    {}

    ~ItemListAccessible() override
    {
        // The items point back at this list without owning it, so they must not outlive it.
        for (QAccessible::Id id : std::as_const(_items))
            QAccessible::deleteAccessibleInterface(id);
    }

    AccessibleItemSource *source() const { return _source.get(); }
    QWidget *itemsWidget() const { return widget(); }

    int childCount() const override { return _source->itemCount(); }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= _source->itemCount())
            return nullptr;
        const quintptr key = _source->itemKey(index);
        // 0 is what value() gives for a key without an item; a known key gives back the same
        // interface, so clients keep one object per item.
        if (const QAccessible::Id id = _items.value(key))
            return QAccessible::accessibleInterface(id);
        auto *item = new ItemAccessible(const_cast<ItemListAccessible *>(this), key, _itemRole);
        // Registering hands the interface to Qt's cache; from then on it is deleted through its
        // id, not directly.
        _items.insert(key, QAccessible::registerAccessibleInterface(item));
        return item;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *item = dynamic_cast<const ItemAccessible *>(child);
        // An interface of another kind, or null, fails the cast and gives -1.
        return item ? item->index() : -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Qt asks in screen coordinates, the source answers in the widget's; where frames overlap,
        // the lowest index wins.
        const QPoint point = widget()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < _source->itemCount(); ++i) {
            if (_source->itemRect(i).contains(point))
                return child(i);
        }
        return nullptr;
    }

    void forgetRemovedItems()
    {
        for (auto it = _items.begin(); it != _items.end();) {
            if (_source->indexOfItemKey(it.key()) < 0) {
                QAccessible::deleteAccessibleInterface(it.value());
                it = _items.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    QAccessible::Role _itemRole;
    std::unique_ptr<AccessibleItemSource> _source;
    mutable QHash<quintptr, QAccessible::Id> _items;
};

int ItemAccessible::index() const
{
    // Once the widget is destroyed the list is no longer valid, and the source is not asked.
    return _list && _list->isValid() ? _list->source()->indexOfItemKey(_key) : -1;
}

AccessibleItemSource *ItemAccessible::source() const
{
    return _list->source();
}

QWidget *ItemAccessible::widget() const
{
    return _list->itemsWidget();
}

QAccessibleInterface *ItemAccessible::parent() const
{
    return _list;
}

QAccessibleInterface *itemsFactory(const QString &className, QObject *object)
{
    // Asked about every object, some still being built or taken down: the object is not
    // touched unless its class is one of ours (always a widget).
    for (const ItemsClass &kind : itemsClasses()) {
        if (object && kind.className == className)
            return new ItemListAccessible(static_cast<QWidget *>(object), kind);
    }
    // Null lets Qt go on looking for an interface elsewhere.
    return nullptr;
}

void notify(QWidget *widget, QAccessible::Event type, int child)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(widget, type);
    // -1 leaves the event about the widget itself.
    if (child >= 0)
        event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

} // namespace

void registerAccessibleItems(const char *className, QAccessible::Role widgetRole,
                             QAccessible::Role itemRole, AccessibleItemSourceFactory factory)
{
    // The initializer of a local static runs once, so the factory is installed one time however
    // many classes register.
    static const bool installed = [] {
        QAccessible::installFactory(itemsFactory);
        return true;
    }();
    Q_UNUSED(installed);
    for (const ItemsClass &kind : itemsClasses()) {
        // The first registration of a class name stands; a later one is ignored.
        if (kind.className == QLatin1String(className))
            return;
    }
    itemsClasses().push_back({QString::fromLatin1(className), widgetRole, itemRole, factory});
}

void notifyAccessibleItemAdded(QWidget *widget, int index)
{
    notify(widget, QAccessible::ObjectCreated, index);
}

void notifyAccessibleItemsRemoved(QWidget *widget)
{
    // Checked before the query, which would otherwise build an interface that nobody reads.
    if (!QAccessible::isActive())
        return;
    // Dropped before the event goes out, so that a client reacting to it meets no interface of a
    // vanished item.
    if (auto *list
        = dynamic_cast<ItemListAccessible *>(QAccessible::queryAccessibleInterface(widget)))
        list->forgetRemovedItems();
    notify(widget, QAccessible::ObjectReorder, -1);
}

void notifyAccessibleItemRenamed(QWidget *widget, int index)
{
    notify(widget, QAccessible::NameChanged, index);
}

void notifyAccessibleItemsChanged(QWidget *widget)
{
    notify(widget, QAccessible::ObjectReorder, -1);
}

} // namespace zv
