#pragma once

#include "ZVAccessorDelegate.h"
#include "foundation/Error.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QLabel;
class QLineEdit;
class QWidget;
class ZVAccessor;

// The shared log-in prompt: the one place that asks the user for the store account
// password. Callers that need the password for a signed-in store request ask it, and ask
// again with failed set after the store refused a log-in. Main thread only.
class ZVLoginDetailsController : public QObject, public ZVAccessorDelegate
{
    Q_OBJECT

public:
    // The user default that says whether the password is kept in the keyring.
    static const QString kSavePasswordKey;
    // The object names of the prompt window and its password field.
    static const QString kPromptObjectName;
    static const QString kPasswordFieldObjectName;
    // The user name field, shown when no account name is set.
    static const QString kUserNameFieldObjectName;
    static const QString kUsernameKey;

    explicit ZVLoginDetailsController(QObject *parent = nullptr);
    ~ZVLoginDetailsController() override;

    static ZVLoginDetailsController &sharedInstance();

    // The stored password without asking when saving is on, failed is false and a
    // non-empty one is stored; otherwise a modal prompt (over the active window) with the
    // message and the information. "Log In" answers the typed password and stores it in
    // the keyring when saving is on (else stores the empty string there); "Cancel"
    // answers none, and so does a request while a prompt is already open.
    std::optional<QString> passwordByPromptingWithMessage(const QString &message,
                                                          const QString &information, bool failed);

    bool inProgress() const { return _inProgress; }

    // What came of a log-in asked for with logIn().
    struct LogInResult
    {
        enum Outcome { LoggedIn, Cancelled, Failed };
        Outcome outcome = Cancelled;
        QString password; // LoggedIn: the password the store took
        zv::Error error;  // Cancelled and Failed: what the user was told
        bool loggedIn() const { return outcome == LoggedIn; }
    };
    using LogInHandler = std::function<void(const LogInResult &)>;

    // The one path for every request that found no session or whose log-in was refused (the
    // store's message 1001, or 3001): logs in to the store, asking the user once through the
    // prompt, and calls done(result) on a later turn of the event loop, unless receiver is
    // gone. Without failed, with saving on, the stored password is tried first. The prompt
    // asks for the user name too when none is set; Log In retries at once with what was
    // typed, a refused log-in asks again as a failed one, and the name and the password are
    // stored only once the store took them. Everyone who asks while a log-in is under way
    // waits for the same outcome. Cancel, or a log-in that fails for another reason, ends
    // them all, said once in the bottom bar. Never blocks: the prompt is a window-modal
    // sheet and the log-in an asynchronous request.
    void logIn(QObject *receiver, const QString &message, const QString &information, bool failed,
               LogInHandler done);
    // Whether a log-in asked for with logIn() is under way.
    bool isLoggingIn() const { return bool(_round); }

    // Answers logIn()'s prompts in place of the sheet (message, information, whether a log-in
    // was refused; none: Cancel), on a later turn of the event loop. For tests of callers.
    using PasswordSource
        = std::function<std::optional<QString>(const QString &, const QString &, bool failed)>;
    void setPasswordSource(PasswordSource source) { _passwordSource = std::move(source); }

    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override;
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override;

Q_SIGNALS:
    // A request for the password has ended; inProgress() is false again. answered: a password
    // was given; false when the prompt was cancelled or refused.
    void promptFinished(bool answered);

private:
    std::optional<QString> askForPassword(const QString &message, const QString &information,
                                          bool failed);
    void loadLoginView();
    // The prompt's window with the caller's texts, the login view and, when asked, a user
    // name field; Log In accepts it, Cancel rejects it.
    QDialog *makePrompt(const QString &message, const QString &information,
                        QLineEdit **userNameField);
    void takeBackLoginView();
    std::optional<QString> runPrompt(const QString &message, const QString &information);

    // The log-in round of logIn().
    struct Round;
    void startRound(bool failed);
    void openRoundPrompt(const QString &message, const QString &information, bool failed);
    void roundPromptAnswered(bool accepted, bool promptGone);
    void tryTyped(const std::optional<QString> &typed, const QString &user, bool userNameTyped);
    void sendLogIn(const QString &user, const QString &password, bool typed);
    void endRound(LogInResult result);

    struct Waiter
    {
        QPointer<QObject> receiver;
        LogInHandler done;
    };
    QList<Waiter> _waiters;
    std::unique_ptr<Round> _round;
    PasswordSource _passwordSource;

    QPointer<QWidget> _loginView;
    QPointer<QLineEdit> _loginPasswordField;
    bool _inProgress = false;
};
