#pragma once

#include "ZVArtworkSearchResult.h"
#include "ZVAudioFileMetadata.h"

#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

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

// What one search needs, read from the user defaults on the main thread when it starts, so
// that the search threads read no settings and no record the main thread may change.
struct ZVArtworkSearchContext
{
    // Title: the album title, else the track title; artist: the album artist, else empty.
    QString title;
    QString artist;
    // The record's own album title, which an exact match equals.
    QString albumTitle;

    QString storeRoot; // "apiUrl" of the store client (the store search reads it itself)
    QString discogsRoot;
    QString discogsKey;
    QString lastFmRoot;
    QString lastFmKey;
    QString retailerEndpoint;
    QString retailerKeyId;
    QString retailerSecret; // decoded, read on the retailer's search thread; never logged
    QString associateTag;
    QString userAgent;
    QString referer;

    // Of each request to Discogs, Last.fm and the retailer (the store client has its own).
    std::chrono::milliseconds requestTimeout{30000};

    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);

    bool isCancelled() const { return cancelled->load(); }
    // "title artist": the text of the store and Discogs searches (it ends in a blank when
    // there is no artist).
    QString titleAndArtist() const { return title + QLatin1Char(' ') + artist; }

    static ZVArtworkSearchContext forMetadata(const ZVAudioFileMetadata &metadata);
};

// Finds cover candidates for one record's album on four services side by side: the store
// (its search), Discogs (release search, then up to 10 release documents), Last.fm
// (album.search) and the online retailer (a signed product search). Each service runs as one
// operation on the artwork search queue and hands its candidates to the main thread, where
// they reach the delegate unless the searcher was cancelled or is gone. Answers are hostile
// input: bounded in size and time, parsed leniently, and only http and https URLs are kept.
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

    // Adds the four searches (store, Discogs, retailer, Last.fm) to the queue.
    void start();
    void cancel();
    // Before start(): shortens the 30 s of each service request (for tests).
    void setRequestTimeout(std::chrono::milliseconds timeout) { _context.requestTimeout = timeout; }
    bool isCancelled() const { return _context.isCancelled(); }

    // The queue every searcher's operations run on (made on first use, never destroyed).
    static zv::OperationQueue &searchQueue();

    // Whether the context holds what the service's search needs (the store needs nothing).
    static bool isSetUp(const ZVArtworkSearchContext &context, int source);

    // The four service searches, each run on a search thread; they never fail: a failure is
    // logged and gives what was gathered (usually nothing).
    static QList<ZVArtworkSearchResultPtr> searchTrackmoor(const ZVArtworkSearchContext &context);
    static QList<ZVArtworkSearchResultPtr> searchDiscogs(const ZVArtworkSearchContext &context);
    static QList<ZVArtworkSearchResultPtr> searchLastFM(const ZVArtworkSearchContext &context);
    static QList<ZVArtworkSearchResultPtr> searchRetailer(const ZVArtworkSearchContext &context);

    // Reading the answers.
    // Releases of one store search page; other objects are skipped.
    static QList<ZVArtworkSearchResultPtr> searchResultsFromStorePage(const QVariantList &page,
                                                                      const QString &albumTitle);
    // The largest complete primary image of a Discogs release (secondary ones when there is
    // no primary one); null when there is none.
    static ZVArtworkSearchResultPtr
    searchResultFromDiscogsReleaseElement(const zv::XmlNode &release, const QString &albumTitle);
    // The release identifier of a Discogs search hit's uri: its last "/" piece, whatever it
    // holds (escaped when it goes into a URL); empty when there is none or it is only dots.
    static QString discogsReleaseIdentifier(const QString &uri);
    static QList<ZVArtworkSearchResultPtr>
    searchResultsFromLastFMDocument(const zv::XmlDocument &document, const QString &albumTitle);
    // One retailer item (elements matched by local name, as the answer uses a default
    // namespace); null without a complete large image.
    static ZVArtworkSearchResultPtr searchResultFromRetailerItem(const zv::XmlNode &item,
                                                                 const QString &albumTitle);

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
    // A GET with the search headers (User-Agent, Accept-Encoding gzip, Referer) and 30 s;
    // the body of a 2xx answer, or nothing (logged) for a failure, another status or a
    // cancel.
    static std::optional<QByteArray> sendRequest(const QUrl &url,
                                                 const ZVArtworkSearchContext &context,
                                                 bool withSearchHeaders = true);

private:
    void deliver(const QList<ZVArtworkSearchResultPtr> &results, int source, bool setUp);

    ZVAudioFileMetadataPtr _metadata;
    QPointer<QObject> _delegate;
    ZVArtworkSearchContext _context;
    bool _started = false;
};
