// The Crates pane: the crate settings and the crate-sharing service's address and signing key.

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

using namespace preferencepanes;

// Builds the pane from two groups, one for crate behaviour and one for sharing. Nothing has a
// window yet: the constructor stores the returned widget in _panes, moves it under the content
// view and hides it. The key strings are the names the settings are stored under, so they must
// keep their exact spelling, or values already saved would no longer be found.
QWidget *ZVPreferencesController::makeCratesPane()
{
    auto *crates = new QGroupBox(tr("Crates"));
    auto *layout = new QVBoxLayout(crates);
    layout->addWidget(checkBox(tr("Empty a crate after checking it out"),
                               QStringLiteral("clearCrateAfterCheckOut"), _defaults));
    layout->addWidget(checkBox(tr("Allow items I have already bought in crates"),
                               QStringLiteral("addAlreadyPurchasedItems"), _defaults));
    // From here on the box and its key have opposite senses: the label offers the message, while
    // the key is worded as suppressing it. Those rows pass a further true, which the two rows
    // above do not.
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
    // Created before the field because secretField() takes it, but added to the form afterwards so
    // that it sits below the key.
    QLabel *keyNote = hintLabel();
    // Unlike the address, the key is kept in the keyring and not in the user defaults. The empty
    // braces choose the default SecretForm, which converts between text and stored bytes as UTF-8,
    // without any other change.
    form->addRow(tr("Signing key:"), secretField(QFAccessor::signingKeySetting(), {}, keyNote));
    form->addRow(keyNote);
    form->addRow(hintLabel(tr("Crates are shared through a sharing service: its address and "
                              "signing key (40 hexadecimal digits) come from whoever runs it.")));
    return makePane({crates, sharing});
}
