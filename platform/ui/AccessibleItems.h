#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

#include <memory>

class QWidget;

namespace zv {

// What assistive technology reads of a widget that draws its items itself (tabs, segments):
// the widget is a list of child items, each with a name, a frame, a state and a "Press"
// action. A widget class describes its items with an AccessibleItemSource and registers it
// once with registerAccessibleItems(); it reports changes with the notify functions.
class AccessibleItemSource
{
public:
    virtual ~AccessibleItemSource() = default;

    virtual int itemCount() const = 0;
    // A key that stays with the item while others come, go or move.
    virtual quintptr itemKey(int index) const = 0;
    // The item's index now; -1 once it is gone.
    virtual int indexOfItemKey(quintptr key) const = 0;
    virtual QString itemName(int index) const = 0;
    virtual QString itemDescription(int) const { return {}; }
    // In the widget's coordinates; empty while the item is not shown.
    virtual QRect itemRect(int index) const = 0;
    virtual QAccessible::State itemState(int index) const = 0;
    virtual void pressItem(int index) = 0;
};

// The source of one widget (made for each widget the factory is asked about).
using AccessibleItemSourceFactory = std::unique_ptr<AccessibleItemSource> (*)(QWidget *widget);

// Registers, once per class name (the widget's metaObject()->className()), the roles of the
// widget and of its items and how to make the widget's source.
void registerAccessibleItems(const char *className, QAccessible::Role widgetRole,
                             QAccessible::Role itemRole, AccessibleItemSourceFactory factory);

// The item at index appeared; items went; the item at index changed its name; the items
// moved or changed their state. Each does nothing while no assistive technology listens.
void notifyAccessibleItemAdded(QWidget *widget, int index);
void notifyAccessibleItemsRemoved(QWidget *widget);
void notifyAccessibleItemRenamed(QWidget *widget, int index);
void notifyAccessibleItemsChanged(QWidget *widget);

} // namespace zv
