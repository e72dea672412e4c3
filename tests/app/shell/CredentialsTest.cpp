// The store password in a real gnome-keyring daemon on the binary's own session bus, read
// back by secret-tool, and the log-in prompt answered through its widgets.
#include "ZVKeychain.h"
#include "ZVLoginDetailsController.h"

#include "LoginPromptDriver.h"
#include "desktop/Keychain.h"
#include "foundation/UserDefaults.h"
#include "platform/desktop/KeyringSession.h"
#include "support/MessageCapture.h"
#include "support/TestSupport.h"
#include "support/Screenshots.h"

#include <QDir>
#include <QLabel>
#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

using zv::Keychain;
using namespace zv::test;

namespace {

// Tests how a password is stored in, read from and asked for on top of the keyring. The fixture
// starts each test with no stored item, and records the passwords a test uses so that it can
// search the logs and the temporary home for them at the end. The keychain tests write through
// ZVKeychain and check the result with a separate client. The prompt tests first install a driver
// that answers the dialog, then make the blocking request, and last compare the answer with what
// the keyring holds.
const auto *const g_keyring = testing::AddGlobalTestEnvironment(new KeyringEnvironment);

// One string serves as both service and account of the item, and is also the label the tests
// expect on it.
const QString kZarvel = QStringLiteral("Zarvel");

class CredentialsTest : public testing::Test
{
protected:
    // The bus check comes first because a failed ASSERT returns at once: on another bus the delete
    // below would reach a keyring that does not belong to the test.
    void SetUp() override
    {
        ASSERT_TRUE(onPrivateSessionBus());
        Keychain::deleteGenericPassword(kZarvel, kZarvel);
        MessageCapture::clear();
    }

    void TearDown() override
    {
        // TearDown runs even after SetUp has failed, so the bus is checked again before anything
        // is deleted.
        if (!onPrivateSessionBus())
            return;
        // Whatever happened, no password went to a log or into a file in the clear (the
        // keyring's own files are encrypted).
        for (const QString &secret : std::as_const(_secrets)) {
            EXPECT_FALSE(MessageCapture::anyContains(secret)) << "a password was logged";
            EXPECT_EQ(filesContaining(temporaryHome(), secret.toUtf8()), QStringList());
        }
        Keychain::deleteGenericPassword(kZarvel, kZarvel);
    }

    // A password used by the test; checked for leaks at the end.
    QString secret(const QString &text)
    {
        // A password is searched for at the end only if it was passed through here, so a new test
        // must wrap each one it uses.
        _secrets.append(text);
        return text;
    }

    // The setting lives in the shared defaults and TearDown does not reset it, so each test that
    // prompts sets it first.
    static void setSaving(bool on)
    {
        zv::UserDefaults::standard().setBool(on, ZVLoginDetailsController::kSavePasswordKey);
    }

    // What the keyring holds for the application, as secret-tool sees it (none: no item).
    static std::optional<QByteArray> storedBytes()
    {
        QByteArray out;
        const int code = secretTool({QStringLiteral("lookup"), QStringLiteral("service"), kZarvel,
                                     QStringLiteral("account"), kZarvel},
                                    &out);
        // A failed lookup means no item, while an item holding an empty password gives exit code 0
        // and zero bytes. Callers rely on telling nullopt from an empty array.
        if (code != 0)
            return std::nullopt;
        return out;
    }

    static QMap<QString, QString> itemAttributes()
    {
        return {{QStringLiteral("service"), kZarvel}, {QStringLiteral("account"), kZarvel}};
    }

