#pragma once

// Stands in for the desktop's notification daemon on a private session bus: records each
// Notify call (with the "image-data" hint read back as an image), and the test makes it send
// ActionInvoked and NotificationClosed. Register it with registerOn(); a bus of its own name
// keeps it apart from the connection of the notifier under test.
#include "desktop/DesktopNotifier.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace zv::test {

class FakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice
    {
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
        // The "image-data" hint, or a null image.
        QImage image;
    };
    // Index i has the server id kFirstId + i, unless it replaced an earlier one, whose id it
    // then has.
    QList<Notice> notices;
    // The ids announced as closed.
    QList<uint> closed;
    QList<uint> closeRequests;
    static constexpr uint kFirstId = 700;

    // Serves the notification service's name on a connection of its own; false when the
    // bus refused it.
    bool registerOn(QDBusConnection &bus)
    {
        return bus.registerObject(DesktopNotifier::kObjectPath, this,
                                  QDBusConnection::ExportAllSlots
                                      | QDBusConnection::ExportAllSignals)
               && bus.registerService(DesktopNotifier::kServiceName);
    }
    static void unregisterFrom(QDBusConnection &bus)
    {
        bus.unregisterService(DesktopNotifier::kServiceName);
        bus.unregisterObject(DesktopNotifier::kObjectPath);
    }

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout)
    {
        notices.append(
            {appName, replacesId, icon, summary, body, actions, hints, timeout, imageOf(hints)});
        // A notice that replaces one still shown takes over its id, as the desktop's do.
        if (replacesId >= kFirstId && replacesId < kFirstId + uint(notices.size()) - 1
            && !closed.contains(replacesId))
            return replacesId;
        return kFirstId + uint(notices.size()) - 1;
    }
    void CloseNotification(uint id)
    {
        closeRequests.append(id);
        Q_EMIT NotificationClosed(id, 3);
    }
    // Tells the clients that a notice has gone (2: dismissed by the user).
    void announceClosed(uint id, uint reason)
    {
        closed.append(id);
        Q_EMIT NotificationClosed(id, reason);
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    // The "(iiibiiay)" image hint: width, height, row stride, alpha, bits, channels, pixels.
    static QImage imageOf(const QVariantMap &hints)
    {
        const QVariant value = hints.value(QStringLiteral("image-data"));
        if (!value.canConvert<QDBusArgument>())
            return {};
        const QDBusArgument argument = value.value<QDBusArgument>();
        int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
        bool alpha = false;
        QByteArray pixels;
        argument.beginStructure();
        argument >> width >> height >> stride >> alpha >> bits >> channels >> pixels;
        argument.endStructure();
        if (bits != 8 || channels != 4 || !alpha || pixels.size() < qsizetype(stride) * height)
            return {};
        return QImage(reinterpret_cast<const uchar *>(pixels.constData()), width, height, stride,
                      QImage::Format_RGBA8888)
            .copy();
    }
};

} // namespace zv::test
