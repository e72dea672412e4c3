/*
 * Shows desktop notices through asynchronous D-Bus calls to the notification service and turns the
 * service's signals back into Qt signals. notify hands out a local id at once; the service's own
 * id comes later with the reply, and _notices joins the two. Until that reply a notice has server
 * id 0, and a request to close or replace it waits in _notices for onNotifyFinished. An entry goes
 * when its call fails, when another notice takes its place, or when the service reports it closed.
 */
#include "DesktopNotifier.h"

#include "DesktopLogging.h"
#include "foundation/Logging.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace zv {

const QString DesktopNotifier::kServiceName = QStringLiteral("org.freedesktop.Notifications");
const QString DesktopNotifier::kObjectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString DesktopNotifier::kInterfaceName = QStringLiteral("org.freedesktop.Notifications");
const QString DesktopNotifier::kApplicationName = QStringLiteral("Zarvel");
const QString DesktopNotifier::kDesktopEntry = QStringLiteral("com.quillfen.zarvel");
const QString DesktopNotifier::kErrorDomain = QStringLiteral("com.quillfen.zarvel.DesktopNotifier");

namespace {

constexpr QLatin1StringView kDefaultAction{"default"};
// A service that takes longer than this to answer Notify is treated as failed.
constexpr int kNotifyTimeoutMs = 5000;

// The "image-data" hint: width, height, bytes per row, alpha, bits per sample, channels,
// then the pixels (signature "(iiibiiay)").
struct NoticeImage
{
    QImage image;
};

// The fixed true, 8 and 4 describe RGBA8888, so the image must already be in that format; notify
// converts it. A 64 x 64 icon goes out as 64, 64, 256, true, 8, 4 and 16384 bytes.
QDBusArgument &operator<<(QDBusArgument &argument, const NoticeImage &notice)
{
    const QImage &image = notice.image;
    argument.beginStructure();
    argument << image.width() << image.height() << int(image.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char *>(image.constBits()),
                           qsizetype(image.sizeInBytes()));
    argument.endStructure();
    return argument;
}

// qDBusRegisterMetaType needs an operator for each direction.
const QDBusArgument &operator>>(const QDBusArgument &argument, NoticeImage &)
{
    return argument; // never read back
}

} // namespace

} // namespace zv

// The macro specialises a Qt template and has to stand at global scope, hence the namespace closed
// above and opened again below.
Q_DECLARE_METATYPE(zv::NoticeImage)

namespace zv {

DesktopNotifier::DesktopNotifier(QObject *parent)
    : DesktopNotifier(QDBusConnection::sessionBus(), parent)
{}

DesktopNotifier::DesktopNotifier(const QDBusConnection &connection, QObject *parent)
    : QObject(parent)
    , _connection(connection)
{
    if (!_connection.isConnected())
        return;
    // Naming the service (not "any sender") makes QtDBus take these signals only from the
    // name's current owner.
    _connection.connect(kServiceName, kObjectPath, kInterfaceName, QStringLiteral("ActionInvoked"),
                        this, SLOT(onActionInvoked(uint, QString)));
    // SLOT is matched as text at run time: after a change to the slot's signature this would still
    // compile but no longer connect.
    _connection.connect(kServiceName, kObjectPath, kInterfaceName,
                        QStringLiteral("NotificationClosed"), this,
                        SLOT(onNotificationClosed(uint, uint)));
}

DesktopNotifier::~DesktopNotifier()
{
    if (!_connection.isConnected())
        return;
    _connection.disconnect(kServiceName, kObjectPath, kInterfaceName,
                           QStringLiteral("ActionInvoked"), this,
                           SLOT(onActionInvoked(uint, QString)));
    _connection.disconnect(kServiceName, kObjectPath, kInterfaceName,
                           QStringLiteral("NotificationClosed"), this,
                           SLOT(onNotificationClosed(uint, uint)));
}

quint32 DesktopNotifier::notify(const QString &title, const QString &text,
                                const QVariantMap &userInfo)
{
    return notify(title, text, userInfo, QImage());
}

// Returns a local id for close and for a later replacing, or 0 without a bus. An id does not mean
// the notice is shown: a call that fails is reported later through notifyFailed.
quint32 DesktopNotifier::notify(const QString &title, const QString &text,
                                const QVariantMap &userInfo, const QImage &icon,
                                quint32 replacing)
{
    if (!_connection.isConnected()) {
        if (!_reportedMissingService) {
            _reportedMissingService = true;
            qCInfo(lcDesktop).noquote()
                << classLogLine(QStringLiteral("DesktopNotifier"), QStringLiteral("notify"),
                                QStringLiteral("no session bus, notices are not shown"));
        }
        return 0;
    }

    QDBusMessage call = QDBusMessage::createMethodCall(kServiceName, kObjectPath, kInterfaceName,
                                                       QStringLiteral("Notify"));
    // Key and label alternate; onActionInvoked accepts this key only.
    const QStringList actions = {kDefaultAction, tr("Show")};
    QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopEntry}};
    if (!icon.isNull()) {
        static const QMetaType registered = qDBusRegisterMetaType<NoticeImage>();
        Q_UNUSED(registered)
        hints.insert(
            QStringLiteral("image-data"),
            QVariant::fromValue(NoticeImage{icon.convertToFormat(QImage::Format_RGBA8888)}));
    }
    // The casts give the D-Bus types Notify expects. replace overwrites the 0 at index 1 with a
    // server id.
    call.setArguments({kApplicationName, uint(0), QString(), title, text, actions, hints, int(-1)});

    const quint32 id = ++_lastId;
    auto replaced = replacing != 0 ? _notices.find(replacing) : _notices.end();
    // Replacements can form a chain: with A unanswered, B waits for A, and C replacing B waits for
    // B. Each goes out once the call before it has finished.
    if (replaced != _notices.end() && replaced->serverId == 0 && replaced->replacedBy == 0) {
        // The service has not answered the notice replaced yet: the new one goes out once it
        // has, in its place.
        replaced->replacedBy = id;
        _notices.insert(id, Notice{0, userInfo, false, 0, call});
        return id;
    }
    if (replaced != _notices.end() && replaced->serverId != 0)
        replace(replaced, call);
    _notices.insert(id, Notice{0, userInfo, false, 0, std::nullopt});
    send(id, call);
    return id;
}

