/*
 * Lets the user edit the folder and file-name templates of downloads and shows live what path they
 * give. load() copies the settings into working values, the sheet's widgets or the setters change
 * those, and done() has save() write them back if both templates parse. Typing, token menus and
 * example menus all end in the field's textChanged signal, which refreshes the working template
 * and its error flag, then the preview. Widget pointers may be null, because the sheet is built on
 * demand and can be destroyed with its parent window, so code that runs without a sheet tests them
 * first.
 */
#include "ZVAdvancedDownloadPreferencesController.h"

#include "ZVDownloadPath.h"
#include "ZVDownloadTemplateField.h"

#include "KitFonts.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The token menus' titles, in menu order, grouped by what the token reads.
struct MenuEntry
{
    const char *title; // null: a separator
    // Must equal the menuTag of an entry in the namer's token table. Separators carry 0, which
    // makeComponentMenu() does not read.
    int tag;
};

// The titles are only marked for translation here; tr() looks them up when a menu is built, so the
// context given in each entry has to stay the class name. An entry whose tag has no token in the
// namer's table would show in the menu but insert nothing.
constexpr MenuEntry kComponentMenu[] = {
    {QT_TRANSLATE_NOOP("ZVAdvancedDownloadPreferencesController", "Track ID"), 10},
    {QT_TRANSLATE_NOOP("ZVAdvancedDownloadPreferencesController", "Track Name"), 11},
    {QT_TRANSLATE_NOOP("ZVAdvancedDownloadPreferencesController", "Mix Name"), 12},
    {QT_TRANSLATE_NOOP("ZVAdvancedDownloadPreferencesController", "Track Artists"), 13},
    {QT_TRANSLATE_NOOP("ZVAdvancedDownloadPreferencesController", "Track Remixers"), 14},
    {QT_TRANSLATE_NOOP("ZVAdvancedDownloadPreferencesController", "Track Label"), 15},
    {QT_TRANSLATE_NOOP("ZVAdvancedDownloadPreferencesController", "Track Genre"), 16},
    {nullptr, 0},
    {QT_TRANSLATE_NOOP("ZVAdvancedDownloadPreferencesController", "Release ID"), 20},
    {QT_TRANSLATE_NOOP("ZVAdvancedDownloadPreferencesController", "Release Name"), 21},
    {QT_TRANSLATE_NOOP("ZVAdvancedDownloadPreferencesController", "Release Artists"), 22},
    {QT_TRANSLATE_NOOP("ZVAdvancedDownloadPreferencesController", "Release Remixers"), 23},
    {QT_TRANSLATE_NOOP("ZVAdvancedDownloadPreferencesController", "Release Label"), 24},
    {QT_TRANSLATE_NOOP("ZVAdvancedDownloadPreferencesController", "Release Genre"), 25},
    {QT_TRANSLATE_NOOP("ZVAdvancedDownloadPreferencesController", "Catalog Number"), 26},
    {nullptr, 0},
    {QT_TRANSLATE_NOOP("ZVAdvancedDownloadPreferencesController", "Day Released"), 30},
    {QT_TRANSLATE_NOOP("ZVAdvancedDownloadPreferencesController", "Month Released"), 31},
    {QT_TRANSLATE_NOOP("ZVAdvancedDownloadPreferencesController", "Year Released"), 32},
};

// The desktop theme's icon wins; the file icon provider's one stands in where the theme lacks that
// name.
QIcon themeIcon(const char *name, QFileIconProvider::IconType fallback)
{
    return QIcon::fromTheme(QLatin1String(name), QFileIconProvider().icon(fallback));
}

} // namespace

