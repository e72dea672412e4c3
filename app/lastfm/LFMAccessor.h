#pragma once

#include "LFMArtist.h"

#include "foundation/Error.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>

#include <atomic>
#include <memory>

class LFMAccessor;

namespace zv {
class OperationQueue;
struct HttpRequest;
}

// The receiver of a Last.fm client's answers. The delegate must also be a QObject; it is
// held as a back reference and never messaged once destroyed.
class LFMAccessorDelegate
{
public:
    virtual ~LFMAccessorDelegate() = default;
    // result: an LFMArtistPtr (artistWithName), an LFMArtistList (similarArtistsToArtist), an
    // LFMEventList (eventsForArtist) or an LFMImageList (imagesForArtist).
    virtual void lfmAccessorDidFinish(LFMAccessor *accessor, const QVariant &result) = 0;
    virtual void lfmAccessorDidFail(LFMAccessor *accessor, const zv::Error &error) = 0;
};

// A Last.fm API client. Each request method returns at once; the request runs on the client's
// own queue, one at a time, with a 30 s time-out and only a User-Agent header; the JSON reply
// becomes model objects there and the answer is handed to the main thread without waiting.
// operation() names the request whose answer is being delivered. After cancel() nothing more
// reaches the delegate, and a transfer under way is stopped.
//
// The roots and the key are the user defaults below. Without a key a request fails at once.
// URLs carrying the key are never logged. Main thread only, apart from its own queue.
class LFMAccessor : public QObject
{
    Q_OBJECT

public:
    static inline const QString kApiRootKey = QStringLiteral("lastfmApiRoot");
    static inline const QString kWebRootKey = QStringLiteral("lastfmWebRoot");
    static inline const QString kApiKeyKey = QStringLiteral("lastfmApiKey");
    // The reply was not JSON.
    static constexpr int kInvalidResponseError = 100;
    // No API key is set (the service's own code for an invalid key).
    static constexpr int kMissingApiKeyError = 10;
    static constexpr int kTimeoutMs = 30000;
    // A reply is a few kilobytes (a biography, ten similar artists, a page of events or
    // pictures); a longer one ends the transfer as a transport failure.
    static constexpr qint64 kMaxReplyBytes = 1024 * 1024;
    explicit LFMAccessor(LFMAccessorDelegate *delegate = nullptr, QObject *parent = nullptr);
    ~LFMAccessor() override;

    void artistWithName(const QString &name);
    void similarArtistsToArtist(const LFMArtistPtr &artist);
    void eventsForArtist(const LFMArtistPtr &artist);
    void imagesForArtist(const LFMArtistPtr &artist);

    void cancel();
    bool isCancelled() const { return _state->cancelled.load(); }
    bool isRunning() const { return _state->running.load(); }

    LFMAccessorDelegate *delegate() const;
    void setDelegate(LFMAccessorDelegate *delegate);
    QVariant userInfo() const { return _userInfo; }
    void setUserInfo(const QVariant &userInfo) { _userInfo = userInfo; }
    QString operation() const { return _operation; }
    QString userAgent() const { return _userAgent; }
    // The time-out of this accessor's later requests; 0 restores kTimeoutMs.
    void setTimeout(int milliseconds) { _timeoutMs = milliseconds > 0 ? milliseconds : kTimeoutMs; }

    // The request URL of a method ("artist.getinfo") for a name: the API root, "/2.0/" and the
    // query, the name percent-escaped except for unreserved characters.
    static QUrl requestUrl(const QString &method, const QString &name, const QString &apiKey,
                           const QString &apiRoot, bool withLimit = false);
    // The result of a parsed reply for one operation ("artistWithName:", ...).
    static QVariant resultForReply(const QString &operation, const QVariantMap &reply,
                                   const QString &webRoot);
    // The result of a reply body, or the failure it stands for (not JSON, or the service's
    // own error). Only the entry the operation reads is made into values.
    static QVariant resultForReplyBody(const QString &operation, const QByteArray &body,
                                       const QString &webRoot, zv::Error *error);

private:
    // What the client shares with its queue: the flags, and the processing step that runs
    // there (queue dispatch holds the state until the step has returned).
    struct State
    {
        std::atomic<bool> cancelled{false};
        std::atomic<bool> running{false};

        // Sends the request, makes the reply the operation's result and hands the answer to
        // the client on the main thread without waiting.
        void processRequest(const zv::HttpRequest &request, const QString &operation,
                            const QString &webRoot, QPointer<LFMAccessor> client);
    };

    void request(const QString &operation, const QString &method, const QString &name,
                 bool withLimit);
    void deliver(const QString &operation, const QVariant &result, const zv::Error &error);

    QPointer<QObject> _delegateObject;
    LFMAccessorDelegate *_delegate = nullptr;
    QVariant _userInfo;
    QString _operation;
    QString _userAgent;
    int _timeoutMs = kTimeoutMs;
    std::shared_ptr<State> _state;
    std::unique_ptr<zv::OperationQueue> _queue;
};
