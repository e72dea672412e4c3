// The Downloads pane: the download folder, the folder levels built for each track (with the
// naming sheet), and how many downloads run at once.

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

// Builds three group boxes whose controls work on the user defaults, and handles the actions
// behind their buttons. The location box serves as a small menu: its last item opens a folder
// dialog, the dialog writes the default, and the observer on that key refills the box. The folder
// levels live in the structure model, which the tree view shows and the add and remove methods
// change through positions in the model's chain. makeDownloadsPane has to run before the other
// methods, since they use the widgets and the model it stores in members.
QWidget *ZVPreferencesController::makeDownloadsPane()
{
    auto *location = new QGroupBox(tr("Location"));
    auto *form = new QFormLayout(location);
    _downloadLocationButton = new QComboBox;
    _downloadLocationButton->setObjectName(QStringLiteral("downloadLocationButton"));
    _downloadLocationButton->setMinimumWidth(260);
    // This first call shows the stored folder; later refreshes come from the observer below.
    updateDownloadLocationButton();
    _defaults.addObserver(
        kDownloadLocationKey,
        [this](const QString &, const QVariant &) {
            // With this as the context, the update runs in the controller's own thread: at once if
            // the change is made there, queued if it comes from another.
            QMetaObject::invokeMethod(this, [this] { updateDownloadLocationButton(); });
        },
        _downloadLocationButton);
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so refilling
    // or resetting the box never opens the dialog. Choosing the folder item does nothing, as its
    // data is a path.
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
    // Copies the application's font and changes only its size, so the family and weight still
    // follow the desktop.
    _structureView->setFont([] {
        QFont font = QGuiApplication::font();
        font.setPixelSize(13);
        return font;
    }());
    _structureView->setSelectionMode(QAbstractItemView::SingleSelection);
    // InternalMove takes drops from this view only: levels can be put in another order, but
    // nothing can be dragged in from elsewhere.
    _structureView->setDragDropMode(QAbstractItemView::InternalMove);
    _structureView->setDefaultDropAction(Qt::MoveAction);
    _structureView->setDragEnabled(true);
    _structureView->setAcceptDrops(true);
    _structureView->setDropIndicatorShown(true);
    _structureView->setFixedHeight(130);
    _structureView->expandAll();
    // expandAll opens just the items present when it is called, so the levels have to be opened
    // again after each reload.
    connect(_structureModel, &ZVDownloadFolderStructureModel::structureReloaded, _structureView,
            &QTreeView::expandAll);
    structureLayout->addWidget(_structureView);

    auto *buttons = new QHBoxLayout;
    auto *add = new QToolButton;
    add->setObjectName(QStringLiteral("downloadFolderAddButton"));
    add->setText(QStringLiteral("+"));
    // InstantPopup opens the menu on the press itself, so the button needs no clicked handler.
    add->setPopupMode(QToolButton::InstantPopup);
    _componentMenu = new QMenu(add);
    _componentMenu->setObjectName(QStringLiteral("downloadComponentMenu"));
    // The component number is kept twice: as the item's data, which updateDownloadComponentMenu
    // compares with the chain, and as a copy in the lambda, because the loop variable moves on.
    for (int component = 0; component < ZVDownloadFolderStructureModel::ComponentCount;
         ++component) {
        QAction *item = _componentMenu->addAction(
            ZVDownloadFolderStructureModel::stringForDownloadFolder(component));
        item->setData(component);
        connect(item, &QAction::triggered, this,
                [this, component] { addDownloadFolder(component); });
    }
    // Working out the enabled items at each opening spares the menu from following every drag,
    // addition and removal.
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
    // The window is read from the member at each click, not captured here.
    connect(_advancedButton, &QPushButton::clicked, _advancedNamingController,
            [this] { _advancedNamingController->show(_window); });
    naming->addWidget(_advancedButton);
    structureLayout->addLayout(naming);

    auto *behaviour = new QGroupBox(tr("Downloading"));
    auto *behaviourForm = new QFormLayout(behaviour);
    auto *concurrent = new QSpinBox;
    // A spin box clamps what it is given, so 25 becomes 10 and 0 becomes 1. The range is set
    // before the binding so that it already applies to a bound value.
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

// Rebuilds the box from the default: item 0 is the folder, item 1 a separator and item 2 the
// chooser. showFolderSheet relies on the folder being item 0.
void ZVPreferencesController::updateDownloadLocationButton()
{
    const QString path = _defaults.stringForKey(kDownloadLocationKey);
    QString expanded = path;
    // Only the user's own home is expanded. With the home /home/me, mid(1) keeps the slash and
    // "~/Music" becomes "/home/me/Music"; "~other/Music" stays as it is.
    if (expanded == QLatin1String("~") || expanded.startsWith(QLatin1String("~/")))
        expanded = QDir::homePath() + expanded.mid(1);
    _downloadLocationButton->clear();
    // Static, so the icon is looked up on the first call only.
    static const QIcon folder = QFileIconProvider().icon(QFileIconProvider::Folder);
    // The item shows the last part of the path, "Music" for "/home/me/Music", and carries the
    // whole path as its data and tooltip.
    _downloadLocationButton->addItem(
        folder, expanded.isEmpty() ? tr("None") : QDir(expanded).dirName(), expanded);
    _downloadLocationButton->setItemData(0, expanded, Qt::ToolTipRole);
    _downloadLocationButton->insertSeparator(1);
    _downloadLocationButton->addItem(tr("Other..."), QStringLiteral("choose"));
    _downloadLocationButton->setCurrentIndex(0);
}

// Returns while the dialog is still open; the result arrives in the finished handler. No member
// holds the dialog, which deletes itself on closing.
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
    // The desktop's own folder chooser where there is one (the portal's in a sandbox or under
    // Wayland); Qt's where the platform has none.
    dialog->setLabelText(QFileDialog::Accept, tr("Select"));
    dialog->setDirectory(start.isEmpty() ? QDir::homePath() : start);
    connect(dialog, &QFileDialog::finished, this, [this, dialog](int result) {
        // Cancelling leaves the default alone. An accepted folder is stored as an absolute path,
        // so a stored "~" form is replaced by the full one.
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            _defaults.setString(QDir(dialog->selectedFiles().constFirst()).absolutePath(),
                                kDownloadLocationKey);
        // The choosing item never stays selected.
        _downloadLocationButton->setCurrentIndex(0);
    });
    dialog->open();
}

// Hands the model the component at the selected level, not its position: with the chain 2, 0, 3
// and the second level selected, it passes 0. Without a usable selection it passes -1.
void ZVPreferencesController::addDownloadFolder(int component)
{
    const QModelIndex selected = _structureView->currentIndex();
    const QList<int> chain = _structureModel->structure();
    // A view can have a current index with nothing selected, so the selection is asked first.
    const int position = _structureView->selectionModel()->hasSelection()
                             ? _structureModel->positionOf(selected)
                             : -1;
    _structureModel->addComponent(
        component, position >= 0 && position < chain.size() ? chain.at(position) : -1);
}

// Does nothing without a selection, even if the view still has a current index.
void ZVPreferencesController::removeDownloadFolder()
{
    if (!_structureView->selectionModel()->hasSelection())
        return;
    _structureModel->removeComponentAt(_structureModel->positionOf(_structureView->currentIndex()));
}

// A component already in the chain is greyed out, so this menu cannot add it twice: the chain 0, 2
// disables those two items.
void ZVPreferencesController::updateDownloadComponentMenu()
{
    const QList<int> chain = _structureModel->structure();
    for (QAction *item : _componentMenu->actions())
        item->setEnabled(!chain.contains(item->data().toInt()));
}