// Builds no widgets. The settings object is held by reference and must outlive the controller.
ZVAdvancedDownloadPreferencesController::ZVAdvancedDownloadPreferencesController(
    zv::UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , _defaults(defaults)
    , _folderIcon(themeIcon("folder", QFileIconProvider::Folder))
    , _fileIcon(themeIcon("audio-x-generic", QFileIconProvider::File))
    , _previewModel(new ZVAdvancedDownloadPreferencesPreviewModel(this))
{
    _previewModel->setIcons(_folderIcon, _fileIcon);
}

ZVAdvancedDownloadPreferencesController::~ZVAdvancedDownloadPreferencesController()
{
    // The pointer is already null if the preferences window was destroyed first and took the sheet
    // with it, and the delete then does nothing. Otherwise the sheet has to go here, before the
    // base class deletes the model as a child.
    delete _sheet; // its view shows our model
}

void ZVAdvancedDownloadPreferencesController::setPreferencesWindow(QWidget *window)
{
    _preferencesWindow = window;
    // The flags are passed along because setParent() with a parent alone resets them, which would
    // turn the dialog into a plain child widget inside the window. Reparenting also hides the
    // sheet, so it has to be opened again afterwards.
    if (_sheet && _sheet->parentWidget() != window)
        _sheet->setParent(window, _sheet->windowFlags());
}

// --- Working values ---------------------------------------------------------------------------

void ZVAdvancedDownloadPreferencesController::setDownloadAdvancedFolderPathTemplate(
    const QString &text)
{
    _folderTemplate = text;
    // The parse result decides the folder flag, while the file name's flag is handed back as it
    // was, since setValidationErrors() sets both.
    setValidationErrors(!ZVDownloadFileNamer::parseString(text), _filenameValidationError);
    updatePreview();
}

void ZVAdvancedDownloadPreferencesController::setDownloadAdvancedFolderReplaceWhitespace(
    bool replace)
{
    _folderReplaceWhitespace = replace;
    updatePreview();
}

void ZVAdvancedDownloadPreferencesController::setDownloadAdvancedFolderSeparatorComponent(
    const QString &separator)
{
    _folderSeparator = separator;
    updatePreview();
}

void ZVAdvancedDownloadPreferencesController::setDownloadAdvancedFileNameTemplate(
    const QString &text)
{
    _fileNameTemplate = text;
    // Mirror of the folder setter: here the folder's flag is the one passed through unchanged.
    setValidationErrors(_folderValidationError, !ZVDownloadFileNamer::parseString(text));
    updatePreview();
}

void ZVAdvancedDownloadPreferencesController::setDownloadAdvancedFileNameReplaceWhitespace(
    bool replace)
{
    _fileNameReplaceWhitespace = replace;
    updatePreview();
}

void ZVAdvancedDownloadPreferencesController::setDownloadAdvancedFileNameSeparatorComponent(
    const QString &separator)
{
    _fileNameSeparator = separator;
    updatePreview();
}

// Sole place where the two flags change, so the Done button, the note and the signal stay in step
// with them.
void ZVAdvancedDownloadPreferencesController::setValidationErrors(bool folder, bool fileName)
{
    // Taken before the flags are overwritten, to tell below whether the combined state flips.
    const bool before = validationError();
    _folderValidationError = folder;
    _filenameValidationError = fileName;
    // Runs even if the combined state stays the same, because the message may still differ. With a
    // faulty folder template, a second fault in the file name leaves validationError() true and
    // sends no signal, but the note must now speak of both.
    updateDoneButton();
    if (validationError() != before)
        Q_EMIT validationErrorChanged(validationError());
}

// The empty string doubles as the sign that both templates are sound; updateDoneButton() enables
// Done on it, so a fault must not yield an empty text.
QString ZVAdvancedDownloadPreferencesController::validationMessage() const
{
    // Tested first, since either of the single tests below would also match when both templates
    // are faulty.
    if (_folderValidationError && _filenameValidationError)
        return tr("Both templates have faulty parts (shown red): a brace without its partner or "
                  "an unknown token. Mend them to use Done.");
    if (_folderValidationError)
        return tr("The folder template has a faulty part (shown red): a brace without its "
                  "partner or an unknown token. Mend it to use Done.");
    if (_filenameValidationError)
        return tr("The file name template has a faulty part (shown red): a brace without its "
                  "partner or an unknown token. Mend it to use Done.");
    return QString();
}

void ZVAdvancedDownloadPreferencesController::updateDoneButton()
{
    // A faulty template would name nothing: it cannot be taken.
    const QString why = validationMessage();
    // The setters and load() also work before the sheet exists, and then there is no button or
    // note to update.
    if (_doneButton) {
        _doneButton->setEnabled(why.isEmpty());
        _doneButton->setToolTip(why);
    }
    if (_validationNote) {
        _validationNote->setText(why);
        _validationNote->setVisible(!why.isEmpty());
    }
}

// --- Loading and saving -------------------------------------------------------------------------

void ZVAdvancedDownloadPreferencesController::load()
{
    // All six values are read before a field is touched: setPlainText() below fires textChanged,
    // which rebuilds the preview from the whole set and would otherwise mix old and new values.
    _folderTemplate = _defaults.stringForKey(ZVDownloadFileNamer::kFolderTemplateKey);
    _folderReplaceWhitespace
        = _defaults.boolForKey(ZVDownloadFileNamer::kFolderReplaceWhitespaceKey);
    _folderSeparator = _defaults.stringForKey(ZVDownloadFileNamer::kFolderSeparatorKey);
    _fileNameTemplate = _defaults.stringForKey(ZVDownloadFileNamer::kFileNameTemplateKey);
    _fileNameReplaceWhitespace
        = _defaults.boolForKey(ZVDownloadFileNamer::kFileNameReplaceWhitespaceKey);
    _fileNameSeparator = _defaults.stringForKey(ZVDownloadFileNamer::kFileNameSeparatorKey);
    if (_sheet) {
        // A field whose setting holds no template keeps its text, and then stays what the
        // working template reflects.
        for (ZVDownloadTemplateField *field : {_folderField.data(), _fileNameField.data()}) {
            const QString &text = field == _folderField ? _folderTemplate : _fileNameTemplate;
            // Setting an equal text again would throw away the field's cursor position and undo
            // history for nothing.
            if (!text.isEmpty() && text != field->text())
                field->setPlainText(text);
            // Needed even when the field was left alone, because the working value has just been
            // overwritten from the settings. If the file-name setting is empty and the field shows
            // {track_id}, the working template becomes {track_id} again and is validated as such.
            formatValueForTextField(field);
        }
        syncControls();
    } else {
        // Without fields no textChanged will validate the templates, so the loaded strings are
        // parsed directly.
        setValidationErrors(!ZVDownloadFileNamer::parseString(_folderTemplate),
                            !ZVDownloadFileNamer::parseString(_fileNameTemplate));
    }
    // Needed in both cases: syncControls() blocks the boxes' signals, and unchanged fields send
    // none, so nothing else is sure to have rebuilt the preview with the new switches and
    // separators.
    updatePreview();
}

// Writes the working values as they are; the test for faulty templates lies in done(), which is
// the way the sheet gets here.
void ZVAdvancedDownloadPreferencesController::save()
{
    _defaults.setString(_folderTemplate, ZVDownloadFileNamer::kFolderTemplateKey);
    _defaults.setBool(_folderReplaceWhitespace, ZVDownloadFileNamer::kFolderReplaceWhitespaceKey);
    _defaults.setString(_folderSeparator, ZVDownloadFileNamer::kFolderSeparatorKey);
    _defaults.setString(_fileNameTemplate, ZVDownloadFileNamer::kFileNameTemplateKey);
    _defaults.setBool(_fileNameReplaceWhitespace,
                      ZVDownloadFileNamer::kFileNameReplaceWhitespaceKey);
    _defaults.setString(_fileNameSeparator, ZVDownloadFileNamer::kFileNameSeparatorKey);
}

// --- Actions ------------------------------------------------------------------------------------

void ZVAdvancedDownloadPreferencesController::show(QWidget *preferencesWindow)
{
    // Without an argument the window set earlier stays the parent.
    if (preferencesWindow)
        setPreferencesWindow(preferencesWindow);
    // The order matters: load() can fill only fields that exist, and it runs before open() so that
    // the sheet appears with the current settings. The focus goes to the folder field last, once
    // the sheet is open.
    buildSheet();
    load();
    _sheet->open();
    _folderField->setFocus(Qt::OtherFocusReason);
}

void ZVAdvancedDownloadPreferencesController::done()
{
    // Checked here as well as through the disabled button, because done() is public and can be
    // called without a click.
    if (validationError())
        return; // Done is disabled: nothing faulty is saved
    // Saved before the sheet closes, so a slot on the dialog's accepted signal already reads the
    // new settings.
    save();
    if (_sheet)
        _sheet->accept();
}

void ZVAdvancedDownloadPreferencesController::cancel()
{
    // The working values are not rolled back here; show() calls load() before the sheet opens
    // again.
    if (_sheet)
        _sheet->reject();
}

std::optional<QString> ZVAdvancedDownloadPreferencesController::componentStringForTag(int tag)
{
    // The table is keyed by token name and the tag sits in the entry, so finding a tag means
    // walking it. Were two tokens to share a tag, the first in key order would win.
    const QMap<QString, ZVDownloadFileNamer::Component> &table = ZVDownloadFileNamer::components();
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it->menuTag == tag)
            return it.key();
    return std::nullopt;
}

