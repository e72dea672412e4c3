/*
 * Gets the store account password and logs in with it, along two paths that share one login view
 * and the flag _inProgress. passwordByPromptingWithMessage() blocks in a modal dialog and returns
 * the password. logIn() queues its caller and runs one Round: startRound() looks for a stored
 * password, openRoundPrompt() asks for one, sendLogIn() starts the request, and requestDidFinish()
 * or requestDidFail() leads to endRound() or to another prompt. A round that starts while a
 * blocking prompt is open waits and continues with that prompt's answer.
 */
#include "ZVLoginDetailsController.h"

#include "AppControllerInterface.h"
#include "ZVAccountAccessor.h"
#include "ZVErrors.h"
#include "ZVKeychain.h"
#include "ZVMessageIcon.h"
#include "foundation/UserDefaults.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// Clears inProgress on every way out of a prompt.
class InProgressScope
{
public:
    explicit InProgressScope(bool &flag)
        : _flag(flag)
    {
        _flag = true;
    }
    // Not copyable: the destructor of a copy would clear the flag while the first scope is still
    // open.
    InProgressScope(const InProgressScope &) = delete;
    InProgressScope &operator=(const InProgressScope &) = delete;
    ~InProgressScope() { _flag = false; }

private:
    bool &_flag;
};

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Set before the text, so that markup in a caller's message, such as "<b>", is shown as typed
    // and not rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// The setting is looked up under this text; with a changed text, a value stored under the old one
// is no longer found.
const QString ZVLoginDetailsController::kSavePasswordKey = QStringLiteral("saveTrackmoorPassword");
const QString ZVLoginDetailsController::kPromptObjectName = QStringLiteral("LoginDetailsPrompt");
const QString ZVLoginDetailsController::kPasswordFieldObjectName
    = QStringLiteral("loginPasswordField");
const QString ZVLoginDetailsController::kUserNameFieldObjectName
    = QStringLiteral("loginUserNameField");
const QString ZVLoginDetailsController::kUsernameKey = QStringLiteral("trackmoorUsername");

// One log-in of logIn(): the prompt while it is open, the request while it runs.
struct ZVLoginDetailsController::Round
{
    QString message;
    QString information;
    // Guarded pointers: the prompt can be destroyed together with its parent window, and these
    // then become null.
    QPointer<QDialog> prompt;
    QPointer<QLineEdit> userNameField;
    // Shared ownership lets a finished request be moved into a timer's lambda and outlive the
    // round by one turn of the event loop.
    std::shared_ptr<ZVAccountAccessor> request;
    // Kept until the store answers, because a typed name and password are saved after a successful
    // log-in.
    QString user;
    QString password;
    bool typed = false;         // the password was typed (stored once it works)
    bool userNameTyped = false; // so was the user name
    bool fetchingStored = false;
    bool waitingForModalPrompt = false;
};

ZVLoginDetailsController::ZVLoginDetailsController(QObject *parent)
    : QObject(parent)
{
    // Builds widgets, so the QApplication must exist before the first controller does.
    loadLoginView();
}

ZVLoginDetailsController::~ZVLoginDetailsController()
{
    if (_round) {
        if (_round->request)
            _round->request->cancel();
        delete _round->prompt.data();
    }
    // A view that was still inside the prompt is destroyed with it; the guarded pointer is then
    // null and this delete does nothing.
    delete _loginView.data();
}

ZVLoginDetailsController &ZVLoginDetailsController::sharedInstance()
{
    // Lives for the rest of the process; its view is never destroyed after the application.
    static ZVLoginDetailsController *shared = new ZVLoginDetailsController;
    return *shared;
}

// The accessory view of the prompt: a password field in a small view.
void ZVLoginDetailsController::loadLoginView()
{
    // Without a parent, because the same view is lent to one prompt after another and belongs to
    // the controller in between.
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("loginView"));
    auto *layout = new QHBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(tr("Password:"), view);
    auto *field = new QLineEdit(view);
    field->setObjectName(kPasswordFieldObjectName);
    field->setEchoMode(QLineEdit::Password);
    field->setMinimumWidth(220);
    label->setBuddy(field);
    layout->addWidget(label);
    layout->addWidget(field, 1);
    _loginView = view;
    _loginPasswordField = field;
}

