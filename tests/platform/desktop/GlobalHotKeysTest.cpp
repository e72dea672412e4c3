// Hot keys as key grabs on the root window of a real X server, pressed with xdotool.
#include "desktop/GlobalHotKeys.h"

#include "support/TestSupport.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

constexpr int kF5 = 0xffc2; // XK_F5
constexpr int kF6 = 0xffc3; // XK_F6
// Not Control+Alt: with function keys the X server takes those for switching consoles.
const int kControlShift = int(Qt::ControlModifier | Qt::ShiftModifier);

// True means only that xdotool ran and exited with 0, so the key was sent. The handler runs later,
// from the event loop, which is why callers wait or spin the loop before they look at a counter.
bool press(const char *keys)
{
    return zv::test::runProcess(QStringLiteral("xdotool"),
                                {QStringLiteral("key"), QString::fromLatin1(keys)})
           == 0;
}

class GlobalHotKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but TearDown still follows.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X11 display";
        ASSERT_TRUE(hotKeys().isAvailable());
    }
    // The registry is one object shared by the whole process, and the handlers capture locals of
    // the test body by reference. A hot key left behind would call into a dead stack frame during
    // a later test.
    void TearDown() override { hotKeys().unregisterAll(); }
    static zv::GlobalHotKeys &hotKeys() { return zv::GlobalHotKeys::shared(); }
};

} // namespace

TEST(KeyCombination, ReadsZeroNegativeAndMissingEntriesAsNone)
{
    // Each entry is judged by itself: key code 0 beside valid modifiers gives {-1, kControlShift},
    // and valid modifiers do not rescue the key. Modifiers of 0 also read as -1, and text such as
    // "F5" counts as no key code.
    struct Case
    {
        QVariantMap dictionary;
        zv::KeyCombination expected;
    } cases[] = {
        {{{"keyCode", kF5}, {"modifiers", kControlShift}}, {kF5, kControlShift}},
        {{{"keyCode", kF5}, {"modifiers", 0}}, {kF5, -1}},
        {{{"keyCode", 0}, {"modifiers", kControlShift}}, {-1, kControlShift}},
        {{{"keyCode", -3}}, {-1, -1}},
        {{{"keyCode", QStringLiteral("F5")}}, {-1, -1}},
        {{}, {-1, -1}},
    };
    for (const Case &c : cases) {
        const zv::KeyCombination read = zv::KeyCombination::fromDictionary(c.dictionary);
        EXPECT_EQ(read, c.expected) << read.keyCode << " " << read.modifiers;
    }
    // Modifiers without a key do not make a usable combination.
    EXPECT_FALSE(zv::KeyCombination({-1, kControlShift}).isValid());
    EXPECT_EQ(zv::KeyCombination::fromDictionary(zv::KeyCombination{kF5, 4}.toDictionary()),
              (zv::KeyCombination{kF5, 4}));
}

TEST_F(GlobalHotKeysTest, PressesReachTheHandlerWithAndWithoutLockKeys)
{
    int presses = 0;
    ASSERT_TRUE(
        hotKeys().registerHotKey(QStringLiteral("play"), {kF5, kControlShift}, [&] { ++presses; }));
    ASSERT_TRUE(press("ctrl+shift+F5"));
    // The press arrives as an X event some time after xdotool has exited, so the count is awaited,
    // not read at once.
    ZV_WAIT_UNTIL(presses == 1);

    // With NumLock on, then CapsLock too, the same combination still arrives.
    ASSERT_TRUE(press("Num_Lock"));
    // X compares a grab with the full modifier state, in which the lock keys count too. A grab for
    // Control+Shift alone would not match while NumLock is on.
    ASSERT_TRUE(press("ctrl+shift+F5"));
    ZV_WAIT_UNTIL(presses == 2);
    ASSERT_TRUE(press("Caps_Lock"));
    ASSERT_TRUE(press("ctrl+shift+F5"));
    ZV_WAIT_UNTIL(presses == 3);
    // The lock state belongs to the X server and outlives this test, so both keys are toggled
    // back.
    ASSERT_TRUE(press("Caps_Lock"));
    ASSERT_TRUE(press("Num_Lock"));

    // Other modifiers are another combination.
    ASSERT_TRUE(press("ctrl+F5"));
    // There is no event to wait for when nothing should arrive. The loop runs for a fixed 200 ms
    // so that a wrong delivery has time to raise the count above 3.
    zv::test::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(presses, 3);
}