void ZVAdvancedDownloadPreferencesController::addCustomFolderComponent(int tag)
{
    // The table holds bare names and the braces are added here: release_name goes in as
    // {release_name}. Asking for the field through its accessor builds the sheet if needed, so
    // there is a field to insert into.
    if (const std::optional<QString> name = componentStringForTag(tag))
        insertText(folderPathTextField(), QStringLiteral("{%1}").arg(*name));
}

void ZVAdvancedDownloadPreferencesController::addCustomFileNameComponent(int tag)
{
    if (const std::optional<QString> name = componentStringForTag(tag))
        insertText(fileNameTextField(), QStringLiteral("{%1}").arg(*name));
}

// The example joins the text already in the field, as a token does; it does not replace the whole
// template.
void ZVAdvancedDownloadPreferencesController::addFolderExample(const QString &title)
{
    insertText(folderPathTextField(), title);
}

void ZVAdvancedDownloadPreferencesController::addFileNameExample(const QString &title)
{
    insertText(fileNameTextField(), title);
}

bool ZVAdvancedDownloadPreferencesController::isTextFieldInFocus(
    const ZVDownloadTemplateField *field) const
{
    // The window's focus stays on the field while one of the sheet's menus is open.
    return field->window()->focusWidget() == field;
}

void ZVAdvancedDownloadPreferencesController::insertText(ZVDownloadTemplateField *field,
                                                         const QString &text)
{
    // Inserted as typed text: the selection while the field is being edited, else at the end.
    // The field's change then validates it and rebuilds the preview.
    if (!isTextFieldInFocus(field)) {
        field->setFocus(Qt::OtherFocusReason);
        // Moving the cursor also drops a selection left from earlier editing, so text inserted
        // from outside the field overwrites nothing.
        field->moveCursor(QTextCursor::End);
    }
    field->insertPlainText(text);
}

