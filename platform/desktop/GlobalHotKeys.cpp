/*
 * Grabs key combinations on the X11 root window and runs a handler for each press.
 * registerHotKey() turns a keysym into key codes, grabs each with every lock variant and stores
 * the result in _grabs only when all the grabs succeeded. The native event filter then matches key
 * presses against _grabs and queues the handler on the event loop. Releasing has to repeat the
 * same codes and masks, so each entry keeps them until ungrab() has run.
 */
#include "GlobalHotKeys.h"

#include "DesktopLogging.h"

#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace zv {

namespace {

// The lock modifiers a grab must also cover: CapsLock and (on nearly every layout) NumLock.
constexpr quint16 kLockVariants[]
    = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// The modifiers that tell combinations apart. The filter masks a press with these, which removes
// the lock bits that the grab variants let through.
constexpr quint16 kRelevantModifiers
    = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Null when there is no application object yet or Qt's platform is not X11; callers have to check
// it before using xcb.
xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t *connection)
{
    // Only the first screen's root is used, for grabbing, releasing and matching alike, so the
    // three agree.
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem ? screens.data->root : XCB_NONE;
}

// Alt is taken as Mod1 and Meta as Mod4. Ctrl+Alt gives 4 | 8 = 12.
quint16 xcbModifiers(Qt::KeyboardModifiers modifiers)
{
    quint16 mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// A missing entry, one that does not convert to an int, and a value of 0 or less all give -1, so
// KeyCombination has one form of "none".
int intEntry(const QVariantMap &dictionary, const char *key)
{
    bool ok = false;
    const int value = dictionary.value(QString::fromLatin1(key)).toInt(&ok);
    return ok && value > 0 ? value : -1;
}

} // namespace

KeyCombination KeyCombination::fromDictionary(const QVariantMap &dictionary)
{
    return {intEntry(dictionary, "keyCode"), intEntry(dictionary, "modifiers")};
}

QVariantMap KeyCombination::toDictionary() const
{
    return {{QStringLiteral("keyCode"), keyCode}, {QStringLiteral("modifiers"), modifiers}};
}

GlobalHotKeys &GlobalHotKeys::shared()
{
    // The instance is held by a plain pointer, so its destructor does not run at process exit.
    static GlobalHotKeys *instance = new GlobalHotKeys;
    return *instance;
}

GlobalHotKeys::GlobalHotKeys() = default;

GlobalHotKeys::~GlobalHotKeys()
{
    unregisterAll();
    if (_keySymbols)
        xcb_key_symbols_free(static_cast<xcb_key_symbols_t *>(_keySymbols));
}

