/*
 * Talks to the crate sharing service over HTTP: fetches a shared crate by its identifier, or posts
 * a crate document as a new share or as an update. A public call checks its input on the caller's
 * thread, then send() queues processRequest() on a shared queue, where the HTTP exchange runs and
 * its answer is judged. dispatchResult() and dispatchError() carry the outcome to the delegate on
 * the main thread. The queued work holds shared pointers to the client, which keep it alive until
 * then.
 */
#include "QFAccessor.h"

#include "foundation/BundleInfo.h"
#include "foundation/Crypto.h"
#include "foundation/HttpClient.h"
#include "foundation/HttpStatus.h"
#include "foundation/Json.h"
#include "foundation/Logging.h"
#include "foundation/OperationQueue.h"
#include "foundation/QueueDispatch.h"
#include "foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUrl>

Q_LOGGING_CATEGORY(lcCrateSharing, "zarvel.cratesharing")

namespace {

constexpr QLatin1StringView kClassName{"QFAccessor"};

// The clients' queue: made on first use, never destroyed (the last client may end on it).
zv::OperationQueue &sharingQueue()
{
    static auto *queue = new zv::OperationQueue;
    return *queue;
}

// Queued on the main thread's event loop from any thread, so that an answer never arrives
// inside the call that started the request.
void onMainThreadLater(std::function<void()> fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

// Three kinds of code share this domain: the client's own, HTTP status codes such as 404, and the
// codes the service sends inside its answers.
zv::Error sharingError(qint64 code, const QString &description)
{
    return zv::Error::withDescription(QFErrorDomain, code, description);
}

} // namespace

QFAccessorDelegate::~QFAccessorDelegate() = default;
void QFAccessorDelegate::qfAccessorDidFinish(QFAccessor *, const QVariantMap &) {}
void QFAccessorDelegate::qfAccessorDidFail(QFAccessor *, const zv::Error &) {}

// The client must belong to a shared_ptr before its first request, because send() and the dispatch
// methods call shared_from_this(), which throws when there is no such owner.
std::shared_ptr<QFAccessor> QFAccessor::create(QFAccessorDelegate *delegate)
{
    return std::shared_ptr<QFAccessor>(new QFAccessor(delegate));
}

QFAccessor::QFAccessor(QFAccessorDelegate *delegate)
    : _delegate(delegate)
    , _userAgent(QStringLiteral("%1/%2").arg(zv::BundleInfo::bundleName(),
                                             zv::BundleInfo::shortVersionString()))
{}

QFAccessor::~QFAccessor() = default;

bool QFAccessor::isValidKey(const QString &key)
{
    // Exactly 40 lowercase hex digits: 39 or 41 characters fail, and so does a capital A. The
    // anchors tie the match to the whole text; a plain $ would also let a trailing newline
    // through.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-f]{40}\\z"));
    return pattern.match(key).hasMatch();
}

QString QFAccessor::signatureForContent(const QByteArray &content, const QByteArray &key)
{
    // The HMAC is taken over the Base64 text of the content, not over its raw bytes, and the
    // digest is then Base64-encoded in turn. Whoever checks a signature must follow the same
    // order.
    return zv::base64String(zv::hmacSha256(key, zv::base64Encode(content)));
}

QByteArray QFAccessor::escapedArgument(const QString &text)
{
    // Escapes everything but letters, digits and - . _ ~, so a slash becomes %2F and a plus %2B.
    // That makes it fit for both a path segment and a form field.
    return QUrl::toPercentEncoding(text);
}

zv::KeychainSetting QFAccessor::signingKeySetting()
{
    return zv::KeychainSetting(zv::BundleInfo::bundleName(), QStringLiteral("crateSharingKey"));
}

zv::Error QFAccessor::notSetUpError(const QString &what)
{
    return sharingError(QFNotConfiguredError,
                        QObject::tr("Crate sharing is not set up: %1.").arg(what));
}

// A false return means the error is already on its way to the delegate, so callers just return.
// The base is written only on success.
bool QFAccessor::checkSetUp(QString *base)
{
    QString url = zv::UserDefaults::standard().stringForKey(QStringLiteral("crateSharingUrl"));
    // Trailing slashes go because the callers append "/crates"; a setting that is empty or all
    // slashes ends up without a host and is refused below.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    const QUrl parsed(url);
    const bool urlOk
        = parsed.isValid() && !parsed.host().isEmpty() && zv::HttpClient::isSupportedUrl(parsed);
    if (!urlOk) {
        dispatchError(notSetUpError(QObject::tr("no service URL")));
        return false;
    }
    *base = url;
    return true;
}

bool QFAccessor::checkIdentifier(const QString &identifier)
{
    // Escaping keeps any other text one path segment; these three would name another one.
    if (identifier.isEmpty() || identifier == QLatin1String(".")
        || identifier == QLatin1String("..")) {
        dispatchError(sharingError(QFInvalidResponseError,
                                   QObject::tr("The share identifier is not valid.")));
        return false;
    }
    return true;
}

void QFAccessor::crateWithIdentifier(const QString &identifier)
{
    _operation = QStringLiteral("crateWithIdentifier:");
    QString base;
    // The || stops at the first failed check, so the delegate hears one error and not two.
    if (!checkIdentifier(identifier) || !checkSetUp(&base))
        return;
    send({QByteArrayLiteral("GET"), base.toUtf8() + "/crates/" + escapedArgument(identifier),
          QByteArray()});
}

void QFAccessor::shareCrate(const QVariantMap &document)
{
    _operation = QStringLiteral("shareCrate:");
    // The null identifier marks a new share; post() tells the two cases apart with isNull().
    post(document, QString());
}

void QFAccessor::updateCrate(const QVariantMap &document, const QString &identifier)
{
    _operation = QStringLiteral("updateCrate:withIdentifier:");
    if (!checkIdentifier(identifier))
        return;
    post(document, identifier);
}

void QFAccessor::post(const QVariantMap &document, const QString &identifier)
{
    QString base;
    if (!checkSetUp(&base))
        return;
    zv::Error error;
    const QByteArray json = zv::writeJson(document, zv::JsonFormat::Compact, &error);
    if (json.isNull()) {
        dispatchError(error);
        return;
    }
    Request request;
    request.method = QByteArrayLiteral("POST");
    request.url = base.toUtf8() + "/crates";
    // A new share goes to /crates, an update of the share abc to /crates/abc.
    if (!identifier.isNull())
        request.url += "/" + escapedArgument(identifier);
    request.json = json;
    if (!identifier.isNull())
        qCInfo(lcCrateSharing).noquote()
            << QStringLiteral("URL: %1").arg(QString::fromUtf8(request.url));
    send(std::move(request));
}

void QFAccessor::send(Request request)
{
    // Set before the work is queued; set afterwards, it could overwrite the false that
    // processRequest() writes when a request ends quickly.
    _running = true;
    // The operation holds the client until its answer has been dispatched.
    zv::performSelector(shared_from_this(), &QFAccessor::processRequest, sharingQueue(),
                        std::move(request));
}

void QFAccessor::processRequest(const Request &request)
{
    // The URL is already percent-encoded and is parsed as such, so a %2F in an identifier is not
    // escaped a second time.
    zv::HttpRequest http(QUrl::fromEncoded(request.url, QUrl::StrictMode), request.method);
    http.headers.set("Accept", "application/json");
    http.headers.set("User-Agent", _userAgent.toUtf8());
    // Only posts are signed, so fetching a crate works without a key.
    if (request.method == "POST") {
        // The key is read here, off the main thread: it lives in the keyring, which may first
        // ask the user to unlock it.
        const QString key = QString::fromUtf8(signingKeySetting().value());
        if (!isValidKey(key)) {
            dispatchError(notSetUpError(QObject::tr("the signing key is missing or invalid")));
            return;
        }
        http.headers.set("Content-type", "application/x-www-form-urlencoded");
        // The signature covers the JSON bytes as they were before escaping. It is escaped too,
        // because Base64 may contain a plus, which a form body would read as a space. The key goes
        // in as its 40 characters of text, not decoded to 20 bytes.
        http.body = "crate=" + escapedArgument(QString::fromUtf8(request.json)) + "&signature="
                    + escapedArgument(signatureForContent(request.json, key.toUtf8()));
    }
    http.maxBodyBytes = QFMaxAnswerBytes;
    // A cancelled request still runs to its end (the service may act on it); only its answer
    // is dropped.
    const zv::HttpResponse response = zv::HttpClient::send(http);
    _running = false;
    if (response.isFailure()) {
        ZV_LOG_CLASS(lcCrateSharing, kClassName, QStringLiteral("processRequest:"),
                     response.error.localizedDescription());
        dispatchError(response.error);
        return;
    }
    // Nothing but 200 is accepted, not even 201 or 204; the status becomes the error's code.
    if (response.statusCode != 200) {
        const QString text = zv::localizedStringForStatusCode(response.statusCode);
        ZV_LOG_CLASS(lcCrateSharing, kClassName, QStringLiteral("processRequest:"), text);
        dispatchError(sharingError(response.statusCode, text));
        return;
    }
    // A header field named "gzip" is not acted on: the transfer already undid any content
    // coding, and compressing the body again would make every such answer unreadable.
    // The document stays in its compact form; values are made only of the entries read.
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    // False both for text that does not parse and for valid JSON of another kind, such as an
    // array; parseError tells the two apart for the log.
    if (!document.isObject()) {
        ZV_LOG_CLASS(lcCrateSharing, kClassName, QStringLiteral("processRequest:"),
                     parseError.error != QJsonParseError::NoError
                         ? parseError.errorString()
                         : QStringLiteral("The answer is no JSON object."));
        dispatchError(
            sharingError(QFInvalidResponseError, QObject::tr("Invalid response received")));
        return;
    }
    const QJsonObject answer = document.object();
    QVariantMap object;
    // Other entries of the answer are ignored. A missing one stays out of the map, which the test
    // for "error" below relies on.
    for (const char *key : {"error", "message", "id", "url", "validUntil", "content"}) {
        const auto found = answer.constFind(QLatin1String(key));
        if (found != answer.constEnd())
            object.insert(QString::fromLatin1(key), found->toVariant());
    }
    // The service can report a failure inside a 200 answer. The presence of the entry decides,
    // whatever its value, even 0 or null.
    if (object.contains(QStringLiteral("error"))) {
        const QVariant value = object.value(QStringLiteral("error"));
        bool ok = false;
        // A number and numeric text both work: 17 and "17" give 17, while "abc" gives 0.
        qint64 code = value.toLongLong(&ok);
        if (!ok)
            code = 0; // a code that is no number
        dispatchError(sharingError(code, object.value(QStringLiteral("message")).toString()));
        return;
    }
    dispatchResult(object);
}

void QFAccessor::dispatchError(const zv::Error &error)
{
    // Cleared here as well, because some errors arise before the HTTP exchange, for instance a
    // missing key.
    _running = false;
    std::shared_ptr<QFAccessor> self = shared_from_this();
    onMainThreadLater([self, error] {
        // Read at delivery on the main thread, so a cancel() that comes after the answer but
        // before this call still drops it.
        if (self->_cancelled || !self->_delegate)
            return;
        self->_delegate->qfAccessorDidFail(self.get(), error);
    });
}

void QFAccessor::dispatchResult(const QVariantMap &result)
{
    // The copy held by the lambda keeps the client alive until delivery, even if its owner has let
    // go of it. _running needs no change here, since processRequest() cleared it before judging
    // the answer.
    std::shared_ptr<QFAccessor> self = shared_from_this();
    onMainThreadLater([self, result] {
        if (self->_cancelled || !self->_delegate)
            return;
        self->_delegate->qfAccessorDidFinish(self.get(), result);
    });
}

void QFAccessor::cancel()
{
    // Does not take the request off the queue; the flag is looked at when an outcome is about to
    // reach the delegate, and a result and an error are dropped alike.
    _cancelled = true;
    _running = false;
}
