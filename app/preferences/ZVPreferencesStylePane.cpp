// The Style pane: the lists' text size and the row colour of each kind of item.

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

// Both group boxes are filled completely before makePane sees them, because it fixes the page's
// height from their size at that moment. The controls are tied to _defaults by the shared helpers,
// so nothing here reads or writes a setting directly.
QWidget *ZVPreferencesController::makeStylePane()
{
    auto *text = new QGroupBox(tr("List Text"));
    auto *form = new QFormLayout(text);
    // The number beside each title is the pop-up's tag. Titles go through tr() and may differ by
    // language, while the tags stay the same, so a new size needs a tag of its own.
    form->addRow(
        tr("Text size:"),
        tagPopup({{tr("Small"), 0}, {tr("Medium"), 1}, {tr("Large"), 2}, {tr("Largest"), 3}},
                 QStringLiteral("themeFontSize"), _defaults));
    form->addRow(checkBox(tr("Bold text"), QStringLiteral("themeBoldFont"), _defaults));

    auto *rows = new QGroupBox(tr("Row Colours"));
    auto *rowsForm = new QFormLayout(rows);
    // One list serves the four pop-ups below, so a tag means the same colour in each: 2 is Purple
    // for items of interest and for items bought alike. Entries may be reordered freely, but
    // giving a colour another number would change what an existing setting selects.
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
