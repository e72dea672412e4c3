#pragma once

#include "foundation/Error.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

namespace zv {
class OperationQueue;
}

// The software-update check. It sends one request, for the feed, reads it and tells the
// user, with a link to the download page; it never downloads or runs anything.
//
// The feed is RSS 2.0: each <item> carries a <link> to its download page (http or https; the
// channel's <link> when the item has none) and its version: the element "version" of
// kFeedNamespace, or, as standard update feeds give it, an element or an attribute of the
// item's <enclosure> named "shortVersionString" or "version" in the feed's own namespace, or
// else the version its <title> names ("Version 99.0", "Zarvel 1.7.0"). The
// newest version is compared component by component with the running one. Only a check the user
// asked for says "up to date" or reports a failure ("Could not read the update feed" for a
// feed that came but names no version); a check at launch stays silent then (one log line).
class ZVSoftwareUpdater : public QObject
{
    Q_OBJECT

public:
    static const QString kFeedNamespace;
    // Whether the feed is checked at each launch.
    static const QString kCheckAtLaunchKey;

    explicit ZVSoftwareUpdater(QObject *parent = nullptr);
    ~ZVSoftwareUpdater() override;

    QUrl feedURL() const { return _feedURL; }
    // Only http and https feeds are kept; anything else leaves no feed.
    void setFeedURL(const QUrl &url);

    // The window the answers are shown over.
    void setWindow(QWidget *window) { _window = window; }

    // Starts a check (one at a time; a second call while one runs does nothing).
    void checkForUpdates(bool userInitiated);

    // The running version ("1.6.0"); settable for tests.
    QString currentVersion() const;
    void setCurrentVersion(const QString &version) { _currentVersion = version; }

    struct Release
    {
        QString version;
        QUrl downloadPage;
        QString title;
    };
    // The newest release the feed lists with a web download page, or nothing (with *error
    // when the feed cannot be read at all).
    static std::optional<Release> newestRelease(const QByteArray &feed, zv::Error *error);

    enum Outcome { UpdateAvailable, UpToDate, Failed };
    Q_ENUM(Outcome)

Q_SIGNALS:
    // After each check, once the user has been told.
    void checkFinished(ZVSoftwareUpdater::Outcome outcome);

private:
    void finish(bool userInitiated, int status, const QByteArray &body, const zv::Error &error);
    // failure: the message of a failed check's alert when it is more than "could not check"
    // (a feed that came but could not be read).
    void tell(bool userInitiated, Outcome outcome, const Release &release, const QString &detail,
              const QString &failure = {});

    QUrl _feedURL;
    QString _currentVersion;
    QPointer<QWidget> _window;
    std::unique_ptr<zv::OperationQueue> _queue;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    bool _checking = false;
};
