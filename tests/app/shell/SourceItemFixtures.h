/*
 * Builds small source-item trees by hand for the tests, each item shared-owned and its children
 * passed in ready made.
 */
#pragma once

// Small source-list trees for the tests: group headers, leaves with a count, branches.

#include "SourceItem.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>

inline SourceItemPtr group(const QString &name, const QList<SourceItemPtr> &children)
{
    auto item = std::make_shared<SourceItem>();
    item->setName(name);
    item->setIsGroupItem(true);
    item->setIsLeaf(false);
    item->setIsExpandable(false);
    item->setChildren(children);
    return item;
}

inline SourceItemPtr leaf(const QString &name, double count = 0, const QImage &image = {})
{
    auto item = std::make_shared<SourceItem>();
    item->setName(name);
    item->setIsLeaf(true);
    item->setStatusValue(count);
    item->setImage(image);
    return item;
}

inline SourceItemPtr branch(const QString &name, const QList<SourceItemPtr> &children,
                            const QImage &image = {})
{
    auto item = leaf(name, 0, image);
    // A leaf drops the children it is given, and setIsLeaf starts an empty list, so this must come
    // before setChildren or the branch would end up empty.
    item->setIsLeaf(false);
    item->setChildren(children);
    return item;
}
