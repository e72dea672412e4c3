// The advanced naming sheet through its real widgets on an X server of its own: inserting
// tokens and examples, the colours the user sees, the switches, Done and Cancel, the
// preferences button that opens it, and screenshots under screenshots/.
#include "ZVAdvancedDownloadPreferencesController.h"
#include "ZVDownloadTemplateField.h"
#include "ZVDownloadTemplateHighlighter.h"
#include "ZVPreferencesController.h"

#include "foundation/UserDefaults.h"

#include "support/TestSupport.h"
#include "support/Screenshots.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// The tests address these by index, so the order matters: 0 to 2 belong to the folder and 3 to 5
// to the file name, each group running template, blank replacement, separator.
const QString kKeys[] = {
    QStringLiteral("downloadAdvancedFolderPathTemplate"),
    QStringLiteral("downloadAdvancedFolderReplaceWhitespace"),
    QStringLiteral("downloadAdvancedFolderSeparatorComponent"),
    QStringLiteral("downloadAdvancedFileNameTemplate"),
    QStringLiteral("downloadAdvancedFileNameReplaceWhitespace"),
    QStringLiteral("downloadAdvancedFileNameSeparatorComponent"),
};

// The colour the field shows at a position (invalid: its own text colour).
QColor colourAt(ZVDownloadTemplateField *field, int position)
{
    // Stays invalid when no format range covers the position. The colours are read from the
    // block's layout, where a highlighter puts them, and not from the text's own character
    // formats.
    QColor colour;
    for (const QTextLayout::FormatRange &range :
         field->document()->firstBlock().layout()->formats())
        if (position >= range.start && position < range.start + range.length)
            colour = range.format.foreground().color();
    return colour;
}

QAction *actionWithTag(QMenu *menu, int tag)
{
    // Separators are skipped because an action without data reads as 0 and would otherwise match a
    // search for tag 0.
    for (QAction *action : menu->actions())
        if (!action->isSeparator() && action->data().toInt() == tag)
            return action;
    return nullptr;
}

// Gives each test its own defaults, parent window and controller. The sheet is not opened in
// SetUp(), so a test can first store the settings it wants the sheet to load.
class AdvancedNamingSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The download folder is the first row of the preview, so it is fixed here for all the
        // tests of the fixture.
        defaults.setString(QStringLiteral("~/Music"), QStringLiteral("downloadLocation"));
        window.resize(700, 520);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Returns void, as the ASSERT macros require, and comes back once the sheet is exposed, so
    // that simulated keys and clicks reach a real window.
    void showSheet()
    {
        controller.show(&window);
        QDialog *sheet = controller.advancedDownloadPreferencesWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    }

    void shoot(const QString &name)
    {
        // Lets the event loop run for 300 ms so that pending layout and painting are done before
        // the sheet is grabbed.
        zv::test::spinEventLoop(std::chrono::milliseconds(300));
        const QImage shot = controller.advancedDownloadPreferencesWindow()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        const QString screenshots = zv::test::screenshotFolder();
        EXPECT_TRUE(shot.save(screenshots + u'/' + name));
    }

    // Members are destroyed in reverse order: the controller goes first, then the window that is
    // the sheet's parent, and the defaults last. Keep this order when adding members.
    zv::UserDefaults defaults{QString()};
    QWidget window;
    ZVAdvancedDownloadPreferencesController controller{defaults};
};

