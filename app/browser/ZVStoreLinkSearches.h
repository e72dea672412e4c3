#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class QUrl;
class ZVAccessor;
class ZVAccessorDelegate;
class ZVSearchAccessor;

// The store searches that the artist views' store links start: an artist or a label looked
// up by its name, one result at the most, answered to the delegate. Each search stays listed
// until its answer is taken. Main thread only.
class ZVStoreLinkSearches
{
public:
    explicit ZVStoreLinkSearches(ZVAccessorDelegate *delegate);

    // Sends a search for the artists (label false) or labels of the name; its user
    // information is the kind's word ("Artist", "Label"). A blank name sends nothing: false.
    bool start(const QString &name, bool label);
    // The listed search that is the accessor, cancelled and no longer listed; null when the
    // accessor is none of them.
    std::shared_ptr<ZVSearchAccessor> take(ZVAccessor *accessor);
    void cancelAll();

    // What a link of the views asks for: "artist" and "label" links start a search for their
    // name (true when one was sent); any other link opens in the web browser.
    bool openLink(const QUrl &url);

    // Opens each store object a name search found, on a tab of its own. For an answer without
    // any it opens nothing and answers the message that says so ("<kind> not found in
    // Trackmoor", the kind from the search's user information); else an empty text.
    static QString showFound(const ZVAccessor &search, const QVariant &result);

private:
    ZVAccessorDelegate *_delegate;
    QList<std::shared_ptr<ZVSearchAccessor>> _searches;
};
