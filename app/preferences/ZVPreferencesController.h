#pragma once

#include "ZVAccessorDelegate.h"

#include "desktop/GlobalHotKeys.h"
#include "desktop/Keychain.h"
#include "desktop/KeychainSetting.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPushButton;
class QToolBar;
class QTreeView;
class QVariantAnimation;
class QWidget;
class ZVAccountAccessor;
class ZVAdvancedDownloadPreferencesController;
class ZVDownloadFolderStructureModel;
class ZVHotKeyRecorder;
class ZVProgressIndicator;

namespace zv {
class UserDefaults;
}

// The pane identifiers: each is also the toolbar item's label and, while shown, the
// window's title.
inline constexpr QLatin1StringView ZVGeneralToolbarItemIdentifier{"General"};
inline constexpr QLatin1StringView ZVOfInterestToolbarItemIdentifier{"Of Interest"};
inline constexpr QLatin1StringView ZVDownloadsToolbarItemIdentifier{"Downloads"};
inline constexpr QLatin1StringView ZVCratesToolbarItemIdentifier{"Crates"};
inline constexpr QLatin1StringView ZVHotKeysToolbarItemIdentifier{"Hot Keys"};
inline constexpr QLatin1StringView ZVTaggingToolbarItemIdentifier{"Tagging"};
inline constexpr QLatin1StringView ZVStyleToolbarItemIdentifier{"Style"};

// The preferences window: a toolbar of seven exclusive panes (General, Of Interest,
// Downloads, Crates, Hot Keys, Tagging, Style) whose selected pane fills the window. A pane
// switch keeps the window's top-left corner and resizes it to the pane (animated when the
// user switches). The panes' controls are bound to the user defaults their subsystems read;
// the controller itself runs the store log-in test, the password reset, the download folder
// choice, the folder-structure editor, the advanced naming sheet, the recording of the eight
// global hot keys and the artwork template menu.
//
// One instance for the whole run, made with its window by sharedInstance(). Main thread only.
class ZVPreferencesController : public QObject, public ZVAccessorDelegate
{
    Q_OBJECT

public:
    static ZVPreferencesController &sharedInstance();
    ~ZVPreferencesController() override;

    // The seven identifiers, in toolbar order.
    static const QStringList &paneIdentifiers();

    QMainWindow *window() const { return _window; }

    // Selects the pane (General for an identifier that names none), shows it at once and
    // brings the window up.
    void showWindowWithItem(const QString &identifier);
    // Centres the window when it is not visible, then raises it as the active window.
    void showWindow();
    void setActiveViewWithIdentifier(const QString &identifier, bool animate);
    QString activeIdentifier() const { return _activeIdentifier; }
    QWidget *paneForIdentifier(const QString &identifier) const;
    QToolBar *toolbar() const { return _toolbar; }
    QAction *toolbarItem(const QString &identifier) const;
    // Whether a pane switch is still animating.
    bool isAnimating() const;

    // The store log-in test with the stored account name and the keychain password.
    void testLogin();
    // The remember-password switch: turned off, the password field and the keychain
    // password are emptied; turned on, nothing.
    void clearPassword(bool switchIsOn);
    // The folder chooser as a window-modal sheet on the preferences window.
    void showFolderSheet();
    // The folder structure editor: add after the selected component (or at the end), remove
    // the selected one.
    void addDownloadFolder(int component);
    void removeDownloadFolder();
    void updateDownloadComponentMenu();

    // Takes a newly recorded combination of the hot key with this identifier: registers it
    // with the global hot-key service (sending the action to the application delegate) and
    // stores it under the identifier. A combination the service cannot register (taken by
    // another program, or no hot keys on this desktop) is neither kept nor stored; the pane
    // says why.
    void hotKeyRecorded(const QString &identifier, const zv::KeyCombination &combination);
    // Enables the recorders and words the pane's note by whether this desktop takes global
    // hot keys (an X11 session) or not (Wayland, no X11 display).
    void updateHotKeysAvailability();
    QLabel *hotKeysNote() const { return _hotKeysNote; }

