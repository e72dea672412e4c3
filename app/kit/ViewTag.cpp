/*
 * Keeps an integer tag in a dynamic property of the widget and finds direct children by it.
 */
#include "ViewTag.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr char kTagProperty[] = "zvViewTag";
}

int viewTag(const QWidget *view)
{
    const QVariant tag = view ? view->property(kTagProperty) : QVariant();
    // An unset tag reads as -1, so a search for -1 returns the first child that is untagged or
    // tagged -1.
    return tag.isValid() ? tag.toInt() : -1;
}

void setViewTag(QWidget *view, int tag)
{
    if (view)
        view->setProperty(kTagProperty, tag);
}

QWidget *viewWithTag(const QWidget *parent, int tag)
{
    if (!parent)
        return nullptr;
    const auto children = parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (viewTag(child) == tag)
            return child;
    }
    return nullptr;
}