void ZVAdvancedDownloadPreferencesController::formatValueForTextField(
    ZVDownloadTemplateField *field)
{
    // The field's highlighter colours it as it changes; what is left is the working value
    // and its flag.
    const QString text = field->text();
    const bool faulty = !ZVDownloadFileNamer::parseString(text);
    // There are just the two fields, so one that is not the folder field is the file-name field.
    // The members are set directly rather than through the setters, as both callers rebuild the
    // preview themselves.
    if (field == _folderField) {
        _folderTemplate = text;
        setValidationErrors(faulty, _filenameValidationError);
    } else {
        _fileNameTemplate = text;
        setValidationErrors(_folderValidationError, faulty);
    }
}

// --- Preview ------------------------------------------------------------------------------------

QList<ZVAdvancedDownloadPreferencesController::PreviewItem>
ZVAdvancedDownloadPreferencesController::previewModel() const
{
    // Rows run from the outermost folder inwards: the download location, the folder levels, then
    // at most one file.
    QList<PreviewItem> rows;
    // The location is not among the sheet's working values, so it is read from the settings at
    // each rebuild. Cleaning tidies its spelling: /music//new/ shows as /music/new.
    rows.append({PreviewItem::Folder, QDir::cleanPath(ZVDownloadPath::expandTilde(
                                          _defaults.stringForKey(kDownloadLocationKey)))});
    // The levels and the name as the engine makes them (the namer's one naming, then the
    // same cleaning), so a literal "../" shows where the file really goes.
    if (const std::optional<QString> folder = ZVDownloadFileNamer::exampleFolderPathUsingTemplate(
            _folderTemplate, _folderReplaceWhitespace, _folderSeparator))
        for (const QString &level : ZVDownloadPath::folderComponents(*folder))
            rows.append({PreviewItem::Folder, level});
    // Independent of the folder part: if no folder example can be made, the file row simply
    // follows the location. A name that leaves an empty stem gets no row.
    if (const std::optional<QString> file = ZVDownloadFileNamer::exampleFileNameUsingTemplate(
            _fileNameTemplate, _fileNameReplaceWhitespace, _fileNameSeparator)) {
        if (const QString stem = ZVDownloadPath::downloadStem(*file); !stem.isEmpty())
            rows.append({PreviewItem::File, stem});
    }
    return rows;
}

