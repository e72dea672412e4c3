/*
 * Aims the artwork searches at the sample store and gathers what they deliver. The store's
 * catalogue, fetched over HTTP, supplies the retailer credentials, which go into the shared user
 * defaults beside the service addresses. A test sets these defaults before it starts a search, and
 * drains the queue before it reads the recorder.
 */
#include "ArtworkSearchTestSupport.h"

#include "ArtworkDefaults.h"
#include "SignedAwsSearchRequest.h"

#include "foundation/Gzip.h"
#include "foundation/HttpClient.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace artworktest {

QJsonObject artworkFixtures()
{
    static QJsonObject fixtures;
    // Only a non-empty object is kept: a failed fetch or unparsable body leaves it empty, so the
    // next call asks the store again.
    if (!fixtures.isEmpty())
        return fixtures;
    zv::test::SampleStore &store = zv::test::SampleStore::shared();
    const zv::HttpResponse answer
        = zv::HttpClient::send(zv::HttpRequest(store.url(QStringLiteral("/__control/catalogue"))));
    fixtures
        = QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("artwork")).toObject();
    return fixtures;
}

void pointSearchesAtSampleStore()
{
    zv::test::SampleStore &store = zv::test::SampleStore::shared();
    // A fatal assertion returns from this function alone, so with the store stopped the defaults
    // stay untouched while the caller carries on.
    ASSERT_TRUE(store.isRunning());
    const QJsonObject fixtures = artworkFixtures();
    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    defaults.registerDefaults(ZVArtworkDefaults::factoryDefaults());
    defaults.setString(store.baseUrl(), QStringLiteral("apiUrl"));
    defaults.setString(store.baseUrl() + QStringLiteral("/discogs"),
                       ZVArtworkDefaults::kDiscogsUrl);
    defaults.setString(QStringLiteral("0123456789"), ZVArtworkDefaults::kDiscogsApiKey);
    defaults.setString(store.baseUrl() + QStringLiteral("/lastfm"), ZVArtworkDefaults::kLastFmUrl);
    defaults.setString(QStringLiteral("0123456789abcdef0123456789abcdef"),
                       ZVArtworkDefaults::kLastFmApiKey);
    defaults.setString(store.baseUrl(), SignedAwsSearchRequest::kEndpointDefaultsKey);
    defaults.setString(fixtures.value(QStringLiteral("retailerKeyId")).toString(),
                       SignedAwsSearchRequest::kAccessKeyIdDefaultsKey);
    defaults.setObject(
        zv::zlibData(fixtures.value(QStringLiteral("retailerSecret")).toString().toUtf8()),
        SignedAwsSearchRequest::kSecretKeyDefaultsKey);
}

QList<SearchRecorder::Delivery> SearchRecorder::of(int source) const
{
    QList<Delivery> found;
    for (const Delivery &delivery : deliveries) {
        if (delivery.source == source)
            found.append(delivery);
    }
    return found;
}

void drainSearches()
{
    ZVArtworkSearcher::searchQueue().waitUntilAllOperationsAreFinished();
    // The searches must end first, as they queue the calls this loop runs; spun earlier, it could
    // miss late deliveries.
    zv::test::spinEventLoop(std::chrono::milliseconds(20));
}

} // namespace artworktest