    // Built with the fixture before SetUp and destroyed after TearDown, so it is still there when
    // the logs are searched.
    MessageCapture _capture;
    QStringList _secrets;
};

TEST_F(CredentialsTest, NonAsciiPasswordRoundTripsAndSecretToolSeesIt)
{
    ZVKeychain keychain;
    QSignalSpy changed(&keychain, &ZVKeychain::passwordChanged);
    // SetUp removed the item, so the answer is none and not an empty string.
    EXPECT_EQ(keychain.password(), std::nullopt);

    const QString password = secret(QStringLiteral("Pässwörter € 密码 😀"));
    keychain.setPassword(password);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(keychain.password(), password);
    EXPECT_EQ(storedBytes(), password.toUtf8()); // UTF-8, no terminating zero byte

    const QList<SecretToolItem> items = secretToolSearch(itemAttributes());
    ASSERT_EQ(items.size(), 1);
    // Whole maps are compared, so an additional attribute returned by the search would fail as
    // well.
    EXPECT_EQ(items.first().attributes, itemAttributes());
    EXPECT_EQ(items.first().label, kZarvel);

    // A new password replaces the data of the same item.
    const QString next = secret(QStringLiteral("nächstes-Kennwort"));
    keychain.setPassword(next);
    // The spy counts from its creation: one signal for the first password and one for this one.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(storedBytes(), next.toUtf8());
    EXPECT_EQ(secretToolSearch(itemAttributes()).size(), 1);

    // Written by another client, read back unchanged.
    const QString foreign = secret(QStringLiteral("Grüße-von-außen"));
    // The password goes to the tool as input and not as an argument. The attributes match the
    // existing item, so its data is replaced behind the keychain object's back.
    ASSERT_EQ(secretTool({QStringLiteral("store"), QStringLiteral("--label=Zarvel"),
                          QStringLiteral("service"), kZarvel, QStringLiteral("account"), kZarvel},
                         nullptr, foreign.toUtf8()),
              0);
    // This object last set a different password, so a value remembered from then would fail here:
    // the read has to go to the keyring.
    EXPECT_EQ(keychain.password(), foreign);
}

TEST_F(CredentialsTest, PasswordIsAPropertyObservableByName)
{
    ZVKeychain keychain;
    const QMetaObject *meta = keychain.metaObject();
    const QMetaProperty property = meta->property(meta->indexOfProperty("password"));
    // A missing name gives index -1 and with it an invalid property, which stops the test here.
    ASSERT_TRUE(property.isValid());
    EXPECT_TRUE(property.hasNotifySignal());
    EXPECT_EQ(property.notifySignal().name(), QByteArray("passwordChanged"));

    const QString password = secret(QStringLiteral("über-die-Eigenschaft"));
    QSignalSpy changed(&keychain, &ZVKeychain::passwordChanged);
    // setProperty returns false when it merely creates a dynamic property, so true shows that the
    // declared one was written.
    ASSERT_TRUE(keychain.setProperty("password", password));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(keychain.property("password").toString(), password);
}

TEST_F(CredentialsTest, EmptyOrNullPasswordStoresTheEmptyStringAndKeepsTheItem)
{
    ZVKeychain keychain;
    for (const QString &empty : {QString(), QStringLiteral("")}) {
        SCOPED_TRACE(empty.isNull() ? "null" : "empty");
        // A non-empty password is stored first so that the next call has something to overwrite.
        // The spy is made after it and therefore counts just the change to empty.
        keychain.setPassword(secret(QStringLiteral("bald-vergessen")));
        QSignalSpy changed(&keychain, &ZVKeychain::passwordChanged);
        keychain.setPassword(empty);
        EXPECT_EQ(changed.count(), 1);
        // The item must stay with zero bytes of data; a deleted item would give nullopt and fail.
        EXPECT_EQ(storedBytes(), QByteArray(""));
        EXPECT_EQ(secretToolSearch(itemAttributes()).size(), 1);
        const std::optional<QString> stored = keychain.password();
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(stored->isEmpty());
    }
}

TEST_F(CredentialsTest, ANewKeychainObjectBecomesTheSharedOne)
{
    ZVKeychain first;
    EXPECT_EQ(&ZVKeychain::sharedInstance(), &first);
    {
        ZVKeychain second;
        EXPECT_EQ(&ZVKeychain::sharedInstance(), &second);
    }
    // Once the newer object is gone the shared instance does not fall back to the first one,
    // although that still exists. Another object is made, and later calls return the same one.
    ZVKeychain &made = ZVKeychain::sharedInstance();
    EXPECT_NE(&made, &first);
    EXPECT_EQ(&ZVKeychain::sharedInstance(), &made);
}

// The prompt rules: when the stored password is answered without asking, when the user is
// asked, and what the keyring holds afterwards.
TEST_F(CredentialsTest, PromptRules)
{
    enum Answer { NoAnswer, LogInButton, ReturnKey, CancelButton, EscapeKey };
    struct Case
    {
        const char *name;
        bool saving;
        std::optional<QString> stored; // none: no keyring item
        // Passed on as the request's last argument. When true, the user is asked even if a usable
        // password is stored.
        bool failed;
        Answer answer;
        // The cancel and escape cases type text too, to show that it is neither answered nor
        // stored.
        QString typed;
        bool prompts;
        std::optional<QString> answered;
        // None means no item may exist, and an empty string means an item without data. With
        // saving off, for example, the typed password is answered but the keyring ends up with the
        // empty string.
        std::optional<QString> storedAfter;
    };
    const QString stored = secret(QStringLiteral("gespeichertes-Kennwort"));
    const QString typed = secret(QStringLiteral("getipptes-Kennwört-€"));
    const Case cases[] = {
        {"stored password is answered without a prompt",
         true,
         stored,
         false,
         NoAnswer,
         {},
         false,
         stored,
         stored},
        {"a failed log-in prompts and replaces the stored password", true, stored, true,
         LogInButton, typed, true, typed, typed},
        {"a stored empty password counts as none", true, QStringLiteral(""), false, LogInButton,
         typed, true, typed, typed},
        {"no item prompts; Return logs in", true, std::nullopt, false, ReturnKey, typed, true,
         typed, typed},
        {"saving off prompts and leaves the empty string", false, stored, false, LogInButton, typed,
         true, typed, QStringLiteral("")},
        {"saving off without an item stores the empty string", false, std::nullopt, false,
         LogInButton, typed, true, typed, QStringLiteral("")},
        {"cancel answers none and keeps the stored password", true, stored, true, CancelButton,
         typed, true, std::nullopt, stored},
        {"escape cancels and stores nothing", true, std::nullopt, false, EscapeKey, typed, true,
         std::nullopt, std::nullopt},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, as SetUp runs once for the whole table.
        Keychain::deleteGenericPassword(kZarvel, kZarvel);
        if (c.stored) {
            // Written below ZVKeychain, so the controller has to find the password in the keyring
            // itself.
            ASSERT_EQ(Keychain::addGenericPassword(kZarvel, kZarvel, c.stored->toUtf8()),
                      Keychain::Success);
        }
        setSaving(c.saving);

        std::function<void(QDialog *)> answer;
        switch (c.answer) {
        case NoAnswer:
            // No prompt is expected here. Should one open, it is cancelled so that the request can
            // return, and the prompt count then reports the failure.
            answer = clickCancel();
            break;
        case LogInButton:
            answer = typeAndLogIn(c.typed);
            break;
        case ReturnKey:
            answer = typeAndPress(c.typed, Qt::Key_Return);
            break;
        case CancelButton:
            answer = clickCancel(c.typed);
            break;
        case EscapeKey:
            answer = typeAndPress(c.typed, Qt::Key_Escape);
            break;
        }
        // The driver has to exist before the request, which does not return until the prompt has
        // been answered.
        LoginPromptDriver driver(answer);
        ZVLoginDetailsController controller;
        const std::optional<QString> result = controller.passwordByPromptingWithMessage(
            QStringLiteral("Trackmoor account details required"),
            QStringLiteral("Zarvel requires you to enter your Trackmoor account details."),
            c.failed);

        EXPECT_EQ(driver.promptsSeen(), c.prompts ? 1 : 0);
        EXPECT_EQ(result, c.answered);
        EXPECT_FALSE(controller.inProgress());
        const std::optional<QByteArray> after = storedBytes();
        // Presence is compared first, and the contents only when both sides have a value, so an
        // empty optional is not dereferenced.
        EXPECT_EQ(after.has_value(), c.storedAfter.has_value());
        if (after && c.storedAfter) {
            EXPECT_EQ(QString::fromUtf8(*after), *c.storedAfter);
        }
    }
}

TEST_F(CredentialsTest, ASecondPromptWhileOneIsOpenAnswersNone)
{
    // Saving must be on for the last request, which expects the password typed into the first
    // prompt to come from the keyring.
    setSaving(true);
    const QString typed = secret(QStringLiteral("erste-Antwort"));
    ZVLoginDetailsController &controller = ZVLoginDetailsController::sharedInstance();
    EXPECT_EQ(&controller, &ZVLoginDetailsController::sharedInstance());

    // The outer optional tells whether the nested request returned at all, the inner one what it
    // answered.
    std::optional<std::optional<QString>> second;
    bool inProgressWhileOpen = false;
    LoginPromptDriver driver([&](QDialog *prompt) {
        inProgressWhileOpen = controller.inProgress();
        // Asked again from the event loop while the first prompt is open (failed or not).
        second = controller.passwordByPromptingWithMessage(QStringLiteral("again"),
                                                           QStringLiteral("again"), true);
        // The first prompt is answered only after the nested request has returned, so that request
        // cannot have waited for it.
        typeAndLogIn(typed)(prompt);
    });
    const std::optional<QString> first = controller.passwordByPromptingWithMessage(
        QStringLiteral("first"), QStringLiteral("first"), true);

    // Still one: the nested request was turned down without opening a dialog of its own.
    EXPECT_EQ(driver.promptsSeen(), 1);
    EXPECT_TRUE(inProgressWhileOpen);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, std::nullopt);
    EXPECT_EQ(first, typed);
    EXPECT_FALSE(controller.inProgress());

