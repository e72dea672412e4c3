/*
 * Starts one sample store on first use and redirects the store client to it, by writing its base
 * URL into the standard defaults and the request builder. After that, the two fetch helpers load a
 * release or chart through an accessor whose delegate is a local collector, and hand back the
 * first result as an object. The client has to be pointed at a running store before a fetch,
 * because the accessors take no address themselves.
 */
#pragma once

// The store client pointed at a sample store of the test binary's own, for the panes that
// load their details and the manager's searches.
#include "ZVKeyValue.h"
#include "ZVPlayedTransformer.h"
#include "ZVRelease.h"
#include "ZVReleaseAccessor.h"
#include "ZVChart.h"
#include "ZVChartAccessor.h"
#include "ZVRequestBuilder.h"
#include "ZVValueTransformers.h"
#include "UnviewedTransformer.h"
#include "ZVOfInterestPlayedTransformer.h"
#include "ZVOfInterestTransformer.h"

#include "foundation/UserDefaults.h"
#include "support/SampleStore.h"
#include "ui/ValueTransformer.h"

#include <QObject>

namespace ofinterest_test {

// A function-local static holds the store, so the arguments count only on the call that first
// creates it; later calls get the same one, started again if it has stopped.
inline zv::test::SampleStore &sampleStore(const QStringList &arguments = {})
{
    static zv::test::SampleStore store(arguments);
    if (!store.isRunning())
        store.start();
    return store;
}

inline void pointClientAt(zv::test::SampleStore &store)
{
    zvInstallKeyPathAccessor();
    zvRegisterKitValueTransformers();
    zv::ValueTransformer::setValueTransformer(std::make_shared<ZVPlayedTransformer>(),
                                              QStringLiteral("ZVPlayedTransformer"));
    zv::ValueTransformer::setValueTransformer(std::make_shared<UnviewedTransformer>(),
                                              QStringLiteral("UnviewedTransformer"));
    zv::ValueTransformer::setValueTransformer(std::make_shared<ZVOfInterestPlayedTransformer>(),
                                              QStringLiteral("ZVOfInterestPlayedTransformer"));
    zv::ValueTransformer::setValueTransformer(std::make_shared<ZVOfInterestTransformer>(),
                                              QStringLiteral("ZVOfInterestTransformer"));
    auto &defaults = zv::UserDefaults::standard();
    for (const char *key : {"apiUrl", "defaultUrl", "secureUrl", "dataUrl", "mediaUrl"})
        defaults.setString(store.baseUrl(), QString::fromLatin1(key));
    defaults.setString(QStringLiteral("42"), QStringLiteral("territoryId"));
    ZVRequestBuilder::setStoreWebSiteAddress(store.baseUrl());
}

class Collector : public QObject, public ZVAccessorDelegate
{
public:
    void requestDidFinish(ZVAccessor *, const QVariant &result, const QString &) override
    {
        results.append(result);
    }
    // A failure leaves the results empty, which the fetch helpers turn into a null pointer.
    void requestDidFail(ZVAccessor *, const zv::Error &, const QString &) override {}
    QVariantList results;
};

inline ZVReleasePtr fetchRelease(qint64 identifier)
{
    Collector collector;
    ZVReleaseAccessor accessor(&collector, false, false);
    // The results are read right after this call with no event loop pass between, so only an
    // answer delivered before it returns is seen.
    accessor.releaseDetailsWithIdentifier(identifier);
    return collector.results.isEmpty() ? nullptr
                                       : zvObjectFromVariant<ZVRelease>(collector.results.first());
}

inline ZVChartPtr fetchChart(qint64 identifier)
{
    // The chart accessor takes an object instead of a number, so a stub with just the identifier
    // is enough.
    auto stub = std::make_shared<ZVChart>();
    stub->setIdentifier(identifier);
    Collector collector;
    ZVChartAccessor accessor(&collector, false, false);
    accessor.chartDetails(stub);
    return collector.results.isEmpty() ? nullptr
                                       : zvObjectFromVariant<ZVChart>(collector.results.first());
}

} // namespace ofinterest_test