TEST_F(GlobalHotKeysTest, ReplacingAndUnregisteringByIdentifier)
{
    int first = 0;
    int second = 0;
    ASSERT_TRUE(
        hotKeys().registerHotKey(QStringLiteral("next"), {kF5, kControlShift}, [&] { ++first; }));
    ASSERT_TRUE(
        hotKeys().registerHotKey(QStringLiteral("next"), {kF6, kControlShift}, [&] { ++second; }));
    EXPECT_EQ(hotKeys().combination(QStringLiteral("next")),
              (zv::KeyCombination{kF6, kControlShift}));
    // F5 goes out before F6 on purpose: once the F6 press has been counted, a leftover F5 grab
    // would have had its turn, which gives the check on first its meaning.
    ASSERT_TRUE(press("ctrl+shift+F5"));
    ASSERT_TRUE(press("ctrl+shift+F6"));
    ZV_WAIT_UNTIL(second == 1);
    EXPECT_EQ(first, 0);

    hotKeys().unregisterHotKey(QStringLiteral("next"));
    EXPECT_FALSE(hotKeys().isRegistered(QStringLiteral("next")));
    ASSERT_TRUE(press("ctrl+shift+F6"));
    zv::test::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(second, 1);

    // An invalid combination registers nothing and drops what the identifier held.
    ASSERT_TRUE(hotKeys().registerHotKey(QStringLiteral("next"), {kF6, kControlShift}, [] {}));
    // A false result does not mean that the earlier registration survives; the next line checks
    // that it is gone.
    EXPECT_FALSE(hotKeys().registerHotKey(QStringLiteral("next"), {-1, kControlShift}, [] {}));
    EXPECT_FALSE(hotKeys().isRegistered(QStringLiteral("next")));
}

TEST(GlobalHotKeysWithoutX11, RegistersNothingAndDoesNotFail)
{
    // The reverse of the fixture's condition, which is why this is a plain TEST: the fixture would
    // skip it on the very platforms it is for.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        GTEST_SKIP() << "runs without an X11 display";
    zv::GlobalHotKeys &hotKeys = zv::GlobalHotKeys::shared();
    EXPECT_FALSE(hotKeys.isAvailable());
    EXPECT_FALSE(hotKeys.registerHotKey(QStringLiteral("play"), {kF5, kControlShift}, [] {}));
    EXPECT_FALSE(hotKeys.isRegistered(QStringLiteral("play")));
    // Removing an identifier that was never registered must simply return.
    hotKeys.unregisterHotKey(QStringLiteral("play"));
}

TEST_F(GlobalHotKeysTest, AWaylandSessionRegistersNothingOnItsCompatibilityDisplay)
{
    // The Qt platform is still xcb here, and SetUp has just seen the hot keys available. The
    // answer must therefore follow the variable at the time of the call, not a value remembered
    // from the start.
    qputenv("XDG_SESSION_TYPE", "wayland");
    EXPECT_EQ(hotKeys().availability(), zv::GlobalHotKeys::Availability::Wayland);
    EXPECT_FALSE(hotKeys().registerHotKey(QStringLiteral("play"), {kF5, kControlShift}, [] {}));
    EXPECT_FALSE(hotKeys().isRegistered(QStringLiteral("play")));
    qputenv("XDG_SESSION_TYPE", "x11");
    EXPECT_TRUE(hotKeys().registerHotKey(QStringLiteral("play"), {kF5, kControlShift}, [] {}));
}
