#pragma once

#include "ZVModelTypes.h"
#include "foundation/Error.h"
#include "foundation/HttpClient.h"
#include "foundation/Operation.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

// One file transfer, run as an operation on the downloads queue: it streams the answer's
// body into a temporary file beside its final name ("name.mp3.part", or "name.mp3-1.part"
// when that is taken; created exclusively, never through a link, and recorded in the
// engine's journal of temporary files while it exists), checks that the file is as long as
// the store announced (an answer announcing another length, a body growing past it, and a
// page instead of a file are refused at once), gives the file its final name without
// replacing anything there, and marks it with its origin. Its events reach the receiver on
// the main thread as queued calls; progress is coalesced, so at most one update per
// transfer waits in the event queue. A failed transfer leaves no file behind.
class ZVURLDownload : public zv::Operation
{
public:
    // What the transfer reports, each on the main thread, in this order: begun; the file was
    // created (its path and the expected length, -1 when unknown); bytes received so far;
    // then finished (the final path) or failed (renameFailed: the body arrived whole but the
    // final name could not be given; the temporary file stays).
    struct Events
    {
        std::function<void()> didBegin;
        std::function<void(const QString &path, qint64 expected)> didCreateDestination;
        std::function<void(qint64 received)> didReceiveData;
        std::function<void(const QString &finalPath)> didFinish;
        std::function<void(const zv::Error &error, bool renameFailed)> didFail;
    };

    // The attribute that carries the file's source URL.
    static const QString kOriginAttribute;

    // folder: the destination folder (ends with "/"); baseName: the file name without
    // extension to use (the server's suggestion when null); previousPart: this download's
    // temporary file of an earlier attempt, which may be reused; fileSize: the length the
    // store announced, which the file must have whatever the answer says (0: unknown; the
    // answer's Content-Length is then checked).
    ZVURLDownload(ZVDownloadPtr download, zv::HttpRequest request, QString folder,
                  std::optional<QString> baseName, QString previousPart, qint64 fileSize,
                  QObject *receiver, Events events);

    ZVDownloadPtr download() const { return _download; }
    // Set before the operation is queued.
    void setEvents(Events events) { _events = std::move(events); }
    // How long the whole transfer may take (zero: no limit). Set before it is queued.
    void setDeadline(std::chrono::milliseconds deadline) { _deadline = deadline; }

    // The time a file of that many bytes may take: a minute, and the file at 8 KiB a second
    // (zero, no limit, for an unknown size), so that an answer dripping its bytes ends.
    static std::chrono::milliseconds deadlineFor(qint64 fileSize);

    // The URL as the log lines and the origin attribute hold it: without user information
    // and query (a download token).
    static QString publicUrl(const QUrl &url);

protected:
    void main() override;

private:
    int openDestination(const zv::HttpResponse &head, zv::Error *error);
    // Why the answer cannot be the file (empty when it can).
    QString refusalOf(const zv::HttpResponse &head) const;
    void post(std::function<void()> call);
    zv::Error finish(QString *finalPath);

    ZVDownloadPtr _download;
    zv::HttpRequest _request;
    QString _folder;
    std::optional<QString> _baseName;
    QString _previousPart;
    qint64 _fileSize;
    std::chrono::milliseconds _deadline{0};
    QPointer<QObject> _receiver;
    Events _events;

    int _fd = -1;
    QString _partPath;
    QString _finalPath;
    qint64 _expected = -1;
    std::atomic<qint64> _received{0};
    std::atomic<bool> _progressPending{false};
};
