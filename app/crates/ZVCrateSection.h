#pragma once

#include <QString>

#include <memory>

class QMenu;
class ZVCrateTableView;
class ZVPlayerContentProvider;
class ZVView;

// One of the crate screen's three sections (tracks, releases, charts): the crate relationship
// it lists, its titles on the section bar, the list of the current crate's entries (there from
// the start) and, once the screen is built, its view, table and menus (owned by the view).
struct ZVCrateSection
{
    int tag = 0;
    QString relationship; // of the crate: "tracks", "releases", "charts"
    QString title;        // "Tracks (%1)" and so on
    QString plainTitle;
    std::shared_ptr<ZVPlayerContentProvider> controller;
    ZVView *view = nullptr;
    ZVCrateTableView *table = nullptr;
    QMenu *tableMenu = nullptr;
    QMenu *ofInterestMenu = nullptr;
    QMenu *moveMenu = nullptr;
};