    // The next request is served normally again, here from the keyring.
    EXPECT_EQ(
        controller.passwordByPromptingWithMessage(QStringLiteral("m"), QStringLiteral("i"), false),
        typed);
}

TEST_F(CredentialsTest, PromptShowsTheCallersTextsAsASheetOnTheActiveWindow)
{
    setSaving(true);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Zarvel"));
    window.resize(640, 400);
    window.show();
    window.activateWindow();
    // The prompt attaches to the active window, so the request has to wait until this one is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const QString message = QStringLiteral("Trackmoor account details required");
    const QString information = QStringLiteral(
        "The \"Of Interest\" feature requires you to enter your Trackmoor account details so "
        "that it can access your previously purchased items. <b>not markup</b>");
    ZVLoginDetailsController controller;
    bool checked = false;
    {
        // The enclosing scope ends this driver before the second one is made, so each prompt has a
        // single driver.
        LoginPromptDriver driver([&](QDialog *prompt) {
            EXPECT_EQ(prompt->parentWidget(), &window);
            EXPECT_EQ(prompt->windowModality(), Qt::WindowModal);
            auto *messageLabel = prompt->findChild<QLabel *>(QStringLiteral("messageText"));
            auto *informativeLabel = prompt->findChild<QLabel *>(QStringLiteral("informativeText"));
            // A failed ASSERT leaves only this lambda, not the test. The flag set near its end
            // shows that the checks before it were passed.
            ASSERT_TRUE(messageLabel && informativeLabel);
            EXPECT_EQ(messageLabel->text(), message);
            EXPECT_EQ(informativeLabel->text(), information);
            // The text contains a bold tag on purpose: as plain text it is shown literally instead
            // of being interpreted.
            EXPECT_EQ(informativeLabel->textFormat(), Qt::PlainText);
            QPushButton *logIn = button(prompt, QStringLiteral("Log In"));
            ASSERT_TRUE(logIn && button(prompt, QStringLiteral("Cancel")));
            EXPECT_TRUE(logIn->isDefault());
            QLineEdit *field = passwordField(prompt);
            ASSERT_TRUE(field);
            EXPECT_EQ(field->echoMode(), QLineEdit::Password);
            EXPECT_TRUE(field->text().isEmpty());
            // The field has the focus from the start, so the user can type without clicking first.
            EXPECT_EQ(prompt->focusWidget(), field);

            const QString shots = zv::test::screenshotFolder();
            typeText(field, QStringLiteral("hidden"));
            prompt->grab().save(shots + QStringLiteral("/login-details-prompt.png"));
            // The field shows no characters of the password.
            EXPECT_FALSE(field->displayText().contains(QStringLiteral("hidden")));
            checked = true;
            QTest::mouseClick(button(prompt, QStringLiteral("Cancel")), Qt::LeftButton);
        });
        EXPECT_EQ(controller.passwordByPromptingWithMessage(message, information, true),
                  std::nullopt);
        EXPECT_TRUE(checked);
    }

    // The field starts empty at the next prompt: nothing typed before stays behind.
    LoginPromptDriver again([&](QDialog *prompt) {
        EXPECT_TRUE(passwordField(prompt)->text().isEmpty());
        clickCancel()(prompt);
    });
    EXPECT_EQ(controller.passwordByPromptingWithMessage(message, information, true), std::nullopt);
    EXPECT_EQ(again.promptsSeen(), 1);
}

