// The desktop's layout of title-bar buttons: the setting's text, and the settings portal of a
// private session bus (one of the test's own) read at start and followed as it changes.
#include "desktop/WindowButtonLayout.h"

#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusVariant>

#include <gtest/gtest.h>

using zv::DesktopButtonLayout;
using zv::WindowButtonLayout;

namespace {

constexpr auto Close = WindowButtonLayout::Close;
constexpr auto Minimise = WindowButtonLayout::Minimise;
constexpr auto Maximise = WindowButtonLayout::Maximise;

// The portal's settings interface with the one setting, answering Read as the portal does
// (the value inside one more variant).
class FakeSettingsPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    QString buttonLayout = QStringLiteral("close,minimize,maximize:");
    QStringList reads;

public Q_SLOTS:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        reads.append(group + QLatin1Char('/') + key);
        return QDBusVariant(QVariant::fromValue(QDBusVariant(buttonLayout)));
    }

Q_SIGNALS:
    void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};

TEST(WindowButtonLayoutTest, TheSettingsTextGivesSidesAndOrder)
{
    using Buttons = QList<WindowButtonLayout::Button>;
    const struct
    {
        const char *text;
        Buttons left, right;
    } cases[] = {
        {"appmenu:minimize,maximize,close", {}, {Minimise, Maximise, Close}},
        {"close,minimize,maximize:", {Close, Minimise, Maximise}, {}},
        {"appmenu:close", {}, {Close}},
        {"close:maximize", {Close}, {Maximise}},
        {" close , minimize :", {Close, Minimise}, {}},
        // A button named twice shows once, where it was named first.
        {"close,close:minimize,close", {Close}, {Minimise}},
        // Nothing the window has a button for: the default.
        {"", {}, {Minimise, Maximise, Close}},
        {"appmenu:spacer", {}, {Minimise, Maximise, Close}},
        {":", {}, {Minimise, Maximise, Close}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const WindowButtonLayout layout = WindowButtonLayout::fromString(QString::fromLatin1(c.text));
        EXPECT_EQ(layout.left, c.left);
        EXPECT_EQ(layout.right, c.right);
    }
}

TEST(DesktopButtonLayoutTest, ReadFromTheSettingsPortalAndFollowed)
{
    // Without a portal: the default, and nothing waits for it.
    {
        DesktopButtonLayout layout(QDBusConnection::sessionBus());
        zv::test::spinEventLoop(std::chrono::milliseconds(200));
        EXPECT_EQ(layout.layout(), WindowButtonLayout::defaultLayout());
    }

    QDBusConnection portalBus
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
    FakeSettingsPortal portal;
    ASSERT_TRUE(portalBus.registerObject(DesktopButtonLayout::kPortalPath, &portal,
                                         QDBusConnection::ExportAllSlots
                                             | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(portalBus.registerService(DesktopButtonLayout::kPortalService));

    DesktopButtonLayout layout(QDBusConnection::sessionBus());
    QList<WindowButtonLayout> changes;
    QObject::connect(&layout, &DesktopButtonLayout::layoutChanged,
                     [&](const WindowButtonLayout &changed) { changes.append(changed); });
    ZV_WAIT_UNTIL(changes.size() == 1);
    EXPECT_EQ(portal.reads, QStringList{QStringLiteral("org.gnome.desktop.wm.preferences/button-layout")});
    EXPECT_EQ(layout.layout().left, (QList{Close, Minimise, Maximise}));
    EXPECT_TRUE(layout.layout().right.isEmpty());

    // The user changes the setting; other settings are not this one.
    Q_EMIT portal.SettingChanged(QStringLiteral("org.gnome.desktop.interface"),
                                 DesktopButtonLayout::kKey,
                                 QDBusVariant(QStringLiteral("close:")));
    Q_EMIT portal.SettingChanged(DesktopButtonLayout::kNamespace, DesktopButtonLayout::kKey,
                                 QDBusVariant(QStringLiteral("appmenu:close")));
    ZV_WAIT_UNTIL(changes.size() == 2);
    EXPECT_TRUE(layout.layout().left.isEmpty());
    EXPECT_EQ(layout.layout().right, (QList{Close}));

    portalBus.unregisterService(DesktopButtonLayout::kPortalService);
    portalBus.unregisterObject(DesktopButtonLayout::kPortalPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
}

} // namespace

#include "DesktopButtonLayoutTest.moc"