void ZVAdvancedDownloadPreferencesController::updatePreview()
{
    _previewModel->setItems(previewModel());
    // The preview model is kept up to date without a sheet too; the view exists only after
    // buildSheet().
    if (_previewView)
        _previewView->expandAll();
}

// --- The sheet ----------------------------------------------------------------------------------

QStringList ZVAdvancedDownloadPreferencesController::folderExamples()
{
    // These go into the field unchanged, so their tokens must be names the namer knows; an unknown
    // one would mark the template faulty and disable Done. For the same reason they are not
    // translated.
    return {QStringLiteral("{release_label}/{release_name}"),
            QStringLiteral("{release_genre}/{release_label}"),
            QStringLiteral("{released_year}/{released_month}/{release_name}"),
            QStringLiteral("{release_label}/[{release_catalogid}] {release_name}")};
}

QStringList ZVAdvancedDownloadPreferencesController::fileNameExamples()
{
    return {QStringLiteral("{track_artists} - {track_name} ({track_mixname})"),
            QStringLiteral("{release_catalogid} - {track_artists} - {track_name}"),
            QStringLiteral("{track_name} ({track_mixname})"), QStringLiteral("{track_id}")};
}

// Like the other widget accessors below, this builds the sheet first, so the pointer is set even
// before show().
QDialog *ZVAdvancedDownloadPreferencesController::advancedDownloadPreferencesWindow()
{
    buildSheet();
    return _sheet;
}

ZVDownloadTemplateField *ZVAdvancedDownloadPreferencesController::folderPathTextField()
{
    buildSheet();
    return _folderField;
}

ZVDownloadTemplateField *ZVAdvancedDownloadPreferencesController::fileNameTextField()
{
    buildSheet();
    return _fileNameField;
}

QTreeView *ZVAdvancedDownloadPreferencesController::previewOutlineView()
{
    buildSheet();
    return _previewView;
}

QMenu *ZVAdvancedDownloadPreferencesController::fileNameComponentMenu()
{
    buildSheet();
    return _fileNameComponentMenu;
}

QMenu *ZVAdvancedDownloadPreferencesController::fileNameExampleMenu()
{
    buildSheet();
    return _fileNameExampleMenu;
}

QCheckBox *ZVAdvancedDownloadPreferencesController::folderReplaceWhitespaceBox()
{
    buildSheet();
    return _folderReplaceBox;
}

QCheckBox *ZVAdvancedDownloadPreferencesController::fileNameReplaceWhitespaceBox()
{
    buildSheet();
    return _fileNameReplaceBox;
}

QLineEdit *ZVAdvancedDownloadPreferencesController::folderSeparatorField()
{
    buildSheet();
    return _folderSeparatorField;
}

QLineEdit *ZVAdvancedDownloadPreferencesController::fileNameSeparatorField()
{
    buildSheet();
    return _fileNameSeparatorField;
}

// Both templates offer the same tokens; the flag only chooses which field the items write to. The
// sheet owns the menu, so it must exist before this is called.
QMenu *ZVAdvancedDownloadPreferencesController::makeComponentMenu(bool folder)
{
    auto *menu = new QMenu(_sheet);
    for (const MenuEntry &entry : kComponentMenu) {
        if (!entry.title) {
            menu->addSeparator();
            continue;
        }
        QAction *item = menu->addAction(tr(entry.title));
        item->setData(entry.tag);
        const int tag = entry.tag;
        connect(item, &QAction::triggered, this, [this, folder, tag] {
            folder ? addCustomFolderComponent(tag) : addCustomFileNameComponent(tag);
        });
    }
    return menu;
}

