#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace zv {

// A key with modifiers, as the settings keep it: "keyCode" the X11 keysym, "modifiers" Qt's
// modifier bits. A value of 0 or less (or a missing one) is none (-1).
struct KeyCombination
{
    int keyCode = -1;
    int modifiers = -1;

    bool isValid() const { return keyCode > 0; }
    Qt::KeyboardModifiers keyboardModifiers() const
    {
        return modifiers > 0 ? Qt::KeyboardModifiers(modifiers) : Qt::NoModifier;
    }
    static KeyCombination fromDictionary(const QVariantMap &dictionary);
    QVariantMap toDictionary() const;
    bool operator==(const KeyCombination &other) const = default;
};

// System-wide hot keys: key grabs on the X11 root window, one per identifier, for the
// combination with and without NumLock and CapsLock. Without an X11 display, and in a Wayland
// session (where X11 grabs see only the keys pressed in the compatibility server's own
// windows), nothing is registered (one log line says so). Presses are reported to the root
// window even while one of our own windows has the focus. Main thread only.
class GlobalHotKeys : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    static GlobalHotKeys &shared();
    ~GlobalHotKeys() override;

    enum class Availability { Available, NoX11Display, Wayland };
    // Whether hot keys can be registered here (an X11 display, outside a Wayland session),
    // and why not.
    Availability availability() const;
    bool isAvailable() const;
    // Whether the session is a Wayland one: Qt's platform is Wayland, or the session says so
    // (XDG_SESSION_TYPE, WAYLAND_DISPLAY) while Qt runs on the compatibility X server.
    static bool isWaylandSession();

    // Registers the combination under the identifier, replacing what it held; the handler
    // runs on the main thread at each press. False (and nothing held) when the combination
    // is not valid, there is no X11 display, or the key is taken by another program.
    bool registerHotKey(const QString &identifier, const KeyCombination &combination,
                        std::function<void()> handler);
    void unregisterHotKey(const QString &identifier);
    void unregisterAll();
    bool isRegistered(const QString &identifier) const;
    KeyCombination combination(const QString &identifier) const;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    GlobalHotKeys();

    struct Grab
    {
        KeyCombination combination;
        QList<quint8> keyCodes;
        quint16 modifierMask = 0;
        std::function<void()> handler;
    };
    void ungrab(const Grab &grab);

    QHash<QString, Grab> _grabs;
    void *_keySymbols = nullptr;
    bool _filterInstalled = false;
};

} // namespace zv
