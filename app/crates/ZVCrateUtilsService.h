#pragma once

#include "ZVServices.h"

#include <QObject>

// The crates as the other libraries reach them (ZVServices): the crate utilities' menus and
// additions on the application's main context. The application owns one and installs it.
// Main thread only.
class ZVCrateUtilsService : public QObject, public ZVCrateService
{
public:
    using QObject::QObject;

    QList<QAction *> menuItemsForItem(const ZVItemPtr &item, QObject *parent,
                                      CrateChosen chosen) override;
    QMenu *menuForItem(const ZVItemPtr &item, QWidget *parent, CrateChosen chosen) override;
    void addToCrate(const std::shared_ptr<zv::ManagedObject> &crate,
                    const ZVItemPtr &item) override;
    void addItemToDefaultCrate(const ZVItemPtr &item, bool notify) override;
};