TEST_F(AdvancedNamingSheetTest, OpensAsASheetWithTheSettingsLoaded)
{
    // Stored before showSheet(), because showing the sheet is what loads the settings into its
    // controls.
    defaults.setString(QStringLiteral("{release_label}/{release_name}"), kKeys[0]);
    defaults.setBool(true, kKeys[4]);
    defaults.setString(QStringLiteral("_"), kKeys[5]);
    defaults.setString(QStringLiteral("{track_artists} - {track_name}"), kKeys[3]);
    showSheet();
    QDialog *sheet = controller.advancedDownloadPreferencesWindow();
    EXPECT_EQ(sheet->parentWidget(), &window);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(controller.folderPathTextField()->text(),
              QStringLiteral("{release_label}/{release_name}"));
    EXPECT_TRUE(controller.fileNameReplaceWhitespaceBox()->isChecked());
    EXPECT_FALSE(controller.folderReplaceWhitespaceBox()->isChecked());
    EXPECT_EQ(controller.fileNameSeparatorField()->text(), QStringLiteral("_"));
    EXPECT_EQ(colourAt(controller.folderPathTextField(), 0),
              ZVDownloadTemplateHighlighter::kValidColour);

    // Every row of the preview is expanded, down to the file.
    QTreeView *view = controller.previewOutlineView();
    // Follows the first child from level to level. Below the file row index() returns an invalid
    // index, which ends the loop; only rows that have children are asked whether they are
    // expanded.
    QModelIndex index = view->model()->index(0, 0);
    QStringList shown;
    while (index.isValid()) {
        shown.append(index.data().toString());
        if (view->model()->rowCount(index) > 0) {
            EXPECT_TRUE(view->isExpanded(index)) << shown.last().toStdString();
        }
        index = view->model()->index(0, 0, index);
    }
    // The file name shows the loaded blank replacement at work: "{track_artists} - {track_name}"
    // gives "DJ Someone - Some Track", and each blank turns into "_". The folder names keep
    // theirs, since the folder switch is off.
    EXPECT_EQ(shown, (QStringList{QDir::homePath() + QStringLiteral("/Music"),
                                  QStringLiteral("Great Label"), QStringLiteral("A Release"),
                                  QStringLiteral("DJ_Someone_-_Some_Track")}));
    shoot(QStringLiteral("downloads-naming-sheet-valid.png"));
}

TEST_F(AdvancedNamingSheetTest, InsertsTokensAndExamplesWhereTheUserExpects)
{
    defaults.setString(QStringLiteral("{track_name}"), kKeys[3]);
    showSheet();
    ZVDownloadTemplateField *folder = controller.folderPathTextField();
    ZVDownloadTemplateField *fileName = controller.fileNameTextField();

    // Tag 26 while the file-name field is not being edited: appended there, in green.
    folder->setFocus();
    QAction *catalog = actionWithTag(controller.fileNameComponentMenu(), 26);
    ASSERT_TRUE(catalog);
    catalog->trigger();
    const QString appended = QStringLiteral("{release_catalogid}");
    EXPECT_EQ(fileName->text(), QStringLiteral("{track_name}") + appended);
    EXPECT_EQ(folder->text(), QString());
    // "{track_name}" takes up positions 0 to 11, so the appended token starts at 12.
    for (int i = 12; i < 12 + appended.size(); ++i)
        EXPECT_EQ(colourAt(fileName, i), ZVDownloadTemplateHighlighter::kValidColour) << i;
    // The tokens are joined without a blank, so "Some Track" and "ZV1234" run together.
    EXPECT_EQ(controller.previewModel().last().name, QStringLiteral("Some TrackZV1234"));

    // While the field is being edited, an example replaces its selection.
    QTextCursor cursor = fileName->textCursor();
    cursor.setPosition(0);
    // Keeping the anchor at 0 selects the 12 characters of "{track_name}", and the example then
    // takes the place of just those.
    cursor.setPosition(12, QTextCursor::KeepAnchor);
    fileName->setTextCursor(cursor);
    const QString example = ZVAdvancedDownloadPreferencesController::fileNameExamples().first();
    QAction *exampleItem = controller.fileNameExampleMenu()->actions().first();
    EXPECT_EQ(exampleItem->text(), example);
    exampleItem->trigger();
    EXPECT_EQ(fileName->text(), example + appended);

    // A stray "}" typed after a valid token turns everything before it red.
    folder->setFocus();
    // Sent as key presses, so the check runs on every partial text as well. The finished text has
    // 16 characters, the range the colour loop below covers.
    QTest::keyClicks(folder, QStringLiteral("{release_name}x}"));
    EXPECT_TRUE(controller.folderValidationError());
    EXPECT_TRUE(controller.validationError());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(colourAt(folder, i), ZVDownloadTemplateHighlighter::kErrorColour) << i;
    // A tag outside the table inserts nothing.
    controller.addCustomFolderComponent(99);
    EXPECT_EQ(folder->text(), QStringLiteral("{release_name}x}"));
    // A faulty folder template names no folder, in the preview as for a download.
    EXPECT_EQ(controller.previewModel().size(), 2);
    // With no folder level in between, the file is row 1, directly under the download folder in
    // row 0.
    EXPECT_EQ(controller.previewModel().at(1).type, ZVAdvancedDownloadPreferencesPreviewItem::File);
}