QMenu *ZVAdvancedDownloadPreferencesController::makeExampleMenu(bool folder)
{
    auto *menu = new QMenu(_sheet);
    for (const QString &example : folder ? folderExamples() : fileNameExamples()) {
        QAction *item = menu->addAction(example);
        // The item's label is itself the template that gets inserted, so changing the label
        // changes the insertion too.
        connect(item, &QAction::triggered, this, [this, folder, item] {
            folder ? addFolderExample(item->text()) : addFileNameExample(item->text());
        });
    }
    return menu;
}

QWidget *ZVAdvancedDownloadPreferencesController::makeTemplateRow(ZVDownloadTemplateField *field,
                                                                  QMenu *components,
                                                                  QMenu *examples,
                                                                  QCheckBox *replace,
                                                                  QLineEdit *separator)
{
    // The row starts without a parent and passes to the sheet with the form layout. Its own layout
    // adopts the field, the buttons, the box and the separator.
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    top->addWidget(field, 1);
    const std::pair<QString, QMenu *> menus[]
        = {{tr("Insert"), components}, {tr("Examples"), examples}};
    for (const auto &[title, menu] : menus) {
        auto *button = new QToolButton;
        button->setText(title);
        // A press opens the menu at once, as the button has no action of its own.
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The button does not take ownership of the menu, which stays a child of the sheet.
        button->setMenu(menu);
        top->addWidget(button);
    }
    layout->addLayout(top);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(replace);
    separator->setFixedWidth(48);
    bottom->addWidget(separator);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    return row;
}

