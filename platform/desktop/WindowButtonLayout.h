#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>

class QDBusVariant;

namespace zv {

// Where a window's own title bar puts its close, minimise and maximise buttons: the buttons
// at the left and at the right, each side in order from left to right.
struct WindowButtonLayout
{
    enum Button { Close, Minimise, Maximise };
    QList<Button> left;
    QList<Button> right;

    // The form of the desktop's setting, "left:right" with comma-separated names ("close",
    // "minimize", "maximize"; others, such as "appmenu", have no button here and are skipped):
    // "appmenu:minimize,maximize,close". A text that names no button at all, on either side,
    // gives the default.
    static WindowButtonLayout fromString(const QString &text);
    // Close on the right, after minimise and maximise.
    static WindowButtonLayout defaultLayout();
    bool contains(Button button) const { return left.contains(button) || right.contains(button); }
    bool operator==(const WindowButtonLayout &other) const
    {
        return left == other.left && right == other.right;
    }
};

// The desktop's button layout, read from the settings portal of the session bus
// (org.freedesktop.portal.Settings: GNOME's "button-layout" of
// "org.gnome.desktop.wm.preferences", which the portal hands to sandboxed and unsandboxed
// programs alike under X11 and Wayland) and followed as it changes. The read never waits: until
// the answer comes, and without a portal that has the setting, the layout is the default.
class DesktopButtonLayout : public QObject
{
    Q_OBJECT

public:
    static const QString kPortalService;
    static const QString kPortalPath;
    static const QString kSettingsInterface;
    static const QString kNamespace;
    static const QString kKey;

    // Made on first use on the session bus; lives for the rest of the process.
    static DesktopButtonLayout &shared();
    explicit DesktopButtonLayout(const QDBusConnection &connection, QObject *parent = nullptr);
    ~DesktopButtonLayout() override;

    WindowButtonLayout layout() const { return _layout; }

Q_SIGNALS:
    void layoutChanged(const zv::WindowButtonLayout &layout);

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void take(const QVariant &value);

    QDBusConnection _connection;
    WindowButtonLayout _layout = WindowButtonLayout::defaultLayout();
};

} // namespace zv