// The template of unbalanced braces typed into the real field: red, Done disabled and the
// sheet says why; a click on Done and Return keep the sheet open and save nothing; a mended
// template takes Done again.
TEST_F(AdvancedNamingSheetTest, AFaultyTemplateCannotBeTaken)
{
    // A valid file-name template leaves the folder template as the only possible source of the
    // error.
    defaults.setString(QStringLiteral("{track_name}"), kKeys[3]);
    showSheet();
    QDialog *sheet = controller.advancedDownloadPreferencesWindow();
    // The button and the note are looked up by object name, so renaming either in the sheet makes
    // the assertion below fail.
    auto *done = sheet->findChild<QPushButton *>(QStringLiteral("doneButton"));
    auto *note = sheet->findChild<QLabel *>(QStringLiteral("validationNote"));
    ASSERT_TRUE(done && note);
    EXPECT_TRUE(done->isEnabled());
    EXPECT_FALSE(note->isVisible());

    ZVDownloadTemplateField *folder = controller.folderPathTextField();
    // The field is a scrolling text widget, whose viewport is the part that receives mouse events.
    QTest::mouseClick(folder->viewport(), Qt::LeftButton);
    // The first brace is never closed, two surplus closing braces follow the release name, and two
    // open ones hang at the end.
    const QString faulty = QStringLiteral("{release_label/{release_name}}}{{");
    QTest::keyClicks(folder, faulty);
    // Faulty text is accepted as typed; the fault blocks Done, not the typing.
    EXPECT_EQ(folder->text(), faulty);
    EXPECT_EQ(colourAt(folder, 0), ZVDownloadTemplateHighlighter::kErrorColour);
    EXPECT_FALSE(done->isEnabled());
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(QStringLiteral("folder template"))) << note->text().toStdString();
    // The disabled button gives the same reason as the note.
    EXPECT_EQ(done->toolTip(), note->text());
    // The preview shows what a download would do: no folder named literally.
    const QList<ZVAdvancedDownloadPreferencesPreviewItem> rows = controller.previewModel();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1), (ZVAdvancedDownloadPreferencesPreviewItem{
                              ZVAdvancedDownloadPreferencesPreviewItem::File,
                              QStringLiteral("Some Track")}));
    shoot(QStringLiteral("downloads-naming-sheet-faulty.png"));

    // The click and the Return key are tried separately, because Return reaches the sheet through
    // the field and not through the disabled button.
    QTest::mouseClick(done, Qt::LeftButton);
    QTest::keyClick(folder, Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(defaults.hasUserValueForKey(kKeys[0]));

    // Mended by hand: the stray braces go, Done takes it.
    folder->selectAll();
    // The first character typed replaces the selected text. The template passes through faulty
    // states again on the way, and Done is checked only once the last brace is in.
    QTest::keyClicks(folder, QStringLiteral("{release_label}/{release_name}"));
    EXPECT_TRUE(done->isEnabled());
    EXPECT_FALSE(note->isVisible());
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(defaults.stringForKey(kKeys[0]), QStringLiteral("{release_label}/{release_name}"));
}