void ZVAdvancedDownloadPreferencesController::buildSheet()
{
    // The pointer clears itself when the sheet is destroyed with its window, so a later call
    // builds a new one under the window then set, or without a parent if there is none.
    if (_sheet)
        return;
    _sheet = new QDialog(_preferencesWindow);
    _sheet->setObjectName(QStringLiteral("advancedDownloadPreferencesWindow"));
    _sheet->setWindowTitle(tr("Advanced Naming"));
    // Blocks the preferences window but leaves the application's other windows usable.
    _sheet->setWindowModality(Qt::WindowModal);
    _sheet->resize(620, 460);

    _folderField = new ZVDownloadTemplateField;
    _folderField->setObjectName(QStringLiteral("folderPathTextField"));
    _fileNameField = new ZVDownloadTemplateField;
    _fileNameField->setObjectName(QStringLiteral("fileNameTextField"));
    _folderComponentMenu = makeComponentMenu(true);
    _fileNameComponentMenu = makeComponentMenu(false);
    _folderExampleMenu = makeExampleMenu(true);
    _fileNameExampleMenu = makeExampleMenu(false);
    _folderReplaceBox = new QCheckBox(tr("Replace spaces with:"));
    _fileNameReplaceBox = new QCheckBox(tr("Replace spaces with:"));
    _folderSeparatorField = new QLineEdit;
    _fileNameSeparatorField = new QLineEdit;

    for (ZVDownloadTemplateField *field : {_folderField.data(), _fileNameField.data()})
        connect(field, &QTextEdit::textChanged, this, [this, field] {
            // Must come before the preview, which reads the working template this call stores.
            formatValueForTextField(field);
            updatePreview();
        });
    // toggled also fires when code changes the box, which is why syncControls() blocks the boxes'
    // signals.
    connect(_folderReplaceBox, &QCheckBox::toggled, this,
            &ZVAdvancedDownloadPreferencesController::setDownloadAdvancedFolderReplaceWhitespace);
    connect(_fileNameReplaceBox, &QCheckBox::toggled, this,
            &ZVAdvancedDownloadPreferencesController::setDownloadAdvancedFileNameReplaceWhitespace);
    // textEdited reports the user's typing but not setText(), so syncControls() can fill the
    // separators without calling back into the setters.
    connect(_folderSeparatorField, &QLineEdit::textEdited, this,
            &ZVAdvancedDownloadPreferencesController::setDownloadAdvancedFolderSeparatorComponent);
    connect(
        _fileNameSeparatorField, &QLineEdit::textEdited, this,
        &ZVAdvancedDownloadPreferencesController::setDownloadAdvancedFileNameSeparatorComponent);

    _previewView = new QTreeView;
    _previewView->setObjectName(QStringLiteral("previewOutlineView"));
    _previewView->setModel(_previewModel);
    _previewView->setHeaderHidden(true);
    _previewView->setIconSize(QSize(16, 16));
    _previewView->setFont(zvSystemFont(13));
    _previewView->setSelectionMode(QAbstractItemView::NoSelection);
    // A click in the preview leaves the focus in the template field, so a token chosen next still
    // goes in at the cursor.
    _previewView->setFocusPolicy(Qt::NoFocus);
    _previewView->header()->setStretchLastSection(true);
    // A reset collapses the tree; this opens it again even if the reset did not come through
    // updatePreview().
    connect(_previewModel, &QAbstractItemModel::modelReset, _previewView, &QTreeView::expandAll);

    auto *layout = new QVBoxLayout(_sheet);
    auto *intro = new QLabel(tr("Name the folders and files of downloads with tokens in braces. "
                                "Valid tokens show green, faulty parts red."));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *templates = new QFormLayout;
    templates->addRow(tr("Folder:"),
                      makeTemplateRow(_folderField, _folderComponentMenu, _folderExampleMenu,
                                      _folderReplaceBox, _folderSeparatorField));
    templates->addRow(tr("File name:"),
                      makeTemplateRow(_fileNameField, _fileNameComponentMenu, _fileNameExampleMenu,
                                      _fileNameReplaceBox, _fileNameSeparatorField));
    // Here the rows get the sheet as their parent, since the form layout had none while they were
    // added.
    layout->addLayout(templates);
    _validationNote = new QLabel;
    _validationNote->setObjectName(QStringLiteral("validationNote"));
    _validationNote->setWordWrap(true);
    _validationNote->setStyleSheet(QStringLiteral("color: rgb(220, 0, 0);"));
    // While hidden the note takes no room in the layout, so sound templates leave no gap above the
    // preview.
    _validationNote->hide();
    layout->addWidget(_validationNote);
    layout->addWidget(new QLabel(tr("Preview:")));
    layout->addWidget(_previewView, 1);

    auto *buttons = new QDialogButtonBox(_sheet); // in the sheet before Done becomes its default
    QPushButton *cancelButton = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton *doneButton = buttons->addButton(tr("Done"), QDialogButtonBox::AcceptRole);
    // Return always means Done, whichever button had the focus last.
    cancelButton->setAutoDefault(false);
    doneButton->setAutoDefault(false);
    doneButton->setDefault(true);
    doneButton->setObjectName(QStringLiteral("doneButton"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Accept and reject are only ever reached through done() and cancel().
    connect(doneButton, &QPushButton::clicked, this,
            &ZVAdvancedDownloadPreferencesController::done);
    connect(cancelButton, &QPushButton::clicked, this,
            &ZVAdvancedDownloadPreferencesController::cancel);
    layout->addWidget(buttons);
    _doneButton = doneButton;

    // Covers the switches and separators; the template texts are put into the fields by load().
    syncControls();
    // Brings the button and the note into line with flags set before the sheet existed. It has to
    // follow the layout work, because showing the note while it had no parent would open it as a
    // window of its own.
    updateDoneButton();
    _previewView->expandAll();
}

void ZVAdvancedDownloadPreferencesController::syncControls()
{
    // Keeps the boxes from calling their setters, each of which would rebuild the preview; load()
    // does that once at its end.
    const QSignalBlocker folderBox(_folderReplaceBox);
    const QSignalBlocker fileBox(_fileNameReplaceBox);
    _folderReplaceBox->setChecked(_folderReplaceWhitespace);
    _fileNameReplaceBox->setChecked(_fileNameReplaceWhitespace);
    _folderSeparatorField->setText(_folderSeparator);
    _fileNameSeparatorField->setText(_fileNameSeparator);
}
