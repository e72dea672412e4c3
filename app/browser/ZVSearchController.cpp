#include "ZVSearchController.h"

#include "ZVBrowserController.h"

#include <QImage>

namespace {

QList<ZVSearchController::Search> &searches()
{
    static QList<ZVSearchController::Search> list;
    return list;
}

} // namespace

ZVSearchController::ZVSearchController(QObject *parent)
    : ZVPlaceholderController(QString(), parent)
{}

void ZVSearchController::searchForAllMatching(const QString &query)
{
    _type = 0;
    _query = query;
    searches().append({0, query});
    setRepresentedObject(query);
    // The results come with the store pages; the page shows the text for now.
    setTitle(tr("Search: %1").arg(query));
}

void ZVSearchController::searchType(int type, const QString &query)
{
    _type = type;
    _query = query;
    searches().append({type, query});
    setRepresentedObject(query);
    setTitle(tr("Search: %1").arg(query));
    ZVBrowserController::sharedInstance().showViewFromController(this, query, QImage(), true);
}

QList<ZVSearchController::Search> ZVSearchController::recentSearches()
{
    return searches();
}

void ZVSearchController::clearRecentSearches()
{
    searches().clear();
}