// Opens the same sheet twice, so it also shows that a cancelled sheet can be shown again and then
// saved.
TEST_F(AdvancedNamingSheetTest, DoneWritesTheSixSettingsAndCancelNone)
{
    showSheet();
    // Edited through the controls, then cancelled: nothing is written.
    QTest::keyClicks(controller.folderPathTextField(), QStringLiteral("{release_label}"));
    controller.folderReplaceWhitespaceBox()->setChecked(true);
    QTest::mouseClick(controller.advancedDownloadPreferencesWindow()->findChild<QPushButton *>(
                          QStringLiteral("cancelButton")),
                      Qt::LeftButton);
    EXPECT_FALSE(controller.advancedDownloadPreferencesWindow()->isVisible());
    // Goes through all six keys, not just the two that were edited, so a partial write would be
    // noticed as well.
    for (const QString &key : kKeys)
        EXPECT_FALSE(defaults.hasUserValueForKey(key)) << key.toStdString();

    // Shown again, edited (the file name faulty until its brace is closed), done: all six are
    // written.
    showSheet();
    ZVDownloadTemplateField *folder = controller.folderPathTextField();
    // Selecting everything first makes the typed text replace whatever the field holds after the
    // sheet is shown again.
    folder->selectAll();
    QTest::keyClicks(folder, QStringLiteral("{release_genre} {release_name}"));
    controller.folderReplaceWhitespaceBox()->setChecked(true);
    QTest::keyClicks(controller.folderSeparatorField(), QStringLiteral("-"));
    ZVDownloadTemplateField *fileName = controller.fileNameTextField();
    fileName->selectAll();
    QTest::keyClicks(fileName, QStringLiteral("{track_name"));
    controller.fileNameReplaceWhitespaceBox()->setChecked(false);
    controller.fileNameSeparatorField()->selectAll();
    QTest::keyClicks(controller.fileNameSeparatorField(), QStringLiteral("."));
    // "{release_genre} {release_name}" gives "Deep House A Release", and the three blanks become
    // "-". The folder row is still built although the file-name template is faulty at this point.
    EXPECT_EQ(controller.previewModel().at(1).name, QStringLiteral("Deep-House-A-Release"));
    EXPECT_TRUE(controller.validationError());
    QPushButton *done = controller.advancedDownloadPreferencesWindow()->findChild<QPushButton *>(
        QStringLiteral("doneButton"));
    EXPECT_FALSE(done->isEnabled());
    // Moves to the end explicitly so that the brace closes the token there, wherever the cursor
    // stood.
    fileName->moveCursor(QTextCursor::End);
    QTest::keyClicks(fileName, QStringLiteral("}"));
    EXPECT_TRUE(done->isEnabled());
    EXPECT_TRUE(done->isDefault());
    // Return in a field is the sheet's Done, not a second line.
    QTest::keyClick(fileName, Qt::Key_Return);
    EXPECT_EQ(fileName->document()->blockCount(), 1);
    EXPECT_FALSE(controller.advancedDownloadPreferencesWindow()->isVisible());
    EXPECT_EQ(defaults.stringForKey(kKeys[0]), QStringLiteral("{release_genre} {release_name}"));
    EXPECT_TRUE(defaults.boolForKey(kKeys[1]));
    EXPECT_EQ(defaults.stringForKey(kKeys[2]), QStringLiteral("-"));
    EXPECT_EQ(defaults.stringForKey(kKeys[3]), QStringLiteral("{track_name}"));
    // An unset switch could read as false too, so the presence of the key is checked before its
    // value.
    EXPECT_TRUE(defaults.hasUserValueForKey(kKeys[4]));
    EXPECT_FALSE(defaults.boolForKey(kKeys[4]));
    EXPECT_EQ(defaults.stringForKey(kKeys[5]), QStringLiteral("."));
}

// Goes through the shared preferences window instead of the fixture, to check that the button is
// wired to the sheet and that the sheet gets that window as its parent.
TEST(AdvancedNamingButtonTest, TheDownloadsPaneButtonOpensTheSheetOverThePreferences)
{
    ZVPreferencesController &preferences = ZVPreferencesController::sharedInstance();
    // The downloads pane has to be the one on show before its button can be clicked.
    preferences.showWindowWithItem(ZVDownloadsToolbarItemIdentifier);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preferences.window()));
    QTest::mouseClick(preferences.downloadAdvancedButton(), Qt::LeftButton);
    // Fetched after the click and checked for null before its dialog is used.
    ZVAdvancedDownloadPreferencesController *sheet
        = preferences.advancedDownloadPreferencesController();
    ASSERT_TRUE(sheet);
    QDialog *dialog = sheet->advancedDownloadPreferencesWindow();
    // The wait allows for a sheet that appears only after further events are handled.
    ZV_WAIT_UNTIL(dialog->isVisible());
    EXPECT_EQ(dialog->parentWidget(), preferences.window());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // The preferences window outlives this test, and a sheet left open would keep blocking its
    // input because it is window modal.
    sheet->cancel();
    EXPECT_FALSE(dialog->isVisible());
}

} // namespace
