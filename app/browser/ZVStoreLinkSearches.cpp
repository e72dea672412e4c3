/*
 * Follows store links that name an artist or a label. openLink() starts a search limited to one
 * result, whose delegate is the one given at construction; take() then hands the request over and
 * showFound() shows the result or words the failure. _searches holds each request until it is
 * taken or cancelled.
 */
#include "ZVStoreLinkSearches.h"

#include "ZVArtistHtml.h"
#include "ZVObject.h"
#include "ZVSearchAccessor.h"
#include "ZVServices.h"
#include "ZVWorkspace.h"

#include <QCoreApplication>
#include <QUrl>

ZVStoreLinkSearches::ZVStoreLinkSearches(ZVAccessorDelegate *delegate)
    : _delegate(delegate)
{}

bool ZVStoreLinkSearches::start(const QString &name, bool label)
{
    if (name.trimmed().isEmpty())
        return false;
    auto accessor = std::make_shared<ZVSearchAccessor>(_delegate, true, true);
    accessor->setResultLimit(1);
    // showFound() puts this word into its message, as in "Artist not found in Trackmoor".
    accessor->setUserInfo(label ? QCoreApplication::translate("ZVStoreLinkSearches", "Label")
                                : QCoreApplication::translate("ZVStoreLinkSearches", "Artist"));
    // Listed before it starts, so take() can find it however early the answer comes.
    _searches.append(accessor);
    if (label)
        accessor->searchForLabelsMatching(name);
    else
        accessor->searchForArtistsMatching(name);
    return true;
}

std::shared_ptr<ZVSearchAccessor> ZVStoreLinkSearches::take(ZVAccessor *accessor)
{
    for (const std::shared_ptr<ZVSearchAccessor> &candidate : std::as_const(_searches)) {
        if (candidate.get() != accessor)
            continue;
        // A copy, because candidate refers into the list and removeAll() destroys that element.
        std::shared_ptr<ZVSearchAccessor> search = candidate;
        search->cancel();
        _searches.removeAll(search);
        return search;
    }
    return nullptr;
}

void ZVStoreLinkSearches::cancelAll()
{
    for (const std::shared_ptr<ZVSearchAccessor> &search : std::as_const(_searches))
        search->cancel();
    _searches.clear();
}

bool ZVStoreLinkSearches::openLink(const QUrl &url)
{
    QString kind;
    const QString name = ZVArtistHtml::storeLinkName(url, &kind);
    if (kind == QLatin1String("artist"))
        return start(name, false);
    if (kind == QLatin1String("label"))
        return start(name, true);
    // Any other link goes to the workspace and answers false: true means that a search was
    // started.
    ZVWorkspace::openLinkURL(url);
    return false;
}

QString ZVStoreLinkSearches::showFound(const ZVAccessor &search, const QVariant &result)
{
    const QVariantList found = result.toList();
    if (found.isEmpty()) {
        return QCoreApplication::translate("ZVStoreLinkSearches", "%1 not found in Trackmoor")
            .arg(search.userInfo().toString());
    }
    for (const QVariant &entry : found)
        ZVServices::showObject(zvObjectFromVariant<ZVObject>(entry), true);
    return {};
}
