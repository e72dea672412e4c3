#pragma once

#include "ZVPlaceholderController.h"

#include <QString>

// The store search page (a stand-in until the store pages are built): a search opens a
// browser tab of its own titled with the text, and remembers what it searched for. The
// browser takes the page over when it shows it.
class ZVSearchController : public ZVPlaceholderController
{
    Q_OBJECT

public:
    explicit ZVSearchController(QObject *parent = nullptr);

    // type: 0 every kind, 1 releases, 2 tracks, 3 charts, 4 artists, 5 labels. The page
    // opens its tab in the browser and brings it to the front.
    void searchType(int type, const QString &query);

    // Searches every kind for the text in the browser's search tab (which the browser
    // opens); the text is the page's represented object.
    void searchForAllMatching(const QString &query);

    int searchKind() const { return _type; }
    QString query() const { return _query; }

    // The searches started in this run, latest last (for the tests and the log).
    struct Search
    {
        int type;
        QString query;
    };
    static QList<Search> recentSearches();
    static void clearRecentSearches();

private:
    int _type = 0;
    QString _query;
};