TEST_F(CredentialsTest, ClosingTheWindowUnderThePromptCancelsIt)
{
    setSaving(true);
    // Allocated on the heap because the driver's lambda deletes it while the prompt is open.
    auto *window = new QWidget;
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    ZVLoginDetailsController controller;
    {
        LoginPromptDriver driver([&](QDialog *prompt) {
            EXPECT_EQ(prompt->parentWidget(), window);
            typeText(passwordField(prompt), secret(QStringLiteral("nie-abgeschickt")));
            // This has to be the last step, since the prompt is a child of the window and its
            // pointer is invalid afterwards.
            delete window; // takes the sheet with it
        });
        // The request must still return, with none, although its dialog was destroyed and not
        // closed by a button.
        EXPECT_EQ(controller.passwordByPromptingWithMessage(QStringLiteral("m"),
                                                            QStringLiteral("i"), true),
                  std::nullopt);
        EXPECT_EQ(driver.promptsSeen(), 1);
        EXPECT_EQ(storedBytes(), std::nullopt);
    }

    // The prompt still works afterwards.
    const QString typed = secret(QStringLiteral("danach-geht-es"));
    // The same controller is asked again. The earlier dialog no longer exists, so this passes only
    // if the controller holds on to neither it nor the in-progress state.
    LoginPromptDriver next(typeAndLogIn(typed));
    EXPECT_EQ(
        controller.passwordByPromptingWithMessage(QStringLiteral("m"), QStringLiteral("i"), true),
        typed);
}

} // namespace