std::optional<QString>
ZVLoginDetailsController::passwordByPromptingWithMessage(const QString &message,
                                                         const QString &information, bool failed)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    // A nested call returns at once and emits no promptFinished(); that signal belongs to the call
    // that owns the open prompt.
    if (_inProgress)
        return std::nullopt;
    std::optional<QString> answer;
    {
        // The inner block ends before the signal below, so slots of promptFinished() already see
        // inProgress() as false and may ask again.
        InProgressScope scope(_inProgress);
        answer = askForPassword(message, information, failed);
    }
    Q_EMIT promptFinished(answer.has_value());
    // A log-in asked for while this prompt was open goes on with its answer.
    if (_round && _round->waitingForModalPrompt) {
        // Cleared first, so that the waiting round is resumed once. The password goes on as not
        // typed, because askForPassword() has either read it from the keyring or already written
        // its own entry there; requestDidFinish() then has nothing to store.
        _round->waitingForModalPrompt = false;
        if (answer)
            sendLogIn(zv::UserDefaults::standard().stringForKey(kUsernameKey), *answer, false);
        else
            endRound({LogInResult::Cancelled, {}, {}});
    }
    return answer;
}

std::optional<QString> ZVLoginDetailsController::askForPassword(const QString &message,
                                                                const QString &information,
                                                                bool failed)
{

    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    // After a refused log-in the stored password is skipped, since using it again would repeat the
    // refusal without the user being asked.
    if (defaults.boolForKey(kSavePasswordKey) && !failed) {
        const std::optional<QString> stored = ZVKeychain::sharedInstance().password();
        if (stored && !stored->isEmpty())
            return stored;
    }

    std::optional<QString> typed = runPrompt(message, information);
    // Cancel leaves the keyring as it was.
    if (!typed)
        return std::nullopt;
    // Read again: the setting may have changed while the prompt was open. With saving off
    // the empty string is stored, so no stale password stays in the keyring.
    ZVKeychain::sharedInstance().setPassword(defaults.boolForKey(kSavePasswordKey) ? *typed
                                                                                   : QString());
    return typed;
}

