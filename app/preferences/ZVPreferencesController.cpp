#include "ZVPreferencesController.h"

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
#include "ZVKeychain.h"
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

const QString ZVGeneralToolbarItemIdentifier = QStringLiteral("General");
const QString ZVOfInterestToolbarItemIdentifier = QStringLiteral("Of Interest");
const QString ZVDownloadsToolbarItemIdentifier = QStringLiteral("Downloads");
const QString ZVCratesToolbarItemIdentifier = QStringLiteral("Crates");
const QString ZVHotKeysToolbarItemIdentifier = QStringLiteral("Hot Keys");
const QString ZVTaggingToolbarItemIdentifier = QStringLiteral("Tagging");
const QString ZVStyleToolbarItemIdentifier = QStringLiteral("Style");

namespace {

const QString kUsernameKey = QStringLiteral("trackmoorUsername");
const QString kSavePasswordKey = QStringLiteral("saveTrackmoorPassword");
const QString kDownloadLocationKey = QStringLiteral("downloadLocation");
const QString kTemplateImagesKey = QStringLiteral("artworkTaggingTemplateImages");
const QString kTemplateKey = QStringLiteral("artworkTaggingTemplate");
const QString kHighlightColourKey = QStringLiteral("ofInterestHighlightColour");
constexpr int kFailedLoginCode = 3001;
constexpr int kPaneWidth = 560;

QIcon toolbarIcon(const QString &identifier)
{
    static const QHash<QString, QString> images = {
        {ZVGeneralToolbarItemIdentifier, QStringLiteral("general_32")},
        {ZVOfInterestToolbarItemIdentifier, QStringLiteral("ofinterest_32")},
        {ZVDownloadsToolbarItemIdentifier, QStringLiteral("download_32")},
        {ZVCratesToolbarItemIdentifier, QStringLiteral("crate_32")},
        {ZVHotKeysToolbarItemIdentifier, QStringLiteral("keyboard_settings_32")},
        {ZVTaggingToolbarItemIdentifier, QStringLiteral("artwork_tagging_32")},
        {ZVStyleToolbarItemIdentifier, QStringLiteral("style_32")},
    };
    return QIcon(QPixmap::fromImage(zvImageNamed(images.value(identifier))));
}

// A pane: a fixed-size page of groups.
QWidget *makePane(const QList<QWidget *> &groups)
{
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(12);
    for (QWidget *group : groups)
        layout->addWidget(group);
    layout->addStretch(1);
    pane->setFixedWidth(kPaneWidth);
    pane->setFixedHeight(pane->sizeHint().height());
    return pane;
}

QCheckBox *checkBox(const QString &title, const QString &key, zv::UserDefaults &defaults,
                    bool inverted = false)
{
    auto *box = new QCheckBox(title);
    if (inverted)
        ZVPreferenceBindings::bindInvertedCheckBox(box, key, defaults);
    else
        ZVPreferenceBindings::bindCheckBox(box, key, defaults);
    return box;
}

QComboBox *tagPopup(const QList<QPair<QString, int>> &items, const QString &key,
                    zv::UserDefaults &defaults)
{
    auto *box = new QComboBox;
    for (const auto &[title, tag] : items)
        box->addItem(title, tag);
    ZVPreferenceBindings::bindComboBoxTag(box, key, defaults);
    return box;
}

// A text setting: the field shows it and stores what is typed when editing ends.
QLineEdit *settingField(const QString &key, zv::UserDefaults &defaults,
                        const QString &placeholder = {})
{
    auto *field = new QLineEdit;
    field->setObjectName(key);
    field->setPlaceholderText(placeholder);
    ZVPreferenceBindings::bindLineEdit(field, key, defaults);
    return field;
}

// A line of small text under a group's fields: how to get a key, or what went wrong.
QLabel *hintLabel(const QString &text = {})
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setOpenExternalLinks(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label->setPalette(palette);
    return label;
}

QImage scaledToFit(const QImage &image, int side)
{
    if (image.isNull())
        return image;
    return image.scaled(side * 2, side * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// --- creation -------------------------------------------------------------------------------

ZVPreferencesController &ZVPreferencesController::sharedInstance()
{
    // Never destroyed: its window must not outlive the application object.
    static auto *instance = new ZVPreferencesController;
    return *instance;
}

ZVPreferencesController::ZVPreferencesController()
    : _defaults(zv::UserDefaults::standard())
{
    zvInitPreferencesResources();
    _window = new QMainWindow;
    _window->setObjectName(QStringLiteral("preferencesWindow"));
    _window->setAttribute(Qt::WA_DeleteOnClose, false);
    _activeContentView = new QWidget(_window);
    _activeContentView->setObjectName(QStringLiteral("activeContentView"));
    _window->setCentralWidget(_activeContentView);

    _panes.insert(ZVGeneralToolbarItemIdentifier, makeGeneralPane());
    _panes.insert(ZVOfInterestToolbarItemIdentifier, makeOfInterestPane());
    _panes.insert(ZVDownloadsToolbarItemIdentifier, makeDownloadsPane());
    _panes.insert(ZVCratesToolbarItemIdentifier, makeCratesPane());
    _panes.insert(ZVHotKeysToolbarItemIdentifier, makeHotKeysPane());
    _panes.insert(ZVTaggingToolbarItemIdentifier, makeTaggingPane());
    _panes.insert(ZVStyleToolbarItemIdentifier, makeStylePane());
    for (QWidget *pane : std::as_const(_panes)) {
        pane->setParent(_activeContentView);
        pane->hide();
    }
    awakeFromNib();
}

ZVPreferencesController::~ZVPreferencesController() = default;

const QStringList &ZVPreferencesController::paneIdentifiers()
{
    static const QStringList identifiers
        = {ZVGeneralToolbarItemIdentifier,   ZVOfInterestToolbarItemIdentifier,
           ZVDownloadsToolbarItemIdentifier, ZVCratesToolbarItemIdentifier,
           ZVHotKeysToolbarItemIdentifier,   ZVTaggingToolbarItemIdentifier,
           ZVStyleToolbarItemIdentifier};
    return identifiers;
}

void ZVPreferencesController::awakeFromNib()
{
    _toolbar = new QToolBar(_window);
    _toolbar->setObjectName(QStringLiteral("preferences"));
    _toolbar->setMovable(false);
    _toolbar->setFloatable(false);
    _toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    _toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    _toolbar->setIconSize(QSize(32, 32));
    _toolbarGroup = new QActionGroup(_toolbar);
    _toolbarGroup->setExclusive(true);
    for (const QString &identifier : paneIdentifiers()) {
        QAction *item = _toolbar->addAction(toolbarIcon(identifier), tr(qPrintable(identifier)));
        item->setData(identifier);
        item->setCheckable(true);
        _toolbarGroup->addAction(item);
        connect(item, &QAction::triggered, this,
                [this, identifier] { setActiveViewWithIdentifier(identifier, true); });
    }
    _window->addToolBar(Qt::TopToolBarArea, _toolbar);
    toolbarItem(ZVGeneralToolbarItemIdentifier)->setChecked(true);
    setActiveViewWithIdentifier(ZVGeneralToolbarItemIdentifier, false);

    // The recorders show the hot keys registered now.
    for (const ZVGlobalHotKey &row : kZVGlobalHotKeys) {
        const QString identifier = QString::fromLatin1(row.identifier);
        zv::GlobalHotKeys &service = zv::GlobalHotKeys::shared();
        zv::KeyCombination combination;
        if (service.isRegistered(identifier))
            combination = service.combination(identifier);
        else
            combination
                = zv::KeyCombination::fromDictionary(_defaults.dictionaryForKey(identifier));
        _recorders.value(identifier)->setCombination(combination);
    }
}

// --- window and panes -----------------------------------------------------------------------

QAction *ZVPreferencesController::toolbarItem(const QString &identifier) const
{
    for (QAction *item : _toolbarGroup->actions()) {
        if (item->data().toString() == identifier)
            return item;
    }
    return nullptr;
}

QWidget *ZVPreferencesController::paneForIdentifier(const QString &identifier) const
{
    return _panes.value(identifier);
}

void ZVPreferencesController::showWindowWithItem(const QString &identifier)
{
    const QString shown
        = paneIdentifiers().contains(identifier) ? identifier : ZVGeneralToolbarItemIdentifier;
    toolbarItem(shown)->setChecked(true);
    setActiveViewWithIdentifier(shown, false);
    showWindow();
}

void ZVPreferencesController::showWindow()
{
    if (!_window->isVisible()) {
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame = _window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            _window->move(frame.topLeft());
        }
    }
    _window->show();
    _window->raise();
    _window->activateWindow();
}

void ZVPreferencesController::setActiveViewWithIdentifier(const QString &identifier, bool animate)
{
    const QString shown
        = paneIdentifiers().contains(identifier) ? identifier : ZVGeneralToolbarItemIdentifier;
    if (QAction *item = toolbarItem(shown))
        item->setChecked(true);
    _activeIdentifier = shown;
    if (shown == ZVHotKeysToolbarItemIdentifier)
        updateHotKeysAvailability();
    setActiveView(_panes.value(shown), animate);
    _window->setWindowTitle(tr(qPrintable(shown)));
}

bool ZVPreferencesController::isAnimating() const
{
    return _animation && _animation->state() == QAbstractAnimation::Running;
}

void ZVPreferencesController::setActiveView(QWidget *view, bool animate)
{
    for (QWidget *pane : std::as_const(_panes)) {
        if (pane != view)
            pane->hide();
    }
    if (_animation) {
        _animation->stop();
        delete _animation;
    }
    // The window keeps its top-left corner; the bottom edge moves to fit the pane under the
    // toolbar.
    const QPoint topLeft = _window->geometry().topLeft();
    const QSize from = _window->size();
    const QSize to(view->width(), view->height() + _toolbar->sizeHint().height());
    auto apply = [this, topLeft](const QSize &size) {
        _window->setFixedSize(size);
        if (_window->isVisible())
            _window->setGeometry(QRect(topLeft, size));
    };
    view->move(0, 0);
    if (!animate || !_window->isVisible() || from == to) {
        apply(to);
        view->show();
        return;
    }
    _animation = new QVariantAnimation(this);
    _animation->setDuration(180);
    _animation->setStartValue(from);
    _animation->setEndValue(to);
    _animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(_animation, &QVariantAnimation::valueChanged, this,
            [apply](const QVariant &value) { apply(value.toSize()); });
    connect(_animation, &QVariantAnimation::finished, this, [apply, to, view] {
        apply(to);
        view->show();
    });
    _animation->start();
}

// --- General --------------------------------------------------------------------------------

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
    connect(_passwordField, &QLineEdit::editingFinished, this, [this] {
        if (!_passwordField->isModified())
            return;
        _passwordField->setModified(false);
        ++_passwordEdits;
        ZVKeychain::sharedInstance().storePassword(
            _passwordField->text(), _passwordField, [this](zv::Keychain::Status status) {
                // The field shows what the keyring keeps.
                if (status != zv::Keychain::Success)
                    _passwordField->clear();
                showKeychainStatus(status);
            });
    });
    connect(&keychain, &ZVKeychain::passwordChanged, _passwordField,
            [this] { loadPasswordField(); });
    form->addRow(tr("Password:"), _passwordField);
    _keychainNote = new QLabel;
    _keychainNote->setObjectName(QStringLiteral("keychainNote"));
    _keychainNote->setWordWrap(true);
    _keychainNote->hide();
    form->addRow(_keychainNote);
    loadPasswordField();

    auto *remember = new QCheckBox(tr("Remember password"));
    remember->setObjectName(QStringLiteral("savePasswordSwitch"));
    ZVPreferenceBindings::bindCheckBox(remember, kSavePasswordKey, _defaults);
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

QGroupBox *ZVPreferencesController::makeLastFmGroup(const QString &title)
{
    // The artist pages and the artwork search share one key: both panes show it.
    auto *group = new QGroupBox(title);
    auto *form = new QFormLayout(group);
    QLineEdit *key = settingField(QStringLiteral("lastfmApiKey"), _defaults,
                                  tr("32 hexadecimal digits"));
    form->addRow(tr("API key:"), key);
    _lastFmKeyFields.append(key);
    form->addRow(tr("API address:"), settingField(QStringLiteral("lastfmApiRoot"), _defaults));
    form->addRow(tr("Web address:"), settingField(QStringLiteral("lastfmWebRoot"), _defaults));
    form->addRow(hintLabel(tr("Last.fm gives API keys to its members: apply for one at "
                              "<a href=\"https://www.last.fm/api/account/create\">"
                              "last.fm/api/account/create</a>.")));
    return group;
}

QLineEdit *ZVPreferencesController::secretField(const zv::KeychainSetting &setting,
                                                const SecretForm &form, QLabel *note)
{
    // Masked as the password is, without copy; kept in the keyring, never in the settings.
    auto *field = new QLineEdit;
    field->setObjectName(setting.key());
    field->setEchoMode(QLineEdit::Password);
    field->setContextMenuPolicy(Qt::NoContextMenu);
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
    setting.fetch(field, [field, form, edits, before = *edits](const QByteArray &value,
                                                               zv::Keychain::Status) {
        if (!field->isModified() && *edits == before)
            field->setText(form.decode(value));
    });
    connect(field, &QLineEdit::editingFinished, field, [field, setting, form, show, edits] {
        if (!field->isModified())
            return;
        field->setModified(false);
        ++*edits;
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

void ZVPreferencesController::loadPasswordField()
{
    ZVKeychain::sharedInstance().fetchPassword(
        _passwordField, [this, edits = _passwordEdits](const std::optional<QString> &password,
                                                      zv::Keychain::Status status) {
            // What the user is typing, or typed since, stays.
            if (_passwordField->isModified() || edits != _passwordEdits)
                return;
            _passwordField->setText(password.value_or(QString()));
            showKeychainStatus(status);
        });
}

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

void ZVPreferencesController::clearPassword(bool switchIsOn)
{
    if (switchIsOn)
        return;
    _passwordField->clear();
    _passwordField->setModified(false);
    ZVKeychain::sharedInstance().storePassword(
        QString(), _passwordField, [this](zv::Keychain::Status status) { showKeychainStatus(status); });
}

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
            _loginAccessor = std::make_shared<ZVAccountAccessor>(this, true, true);
            _loginAccessor->loginWithUser(_defaults.stringForKey(kUsernameKey),
                                          password.value_or(QString()));
        });
}

void ZVPreferencesController::endLoginTest()
{
    _testLoginButton->setEnabled(true);
    _testLoginIndicator->stopAnimation();
    // The accessor may still be on the stack of its delivery: let it go afterwards.
    QMetaObject::invokeMethod(
        this, [accessor = std::move(_loginAccessor)] {}, Qt::QueuedConnection);
    _loginAccessor.reset();
}

void ZVPreferencesController::requestDidFinish(ZVAccessor *, const QVariant &, const QString &)
{
    endLoginTest();
    zv::Alert alert;
    alert.setStyle(zv::Alert::Informational);
    alert.setMessageText(tr("Login Success"));
    alert.setInformativeText(tr("Successfully logged in to Trackmoor"));
    alert.addButton(tr("OK"));
    alert.runModal(_window);
    Q_EMIT loginTestFinished();
}

void ZVPreferencesController::requestDidFail(ZVAccessor *, const zv::Error &error, const QString &)
{
    endLoginTest();
    zv::Alert alert;
    alert.setStyle(zv::Alert::Warning);
    alert.setMessageText(tr("Failed to log in to Trackmoor"));
    alert.setInformativeText(error.code() == kFailedLoginCode
                                 ? tr("Check that your account details are correct.")
                                 : error.localizedDescription());
    alert.addButton(tr("OK"));
    alert.runModal(_window);
    Q_EMIT loginTestFinished();
}

// --- Of Interest ----------------------------------------------------------------------------

QWidget *ZVPreferencesController::makeOfInterestPane()
{
    auto *checking = new QGroupBox(tr("Checking"));
    auto *form = new QFormLayout(checking);
    form->addRow(tr("Check for new releases:"),
                 tagPopup({{tr("Every hour"), 0}, {tr("Every day"), 1}, {tr("Never"), 2}},
                          QStringLiteral("ofInterestCheckInterval"), _defaults));
    form->addRow(tr("Look back at most:"),
                 tagPopup({{tr("One week"), 0},
                           {tr("Two weeks"), 1},
                           {tr("Three weeks"), 2},
                           {tr("One month"), 3},
                           {tr("No limit"), 4}},
                          QStringLiteral("ofInterestCheckLimit"), _defaults));
    form->addRow(tr("Remove items added more than:"),
                 tagPopup({{tr("One day ago"), 0},
                           {tr("One week ago"), 1},
                           {tr("One month ago"), 2},
                           {tr("Never"), 3}},
                          QStringLiteral("ofInterestRemoveInterval"), _defaults));
    form->addRow(
        tr("Badges count:"),
        tagPopup({{tr("Unviewed items"), 0}, {tr("Unplayed items"), 1}, {tr("Nothing"), 2}},
                 QStringLiteral("ofInterestBadgeType"), _defaults));

    auto *matching = new QGroupBox(tr("A release is of interest when it has"));
    auto *matchForm = new QVBoxLayout(matching);
    matchForm->addWidget(
        checkBox(tr("An artist of interest"), QStringLiteral("ofInterestMatchArtist"), _defaults));
    matchForm->addWidget(
        checkBox(tr("A remixer of interest"), QStringLiteral("ofInterestMatchRemixer"), _defaults));
    matchForm->addWidget(
        checkBox(tr("A label of interest"), QStringLiteral("ofInterestMatchLabel"), _defaults));
    matchForm->addWidget(
        checkBox(tr("A genre of interest"), QStringLiteral("ofInterestMatchGenre"), _defaults));

    auto *sources = new QGroupBox(tr("Also follow"));
    auto *sourceForm = new QVBoxLayout(sources);
    sourceForm->addWidget(checkBox(tr("The artists and labels I subscribe to on Trackmoor"),
                                   QStringLiteral("ofInterestSourceMyTrackmoor"), _defaults));
    sourceForm->addWidget(checkBox(tr("The artists and labels of my downloads"),
                                   QStringLiteral("ofInterestSourceMyDownloads"), _defaults));

    auto *highlight = new QGroupBox(tr("Highlighting"));
    auto *highlightRow = new QHBoxLayout(highlight);
    highlightRow->addWidget(checkBox(tr("Highlight artists and labels of interest in lists"),
                                     QStringLiteral("ofInterestHighlightMatches"), _defaults));
    highlightRow->addStretch(1);
    auto *colour = new QPushButton;
    colour->setObjectName(QStringLiteral("highlightColourWell"));
    colour->setFixedSize(44, 24);
    auto showColour = [colour, this] {
        QColor current = ZVTheme::colourFromData(_defaults.dataForKey(kHighlightColourKey));
        if (!current.isValid())
            current = ZVTheme::defaultOfInterestHighlightColour();
        QPixmap swatch(32, 14);
        swatch.fill(current);
        colour->setIcon(QIcon(swatch));
        colour->setIconSize(swatch.size());
    };
    showColour();
    _defaults.addObserver(
        kHighlightColourKey,
        [colour, showColour](const QString &, const QVariant &) {
            QMetaObject::invokeMethod(colour, showColour);
        },
        colour);
    connect(colour, &QPushButton::clicked, this, [this] {
        QColor current = ZVTheme::colourFromData(_defaults.dataForKey(kHighlightColourKey));
        const QColor chosen = QColorDialog::getColor(
            current.isValid() ? current : ZVTheme::defaultOfInterestHighlightColour(), _window,
            tr("Highlight Colour"));
        if (chosen.isValid())
            _defaults.setObject(ZVTheme::dataForColour(chosen), kHighlightColourKey);
    });
    highlightRow->addWidget(colour);

    return makePane({checking, matching, sources, highlight});
}

// --- Downloads ------------------------------------------------------------------------------

QWidget *ZVPreferencesController::makeDownloadsPane()
{
    auto *location = new QGroupBox(tr("Location"));
    auto *form = new QFormLayout(location);
    _downloadLocationButton = new QComboBox;
    _downloadLocationButton->setObjectName(QStringLiteral("downloadLocationButton"));
    _downloadLocationButton->setMinimumWidth(260);
    updateDownloadLocationButton();
    _defaults.addObserver(
        kDownloadLocationKey,
        [this](const QString &, const QVariant &) {
            QMetaObject::invokeMethod(this, [this] { updateDownloadLocationButton(); });
        },
        _downloadLocationButton);
    connect(_downloadLocationButton, &QComboBox::activated, this, [this](int index) {
        if (_downloadLocationButton->itemData(index).toString() == QLatin1String("choose"))
            showFolderSheet();
    });
    form->addRow(tr("Save downloads in:"), _downloadLocationButton);

    auto *structure = new QGroupBox(tr("Folder Structure"));
    auto *structureLayout = new QVBoxLayout(structure);
    _structureModel = new ZVDownloadFolderStructureModel(_defaults, this);
    _structureView = new QTreeView;
    _structureView->setObjectName(QStringLiteral("downloadFolderStructureView"));
    _structureView->setModel(_structureModel);
    _structureView->setHeaderHidden(true);
    _structureView->setIconSize(QSize(16, 16));
    _structureView->setFont([] {
        QFont font = QGuiApplication::font();
        font.setPixelSize(13);
        return font;
    }());
    _structureView->setSelectionMode(QAbstractItemView::SingleSelection);
    _structureView->setDragDropMode(QAbstractItemView::InternalMove);
    _structureView->setDefaultDropAction(Qt::MoveAction);
    _structureView->setDragEnabled(true);
    _structureView->setAcceptDrops(true);
    _structureView->setDropIndicatorShown(true);
    _structureView->setFixedHeight(130);
    _structureView->expandAll();
    connect(_structureModel, &ZVDownloadFolderStructureModel::structureReloaded, _structureView,
            &QTreeView::expandAll);
    structureLayout->addWidget(_structureView);

    auto *buttons = new QHBoxLayout;
    auto *add = new QToolButton;
    add->setObjectName(QStringLiteral("downloadFolderAddButton"));
    add->setText(QStringLiteral("+"));
    add->setPopupMode(QToolButton::InstantPopup);
    _componentMenu = new QMenu(add);
    _componentMenu->setObjectName(QStringLiteral("downloadComponentMenu"));
    for (int component = 0; component < ZVDownloadFolderStructureModel::ComponentCount;
         ++component) {
        QAction *item = _componentMenu->addAction(
            ZVDownloadFolderStructureModel::stringForDownloadFolder(component));
        item->setData(component);
        connect(item, &QAction::triggered, this,
                [this, component] { addDownloadFolder(component); });
    }
    connect(_componentMenu, &QMenu::aboutToShow, this, [this] { updateDownloadComponentMenu(); });
    add->setMenu(_componentMenu);
    auto *remove = new QToolButton;
    remove->setObjectName(QStringLiteral("downloadFolderRemoveButton"));
    remove->setText(QStringLiteral("\u2212"));
    connect(remove, &QToolButton::clicked, this, [this] { removeDownloadFolder(); });
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    structureLayout->addLayout(buttons);

    auto *naming = new QHBoxLayout;
    naming->addWidget(checkBox(tr("Use advanced naming"),
                               QStringLiteral("downloadUseAdvancedNaming"), _defaults));
    naming->addStretch(1);
    _advancedButton = new QPushButton(tr("Advanced..."));
    _advancedButton->setObjectName(QStringLiteral("downloadAdvancedButton"));
    _advancedNamingController = new ZVAdvancedDownloadPreferencesController(_defaults, this);
    _advancedNamingController->setPreferencesWindow(_window);
    connect(_advancedButton, &QPushButton::clicked, _advancedNamingController,
            [this] { _advancedNamingController->show(_window); });
    naming->addWidget(_advancedButton);
    structureLayout->addLayout(naming);

    auto *behaviour = new QGroupBox(tr("Downloading"));
    auto *behaviourForm = new QFormLayout(behaviour);
    auto *concurrent = new QSpinBox;
    concurrent->setRange(1, 10);
    ZVPreferenceBindings::bindSpinBox(concurrent, QStringLiteral("maxConcurrentDownloads"),
                                      _defaults);
    behaviourForm->addRow(tr("Downloads at the same time:"), concurrent);
    behaviourForm->addRow(checkBox(tr("Add downloaded tracks to a playlist"),
                                   QStringLiteral("createiTunesPlaylist"), _defaults));
    behaviourForm->addRow(checkBox(tr("Show a notice when a download finishes"),
                                   QStringLiteral("downloadNotifications"), _defaults));

    return makePane({location, structure, behaviour});
}

void ZVPreferencesController::updateDownloadLocationButton()
{
    const QString path = _defaults.stringForKey(kDownloadLocationKey);
    QString expanded = path;
    if (expanded == QLatin1String("~") || expanded.startsWith(QLatin1String("~/")))
        expanded = QDir::homePath() + expanded.mid(1);
    _downloadLocationButton->clear();
    static const QIcon folder = QFileIconProvider().icon(QFileIconProvider::Folder);
    _downloadLocationButton->addItem(
        folder, expanded.isEmpty() ? tr("None") : QDir(expanded).dirName(), expanded);
    _downloadLocationButton->setItemData(0, expanded, Qt::ToolTipRole);
    _downloadLocationButton->insertSeparator(1);
    _downloadLocationButton->addItem(tr("Other..."), QStringLiteral("choose"));
    _downloadLocationButton->setCurrentIndex(0);
}

void ZVPreferencesController::showFolderSheet()
{
    QString start = _defaults.stringForKey(kDownloadLocationKey);
    if (start == QLatin1String("~") || start.startsWith(QLatin1String("~/")))
        start = QDir::homePath() + start.mid(1);
    auto *dialog = new QFileDialog(_window);
    dialog->setObjectName(QStringLiteral("downloadFolderSheet"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setLabelText(QFileDialog::Accept, tr("Select"));
    dialog->setDirectory(start.isEmpty() ? QDir::homePath() : start);
    connect(dialog, &QFileDialog::finished, this, [this, dialog](int result) {
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            _defaults.setString(QDir(dialog->selectedFiles().constFirst()).absolutePath(),
                                kDownloadLocationKey);
        // The choosing item never stays selected.
        _downloadLocationButton->setCurrentIndex(0);
    });
    dialog->open();
}

void ZVPreferencesController::addDownloadFolder(int component)
{
    const QModelIndex selected = _structureView->currentIndex();
    const QList<int> chain = _structureModel->structure();
    const int position = _structureView->selectionModel()->hasSelection()
                             ? _structureModel->positionOf(selected)
                             : -1;
    _structureModel->addComponent(
        component, position >= 0 && position < chain.size() ? chain.at(position) : -1);
}

void ZVPreferencesController::removeDownloadFolder()
{
    if (!_structureView->selectionModel()->hasSelection())
        return;
    _structureModel->removeComponentAt(_structureModel->positionOf(_structureView->currentIndex()));
}

void ZVPreferencesController::updateDownloadComponentMenu()
{
    const QList<int> chain = _structureModel->structure();
    for (QAction *item : _componentMenu->actions())
        item->setEnabled(!chain.contains(item->data().toInt()));
}

// --- Crates ---------------------------------------------------------------------------------

QWidget *ZVPreferencesController::makeCratesPane()
{
    auto *crates = new QGroupBox(tr("Crates"));
    auto *layout = new QVBoxLayout(crates);
    layout->addWidget(checkBox(tr("Empty a crate after checking it out"),
                               QStringLiteral("clearCrateAfterCheckOut"), _defaults));
    layout->addWidget(checkBox(tr("Allow items I have already bought in crates"),
                               QStringLiteral("addAlreadyPurchasedItems"), _defaults));
    layout->addWidget(checkBox(tr("Warn me before adding an item I have already bought"),
                               QStringLiteral("supressAlreadyPurchasedWarning"), _defaults, true));
    layout->addWidget(checkBox(tr("Tell me when a release replaces tracks in my crates"),
                               QStringLiteral("supressCrateReplaceTracksInfo"), _defaults, true));
    layout->addWidget(checkBox(tr("Tell me when a crate has been exported"),
                               QStringLiteral("supressCrateExportedAlert"), _defaults, true));

    auto *sharing = new QGroupBox(tr("Crate Sharing"));
    sharing->setObjectName(QStringLiteral("crateSharingGroup"));
    auto *form = new QFormLayout(sharing);
    form->addRow(tr("Service address:"),
                 settingField(QStringLiteral("crateSharingUrl"), _defaults,
                              QStringLiteral("https://")));
    QLabel *keyNote = hintLabel();
    form->addRow(tr("Signing key:"), secretField(QFAccessor::signingKeySetting(), {}, keyNote));
    form->addRow(keyNote);
    form->addRow(hintLabel(tr("Crates are shared through a sharing service: its address and "
                              "signing key (40 hexadecimal digits) come from whoever runs it.")));
    return makePane({crates, sharing});
}

// --- Hot Keys -------------------------------------------------------------------------------

QWidget *ZVPreferencesController::makeHotKeysPane()
{
    auto *group = new QGroupBox(tr("Global Hot Keys"));
    auto *form = new QFormLayout(group);
    form->setLabelAlignment(Qt::AlignRight);
    for (const ZVGlobalHotKey &row : kZVGlobalHotKeys) {
        const QString identifier = QString::fromLatin1(row.identifier);
        auto *recorder = new ZVHotKeyRecorder;
        recorder->setObjectName(identifier);
        connect(recorder, &ZVHotKeyRecorder::combinationRecorded, this,
                [this, identifier](const zv::KeyCombination &combination) {
                    hotKeyRecorded(identifier, combination);
                });
        _recorders.insert(identifier, recorder);
        form->addRow(tr(row.title) + QLatin1Char(':'), recorder);
    }
    _hotKeysNote = new QLabel;
    _hotKeysNote->setObjectName(QStringLiteral("hotKeysNote"));
    _hotKeysNote->setWordWrap(true);
    form->addRow(_hotKeysNote);
    // Room for the longest of the notes, whichever this desktop gets.
    _hotKeysNote->setMinimumHeight(3 * _hotKeysNote->fontMetrics().lineSpacing() + 4);
    updateHotKeysAvailability();
    return makePane({group});
}

void ZVPreferencesController::updateHotKeysAvailability()
{
    const zv::GlobalHotKeys::Availability availability
        = zv::GlobalHotKeys::shared().availability();
    const bool available = availability == zv::GlobalHotKeys::Availability::Available;
    for (ZVHotKeyRecorder *recorder : std::as_const(_recorders))
        recorder->setEnabled(available);
    switch (availability) {
    case zv::GlobalHotKeys::Availability::Available:
        _hotKeysNote->setText(tr("Hot keys work in every application. Press Backspace in a "
                                 "field to clear it."));
        break;
    case zv::GlobalHotKeys::Availability::Wayland:
        _hotKeysNote->setText(tr("Global hot keys work in an X11 session only: under Wayland "
                                 "the desktop gives no application keys that work everywhere. "
                                 "Use your desktop's keyboard settings instead."));
        break;
    case zv::GlobalHotKeys::Availability::NoX11Display:
        _hotKeysNote->setText(
            tr("Global hot keys work in an X11 session only: this desktop has no X11 display."));
        break;
    }
}

ZVHotKeyRecorder *ZVPreferencesController::hotKeyRecorder(const QString &identifier) const
{
    return _recorders.value(identifier);
}

void ZVPreferencesController::hotKeyRecorded(const QString &identifier,
                                             const zv::KeyCombination &combination)
{
    QString action;
    for (const ZVGlobalHotKey &row : kZVGlobalHotKeys) {
        if (identifier == QLatin1String(row.identifier))
            action = QString::fromLatin1(row.action);
    }
    if (action.isEmpty())
        return;
    zv::GlobalHotKeys &service = zv::GlobalHotKeys::shared();
    ZVHotKeyRecorder *recorder = _recorders.value(identifier);
    const zv::KeyCombination previous = service.combination(identifier);
    const auto send = [action] {
        if (zv::Responder *target = zv::ResponderChain::applicationDelegate())
            target->performAction(action, nullptr);
    };
    if (combination.isValid() && !service.registerHotKey(identifier, combination, send)) {
        // Nothing is kept that does not work: the key held before stays.
        if (previous.isValid())
            service.registerHotKey(identifier, previous, send);
        if (recorder)
            recorder->setCombination(previous);
        if (service.isAvailable())
            _hotKeysNote->setText(tr("%1 is taken by another application: choose another key.")
                                      .arg(ZVHotKeyRecorder::displayText(combination)));
        return;
    }
    if (combination.isValid()) {
        _defaults.setObject(combination.toDictionary(), identifier);
    } else {
        service.unregisterHotKey(identifier);
        _defaults.removeObjectForKey(identifier);
    }
    if (recorder)
        recorder->setCombination(combination);
}

// --- Tagging --------------------------------------------------------------------------------

QWidget *ZVPreferencesController::makeTaggingPane()
{
    auto *group = new QGroupBox(tr("Artwork Tagging"));
    auto *form = new QFormLayout(group);
    _taggingTemplateButton = new QComboBox;
    _taggingTemplateButton->setObjectName(QStringLiteral("taggingTemplateButton"));
    _taggingTemplateButton->setIconSize(QSize(64, 64));
    _taggingTemplateButton->addItem(tr("None"), 0);
    const QVariantList templates = _defaults.arrayForKey(kTemplateImagesKey);
    for (qsizetype i = 0; i < templates.size(); ++i) {
        // {"name", "tag", "file"}; a bare image name counts as template i + 1.
        QVariantMap image = templates.at(i).toMap();
        if (templates.at(i).typeId() == QMetaType::QString)
            image = {{QStringLiteral("name"), tr("Template %1").arg(i + 1)},
                     {QStringLiteral("tag"), int(i + 1)},
                     {QStringLiteral("file"), templates.at(i)}};
        const QImage picture
            = scaledToFit(zvImageNamed(image.value(QStringLiteral("file")).toString()), 64);
        _taggingTemplateButton->addItem(QIcon(QPixmap::fromImage(picture)),
                                        image.value(QStringLiteral("name")).toString(),
                                        image.value(QStringLiteral("tag")).toInt());
    }
    ZVPreferenceBindings::bindComboBoxTag(_taggingTemplateButton, kTemplateKey, _defaults);
    form->addRow(tr("Template:"), _taggingTemplateButton);
    form->addRow(
        tr("Use the template for images up to:"),
        tagPopup(
            {{tr("80 pixels"), 1}, {tr("120 pixels"), 2}, {tr("180 pixels"), 3}, {tr("Never"), 0}},
            QStringLiteral("artworkTaggingTemplateLimit"), _defaults));
    form->addRow(checkBox(tr("Tag every loaded file of the same album"),
                          QStringLiteral("artworkTaggingTagAlbums"), _defaults));
    auto *limit = new QSpinBox;
    limit->setRange(0, 10000);
    limit->setSpecialValueText(tr("No limit"));
    ZVPreferenceBindings::bindSpinBox(limit, QStringLiteral("artworkTaggingImportLimit"),
                                      _defaults);
    form->addRow(tr("Files tagged at once:"), limit);
    form->addRow(checkBox(tr("Warn me when the limit is reached"),
                          QStringLiteral("artworkTaggingImportLimitAlertSuppress"), _defaults,
                          true));

    auto *discogs = new QGroupBox(tr("Discogs"));
    auto *discogsForm = new QFormLayout(discogs);
    discogsForm->addRow(tr("API key:"),
                        settingField(QStringLiteral("artworkDiscogsApiKey"), _defaults,
                                     tr("10 hexadecimal digits")));
    discogsForm->addRow(tr("Address:"), settingField(QStringLiteral("artworkDiscogsUrl"), _defaults));
    discogsForm->addRow(hintLabel(tr("Discogs gives API keys to its members in their account's "
                                     "developer settings.")));

    auto *retailer = new QGroupBox(tr("Online Retailer"));
    auto *retailerForm = new QFormLayout(retailer);
    retailerForm->addRow(tr("Key identifier:"),
                         settingField(QStringLiteral("productSearchAccessKeyId"), _defaults,
                                      tr("20 letters and digits")));
    QLabel *secretNote = hintLabel();
    SecretForm compressed;
    compressed.decode = [](const QByteArray &stored) {
        return SignedAwsSearchRequest::decodeKey(stored);
    };
    compressed.encode = [](const QString &key) { return SignedAwsSearchRequest::encodeKey(key); };
    retailerForm->addRow(tr("Secret key:"),
                         secretField(SignedAwsSearchRequest::secretKeySetting(), compressed,
                                     secretNote));
    retailerForm->addRow(secretNote);
    retailerForm->addRow(tr("Associate tag:"),
                         settingField(QStringLiteral("productSearchAssociateTag"), _defaults));
    retailerForm->addRow(tr("Address:"), settingField(QStringLiteral("productSearchUrl"), _defaults));
    retailerForm->addRow(hintLabel(tr("The key identifier, secret key and associate tag come "
                                      "with an account of the retailer's product search.")));

    return makePane({group, discogs, makeLastFmGroup(tr("Last.fm")), retailer});
}

// --- Style ----------------------------------------------------------------------------------

QWidget *ZVPreferencesController::makeStylePane()
{
    auto *text = new QGroupBox(tr("List Text"));
    auto *form = new QFormLayout(text);
    form->addRow(
        tr("Text size:"),
        tagPopup({{tr("Small"), 0}, {tr("Medium"), 1}, {tr("Large"), 2}, {tr("Largest"), 3}},
                 QStringLiteral("themeFontSize"), _defaults));
    form->addRow(checkBox(tr("Bold text"), QStringLiteral("themeBoldFont"), _defaults));

    auto *rows = new QGroupBox(tr("Row Colours"));
    auto *rowsForm = new QFormLayout(rows);
    const QList<QPair<QString, int>> sets = {{tr("None"), 0},   {tr("Green"), 1}, {tr("Purple"), 2},
                                             {tr("Orange"), 3}, {tr("Red"), 4},   {tr("Blue"), 5}};
    rowsForm->addRow(tr("Items of interest:"),
                     tagPopup(sets, QStringLiteral("tableHighlightItemsOfInterest"), _defaults));
    rowsForm->addRow(tr("Items in a crate:"),
                     tagPopup(sets, QStringLiteral("tableHighlightItemsInCrate"), _defaults));
    rowsForm->addRow(tr("Items bought:"),
                     tagPopup(sets, QStringLiteral("tableHighlightItemsPurchased"), _defaults));
    rowsForm->addRow(tr("Items not for sale to me:"),
                     tagPopup(sets, QStringLiteral("tableHighlightItemsRestrictions"), _defaults));
    return makePane({text, rows});
}
