#pragma once

#include "ZVArtworkSearchResult.h"

#include "foundation/Error.h"
#include "foundation/XmlNode.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class ZVAudioFileMetadata;

namespace zv {
class OperationQueue;
}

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

// One service the searcher asks for cover candidates: its name and source number, the
// settings it needs, its request (search(), run on a search thread) and one completion
// signal per request, on the main thread. The searcher owns its providers; a request that is
// still running keeps its provider alive until its signal has gone out. Answers are hostile
// input: bounded in size and time, parsed leniently, and only http and https URLs are kept.
class ZVArtworkProvider : public QObject, public std::enable_shared_from_this<ZVArtworkProvider>
{
    Q_OBJECT

public:
    ZVArtworkProvider(ZVArtworkSourceNumber source, const QString &name);

    ZVArtworkSourceNumber source() const { return _source; }
    // The service's name, as the sources outline titles its row.
    QString name() const { return _name; }

    // Runs the request as one operation on the queue; searchFinished follows exactly once,
    // on the main thread, unless the context is cancelled by then. Main thread.
    void startSearch(const ZVArtworkSearchContext &context, zv::OperationQueue &queue);

    // Whether the context holds what the search needs (the store needs nothing).
    virtual bool isSetUp(const ZVArtworkSearchContext &context) const;
    // The service's search, on a search thread; it never fails: a failure is logged and gives
    // what was gathered (usually nothing).
    virtual QList<ZVArtworkSearchResultPtr> search(const ZVArtworkSearchContext &context) const
        = 0;

Q_SIGNALS:
    // The candidates of one request; setUp false when the service was not searched because a
    // setting it needs is empty (its address, key or secret).
    void searchFinished(const QList<ZVArtworkSearchResultPtr> &results, bool setUp);

protected:
    // Completes the context on the search thread before isSetUp is asked (the retailer's
    // secret key, which the keyring may first have to unlock).
    virtual void prepare(ZVArtworkSearchContext &context) const;

    // A GET with the search headers (User-Agent, Accept-Encoding gzip, Referer) and the
    // context's time-out; the body of a 2xx answer, or nothing (logged) for a failure,
    // another status or a cancel.
    static std::optional<QByteArray> sendRequest(const QUrl &url,
                                                 const ZVArtworkSearchContext &context,
                                                 bool withSearchHeaders = true);
    // A root and an already escaped path and query as one URL; invalid when the root is no
    // http or https URL.
    static QUrl urlBelowRoot(const QString &root, const QString &pathAndQuery);
    // The root without blanks and trailing slashes.
    static QString trimmedRoot(const QString &root);
    // The image URL of a candidate: absolute http or https, else none.
    static QUrl imageUrl(const QString &text);
    // "{w,h}" read as the platform reads a size: a text that is no number counts as 0.
    static QSizeF sizeFromTexts(const QString &width, const QString &height);
    // The trimmed text of the first node the query selects, or "".
    static QString firstText(const zv::XmlNode &context, const QString &xpath,
                             zv::Error *error);
    // "[ZVArtworkSearcher] (step): message".
    static void logFailure(const QString &step, const QString &message);

private:
    ZVArtworkSourceNumber _source;
    QString _name;
};

using ZVArtworkProviderPtr = std::shared_ptr<ZVArtworkProvider>;