QDialog *ZVLoginDetailsController::makePrompt(const QString &message,
                                              const QString &information,
                                              QLineEdit **userNameField)
{
    // Both pointers are checked because the view is a child of the dialog while a prompt is open,
    // and the dialog is a child of the window it covers: closing that window can destroy all of
    // them.
    if (!_loginView || !_loginPasswordField) {
        // The view went with a window that was closed under it; make a fresh one.
        delete _loginView.data();
        loadLoginView();
    }

    // A sheet on the active window when there is one, else application-modal.
    QWidget *parent = QApplication::activeWindow();
    // With a parent, the dialog is destroyed along with that window, which is why the callers hold
    // it in a QPointer.
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(kPromptObjectName);
    dialog->setWindowTitle(QApplication::applicationDisplayName());
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

    QLabel *icon = zvMessageIcon(dialog, QStyle::SP_MessageBoxInformation);

    QLabel *messageLabel = plainLabel(message, dialog);
    messageLabel->setObjectName(QStringLiteral("messageText"));
    QFont bold = messageLabel->font();
    bold.setBold(true);
    messageLabel->setFont(bold);
    QLabel *informativeLabel = plainLabel(information, dialog);
    informativeLabel->setObjectName(QStringLiteral("informativeText"));

    // The two titles are the same in every language.
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *logIn = buttons->addButton(QStringLiteral("Log In"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    logIn->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

    auto *texts = new QVBoxLayout;
    texts->addWidget(messageLabel);
    texts->addWidget(informativeLabel);
    texts->addSpacing(6);
    QLineEdit *nameField = nullptr;
    // The caller passes null when the account name is already known; otherwise it gets the new
    // field back through this pointer.
    if (userNameField) {
        // No account name is set: a password alone cannot log in.
        auto *row = new QHBoxLayout;
        nameField = new QLineEdit(dialog);
        nameField->setObjectName(kUserNameFieldObjectName);
        nameField->setAccessibleName(tr("User name"));
        nameField->setMinimumWidth(220);
        auto *label = new QLabel(tr("User name:"), dialog);
        label->setBuddy(nameField);
        row->addWidget(label);
        row->addWidget(nameField, 1);
        texts->addLayout(row);
        *userNameField = nameField;
        // Both fields start at the same place.
        if (auto *passwordLabel = _loginView->findChild<QLabel *>()) {
            // The wider label decides: with size hints of 80 and 70 pixels, both labels become 80
            // wide and the two fields line up.
            const int width = qMax(label->sizeHint().width(), passwordLabel->sizeHint().width());
            label->setFixedWidth(width);
            passwordLabel->setFixedWidth(width);
        }
    }
    // Once this layout is part of the dialog's, the view is the dialog's child.
    // takeBackLoginView() has to run before the dialog is deleted, or the view is deleted too.
    texts->addWidget(_loginView);
    texts->addStretch(1);
    auto *body = new QHBoxLayout;
    body->addWidget(icon, 0, Qt::AlignTop);
    body->addLayout(texts, 1);
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(body);
    layout->addWidget(buttons);

    _loginPasswordField->clear();
    // takeBackLoginView() hid the view explicitly, and a widget hidden that way does not reappear
    // just because its new parent is shown.
    _loginView->show();
    if (nameField)
        nameField->setFocus();
    else
        _loginPasswordField->setFocus();
    return dialog;
}

void ZVLoginDetailsController::takeBackLoginView()
{
    // The typed password must not linger in a view that is kept for later prompts, so callers have
    // to read the field before they come here.
    if (_loginPasswordField)
        _loginPasswordField->clear();
    if (_loginView) {
        // Take the view back before the window goes.
        _loginView->hide();
        // Without a parent the view survives the deletion of the dialog.
        _loginView->setParent(nullptr);
    }
}

std::optional<QString> ZVLoginDetailsController::runPrompt(const QString &message,
                                                           const QString &information)
{
    // exec() runs an event loop in which the window under the dialog may be closed and take the
    // dialog along; the guarded pointer shows that afterwards.
    QPointer<QDialog> dialog = makePrompt(message, information, nullptr);
    const int result = dialog->exec();
    std::optional<QString> answer;
    // An accepted but empty field answers an empty string, which differs from none, the answer for
    // Cancel or a vanished dialog.
    if (dialog && result == QDialog::Accepted && _loginPasswordField)
        answer = _loginPasswordField->text();
    takeBackLoginView();
    delete dialog.data();
    return answer;
}

// --- The one log-in path ------------------------------------------------------------------------

void ZVLoginDetailsController::logIn(QObject *receiver, const QString &message,
                                     const QString &information, bool failed, LogInHandler done)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    // Queued before the test for a running round, so that endRound() finds the first caller and
    // the later ones in the same list. The texts of the first caller are the ones the round shows.
    _waiters.append({receiver, std::move(done)});
    if (_round)
        return; // the log-in under way answers this one too
    _round = std::make_unique<Round>();
    _round->message = message;
    _round->information = information;
    startRound(failed);
}

void ZVLoginDetailsController::startRound(bool failed)
{
    // Here the flag can only come from the blocking path, since a round with its own prompt makes
    // logIn() return earlier. Opening a second prompt would pull the single login view out of the
    // first.
    if (_inProgress) {
        // Someone's modal prompt is open: its answer logs in for everyone.
        _round->waitingForModalPrompt = true;
        return;
    }
    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    const QString user = defaults.stringForKey(kUsernameKey);
    // A stored password is of no use without an account name, so a name such as "  " also leads to
    // the prompt, which then asks for both.
    if (failed || !defaults.boolForKey(kSavePasswordKey) || user.trimmed().isEmpty()) {
        openRoundPrompt(_round->message, _round->information, failed);
        return;
    }
    // The stored password first; the keyring answers on its own thread.
    _round->fetchingStored = true;
    ZVKeychain::sharedInstance().fetchPassword(
        this, [this, user](const std::optional<QString> &stored, zv::Keychain::Status) {
            // The answer comes on a later turn; it is dropped unless a round is still expecting
            // it.
            if (!_round || !_round->fetchingStored)
                return;
            _round->fetchingStored = false;
            if (stored && !stored->isEmpty())
                sendLogIn(user, *stored, false);
            else
                openRoundPrompt(_round->message, _round->information, false);
        });
}

void ZVLoginDetailsController::openRoundPrompt(const QString &message, const QString &information,
                                               bool failed)
{
    // The source replaces the sheet but not the steps after it: its answer goes through tryTyped()
    // like a typed one. It gives no user name, so the one from the defaults is used and not stored
    // again.
    if (_passwordSource) {
        QTimer::singleShot(0, this, [this, message, information, failed] {
            if (_round)
                tryTyped(_passwordSource(message, information, failed),
                         zv::UserDefaults::standard().stringForKey(kUsernameKey), false);
        });
        return;
    }
    const bool askUserName
        = zv::UserDefaults::standard().stringForKey(kUsernameKey).trimmed().isEmpty();
    QLineEdit *userNameField = nullptr;
    // Set by hand and not through InProgressScope, because this method returns while the prompt is
    // still open; roundPromptAnswered() clears it.
    _inProgress = true;
    QDialog *prompt = makePrompt(message, information, askUserName ? &userNameField : nullptr);
    _round->prompt = prompt;
    _round->userNameField = userNameField;
    // Whichever way the sheet closes: a button, Escape, or its window closed under it.
    connect(prompt, &QDialog::finished, this,
            [this](int result) { roundPromptAnswered(result == QDialog::Accepted, false); });
    // A dialog deleted along with its parent window need not emit finished(), and without this
    // connection the round and its waiters would hang.
    connect(prompt, &QObject::destroyed, this, [this] { roundPromptAnswered(false, true); });
    // open() returns at once, unlike the exec() in runPrompt(); the answer arrives through the
    // connections above, which therefore have to exist first.
    prompt->open();
}

void ZVLoginDetailsController::roundPromptAnswered(bool accepted, bool promptGone)
{
    // Both signals can report the same prompt. The first call clears _inProgress, and a second one
    // stops here.
    if (!_round || !_inProgress)
        return;
    // When the call comes from destroyed(), the dialog is already being torn down and must not be
    // touched or deleted again.
    QDialog *prompt = promptGone ? nullptr : _round->prompt.data();
    // The fields are read before takeBackLoginView() clears the password and before the prompt,
    // which owns the name field, is let go.
    const QString typed = accepted && _loginPasswordField ? _loginPasswordField->text() : QString();
    const bool userNameTyped = _round->userNameField != nullptr;
    const QString user = userNameTyped
                             ? _round->userNameField->text().trimmed()
                             : zv::UserDefaults::standard().stringForKey(kUsernameKey);
    _round->prompt = nullptr;
    _round->userNameField = nullptr;
    takeBackLoginView();
    _inProgress = false;
    if (prompt) {
        // Disconnected first, so that the later deletion does not report a cancelled prompt, which
        // could by then hit the next one. The deletion is deferred because this code may be
        // running inside the dialog's own finished() signal.
        prompt->disconnect(this);
        prompt->deleteLater();
    }
    // Sent after the view is back and the flag is down, so the prompt's state is settled for the
    // slots.
    Q_EMIT promptFinished(accepted);
    tryTyped(accepted ? std::optional<QString>(typed) : std::nullopt, user, userNameTyped);
}

void ZVLoginDetailsController::tryTyped(const std::optional<QString> &typed, const QString &user,
                                        bool userNameTyped)
{
    if (!typed) {
        endRound({LogInResult::Cancelled, {}, {}});
        return;
    }
    // What was typed is tried at once; it is stored only once the store took it.
    _round->userNameTyped = userNameTyped;
    sendLogIn(user, *typed, true);
}

void ZVLoginDetailsController::sendLogIn(const QString &user, const QString &password, bool typed)
{
    // The round is filled in before the request starts, because the delegate methods compare the
    // accessor they are given with _round->request and read the user, the password and typed from
    // here. A retry after a refusal overwrites all of them.
    _round->user = user;
    _round->password = password;
    _round->typed = typed;
    _round->request = std::make_shared<ZVAccountAccessor>(this, true, true);
    _round->request->loginWithUser(user, password);
}

void ZVLoginDetailsController::requestDidFinish(ZVAccessor *accessor, const QVariant &,
                                                const QString &)
{
    // Answers from an accessor that is not the current request, such as one of an earlier attempt,
    // are ignored.
    if (!_round || accessor != _round->request.get())
        return;
    // A password that came from the keyring or from the blocking prompt needs no storing, so this
    // part is for typed ones.
    if (_round->typed) {
        zv::UserDefaults &defaults = zv::UserDefaults::standard();
        if (_round->userNameTyped)
            defaults.setString(_round->user, kUsernameKey);
        // With saving off the empty string is stored, so that no stale password stays.
        ZVKeychain::sharedInstance().storePassword(
            defaults.boolForKey(kSavePasswordKey) ? _round->password : QString(), this);
    }
    endRound({LogInResult::LoggedIn, _round->password, {}});
}

void ZVLoginDetailsController::requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                                              const QString &)
{
    if (!_round || accessor != _round->request.get())
        return;
    // The request is still on the stack of its delivery: it goes on a later turn.
    QTimer::singleShot(0, this, [request = std::move(_round->request)] {});
    _round->password.clear();
    // Two codes count as a refusal and bring up the prompt again in the same round, with the
    // waiters still queued. Any other error, a network failure for instance, ends the round for
    // all of them.
    const bool refused = error.domain() == ZVErrorDomain
                         && (error.code() == ZVErrorCode::Login
                             || error.code() == ZVErrorCode::RegistrationAlert);
    if (refused) {
        openRoundPrompt(tr("Failed to log in to Trackmoor"),
                        tr("Check that your account details are correct."), true);
        return;
    }
    endRound({LogInResult::Failed, {}, error});
}

