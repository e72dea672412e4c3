#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace zv::test {

// One request the sample store received.
struct RecordedRequest
{
    QString method;
    QString path;                              // without the query, still percent-encoded as sent
    QString query;                             // the raw query text (no "?")
    QList<QPair<QString, QString>> queryItems; // decoded, in order
    QList<QPair<QString, QString>> headers;    // in order, repeated names kept
    QByteArray body;
    QString host; // the Host header

    // First value of a header (name without regard to case); null when absent.
    QString header(const QString &name) const;
    QStringList headerValues(const QString &name) const;
    bool hasHeader(const QString &name) const { return !header(name).isNull(); }
    // First decoded value of a query parameter; null when absent.
    QString queryValue(const QString &name) const;
    // The body read as a form (application/x-www-form-urlencoded), decoded; null when absent.
    QString formValue(const QString &name) const;
};

// A switch changes the sample store's answers to the matching requests: for the next `count`
// of them (-1: until cleared), on `path` (exact, or a prefix when it ends in "*"; empty:
// every route but the control routes). Unset fields leave the answer as the route makes it.
struct SampleStoreSwitch
{
    QString path;
    int count = -1;

    std::optional<int> status;          // answer with this status (the body stays)
    std::optional<QString> contentType; // answer with this Content-Type
    std::optional<QByteArray> body;     // answer with exactly this body
    bool malformedXml = false;          // broken markup inside an otherwise good answer
    bool noResult = false;              // a success envelope without a result element
    bool noMsg = false;                 // an envelope without a msg element
    bool gzip = false;                  // the body gzip-compressed (Content-Encoding: gzip)
    // Answer with a store message envelope instead of a result.
    struct Message
    {
        QString type = QStringLiteral("error");
        QString name;
        QString internalMsg;
        QString displayHeader;
        QString displayMsg;
        QList<QPair<QString, QString>> commands; // buttonName, callUrl
    };
    std::optional<Message> message;
    // Send the body in chunks of slowChunk bytes with slowPause seconds between them.
    int slowChunk = 0;
    double slowPause = 0;
    // Wait this long before sending anything.
    double delay = 0;
    // Close the connection after this many body bytes (the full length is announced).
    std::optional<int> cutAfter;
    // Redirect (302 unless status is set to another 3xx) to the same path and query on
    // another host name ("localhost" or "127.0.0.1"), or to redirectUrl as given.
    QString redirectHost;
    QString redirectUrl;

    // Further fields for switches of later routes, merged in as they stand.
    QJsonObject extra;

    QJsonObject toJson() const;
};

// Launches the sample store (tools/sample-store) with Debian's Python on a free loopback
// port, talks to its control routes, and stops it when destroyed (or when this process ends,
// as the store exits when its standard input closes).
class SampleStore
{
public:
    // extraArguments go to the server as they stand (later: catalogue seed and size). With
    // "--tls-cert" and "--tls-key" it speaks HTTPS with that certificate; the control routes
    // below are then out of reach (the client rightly refuses the certificate).
    explicit SampleStore(QStringList extraArguments = {});
    ~SampleStore();
    SampleStore(const SampleStore &) = delete;
    SampleStore &operator=(const SampleStore &) = delete;

    // One store for the whole test binary, started on first use (a failure to start fails
    // the calling test through the returned store's isRunning()).
    static SampleStore &shared();

    // Starts the server and waits for its port; false with *error on failure.
    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const { return _pid > 0 && _port > 0; }

    int port() const { return _port; }
    // "http://127.0.0.1:<port>", or with the given host name ("localhost").
    QString baseUrl(const QString &host = QStringLiteral("127.0.0.1")) const;
    // baseUrl(host) followed by pathAndQuery ("/catalog/test/items?count=3").
    QUrl url(const QString &pathAndQuery, const QString &host = QStringLiteral("127.0.0.1")) const;

    // Every request received since the last reset (control routes not included), in order.
    QList<RecordedRequest> requests() const;
    // The most recent of them on path (all paths when empty); a null method when none.
    RecordedRequest lastRequest(const QString &path = {}) const;
    void clearRequests();
    // Clears the record and every switch, and the account back to its default.
    void reset();

    bool addSwitch(const SampleStoreSwitch &sw);
    void clearSwitches();

    // The identifiers of the catalogue's fixtures ("/__control/catalogue"); empty on failure.
    QJsonObject catalogue() const;

    // The account the log-in route accepts (default: "dj" / "secret").
    bool setAccount(const QString &username, const QString &password);

    // Buys the tracks for the account: new available downloads, whose files are padded to
    // exactly fileSize bytes when it is above 0. Answers the downloads' identifiers.
    QList<qint64> purchase(const QList<qint64> &trackIds, qint64 fileSize = 0);
    // A few identifiers of each kind of the catalogue ("tracksSample", "releaseTracks", ...).
    QJsonObject catalogueFixtures() const;
    // Any control route below /__control (tools/sample-store/README.md), with a JSON body
    // when one is given: the JSON answer, empty when the route failed.
    QJsonObject controlRoute(const QByteArray &method, const QString &path,
                             const QJsonObject &body = {}) const;

private:
    QByteArray control(const QByteArray &method, const QString &path,
                       const QByteArray &body = {}) const;

    QStringList _arguments;
    qint64 _pid = -1;
    int _stdinFd = -1;
    int _port = 0;
};

} // namespace zv::test
