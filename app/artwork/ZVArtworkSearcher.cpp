/*
 * Runs one album's search over four providers and passes what they find to a delegate. The
 * constructor derives the search context from the record and ties each provider's completion
 * signal to deliver(); start() then gives the context and the shared queue to each provider.
 * cancel() sets a flag in that context, which deliver() checks too, so results that arrive late go
 * nowhere. The static helpers vet addresses, decode pictures and choose the largest candidate.
 */
#include "ZVArtworkSearcher.h"

#include "ZVDiscogsArtworkProvider.h"
#include "ZVLastFmArtworkProvider.h"
#include "ZVRetailerArtworkProvider.h"
#include "ZVStoreArtworkProvider.h"

#include "ZVImageLoader.h"

#include "foundation/OperationQueue.h"

#include <algorithm>

ZVArtworkSearcher::ZVArtworkSearcher(const ZVAudioFileMetadataPtr &metadata, QObject *delegate)
    : _metadata(metadata)
    , _delegate(delegate)
    , _providers{std::make_shared<ZVStoreArtworkProvider>(),
                 std::make_shared<ZVDiscogsArtworkProvider>(),
                 std::make_shared<ZVRetailerArtworkProvider>(),
                 std::make_shared<ZVLastFmArtworkProvider>()}
{
    if (_metadata)
        _context = ZVArtworkSearchContext::forMetadata(*_metadata);
    // The source number is copied into the lambda, so deliver() can tell the services apart. With
    // the searcher as the context object, Qt drops the connection when the searcher is destroyed.
    for (const ZVArtworkProviderPtr &provider : std::as_const(_providers)) {
        const int source = provider->source();
        connect(provider.get(), &ZVArtworkProvider::searchFinished, this,
                [this, source](const QList<ZVArtworkSearchResultPtr> &results, bool setUp) {
                    deliver(results, source, setUp);
                });
    }
}

ZVArtworkSearcher::~ZVArtworkSearcher()
{
    // Running searches end their transfers and their results are dropped.
    cancel();
}

zv::OperationQueue &ZVArtworkSearcher::searchQueue()
{
    // Four operations per search; a cancelled search ends its transfers at once, so a few
    // searches in a row never wait for one another.
    static zv::OperationQueue *queue = new zv::OperationQueue(
        std::max(8, zv::OperationQueue::defaultMaxConcurrentOperationCount()),
        QStringLiteral("artwork-search"));
    return *queue;
}

void ZVArtworkSearcher::start()
{
    // Without a record nothing starts, and the delegate then hears nothing. _started is not reset
    // by cancel(), so a cancelled searcher stays finished.
    if (_started || !_metadata)
        return;
    _started = true;
    for (const ZVArtworkProviderPtr &provider : std::as_const(_providers))
        provider->startSearch(_context, searchQueue());
}

void ZVArtworkSearcher::cancel()
{
    _context.cancelled->store(true);
}

void ZVArtworkSearcher::deliver(const QList<ZVArtworkSearchResultPtr> &results, int source,
                                bool setUp)
{
    // A provider's signal comes only while the search is not cancelled; the check is made
    // again here, where the flag is written.
    auto *delegate = dynamic_cast<ZVArtworkSearcherDelegate *>(_delegate.data());
    // The delegate is null here when its object has been destroyed or does not derive from
    // ZVArtworkSearcherDelegate.
    if (!delegate || isCancelled())
        return;
    // The notice is an addition, not a replacement: the results call below follows it.
    if (!setUp)
        delegate->artworkSearcherSourceIsNotSetUp(this, source);
    delegate->artworkSearcherDidFinishWithResults(this, results, source);
}

bool ZVArtworkSearcher::isFetchableUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QImage ZVArtworkSearcher::decodeResultImage(const QByteArray &bytes)
{
    return ZVImageLoader::decodePicture(bytes, kMaxResultImageSide, kMaxResultImagePixels);
}

QString ZVArtworkSearcher::urlForLog(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
}

ZVArtworkSearchResultPtr ZVArtworkSearcher::largest(QList<ZVArtworkSearchResultPtr> candidates)
{
    if (candidates.isEmpty())
        return nullptr;
    // The list is a copy, so the caller's order stays. The stable sort lets the earlier of two
    // equal sizes win.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const ZVArtworkSearchResultPtr &a, const ZVArtworkSearchResultPtr &b) {
                         return a->compareImageSize(*b) < 0;
                     });
    return candidates.first();
}
