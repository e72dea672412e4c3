#include "ZVSearchController.h"

#include "ZVBrowserController.h"
#include "ZVPlaceholderController.h"

#include <QImage>

namespace {

QList<ZVSearchController::Search> &searches()
{
    static QList<ZVSearchController::Search> list;
    return list;
}

} // namespace

ZVSearchController::ZVSearchController(QObject *parent)
    : ZVController(parent)
{
}

void ZVSearchController::searchType(int type, const QString &query)
{
    _type = type;
    _query = query;
    searches().append({type, query});
    // The page itself comes with the store pages; its tab shows the text for now.
    auto *page = new ZVPlaceholderController(tr("Search: %1").arg(query));
    ZVBrowserController::sharedInstance().showViewFromController(page, query, QImage(), true);
}

QList<ZVSearchController::Search> ZVSearchController::recentSearches()
{
    return searches();
}

void ZVSearchController::clearRecentSearches()
{
    searches().clear();
}
