// The General pane: the store account (its password in the keyring and the log-in test), the
// browser's and the player's settings and the software update service; also the secret-key
// fields and the Last.fm group the Tagging pane uses too.

#include "ZVPreferencesController.h"
#include "ZVPreferencesPanes.h"

#include "PreferencesResources.h"
#include "ZVAdvancedDownloadPreferencesController.h"
#include "ZVDownloadFolderStructureModel.h"
#include "ZVGlobalHotKeyTable.h"
#include "ZVHotKeyRecorder.h"
#include "ZVPreferenceBindings.h"

#include "QFAccessor.h"
#include "SignedAwsSearchRequest.h"

#include "ImageNamed.h"
#include "ZVAccountAccessor.h"
#include "ZVErrors.h"
#include "ZVKeychain.h"
#include "ZVLoginDetailsController.h"
#include "ZVProgressIndicator.h"
#include "ZVTheme.h"

#include "foundation/Error.h"
#include "foundation/UserDefaults.h"
#include "ui/Alert.h"
#include "ui/Responder.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace preferencepanes;

// Lays out the account, browser, player and update settings, most of them bound straight to a
// default, and runs two flows that wait for answers. Passwords and keys pass between a masked
// field and the keyring; finished edits are counted, so that a fetched value an edit has overtaken
// is dropped. The log-in test fetches the password, hands it to an accessor and comes back through
// requestDidFinish or requestDidFail. _loginStarting and _loginAccessor together mark a test in
// progress. makeGeneralPane has to run before the password and log-in methods, which use its
// widgets.
QWidget *ZVPreferencesController::makeGeneralPane()
{
    auto *account = new QGroupBox(tr("Trackmoor Account"));
    auto *form = new QFormLayout(account);
    _userNameField = new QLineEdit;
    _userNameField->setObjectName(QStringLiteral("userNameField"));
    ZVPreferenceBindings::bindLineEdit(_userNameField, kUsernameKey, _defaults);
    form->addRow(tr("User name:"), _userNameField);

    // The password goes to the keyring only; the field masks it and offers no copy. The
    // keyring answers on its own thread (it may first ask the user to unlock it).
    _passwordField = new QLineEdit;
    _passwordField->setObjectName(QStringLiteral("passwordField"));
    _passwordField->setEchoMode(QLineEdit::Password);
    _passwordField->setContextMenuPolicy(Qt::NoContextMenu);
    ZVKeychain &keychain = ZVKeychain::sharedInstance();
    // editingFinished comes on Return and on loss of focus, even when nothing was typed. The
    // modified flag is set by the user's typing and not by setText, so tabbing through the field
    // stores nothing.
    connect(_passwordField, &QLineEdit::editingFinished, this, [this] {
        if (!_passwordField->isModified())
            return;
        // Cleared before storing, so that the loss of focus after a Return does not store the same
        // password again.
        _passwordField->setModified(false);
        // A fetch still on its way carries the older count, and loadPasswordField then drops its
        // answer.
        ++_passwordEdits;
        ZVKeychain::sharedInstance().storePassword(
            _passwordField->text(), _passwordField, [this](zv::Keychain::Status status) {
                // The field shows what the keyring keeps.
                if (status != zv::Keychain::Success)
                    _passwordField->clear();
                showKeychainStatus(status);
            });
    });
    // A change reported by the keychain makes the field read the password again; loadPasswordField
    // leaves the field alone while the user is typing in it.
    connect(&keychain, &ZVKeychain::passwordChanged, _passwordField,
            [this] { loadPasswordField(); });
    form->addRow(tr("Password:"), _passwordField);
    _keychainNote = new QLabel;
    _keychainNote->setObjectName(QStringLiteral("keychainNote"));
    _keychainNote->setWordWrap(true);
    _keychainNote->hide();
    form->addRow(_keychainNote);
    // Comes after the note has been made, because the answer writes its status there.
    loadPasswordField();

    auto *remember = new QCheckBox(tr("Remember password"));
    remember->setObjectName(QStringLiteral("savePasswordSwitch"));
    ZVPreferenceBindings::bindCheckBox(remember, kSavePasswordKey, _defaults);
    // Connected to clicked rather than toggled: a click by the user can clear the password, while
    // the binding setting the box from the default cannot.
    connect(remember, &QCheckBox::clicked, this, [this](bool on) { clearPassword(on); });

    _testLoginButton = new QPushButton(tr("Test Login"));
    _testLoginButton->setObjectName(QStringLiteral("testLoginButton"));
    connect(_testLoginButton, &QPushButton::clicked, this, [this] { testLogin(); });
    _testLoginIndicator = new ZVProgressIndicator;
    _testLoginIndicator->setFixedSize(16, 16);
    _testLoginIndicator->setColour(QColor(80, 80, 80));
    _testLoginIndicator->setDisplayedWhenStopped(false);
    auto *loginRow = new QHBoxLayout;
    loginRow->addWidget(remember);
    loginRow->addStretch(1);
    loginRow->addWidget(_testLoginIndicator);
    loginRow->addWidget(_testLoginButton);
    form->addRow(loginRow);

    auto *browser = new QGroupBox(tr("Browser"));
    auto *browserForm = new QFormLayout(browser);
    browserForm->addRow(checkBox(tr("Switch to new tabs immediately"),
                                 QStringLiteral("switchToNewTabImmediately"), _defaults));
    browserForm->addRow(
        checkBox(tr("Show hidden genres"), QStringLiteral("showHiddenGenres"), _defaults));
    browserForm->addRow(tr("Double-clicking an item:"),
                        tagPopup({{tr("Plays it"), 0}, {tr("Adds it to the playlist"), 1}},
                                 QStringLiteral("doubleClickOnItem"), _defaults));

    auto *player = new QGroupBox(tr("Player"));
    auto *playerForm = new QFormLayout(player);
    playerForm->addRow(
        checkBox(tr("Play continuously"), QStringLiteral("playerContinuousPlayback"), _defaults));
    auto *scan = new QDoubleSpinBox;
    // The value is a double, but without decimals the box offers whole seconds from 1 to 60.
    scan->setRange(1, 60);
    scan->setDecimals(0);
    scan->setSuffix(tr(" s"));
    ZVPreferenceBindings::bindDoubleSpinBox(scan, QStringLiteral("playerScanningAmount"),
                                            _defaults);
    playerForm->addRow(tr("Scan by:"), scan);
    playerForm->addRow(checkBox(tr("Select the playing track while in the background"),
                                QStringLiteral("playerMakeSelectionFollowCurrentTrack"),
                                _defaults));
    playerForm->addRow(checkBox(tr("Show a notice for each track played"),
                                QStringLiteral("playerNotifications"), _defaults));
    playerForm->addRow(checkBox(tr("Not while Zarvel is active"),
                                QStringLiteral("playerNotificationsNotWhenActive"), _defaults));

    auto *updates = new QGroupBox(tr("Software Update"));
    updates->setObjectName(QStringLiteral("updatesPreferenceView"));
    auto *updatesForm = new QFormLayout(updates);
    updatesForm->addRow(checkBox(tr("Check for updates automatically"),
                                 QStringLiteral("checkForUpdatesAtLaunch"), _defaults));
    updatesForm->addRow(
        checkBox(tr("Include beta versions"), QStringLiteral("showBetaUpdates"), _defaults));
    // The update check sends nothing but its feed request: the profile box stays off.
    auto *profile = new QCheckBox(tr("Include anonymous system profile"));
    profile->setObjectName(QStringLiteral("updatesSendProfileDataButton"));
    profile->setChecked(false);
    profile->setEnabled(false);
    updatesForm->addRow(profile);

    return makePane({account, browser, makeLastFmGroup(tr("Artist Information (Last.fm)")), player,
                     updates});
}

