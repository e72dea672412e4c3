#pragma once

#include "foundation/Error.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QVariantMap>

#include <optional>

class QDBusPendingCallWatcher;

namespace zv {

// Desktop notifications through the notification service of the session bus
// (org.freedesktop.Notifications). Each notice carries the "default" action, so a click on
// it comes back as clicked() with the user information given when it was posted.
//
// Every bus call is asynchronous: notify() answers at once, and a missing notification
// service is reported by notifyFailed() (and a log line), never by waiting. Signals are
// taken only from the current owner of the service name, and only for our own notices.
class DesktopNotifier : public QObject
{
    Q_OBJECT

public:
    static const QString kServiceName;
    static const QString kObjectPath;
    static const QString kInterfaceName;
    // The application name given with every notice.
    static const QString kApplicationName;
    // The application's desktop entry (its file name without ".desktop"), given with every
    // notice as the "desktop-entry" hint, so the desktop files the notices under the
    // application.
    static const QString kDesktopEntry;
    // The domain of notifyFailed()'s errors, with the codes below.
    static const QString kErrorDomain;
    enum ErrorCode : int {
        ServiceUnavailable = 1, // no notification service on the bus
        ServiceFailed = 2,      // the service answered with an error or not in time
    };

    explicit DesktopNotifier(QObject *parent = nullptr);
    explicit DesktopNotifier(const QDBusConnection &connection, QObject *parent = nullptr);
    ~DesktopNotifier() override;

    // Posts a notice; answers its id (never 0), or 0 when there is no session bus. The
    // user information comes back with clicked().
    quint32 notify(const QString &title, const QString &text, const QVariantMap &userInfo = {});
    // The same with an icon, sent as the "image-data" hint (32-bit RGBA rows); a null image
    // sends none. The text may hold the service's body markup: callers escape what they
    // take from outside. A notice given as replacing (an id notify() answered earlier) is
    // replaced in place by the new one while it is shown (the service's replaces_id; one the
    // service has not answered for yet is replaced once it has), so a run of notices of one
    // kind shows as one.
    quint32 notify(const QString &title, const QString &text, const QVariantMap &userInfo,
                   const QImage &icon, quint32 replacing = 0);
    // Withdraws a notice still shown.
    void close(quint32 id);

    // The notices posted and not yet closed.
    int pendingCount() const { return _notices.size(); }

Q_SIGNALS:
    void clicked(quint32 id, const QVariantMap &userInfo);
    // reason: 1 expired, 2 dismissed by the user, 3 closed by close(), 4 other.
    void closed(quint32 id, uint reason);
    // The notification service did not take the notice (none on the bus, or it refused).
    void notifyFailed(quint32 id, const zv::Error &error);

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString &actionKey);
    void onNotificationClosed(uint serverId, uint reason);

private:
    struct Notice
    {
        uint serverId = 0; // 0 until the service has answered
        QVariantMap userInfo;
        bool closeWhenShown = false;
        // The notice that replaces this one once the service has answered for it.
        quint32 replacedBy = 0;
        // The Notify call of a notice waiting for the answer for the one it replaces.
        std::optional<QDBusMessage> deferredCall;
    };

    void send(quint32 id, const QDBusMessage &call);
    // Makes the call replace that notice, which is forgotten.
    void replace(QHash<quint32, Notice>::iterator replaced, QDBusMessage &call);
    // Sends the notice that waited for the answer for the one it replaces (the end iterator
    // when that one is no longer shown).
    void sendDeferred(quint32 id, QHash<quint32, Notice>::iterator replaced);
    void onNotifyFinished(quint32 id, QDBusPendingCallWatcher *watcher);
    quint32 idForServerId(uint serverId) const;
    void sendClose(uint serverId);

    QDBusConnection _connection;
    QHash<quint32, Notice> _notices;
    quint32 _lastId = 0;
    bool _reportedMissingService = false;
};

} // namespace zv
