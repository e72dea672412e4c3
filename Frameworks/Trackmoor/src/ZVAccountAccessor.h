#pragma once

#include "ZVAccessor.h"
#include "ZVModelTypes.h"

// Speaks for the signed-in store account: log-in, subscriptions, the store cart ("crate"),
// and the purchases available for download. Every request carries the cookies of the store
// client's jar, so the session the log-in opens carries over to the requests that follow.
//
// Requests that carry the password or the session go only over https, or plain http to a
// loopback host; any other address fails with the request's code before anything is sent.
// confirmPurchase fetches only URLs on the store's own hosts.
class ZVAccountAccessor : public ZVAccessor
{
public:
    ZVAccountAccessor(ZVAccessorDelegate *delegate = nullptr, bool async = true,
                      bool postOnMainThread = true);

    // Delivers true; a refused log-in fails with 3001 (or 1001), the store message attached.
    void loginWithUser(const QString &user, const QString &password);
    // Delivers {"performers": [ZVSubscriptionPtr...], "labels": [ZVSubscriptionPtr...]}.
    void subscriptions();
    // A ZVTrack, ZVRelease or ZVChart; delivers true.
    void addItemToCrate(const ZVItemPtr &item);
    void clearCrate();
    // Sends the cart line's audio format ("mp4" as "m4a"); delivers true.
    void updateItemFormat(const ZVOrderItemPtr &line);
    // Fetches a command URL of a store message; delivers true.
    void confirmPurchase(const QString &url);
    // One QVariantList of cart lines per page, refreshed from each answer.
    void chartOrderItems();
    void releaseOrderItems();
    void trackOrderItems();
    // The cart totals: one ZVOrder (all counts 0 when the answer holds none).
    void orderDetails();
    // One QVariantList of ZVDownload per page, refreshed from each answer (the download
    // engine's own state on a held record stays).
    void availableDownloads();
    void downloadedDownloads();
    void redownloadDownloads();
    // The download record with its fresh "downloadUrl".
    void URLForDownload(const ZVDownloadPtr &download);

protected:
    // The account's password and session cookie travel on every hop only where the first
    // URL may take them.
    bool carriesCredentials() const override { return true; }
    std::shared_ptr<ZVAccessor> newInstance(ZVAccessorDelegate *delegate, bool async,
                                            bool postOnMainThread) const override;
    void main() override;

private:
    void get(const QString &url, const QString &handler, const QString &operation, int errorCode);
    void post(const QString &url, const QString &body, const QString &handler,
              const QString &operation, int errorCode);
    void handleLoginResponse();
    void handleConfirmation();
    void handleSubscriptionsResponse();
    void handleChartOrderItemsResponse();
    void handleReleaseOrderItemsResponse();
    void handleTrackOrderItemsResponse();
    void handleOrderDetailsResponse();
    void handleDownloadsResponse();
    void handleURLForDownloadResponse();
};