    // Widgets for the tests and the screenshots.
    QLineEdit *userNameField() const { return _userNameField; }
    QLineEdit *passwordField() const { return _passwordField; }
    // Under the password: why the keyring cannot keep it (hidden while it can).
    QLabel *keychainNote() const { return _keychainNote; }
    QPushButton *testLoginButton() const { return _testLoginButton; }
    ZVProgressIndicator *testLoginProgressIndicator() const { return _testLoginIndicator; }
    QComboBox *downloadLocationButton() const { return _downloadLocationButton; }
    QTreeView *downloadFolderStructureView() const { return _structureView; }
    ZVDownloadFolderStructureModel *downloadFolderStructureModel() const { return _structureModel; }
    QMenu *downloadComponentMenu() const { return _componentMenu; }
    QPushButton *downloadAdvancedButton() const { return _advancedButton; }
    // The advanced naming sheet, which the Downloads pane's button shows.
    ZVAdvancedDownloadPreferencesController *advancedDownloadPreferencesController() const
    {
        return _advancedNamingController;
    }
    ZVHotKeyRecorder *hotKeyRecorder(const QString &identifier) const;
    QComboBox *taggingTemplateButton() const { return _taggingTemplateButton; }
    // The Last.fm key's fields (General, then Tagging).
    QList<QLineEdit *> lastFmKeyFields() const { return _lastFmKeyFields; }

    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override;
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override;

Q_SIGNALS:
    // The log-in test ended (its alert has been answered).
    void loginTestFinished();

private:
    ZVPreferencesController();

    void awakeFromNib();
    void setActiveView(QWidget *view, bool animate);
    // Fills the password field from the keyring (later: the keyring answers on its thread).
    void loadPasswordField();
    // Says under the password when the keyring cannot keep it.
    void showKeychainStatus(zv::Keychain::Status status);
    void endLoginTest();
    // The test's alert: success without an error.
    void showLoginTestResult(const zv::Error &error);
    void updateDownloadLocationButton();

    // How a secret's stored form reads as the text of its field (as it stands by default).
    struct SecretForm
    {
        std::function<QString(const QByteArray &)> decode
            = [](const QByteArray &stored) { return QString::fromUtf8(stored); };
        std::function<QByteArray(const QString &)> encode
            = [](const QString &text) { return text.toUtf8(); };
    };
    // A masked field of a secret kept in the keyring (read and stored on the keychain
    // thread); note says when the keyring cannot keep it.
    QLineEdit *secretField(const zv::KeychainSetting &setting, const SecretForm &form,
                           QLabel *note);
    // The Last.fm key and addresses, which the General and Tagging panes both show.
    QGroupBox *makeLastFmGroup(const QString &title);
    QWidget *makeGeneralPane();
    QWidget *makeOfInterestPane();
    QWidget *makeDownloadsPane();
    QWidget *makeCratesPane();
    QWidget *makeHotKeysPane();
    QWidget *makeTaggingPane();
    QWidget *makeStylePane();

    zv::UserDefaults &_defaults;
    QMainWindow *_window = nullptr; // never destroyed, as the controller
    QToolBar *_toolbar = nullptr;
    QActionGroup *_toolbarGroup = nullptr;
    QWidget *_activeContentView = nullptr;
    QHash<QString, QWidget *> _panes;
    QString _activeIdentifier;
    QPointer<QVariantAnimation> _animation;

    QLineEdit *_userNameField = nullptr;
    QLineEdit *_passwordField = nullptr;
    QLabel *_keychainNote = nullptr;
    int _passwordEdits = 0; // passwords stored from the field so far
    bool _loginStarting = false;
    QPushButton *_testLoginButton = nullptr;
    ZVProgressIndicator *_testLoginIndicator = nullptr;
    QComboBox *_downloadLocationButton = nullptr;
    QTreeView *_structureView = nullptr;
    ZVDownloadFolderStructureModel *_structureModel = nullptr;
    QMenu *_componentMenu = nullptr;
    QPushButton *_advancedButton = nullptr;
    ZVAdvancedDownloadPreferencesController *_advancedNamingController = nullptr;
    QHash<QString, ZVHotKeyRecorder *> _recorders;
    QLabel *_hotKeysNote = nullptr;
    QComboBox *_taggingTemplateButton = nullptr;
    QList<QLineEdit *> _lastFmKeyFields;

    std::shared_ptr<ZVAccountAccessor> _loginAccessor;
};