// Each call builds new widgets, because a widget can sit in one pane only. The caller gives the
// title and places the group.
QGroupBox *ZVPreferencesController::makeLastFmGroup(const QString &title)
{
    // The artist pages and the artwork search share one key: both panes show it.
    auto *group = new QGroupBox(title);
    auto *form = new QFormLayout(group);
    QLineEdit *key = settingField(QStringLiteral("lastfmApiKey"), _defaults,
                                  tr("32 hexadecimal digits"));
    form->addRow(tr("API key:"), key);
    // Every group built adds its key field here, so the list holds one field for each pane that
    // shows the key.
    _lastFmKeyFields.append(key);
    form->addRow(tr("API address:"), settingField(QStringLiteral("lastfmApiRoot"), _defaults));
    form->addRow(tr("Web address:"), settingField(QStringLiteral("lastfmWebRoot"), _defaults));
    form->addRow(hintLabel(tr("Last.fm gives API keys to its members: apply for one at "
                              "<a href=\"https://www.last.fm/api/account/create\">"
                              "last.fm/api/account/create</a>.")));
    return group;
}

// Makes a field that reads its value from the keyring and writes it back after an edit. The form's
// decode and encode turn the stored bytes into text and back. The field has no parent yet, so the
// caller must place it, and the note must live as long as the field, since the callbacks keep a
// plain pointer to it.
QLineEdit *ZVPreferencesController::secretField(const zv::KeychainSetting &setting,
                                                const SecretForm &form, QLabel *note)
{
    // Masked as the password is, without copy; kept in the keyring, never in the settings.
    auto *field = new QLineEdit;
    field->setObjectName(setting.key());
    field->setEchoMode(QLineEdit::Password);
    field->setContextMenuPolicy(Qt::NoContextMenu);
    // An item that is not found counts as no error: a key that was never entered gives an empty
    // text, as success does, and an empty text hides the note.
    auto show = [note](zv::Keychain::Status status) {
        note->setText(status == zv::Keychain::NotAvailable
                          ? tr("No keyring (Secret Service) runs on this desktop: the key is "
                               "not kept.")
                          : status == zv::Keychain::Success || status == zv::Keychain::ItemNotFound
                                ? QString()
                                : tr("The keyring did not keep the key."));
        note->setVisible(!note->text().isEmpty());
    };
    note->hide();
    // Edits so far: the value read from the keyring does not replace one typed since.
    auto edits = std::make_shared<int>(0);
    // The count is copied as the fetch starts, so before is 0. If a key is typed and finished
    // before the answer comes, the shared count is 1 and the answer is dropped; isModified covers
    // typing that is not finished yet. The status is not used, so a failed read shows no note.
    setting.fetch(field, [field, form, edits, before = *edits](const QByteArray &value,
                                                               zv::Keychain::Status) {
        if (!field->isModified() && *edits == before)
            field->setText(form.decode(value));
    });
    // setting and form are references to the caller's objects; capturing them by value gives the
    // handler copies that outlive this call. The count is a shared pointer for the same reason,
    // and so that both callbacks see one number.
    connect(field, &QLineEdit::editingFinished, field, [field, setting, form, show, edits] {
        if (!field->isModified())
            return;
        field->setModified(false);
        ++*edits;
        // Spaces and line ends around a pasted key are cut off before it is encoded.
        setting.store(form.encode(field->text().trimmed()), field,
                      [field, show](zv::Keychain::Status status) {
                          // The field shows what the keyring keeps.
                          if (status != zv::Keychain::Success)
                              field->clear();
                          show(status);
                      });
    });
    return field;
}

