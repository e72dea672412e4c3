#pragma once

#include "ZVAdvancedDownloadPreferencesPreviewModel.h"
#include "ZVDownloadFileNamer.h"

#include "foundation/UserDefaults.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeView;
class ZVDownloadTemplateField;

// The advanced naming sheet: the folder and file-name templates with their tokens coloured
// as they are typed, menus that insert tokens and examples, the whitespace switches and
// separators, and a preview of where a download would land built from the example values.
// It is a window-modal dialog over the preferences window. The six working values mirror
// the fields and switches between show() and done() or cancel(); only done() writes them to
// the settings, and never while a template is faulty: Done is disabled and the sheet says why.
// The sheet's widgets are built on first use; the working values, the validation and the
// preview also work without them. Main thread only.
class ZVAdvancedDownloadPreferencesController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool validationError READ validationError NOTIFY validationErrorChanged)

public:
    using PreviewItem = ZVAdvancedDownloadPreferencesPreviewItem;

    static inline const QString kDownloadLocationKey = QStringLiteral("downloadLocation");

    explicit ZVAdvancedDownloadPreferencesController(zv::UserDefaults &defaults
                                                     = zv::UserDefaults::standard(),
                                                     QObject *parent = nullptr);
    ~ZVAdvancedDownloadPreferencesController() override;

    // The window the sheet attaches to.
    QWidget *preferencesWindow() const { return _preferencesWindow; }
    void setPreferencesWindow(QWidget *window);
    // The sheet and its controls (built on first call).
    QDialog *advancedDownloadPreferencesWindow();
    ZVDownloadTemplateField *folderPathTextField();
    ZVDownloadTemplateField *fileNameTextField();
    QTreeView *previewOutlineView();
    QMenu *fileNameComponentMenu();
    QMenu *fileNameExampleMenu();
    QCheckBox *folderReplaceWhitespaceBox();
    QCheckBox *fileNameReplaceWhitespaceBox();
    QLineEdit *folderSeparatorField();
    QLineEdit *fileNameSeparatorField();
    ZVAdvancedDownloadPreferencesPreviewModel *previewItemModel() const { return _previewModel; }

    bool folderValidationError() const { return _folderValidationError; }
    bool filenameValidationError() const { return _filenameValidationError; }
    // Either template is faulty.
    bool validationError() const { return _folderValidationError || _filenameValidationError; }
    // Why Done is disabled; empty while both templates are sound.
    QString validationMessage() const;

    // The working values; each change rebuilds the preview.
    QString downloadAdvancedFolderPathTemplate() const { return _folderTemplate; }
    void setDownloadAdvancedFolderPathTemplate(const QString &text);
    bool downloadAdvancedFolderReplaceWhitespace() const { return _folderReplaceWhitespace; }
    void setDownloadAdvancedFolderReplaceWhitespace(bool replace);
    QString downloadAdvancedFolderSeparatorComponent() const { return _folderSeparator; }
    void setDownloadAdvancedFolderSeparatorComponent(const QString &separator);
    QString downloadAdvancedFileNameTemplate() const { return _fileNameTemplate; }
    void setDownloadAdvancedFileNameTemplate(const QString &text);
    bool downloadAdvancedFileNameReplaceWhitespace() const { return _fileNameReplaceWhitespace; }
    void setDownloadAdvancedFileNameReplaceWhitespace(bool replace);
    QString downloadAdvancedFileNameSeparatorComponent() const { return _fileNameSeparator; }
    void setDownloadAdvancedFileNameSeparatorComponent(const QString &separator);

    QIcon folderIcon() const { return _folderIcon; }
    QIcon fileIcon() const { return _fileIcon; }

    // Loads the settings into the working values and the sheet, and opens the sheet modal
    // for the preferences window (this one when given). Returns at once.
    void show(QWidget *preferencesWindow = nullptr);
    // Writes the six settings, then closes the sheet; nothing while a template is faulty
    // (Done is then disabled and the sheet says why).
    void done();
    // Closes the sheet; the settings keep their values.
    void cancel();

    // Insert "{token}" for a menu tag into the folder or the file-name field; a tag outside
    // the token table inserts nothing.
    void addCustomFolderComponent(int tag);
    void addCustomFileNameComponent(int tag);
    // Insert the text as it stands.
    void addFolderExample(const QString &title);
    void addFileNameExample(const QString &title);
    void updatePreview();

    // The preview's rows, built afresh: the download folder (tilde expanded), the levels of
    // the folder example as the engine cleans them, and the file example.
    QList<PreviewItem> previewModel() const;
    // The token for a menu tag, or none.
    static std::optional<QString> componentStringForTag(int tag);

    void load();
    void save();

    // The fixed texts the example menus insert.
    static QStringList folderExamples();
    static QStringList fileNameExamples();

Q_SIGNALS:
    void validationErrorChanged(bool validationError);

private:
    void buildSheet();
    QWidget *makeTemplateRow(ZVDownloadTemplateField *field, QMenu *components, QMenu *examples,
                             QCheckBox *replace, QLineEdit *separator);
    QMenu *makeComponentMenu(bool folder);
    QMenu *makeExampleMenu(bool folder);
    void formatValueForTextField(ZVDownloadTemplateField *field);
    void setValidationErrors(bool folder, bool fileName);
    void updateDoneButton();
    void insertText(ZVDownloadTemplateField *field, const QString &text);
    bool isTextFieldInFocus(const ZVDownloadTemplateField *field) const;
    void syncControls();

    zv::UserDefaults &_defaults;
    QPointer<QWidget> _preferencesWindow;
    QPointer<QDialog> _sheet;
    QPointer<ZVDownloadTemplateField> _folderField;
    QPointer<ZVDownloadTemplateField> _fileNameField;
    QPointer<QTreeView> _previewView;
    QPointer<QPushButton> _doneButton;
    QPointer<QLabel> _validationNote;
    QPointer<QMenu> _folderComponentMenu;
    QPointer<QMenu> _fileNameComponentMenu;
    QPointer<QMenu> _folderExampleMenu;
    QPointer<QMenu> _fileNameExampleMenu;
    QPointer<QCheckBox> _folderReplaceBox;
    QPointer<QCheckBox> _fileNameReplaceBox;
    QPointer<QLineEdit> _folderSeparatorField;
    QPointer<QLineEdit> _fileNameSeparatorField;
    bool _folderValidationError = false;
    bool _filenameValidationError = false;
    QString _folderTemplate;
    bool _folderReplaceWhitespace = false;
    QString _folderSeparator;
    QString _fileNameTemplate;
    bool _fileNameReplaceWhitespace = false;
    QString _fileNameSeparator;
    QIcon _folderIcon;
    QIcon _fileIcon;
    ZVAdvancedDownloadPreferencesPreviewModel *_previewModel;
};
