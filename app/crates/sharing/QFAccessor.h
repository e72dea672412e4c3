#pragma once

#include "desktop/KeychainSetting.h"
#include "foundation/Error.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <memory>

class QFAccessor;

// The error domain of the crate-sharing client: the HTTP status of a failed answer, 101 for
// an answer that is no JSON object, the service's own "error" code, or 100 when the client
// is not set up (no service URL or no valid signing key) and nothing was sent.
inline constexpr QLatin1StringView QFErrorDomain{"com.quillfen.ErrorDomain"};
inline constexpr qint64 QFInvalidResponseError = 101;
inline constexpr qint64 QFNotConfiguredError = 100;
// The longest answer read: a share's link and expiry are a few hundred bytes, and a fetched
// crate document of the largest crate an import takes about a megabyte. A longer answer ends
// the transfer as a transport failure.
inline constexpr qint64 QFMaxAnswerBytes = 4 * 1024 * 1024;

// Receives the one answer of a request, on the main thread.
class QFAccessorDelegate
{
public:
    virtual ~QFAccessorDelegate();
    virtual void qfAccessorDidFinish(QFAccessor *accessor, const QVariantMap &result);
    virtual void qfAccessorDidFail(QFAccessor *accessor, const zv::Error &error);
};

// One request to the crate-sharing service: fetch, share or update a crate document. The
// result holds the answer's entries the crates read ("id", "url", "validUntil", "content"). The
// request is built on the calling thread and signed and sent on the client's queue; exactly
// one delegate message follows on the main thread unless the client was cancelled first. The
// settings "crateSharingUrl" (base URL) and "crateSharingKey" (40 lower-case hexadecimal
// characters, whose text bytes are the HMAC key; kept in the keyring) say where and how. Posts carry the JSON
// document and its signature as form fields. Neither key, signature nor form body is ever
// logged. The queued operation keeps the client alive until its answer is dispatched.
class QFAccessor : public std::enable_shared_from_this<QFAccessor>
{
public:
    static std::shared_ptr<QFAccessor> create(QFAccessorDelegate *delegate);
    ~QFAccessor();

    // GET base/crates/<identifier>.
    void crateWithIdentifier(const QString &identifier);
    // POST base/crates with the document.
    void shareCrate(const QVariantMap &document);
    // POST base/crates/<identifier> with the document.
    void updateCrate(const QVariantMap &document, const QString &identifier);
    // No delegate message follows any more.
    void cancel();

    // Main thread only, like the delegate messages.
    QFAccessorDelegate *delegate() const { return _delegate; }
    void setDelegate(QFAccessorDelegate *delegate) { _delegate = delegate; }
    QVariant userInfo() const { return _userInfo; }
    void setUserInfo(const QVariant &userInfo) { _userInfo = userInfo; }
    QString userAgent() const { return _userAgent; }
    void setUserAgent(const QString &userAgent) { _userAgent = userAgent; }
    QString operation() const { return _operation; }
    bool isRunning() const { return _running; }
    bool isCancelled() const { return _cancelled; }

    // Base64 of HMAC-SHA-256, under the key's text bytes, of Base64 of the content.
    static QString signatureForContent(const QByteArray &content, const QByteArray &key);
    // Whether the text is a usable signing key (40 lower-case hexadecimal characters).
    static bool isValidKey(const QString &key);
    // Percent-encoding of the text's UTF-8 bytes except letters, digits and "-._~".
    static QByteArray escapedArgument(const QString &text);
    // Where the signing key lives: the keyring (a value in the settings file is read first).
    static zv::KeychainSetting signingKeySetting();

private:
    explicit QFAccessor(QFAccessorDelegate *delegate);

    struct Request
    {
        QByteArray method;
        QByteArray url;
        QByteArray json; // the document a post sends, signed on the queue
    };
    void post(const QVariantMap &document, const QString &path);
    void send(Request request);
    void processRequest(const Request &request);
    void dispatchError(const zv::Error &error);
    void dispatchResult(const QVariantMap &result);
    bool checkSetUp(QString *base);
    static zv::Error notSetUpError(const QString &what);
    bool checkIdentifier(const QString &identifier);

    QFAccessorDelegate *_delegate = nullptr;
    QVariant _userInfo;
    QString _userAgent;
    QString _operation;
    std::atomic<bool> _running{false};
    std::atomic<bool> _cancelled{false};
};