// Changes call in place and erases the old entry without emitting closed, so the iterator must not
// be used afterwards.
void DesktopNotifier::replace(QHash<quint32, Notice>::iterator replaced, QDBusMessage &call)
{
    // The service shows the new notice in the old one's place under the same server id: from
    // here on that id is the new notice's.
    QList<QVariant> arguments = call.arguments();
    arguments[1] = replaced->serverId;
    call.setArguments(arguments);
    _notices.erase(replaced);
}

void DesktopNotifier::send(quint32 id, const QDBusMessage &call)
{
    auto *watcher
        = new QDBusPendingCallWatcher(_connection.asyncCall(call, kNotifyTimeoutMs), this);
    // Captures the id, not an iterator, because the hash may change before the reply. The watcher
    // is a child of the notifier and goes with it.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, id](QDBusPendingCallWatcher *finished) { onNotifyFinished(id, finished); });
}

void DesktopNotifier::onNotifyFinished(quint32 id, QDBusPendingCallWatcher *watcher)
{
    watcher->deleteLater();
    const QDBusPendingReply<uint> reply = *watcher;
    auto notice = _notices.find(id);
    if (notice == _notices.end())
        return;

    // Read now because the entry may be erased below.
    const quint32 replacement = notice->replacedBy;
    if (reply.isError()) {
        _notices.erase(notice);
        // There is no server id to take over, so a waiting replacement goes out as a new notice.
        sendDeferred(replacement, _notices.end());
        const QDBusError::ErrorType type = reply.error().type();
        const bool missing = type == QDBusError::ServiceUnknown;
        // A missing service is logged once until a call succeeds again, other errors each time.
        // notifyFailed is emitted either way.
        if (!missing || !_reportedMissingService) {
            _reportedMissingService = _reportedMissingService || missing;
            qCWarning(lcDesktop).noquote()
                << classLogLine(QStringLiteral("DesktopNotifier"), QStringLiteral("notify"),
                                missing ? QStringLiteral("no notification service")
                                        : QStringLiteral("the notification service failed"),
                                reply.error().message());
        }
        Q_EMIT notifyFailed(id, Error::withDescription(kErrorDomain,
                                                       missing ? ServiceUnavailable : ServiceFailed,
                                                       reply.error().message()));
        return;
    }

    _reportedMissingService = false;
    notice->serverId = reply.value();
    // close was called before the server id was known. The entry stays until the service reports
    // the closing, and a waiting replacement is sent as a new notice.
    if (notice->closeWhenShown) {
        sendClose(notice->serverId);
        sendDeferred(replacement, _notices.end());
        return;
    }
    sendDeferred(replacement, notice);
}

// Sends the notice waiting under id, where 0 means there is none. With end() as replaced it goes
// out without taking over a server id.
void DesktopNotifier::sendDeferred(quint32 id, QHash<quint32, Notice>::iterator replaced)
{
    auto notice = _notices.find(id);
    if (id == 0 || notice == _notices.end() || !notice->deferredCall)
        return;
    QDBusMessage call = *notice->deferredCall;
    // Cleared before replace, which erases from the same hash; notice is not used after that.
    notice->deferredCall.reset();
    if (replaced != _notices.end())
        replace(replaced, call);
    send(id, call);
}

// Unknown ids are ignored. The entry is not removed here: closed is emitted, and the entry
// dropped, when the service reports the closing.
void DesktopNotifier::close(quint32 id)
{
    auto notice = _notices.find(id);
    if (notice == _notices.end())
        return;
    if (notice->serverId == 0)
        notice->closeWhenShown = true;
    else
        sendClose(notice->serverId);
}

void DesktopNotifier::sendClose(uint serverId)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kServiceName, kObjectPath, kInterfaceName,
                                                       QStringLiteral("CloseNotification"));
    call.setArguments({serverId});
    _connection.call(call, QDBus::NoBlock);
}

quint32 DesktopNotifier::idForServerId(uint serverId) const
{
    // 0 marks notices still waiting for their reply, so looking it up could match one of them.
    if (serverId == 0)
        return 0;
    for (auto it = _notices.cbegin(); it != _notices.cend(); ++it) {
        if (it->serverId == serverId)
            return it.key();
    }
    return 0;
}

void DesktopNotifier::onActionInvoked(uint serverId, const QString &actionKey)
{
    const quint32 id = idForServerId(serverId);
    if (id == 0 || actionKey != kDefaultAction)
        return;
    // The entry stays, since the closing is reported by its own signal.
    Q_EMIT clicked(id, _notices.value(id).userInfo);
}

void DesktopNotifier::onNotificationClosed(uint serverId, uint reason)
{
    const quint32 id = idForServerId(serverId);
    if (id == 0)
        return;
    // Removed before the signal, so a slot that calls close with this id finds nothing left to
    // close.
    _notices.remove(id);
    Q_EMIT closed(id, reason);
}

} // namespace zv