bool GlobalHotKeys::isWaylandSession()
{
    // The prefix test also accepts platform names such as "wayland-egl".
    if (qGuiApp && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return true;
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

GlobalHotKeys::Availability GlobalHotKeys::availability() const
{
    // Under Wayland an X11 display is the compatibility server's: a grab there sees only the
    // keys pressed while one of its own windows has the focus.
    if (isWaylandSession())
        return Availability::Wayland;
    return connection() ? Availability::Available : Availability::NoX11Display;
}

bool GlobalHotKeys::isAvailable() const
{
    return availability() == Availability::Available;
}

bool GlobalHotKeys::registerHotKey(const QString &identifier, const KeyCombination &combination,
                                   std::function<void()> handler)
{
    // The old grab goes first, before any check, so every failure below leaves the identifier with
    // nothing registered.
    unregisterHotKey(identifier);
    if (!combination.isValid())
        return false;
    const Availability available = availability();
    if (available != Availability::Available) {
        // The flag is shared by all calls: one line is logged per process, with the reason found
        // first.
        static bool said = false;
        if (!said) {
            said = true;
            qCInfo(lcDesktop).noquote()
                << (available == Availability::Wayland
                        ? QStringLiteral("Wayland session: global hot keys are not registered")
                        : QStringLiteral("No X11 display: global hot keys are not registered"));
        }
        return false;
    }
    xcb_connection_t *xcb = connection();
    if (!_keySymbols)
        _keySymbols = xcb_key_symbols_alloc(xcb);
    // The filter is installed once and stays after the last hot key is gone; it returns early
    // while _grabs is empty.
    if (!_filterInstalled) {
        qGuiApp->installNativeEventFilter(this);
        _filterInstalled = true;
    }

    Grab grab;
    grab.combination = combination;
    grab.modifierMask = xcbModifiers(combination.keyboardModifiers());
    grab.handler = std::move(handler);
    // One keysym may sit on several keys. The array ends with XCB_NO_SYMBOL, may be null, and was
    // allocated by the library with malloc, so it is freed here.
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(
        static_cast<xcb_key_symbols_t *>(_keySymbols), xcb_keysym_t(combination.keyCode));
    for (xcb_keycode_t *code = codes; code && *code != XCB_NO_SYMBOL; ++code)
        grab.keyCodes.append(*code);
    std::free(codes);
    if (grab.keyCodes.isEmpty()) {
        qCWarning(lcDesktop).noquote() << QStringLiteral("Hot key %1: no key for keysym 0x%2")
                                              .arg(identifier)
                                              .arg(combination.keyCode, 0, 16);
        return false;
    }

    const xcb_window_t root = rootWindow(xcb);
    QList<xcb_void_cookie_t> cookies;
    // Two key codes make 2 x 4 = 8 grabs. X matches modifiers exactly, so without the variants a
    // press with NumLock on would be missed. The 0 for owner_events has the press reported to the
    // root window, which nativeEventFilter() relies on. All requests are sent before any is
    // checked, which saves a round trip for each.
    for (quint8 code : std::as_const(grab.keyCodes)) {
        for (quint16 lock : kLockVariants)
            cookies.append(xcb_grab_key_checked(xcb, 0, root, grab.modifierMask | lock, code,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool taken = false;
    // The loop goes on after an error so that every cookie is checked and every error freed.
    for (const xcb_void_cookie_t &cookie : std::as_const(cookies)) {
        if (xcb_generic_error_t *error = xcb_request_check(xcb, cookie)) {
            taken = true;
            std::free(error);
        }
    }
    // One refused variant fails the whole hot key. The variants that were granted must be given
    // back, and ungrabbing one that was refused does not touch the other program's grab.
    if (taken) {
        qCWarning(lcDesktop).noquote()
            << QStringLiteral("Hot key %1: the combination is taken by another program")
                   .arg(identifier);
        ungrab(grab);
        return false;
    }
    _grabs.insert(identifier, std::move(grab));
    return true;
}

void GlobalHotKeys::ungrab(const Grab &grab)
{
    xcb_connection_t *xcb = connection();
    if (!xcb)
        return;
    const xcb_window_t root = rootWindow(xcb);
    for (quint8 code : grab.keyCodes) {
        for (quint16 lock : kLockVariants)
            xcb_ungrab_key(xcb, code, root, grab.modifierMask | lock);
    }
    // Ungrab requests have no reply to wait for, so without the flush they could stay in the
    // output buffer.
    xcb_flush(xcb);
}

void GlobalHotKeys::unregisterHotKey(const QString &identifier)
{
    const auto found = _grabs.find(identifier);
    if (found == _grabs.end())
        return;
    // The entry is erased last because ungrab() reads its key codes and mask.
    ungrab(*found);
    _grabs.erase(found);
}

void GlobalHotKeys::unregisterAll()
{
    // The keys are copied first since unregisterHotKey() changes the hash.
    const QStringList identifiers = _grabs.keys();
    for (const QString &identifier : identifiers)
        unregisterHotKey(identifier);
}

bool GlobalHotKeys::isRegistered(const QString &identifier) const
{
    return _grabs.contains(identifier);
}

KeyCombination GlobalHotKeys::combination(const QString &identifier) const
{
    // An unknown identifier gives a default combination, for which isValid() is false.
    return _grabs.value(identifier).combination;
}

bool GlobalHotKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || _grabs.isEmpty())
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);

    // The top bit only marks an event sent by another client, so it is cleared before the type is
    // compared.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
    if (press->event != rootWindow(connection()))
        return false;
    // Ctrl+Alt pressed with NumLock on has state 4 + 8 + 16 = 28; masked, it is 12, the mask
    // stored in the grab.
    const quint16 modifiers = press->state & kRelevantModifiers;
    for (auto it = _grabs.cbegin(); it != _grabs.cend(); ++it) {
        if (it->modifierMask == modifiers && it->keyCodes.contains(press->detail)) {
            // Run outside the native event dispatch; the handler may open windows.
            const QString identifier = it.key();
            // The identifier is captured instead of the grab, and looked up again when the timer
            // fires, because the hot key may have been unregistered in between.
            QTimer::singleShot(0, this, [this, identifier] {
                const auto grab = _grabs.constFind(identifier);
                if (grab != _grabs.cend() && grab->handler)
                    grab->handler();
            });
            // True ends the handling of this press, so Qt does not also deliver it as a key event.
            return true;
        }
    }
    return false;
}

} // namespace zv