void ZVLoginDetailsController::endRound(LogInResult result)
{
    // Taken out of the member first, so isLoggingIn() is false from here on and a waiter that
    // calls logIn() from its handler starts a new round.
    std::unique_ptr<Round> round = std::move(_round);
    if (round->request)
        QTimer::singleShot(0, this, [request = std::move(round->request)] {});
    // Callers pass no error for a cancelled round; it is made here so that the message shown and
    // the result handed to the waiters agree.
    if (result.outcome == LogInResult::Cancelled)
        result.error = zv::Error::withDescription(
            ZVErrorDomain, ZVErrorCode::Login,
            tr("Not logged in to Trackmoor: the log-in was cancelled."));
    if (!result.loggedIn()) {
        // Said once, however many requests waited.
        if (AppControllerInterface *app = AppControllerInterface::shared())
            app->displayError(result.error);
    }
    // The list is emptied before the handlers run, so a log-in they ask for is queued for the next
    // round and not answered with this result.
    const QList<Waiter> waiters = std::exchange(_waiters, {});
    QTimer::singleShot(0, this, [waiters, result] {
        for (const Waiter &waiter : waiters) {
            // The guarded receiver is null once its object is gone, and that waiter is skipped
            // while the rest still get their answer.
            if (waiter.receiver && waiter.done)
                waiter.done(result);
        }
    });
}
