/*
 * Parses the desktop's title-bar button text into ordered left and right lists, and keeps one such
 * layout current over D-Bus. The constructor subscribes to the portal's change signal and then
 * sends an asynchronous Read; both answers end in take(), which unwraps the value, parses it and
 * emits layoutChanged when the result differs. Whatever fails on the way (no bus, an error reply,
 * a value that is no string) leaves the layout as it was.
 */
#include "WindowButtonLayout.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace zv {

const QString DesktopButtonLayout::kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString DesktopButtonLayout::kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString DesktopButtonLayout::kSettingsInterface
    = QStringLiteral("org.freedesktop.portal.Settings");
const QString DesktopButtonLayout::kNamespace
    = QStringLiteral("org.gnome.desktop.wm.preferences");
const QString DesktopButtonLayout::kKey = QStringLiteral("button-layout");

WindowButtonLayout WindowButtonLayout::fromString(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // A text without a colon counts wholly as the left side. Only the first colon splits: in
    // ":close:minimize" the right side is the one name "close:minimize", which matches no button.
    const QString sides[] = {colon < 0 ? text : text.left(colon),
                             colon < 0 ? QString() : text.mid(colon + 1)};
    WindowButtonLayout layout;
    for (int side = 0; side < 2; ++side) {
        QList<Button> &buttons = side == 0 ? layout.left : layout.right;
        for (const QString &name : sides[side].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString trimmed = name.trimmed();
            Button button;
            if (trimmed == QLatin1String("close"))
                button = Close;
            else if (trimmed == QLatin1String("minimize"))
                button = Minimise;
            else if (trimmed == QLatin1String("maximize"))
                button = Maximise;
            else
                continue;
            // A button named twice shows once, where it was named first.
            if (!layout.contains(button))
                buttons.append(button);
        }
    }
    // One empty side is kept as it is: "close:" gives Close at the left and nothing at the right.
    if (layout.left.isEmpty() && layout.right.isEmpty())
        return defaultLayout();
    return layout;
}

WindowButtonLayout WindowButtonLayout::defaultLayout()
{
    return {{}, {WindowButtonLayout::Minimise, WindowButtonLayout::Maximise,
                 WindowButtonLayout::Close}};
}

DesktopButtonLayout &DesktopButtonLayout::shared()
{
    // Never deleted, so the destructor does not run during static destruction at exit, when Qt's
    // own D-Bus state may be gone.
    static DesktopButtonLayout *instance = new DesktopButtonLayout(QDBusConnection::sessionBus());
    return *instance;
}

DesktopButtonLayout::DesktopButtonLayout(const QDBusConnection &connection, QObject *parent)
    : QObject(parent)
    , _connection(connection)
{
    if (!_connection.isConnected())
        return;
    // Subscribed before the Read is sent, so that a change made between the two is not missed. The
    // slot is named by its signature text: a mismatch shows at run time, not when compiling.
    _connection.connect(kPortalService, kPortalPath, kSettingsInterface,
                        QStringLiteral("SettingChanged"), this,
                        SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                       kSettingsInterface, QStringLiteral("Read"));
    call.setArguments({kNamespace, kKey});
    // As a child of this object, the watcher dies with it, so the lambda cannot run on a destroyed
    // layout.
    auto *watcher = new QDBusPendingCallWatcher(_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                // No portal, or one without the setting: the default stays.
                if (!reply.isError())
                    take(reply.value().variant());
            });
}

DesktopButtonLayout::~DesktopButtonLayout()
{
    if (_connection.isConnected())
        _connection.disconnect(kPortalService, kPortalPath, kSettingsInterface,
                               QStringLiteral("SettingChanged"), this,
                               SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

void DesktopButtonLayout::onSettingChanged(const QString &group, const QString &key,
                                           const QDBusVariant &value)
{
    // The subscription has no filter on its arguments, so changes of other settings arrive here
    // too.
    if (group == kNamespace && key == kKey)
        take(value.variant());
}

void DesktopButtonLayout::take(const QVariant &value)
{
    // Read answers the value inside one more variant than SettingChanged carries.
    QVariant inner = value;
    while (inner.canConvert<QDBusVariant>() && inner.userType() == qMetaTypeId<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    if (inner.canConvert<QDBusArgument>() && inner.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument argument = inner.value<QDBusArgument>();
        // A value still in its wire form is unpacked only if it holds a variant; the type is
        // checked before the cast reads it.
        if (argument.currentType() != QDBusArgument::VariantType)
            return;
        inner = qdbus_cast<QDBusVariant>(argument).variant();
    }
    if (inner.userType() != QMetaType::QString)
        return;
    const WindowButtonLayout layout = WindowButtonLayout::fromString(inner.toString());
    // Different texts can parse alike: going from "appmenu:close" to ":close" emits nothing.
    if (layout == _layout)
        return;
    // Stored before the signal, so a slot that calls layout() gets the new value.
    _layout = layout;
    Q_EMIT layoutChanged(layout);
}

} // namespace zv
