#pragma once

#include "ZVArtworkProvider.h"
#include "ZVArtworkSearchResult.h"
#include "ZVAudioFileMetadata.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>

class ZVArtworkSearcher;

namespace zv {
class OperationQueue;
}

// The receiver of a searcher's results, on the main thread: once per service and search,
// with an empty list when the service failed or found nothing. The delegate is a QObject
// that also derives from this class.
class ZVArtworkSearcherDelegate
{
public:
    virtual ~ZVArtworkSearcherDelegate() = default;
    virtual void artworkSearcherDidFinishWithResults(ZVArtworkSearcher *searcher,
                                                     const QList<ZVArtworkSearchResultPtr> &results,
                                                     int source)
        = 0;
    // Just before the (empty) results of a service that was not searched because a setting
    // it needs is empty (its address, key or secret).
    virtual void artworkSearcherSourceIsNotSetUp(ZVArtworkSearcher *, int) {}
};

// Finds cover candidates for one record's album on four services side by side, each a
// provider of its own: the store (ZVStoreArtworkProvider), Discogs (ZVDiscogsArtworkProvider),
// the online retailer (ZVRetailerArtworkProvider) and Last.fm (ZVLastFmArtworkProvider),
// asked in that order. Each request runs as one operation on the artwork search queue and
// its provider's completion signal brings the candidates to the main thread, where they reach
// the delegate unless the searcher was cancelled or is gone.
//
// Made, started, cancelled and destroyed on the main thread. cancel() also stops the
// transfers in flight; there is no restart (a new search is a new searcher).
class ZVArtworkSearcher : public QObject
{
    Q_OBJECT

public:
    // delegate: a back reference; it must derive from ZVArtworkSearcherDelegate.
    ZVArtworkSearcher(const ZVAudioFileMetadataPtr &metadata, QObject *delegate);
    ~ZVArtworkSearcher() override;

    ZVAudioFileMetadataPtr metadata() const { return _metadata; }
    QObject *delegate() const { return _delegate.data(); }
    void setDelegate(QObject *delegate) { _delegate = delegate; }

    // Asks each provider in turn (store, Discogs, retailer, Last.fm) to start its search.
    void start();
    void cancel();
    // Before start(): shortens the 30 s of each service request (for tests).
    void setRequestTimeout(std::chrono::milliseconds timeout) { _context.requestTimeout = timeout; }
    bool isCancelled() const { return _context.isCancelled(); }

    // The providers, in the order they are asked.
    QList<ZVArtworkProviderPtr> providers() const { return _providers; }

    // The queue every searcher's operations run on (made on first use, never destroyed).
    static zv::OperationQueue &searchQueue();

    // The largest of the candidates, or null.
    static ZVArtworkSearchResultPtr largest(QList<ZVArtworkSearchResultPtr> candidates);
    // A URL of an image or a service root that may be fetched: absolute http or https.
    static bool isFetchableUrl(const QUrl &url);
    // The limits of a result's image, read from its header before anything is decoded.
    static constexpr int kMaxResultImageSide = 6000;
    static constexpr qint64 kMaxResultImagePixels = 24 * 1000 * 1000;
    // A result's image from its bytes: null when they are no image or one past the limits.
    static QImage decodeResultImage(const QByteArray &bytes);
    // The URL as a log line may show it: no query, no user information.
    static QString urlForLog(const QUrl &url);

private:
    void deliver(const QList<ZVArtworkSearchResultPtr> &results, int source, bool setUp);

    ZVAudioFileMetadataPtr _metadata;
    QPointer<QObject> _delegate;
    ZVArtworkSearchContext _context;
    QList<ZVArtworkProviderPtr> _providers;
    bool _started = false;
};