// Asks the keyring and returns at once; the field is filled when the answer arrives. The edit
// count is captured at the request: if it was 2 then and the user has since finished another edit,
// it is 3 and the answer is ignored together with its status.
void ZVPreferencesController::loadPasswordField()
{
    ZVKeychain::sharedInstance().fetchPassword(
        _passwordField, [this, edits = _passwordEdits](const std::optional<QString> &password,
                                                      zv::Keychain::Status status) {
            // What the user is typing, or typed since, stays.
            if (_passwordField->isModified() || edits != _passwordEdits)
                return;
            // Without a stored password the field is emptied.
            _passwordField->setText(password.value_or(QString()));
            showKeychainStatus(status);
        });
}

// Explains the three statuses in which the password could not be read or kept. Any other status,
// success among them, clears the note, and an empty note is hidden so that it takes no room in the
// form.
void ZVPreferencesController::showKeychainStatus(zv::Keychain::Status status)
{
    switch (status) {
    case zv::Keychain::NotAvailable:
        _keychainNote->setText(tr("No keyring (Secret Service) runs on this desktop: the "
                                  "password is not kept, and Zarvel asks for it when needed."));
        break;
    case zv::Keychain::Locked:
        _keychainNote->setText(
            tr("The keyring stayed locked: the password could not be read or kept."));
        break;
    case zv::Keychain::Failed:
        _keychainNote->setText(tr("The keyring refused the password: it is not kept."));
        break;
    default:
        _keychainNote->clear();
        break;
    }
    _keychainNote->setVisible(!_keychainNote->text().isEmpty());
}

// Switching the box on changes nothing here. Switching it off empties the field and overwrites the
// kept password at once, without waiting for editingFinished.
void ZVPreferencesController::clearPassword(bool switchIsOn)
{
    if (switchIsOn)
        return;
    _passwordField->clear();
    // Otherwise the next editingFinished could take the emptied field for an edit and store it
    // again.
    _passwordField->setModified(false);
    ZVKeychain::sharedInstance().storePassword(
        QString(), _passwordField, [this](zv::Keychain::Status status) { showKeychainStatus(status); });
}

