#pragma once

#include "ZVAccessor.h"

// Searches the store's catalogue for a text, across all kinds of objects or within one. Each
// page is one QVariantList of ZVRelease, ZVPerformer, ZVLabel, ZVTrack and ZVChart objects in
// the store's order. With a resultLimit the accessor stops once that many objects have been
// delivered and cancels itself, so no further page is fetched.
//
// Search requests carry no cookies of the store client's jar and no Referer; the shared
// cookie store's cookies go with them, and what their answers set goes into it.
class ZVSearchAccessor : public ZVAccessor
{
public:
    ZVSearchAccessor(ZVAccessorDelegate *delegate = nullptr, bool async = true,
                     bool postOnMainThread = true);

    void searchFor(const QString &text);
    void searchForArtistsMatching(const QString &text);
    void searchForLabelsMatching(const QString &text);
    void searchForTracksMatching(const QString &text);
    void searchForReleasesMatching(const QString &text);
    void searchForChartsMatching(const QString &text);

    using ZVAccessor::createRequestForURL;
    // The search variant: the URL text as it stands (already escaped).
    zv::HttpRequest createRequestForURL(const QString &url, bool setCookies) const override;

protected:
    std::shared_ptr<ZVAccessor> newInstance(ZVAccessorDelegate *delegate, bool async,
                                            bool postOnMainThread) const override;
    bool usesSharedCookieStore() const override { return true; }

private:
    void search(const QString &templateText, const QString &text, const QString &operation,
                int errorCode);
    void handleSearchResponse();
};
