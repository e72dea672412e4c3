#pragma once

#include "ZVLoginWaiter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QWidget;

// The shared log-in prompt: the one place that asks the user for the store account
// password. Callers that need the password for a signed-in store request ask it, and ask
// again with failed set after the store refused a log-in. Main thread only.
class ZVLoginDetailsController : public QObject
{
    Q_OBJECT

public:
    // The user default that says whether the password is kept in the keyring.
    static const QString kSavePasswordKey;
    // The object names of the prompt window and its password field.
    static const QString kPromptObjectName;
    static const QString kPasswordFieldObjectName;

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

    // Whether a prompt is open, or the log-in it led to has not answered yet while someone
    // waits for it.
    bool isPromptPending() const { return _inProgress || _login.isWaiting(); }
    // The one guard for a request that needs the password while a prompt is pending (a second
    // prompt would answer none): done(loggedIn) runs once, on a later turn of the event loop,
    // when the prompt has closed and the log-in it led to has answered. loggedIn is false
    // when the prompt was cancelled, its log-in failed or none came within a few seconds,
    // and when nothing was pending. Nothing runs once receiver is gone.
    void whenPromptEnds(QObject *receiver, std::function<void(bool loggedIn)> done);

Q_SIGNALS:
    // A request for the password has ended; inProgress() is false again. answered: a password
    // was given (a log-in follows); false when the prompt was cancelled or refused.
    void promptFinished(bool answered);

private:
    std::optional<QString> askForPassword(const QString &message, const QString &information,
                                          bool failed);
    void loadLoginView();
    std::optional<QString> runPrompt(const QString &message, const QString &information);
    void promptEnded(bool answered);
    void tellWaiters(bool loggedIn);

    struct Waiter
    {
        QPointer<QObject> receiver;
        std::function<void(bool)> done;
    };
    QList<Waiter> _waiters;
    ZVLoginWaiter _login;

    QPointer<QWidget> _loginView;
    QPointer<QLineEdit> _loginPasswordField;
    bool _inProgress = false;
};