// Starts one test at a time. _loginStarting covers the wait for the keyring, when there is no
// accessor yet, and _loginAccessor covers the request after it.
void ZVPreferencesController::testLogin()
{
    if (_loginAccessor || _loginStarting)
        return;
    _testLoginButton->setEnabled(false);
    _testLoginIndicator->startAnimation();
    // The password comes from the keyring's thread, then the request runs on a worker,
    // delivered on the main thread: the window stays live and the spinner turns.
    _loginStarting = true;
    ZVKeychain::sharedInstance().fetchPassword(
        this, [this](const std::optional<QString> &password, zv::Keychain::Status) {
            _loginStarting = false;
            // The member keeps the accessor alive until its answer comes; endLoginTest or
            // requestDidFail lets it go.
            _loginAccessor = std::make_shared<ZVAccountAccessor>(this, true, true);
            // The user name is read now, not at the click. A missing password goes on as an empty
            // one instead of ending the test here.
            _loginAccessor->loginWithUser(_defaults.stringForKey(kUsernameKey),
                                          password.value_or(QString()));
        });
}

// Puts the button and the spinner back; each way out of a test passes through here. After a
// refused log-in the accessor has already gone, and the queued call then carries an empty pointer.
void ZVPreferencesController::endLoginTest()
{
    _testLoginButton->setEnabled(true);
    _testLoginIndicator->stopAnimation();
    // The accessor may still be on the stack of its delivery: let it go afterwards.
    QMetaObject::invokeMethod(
        this, [accessor = std::move(_loginAccessor)] {}, Qt::QueuedConnection);
    // Moving from a shared pointer leaves it empty, so this only confirms the null that testLogin
    // checks for.
    _loginAccessor.reset();
}

// The test is ended before the result is shown, so the spinner is not left turning behind the
// alert. The empty error stands for success.
void ZVPreferencesController::requestDidFinish(ZVAccessor *, const QVariant &, const QString &)
{
    endLoginTest();
    showLoginTestResult({});
}

// Splits failures in two. A refused log-in goes on to the log-in controller, which asks for the
// details; any other failure ends the test and shows its own error.
void ZVPreferencesController::requestDidFail(ZVAccessor *, const zv::Error &error, const QString &)
{
    // The domain is compared as well, because a code has a meaning only within its domain.
    const bool refused = error.domain() == ZVErrorDomain
                         && (error.code() == kFailedLoginCode
                             || error.code() == ZVErrorCode::RegistrationAlert);
    if (!refused) {
        endLoginTest();
        showLoginTestResult(error);
        return;
    }
    // A refused log-in asks through the one log-in path, which tries what is typed at once;
    // the button stays disabled until it has answered.
    QMetaObject::invokeMethod(
        this, [accessor = std::move(_loginAccessor)] {}, Qt::QueuedConnection);
    _loginAccessor.reset();
    // With the accessor gone, this flag alone keeps testLogin from starting a second test while
    // the user is being asked.
    _loginStarting = true;
    ZVLoginDetailsController::sharedInstance().logIn(
        this, tr("Failed to log in to Trackmoor"), tr("Check that your account details are correct."),
        true, [this](const ZVLoginDetailsController::LogInResult &result) {
            _loginStarting = false;
            endLoginTest();
            // Three results become one error value: logged in gives the empty error, Failed gives
            // the error it brought, and any other outcome gives the failed log-in code, which
            // shows the advice to check the account details.
            showLoginTestResult(result.loggedIn() ? zv::Error()
                                : result.outcome == ZVLoginDetailsController::LogInResult::Failed
                                    ? result.error
                                    : zv::Error(ZVErrorDomain, kFailedLoginCode));
        });
}

// Shows an empty error as success and any other as a warning. It needs the event loop of a modal
// alert, so callers end the test first.
void ZVPreferencesController::showLoginTestResult(const zv::Error &error)
{
    zv::Alert alert;
    if (!error) {
        alert.setStyle(zv::Alert::Informational);
        alert.setMessageText(tr("Login Success"));
        alert.setInformativeText(tr("Successfully logged in to Trackmoor"));
    } else {
        alert.setStyle(zv::Alert::Warning);
        alert.setMessageText(tr("Failed to log in to Trackmoor"));
        // The failed log-in code gets the pane's own advice; other errors use their own
        // description.
        alert.setInformativeText(error.code() == kFailedLoginCode
                                     ? tr("Check that your account details are correct.")
                                     : error.localizedDescription());
    }
    alert.addButton(tr("OK"));
    alert.runModal(_window);
    // Sent after the alert has been closed, so a listener knows that the whole test is over, its
    // message included.
    Q_EMIT loginTestFinished();
}
