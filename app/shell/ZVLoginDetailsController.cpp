#include "ZVLoginDetailsController.h"

#include "ZVKeychain.h"
#include "ZVMessageIcon.h"
#include "foundation/UserDefaults.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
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
    InProgressScope(const InProgressScope &) = delete;
    InProgressScope &operator=(const InProgressScope &) = delete;
    ~InProgressScope() { _flag = false; }

private:
    bool &_flag;
};

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

const QString ZVLoginDetailsController::kSavePasswordKey = QStringLiteral("saveTrackmoorPassword");
const QString ZVLoginDetailsController::kPromptObjectName = QStringLiteral("LoginDetailsPrompt");
const QString ZVLoginDetailsController::kPasswordFieldObjectName
    = QStringLiteral("loginPasswordField");

ZVLoginDetailsController::ZVLoginDetailsController(QObject *parent)
    : QObject(parent)
{
    loadLoginView();
}

ZVLoginDetailsController::~ZVLoginDetailsController()
{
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
    if (_inProgress)
        return std::nullopt;
    std::optional<QString> answer;
    {
        InProgressScope scope(_inProgress);
        answer = askForPassword(message, information, failed);
    }
    promptEnded(answer.has_value());
    Q_EMIT promptFinished(answer.has_value());
    return answer;
}

void ZVLoginDetailsController::whenPromptEnds(QObject *receiver,
                                              std::function<void(bool loggedIn)> done)
{
    _waiters.append({receiver, std::move(done)});
    if (!isPromptPending())
        tellWaiters(false);
}

void ZVLoginDetailsController::promptEnded(bool answered)
{
    if (_waiters.isEmpty())
        return;
    if (!answered) {
        tellWaiters(false);
        return;
    }
    // The answer goes to whoever asked, which logs in with it next.
    _login.wait([this](bool loggedIn) { tellWaiters(loggedIn); });
}

void ZVLoginDetailsController::tellWaiters(bool loggedIn)
{
    const QList<Waiter> waiters = std::exchange(_waiters, {});
    QTimer::singleShot(0, this, [waiters, loggedIn] {
        for (const Waiter &waiter : waiters) {
            if (waiter.receiver)
                waiter.done(loggedIn);
        }
    });
}

std::optional<QString> ZVLoginDetailsController::askForPassword(const QString &message,
                                                                const QString &information,
                                                                bool failed)
{

    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    if (defaults.boolForKey(kSavePasswordKey) && !failed) {
        const std::optional<QString> stored = ZVKeychain::sharedInstance().password();
        if (stored && !stored->isEmpty())
            return stored;
    }

    std::optional<QString> typed = runPrompt(message, information);
    if (!typed)
        return std::nullopt;
    // Read again: the setting may have changed while the prompt was open. With saving off
    // the empty string is stored, so no stale password stays in the keyring.
    ZVKeychain::sharedInstance().setPassword(defaults.boolForKey(kSavePasswordKey) ? *typed
                                                                                   : QString());
    return typed;
}

std::optional<QString> ZVLoginDetailsController::runPrompt(const QString &message,
                                                           const QString &information)
{
    if (!_loginView || !_loginPasswordField) {
        // The view went with a window that was closed under it; make a fresh one.
        delete _loginView.data();
        loadLoginView();
    }

    // A sheet on the active window when there is one, else application-modal.
    QWidget *parent = QApplication::activeWindow();
    QPointer<QDialog> dialog = new QDialog(parent);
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
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.data(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.data(), &QDialog::reject);

    auto *texts = new QVBoxLayout;
    texts->addWidget(messageLabel);
    texts->addWidget(informativeLabel);
    texts->addSpacing(6);
    texts->addWidget(_loginView);
    texts->addStretch(1);
    auto *body = new QHBoxLayout;
    body->addWidget(icon, 0, Qt::AlignTop);
    body->addLayout(texts, 1);
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(body);
    layout->addWidget(buttons);

    _loginPasswordField->clear();
    _loginView->show();
    _loginPasswordField->setFocus();

    const int result = dialog->exec();

    std::optional<QString> answer;
    if (dialog && result == QDialog::Accepted && _loginPasswordField)
        answer = _loginPasswordField->text();
    if (_loginPasswordField)
        _loginPasswordField->clear();
    if (_loginView) {
        // Take the view back before the window goes.
        _loginView->hide();
        _loginView->setParent(nullptr);
    }
    delete dialog.data();
    return answer;
}
