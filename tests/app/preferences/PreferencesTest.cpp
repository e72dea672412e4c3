// The preferences window against a keyring of its own and the sample store, drawn by a real
// X server: pane switching, the folder-structure editor, the password switch, the log-in
// test's alerts, hot-key recording, and a screenshot of every pane.
#include "ZVDownloadFolderStructureModel.h"
#include "ZVHotKeyRecorder.h"
#include "ZVPreferencesController.h"

#include "ArtworkTaggerResources.h"
#include "QFAccessor.h"
#include "SignedAwsSearchRequest.h"
#include "ZVKeychain.h"

#include "desktop/GlobalHotKeys.h"
#include "foundation/UserDefaults.h"
#include "ui/Alert.h"

#include "../shell/LoginPromptDriver.h"
#include "platform/desktop/KeyringSession.h"
#include "support/SampleStore.h"
#include "support/TestSupport.h"
#include "support/Screenshots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolBar>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace {

// The initialiser of this constant registers the environment before main runs, so its set-up comes
// ahead of the first test. GoogleTest owns the object from then on; the pointer must not be
// deleted.
const auto *const g_keyring = testing::AddGlobalTestEnvironment(new zv::test::KeyringEnvironment);

const QString kStructure = QStringLiteral("downloadFolderStructure");

// The settings are shared by the whole process, so values written by one test are still there in
// the next. Each test therefore sets the keys it depends on before it checks anything.
zv::UserDefaults &defaults()
{
    return zv::UserDefaults::standard();
}

// There is one controller, and one window, for all tests here. A test can find it on any pane,
// with fields filled by an earlier test, and so shows the pane it needs first.
ZVPreferencesController &preferences()
{
    return ZVPreferencesController::sharedInstance();
}

QList<int> storedStructure()
{
    QList<int> chain;
    for (const QVariant &value : defaults().arrayForKey(kStructure))
        chain.append(value.toInt());
    return chain;
}

// This writes the setting only. The editor's model follows the change in its own time, so a test
// that goes on to use model indexes has to wait until structure() shows the new chain.
void setStoredStructure(const QList<int> &chain)
{
    QVariantList values;
    for (int component : chain)
        values.append(component);
    defaults().setObject(values, kStructure);
}

// The titles down the chain, as the tree shows them.
QStringList shownChain(QTreeView *view)
{
    QStringList titles;
    // The chain is stored as nesting: each component is the only child of the one before it.
    // Taking the first child again and again therefore reads it from front to back, and an empty
    // model gives an invalid index at once and an empty list.
    QModelIndex index = view->model()->index(0, 0);
    while (index.isValid()) {
        titles.append(index.data().toString());
        // A component with a child under it must be expanded, or part of the chain would be in the
        // model but hidden from the user. The last one has no child and need not be.
        EXPECT_TRUE(view->isExpanded(index) || !view->model()->hasChildren(index));
        index = view->model()->index(0, 0, index);
    }
    return titles;
}

void selectPosition(ZVPreferencesController &controller, int position)
{
    QTreeView *view = controller.downloadFolderStructureView();
    // Clearing the selection model drops the current index along with the selection, so a position
    // of -1 really leaves nothing chosen, whatever the previous step had selected.
    view->selectionModel()->clear();
    if (position >= 0)
        view->setCurrentIndex(
            controller.downloadFolderStructureModel()->indexForPosition(position));
}

void saveScreenshot(QWidget *window, const QString &name)
{
    const QString folder = zv::test::screenshotFolder();
    // The widget is rendered by Qt into an image, so windows lying on top of it do not show. The
    // ASSERT after this leaves only the helper; the calling test carries on.
    const QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/") + name + QStringLiteral(".png")));
}

// The texts of one alert, copied while it is being presented, so that they can be checked after
// the alert object is gone.
struct CapturedAlert
{
    QString message;
    QString information;
    QStringList buttons;
};

// Replaces the presenter of alerts for the length of a test: each alert is written down and
// answered with its first button, so none waits for a person and blocks the run.
class Preferences : public testing::Test
{
protected:
    void SetUp() override
    {
        // The template images are the tagger's.
        zvInitArtworkTaggerResources();
        // The static makes the registration happen once per process; later tests only look at the
        // stored result.
        static const bool registered = defaults().registerDefaultsFromResource();
        ASSERT_TRUE(registered);
        alertPresenter.emplace([this](zv::Alert &alert, QWidget *) {
            alerts.append({alert.messageText(), alert.informativeText(), alert.buttonTitles()});
            return int(zv::Alert::FirstButton);
        });
    }
    // The presenter is removed before the fixture's members are destroyed, since its callback
    // writes into alerts.
    void TearDown() override { alertPresenter.reset(); }

    // Answers the alerts in place of a person.
    std::optional<zv::AlertPresenter> alertPresenter;
    QList<CapturedAlert> alerts;
};

} // namespace

// --- the folder structure editor ------------------------------------------------------------

TEST_F(Preferences, StructureEditorBuildsTheChainFromTheMenu)
{
    // An empty chain is the starting point the steps rely on: each of them works on the chain its
    // predecessor left, so their order in the table cannot be changed.
    setStoredStructure({});
    ZVPreferencesController &controller = preferences();
    QTreeView *view = controller.downloadFolderStructureView();
    EXPECT_EQ(view->model()->rowCount(), 0);

    struct Step
    {
        const char *what;
        int select; // chain position selected first, -1 none
        int add;    // component added, -1: remove the selection
        QList<int> chain;
        QStringList titles;
    };
    // A component goes directly behind the selected one, or to the end when nothing is selected.
    // With {0, 2, 3} and position 0 selected, adding 1 gives {0, 1, 2, 3}; adding 2 after that
    // changes nothing, because it is already in the chain.
    const Step steps[] = {
        {"Label into the empty editor", -1, 0, {0}, {"Label"}},
        {"Artist(s) after the selected Label", 0, 2, {0, 2}, {"Label", "Artist(s)"}},
        {"Release Date with nothing selected goes last",
         -1,
         3,
         {0, 2, 3},
         {"Label", "Artist(s)", "Release Date"}},
        {"Release Name in the middle keeps the rest after it",
         0,
         1,
         {0, 1, 2, 3},
         {"Label", "Release Name", "Artist(s)", "Release Date"}},
        {"a component already there is not added twice",
         3,
         2,
         {0, 1, 2, 3},
         {"Label", "Release Name", "Artist(s)", "Release Date"}},
        {"removing the selected component",
         1,
         -1,
         {0, 2, 3},
         {"Label", "Artist(s)", "Release Date"}},
        {"removing with nothing selected does nothing",
         -1,
         -1,
         {0, 2, 3},
         {"Label", "Artist(s)", "Release Date"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        selectPosition(controller, step.select);
        if (step.add >= 0)
            controller.addDownloadFolder(step.add);
        else
            controller.removeDownloadFolder();
        // The setting and the tree are compared separately, since one could change without the
        // other.
        EXPECT_EQ(storedStructure(), step.chain);
        EXPECT_EQ(shownChain(view), step.titles);
    }

    // Components in use are disabled in the add menu; the others stay enabled.
    controller.updateDownloadComponentMenu();
    QStringList enabled;
    for (QAction *item : controller.downloadComponentMenu()->actions()) {
        if (item->isEnabled())
            enabled.append(item->text());
    }
    // The steps end with Label, Artist(s) and Release Date in use, which leaves these two to
    // choose from, in menu order.
    EXPECT_EQ(enabled, (QStringList{"Release Name", "Download Date"}));
    EXPECT_EQ(ZVDownloadFolderStructureModel::stringForDownloadFolder(7), QString());
}

TEST_F(Preferences, StructureDropsMoveTheDraggedBlockInOrder)
{
    ZVPreferencesController &controller = preferences();
    ZVDownloadFolderStructureModel *model = controller.downloadFolderStructureModel();
    struct Case
    {
        const char *what;
        QList<int> dragged;
        int onto; // chain position dropped on, -1 the root
        QList<int> after;
        bool accepted;
    };
    // Dropping on a component puts the block directly under it. With {3, 1} dropped on position 0,
    // the rest is {0, 2, 4} and the block goes in behind 0, giving {0, 3, 1, 2, 4}. A target
    // inside the block, or one component that is not in the chain, refuses the whole drop: with
    // {0, 9} the 0 stays too.
    const Case cases[] = {
        {"one component dropped after a later one", {0}, 2, {1, 2, 0, 3, 4}, true},
        {"one component dropped on the root goes first", {3}, -1, {3, 0, 1, 2, 4}, true},
        {"several components keep their dragged order", {3, 1}, 0, {0, 3, 1, 2, 4}, true},
        {"a block dropped before its place", {2, 3}, -1, {2, 3, 0, 1, 4}, true},
        {"a drop onto itself does nothing", {1, 2}, 2, {0, 1, 2, 3, 4}, false},
        {"a component not in the chain is refused", {0, 9}, 3, {0, 1, 2, 3, 4}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setStoredStructure({0, 1, 2, 3, 4});
        // Without this wait the target index could still be made from the chain of the previous
        // case, and the drop would land in the wrong place.
        ZV_WAIT_UNTIL(model->structure() == (QList<int>{0, 1, 2, 3, 4}));
        QMimeData data;
        data.setData(ZVDownloadFolderPboardType,
                     ZVDownloadFolderStructureModel::encodeComponents(c.dragged));
        const QModelIndex target = model->indexForPosition(c.onto);
        // This check passes for the refused cases as well: at this point the data has the right
        // format, and whether the move is possible is decided in dropMimeData(). Row -1 is Qt's
        // way of saying that the drop is on the target itself and not between its children.
        EXPECT_TRUE(model->canDropMimeData(&data, Qt::MoveAction, -1, 0, target));
        EXPECT_EQ(model->dropMimeData(&data, Qt::MoveAction, -1, 0, target), c.accepted);
        // A refused drop has to leave the setting as it was, and an accepted one must reach the
        // setting and the model without a further wait.
        EXPECT_EQ(storedStructure(), c.after);
        EXPECT_EQ(model->structure(), c.after);
    }

    // What the model writes for a drag is what a drop reads.
    setStoredStructure({0, 1, 2, 3, 4});
    ZV_WAIT_UNTIL(model->structure() == (QList<int>{0, 1, 2, 3, 4}));
    // The indexes are passed as 3 and then 1, but the data comes out as {1, 3}: a drag is written
    // in chain order, not in the order of selection.
    std::unique_ptr<QMimeData> dragged(
        model->mimeData({model->indexForPosition(3), model->indexForPosition(1)}));
    EXPECT_EQ(
        ZVDownloadFolderStructureModel::decodeComponents(dragged->data(ZVDownloadFolderPboardType)),
        (QList<int>{1, 3}));

    // Foreign data and broken data change nothing.
    QMimeData foreign;
    // The text looks like a list of components but has no data under the editor's own type, so it
    // is refused on hover as well as on the drop.
    foreign.setText(QStringLiteral("0,1"));
    EXPECT_FALSE(model->canDropMimeData(&foreign, Qt::MoveAction, -1, 0, {}));
    EXPECT_FALSE(model->dropMimeData(&foreign, Qt::MoveAction, -1, 0, {}));
    QMimeData broken;
    // The length is given because the bytes begin with zeros; taken as a plain C string the data
    // would be empty and the test would no longer cover damaged content.
    broken.setData(ZVDownloadFolderPboardType, QByteArray("\x00\x00\x00\x01\xff\xff", 6));
    EXPECT_FALSE(model->dropMimeData(&broken, Qt::MoveAction, -1, 0, {}));
    EXPECT_EQ(storedStructure(), (QList<int>{0, 1, 2, 3, 4}));
}

// --- window and panes -----------------------------------------------------------------------

TEST_F(Preferences, PaneSwitchKeepsTheTopLeftCornerAndShowsEveryPane)
{
    ZVPreferencesController &controller = preferences();
    controller.showWindowWithItem(ZVCratesToolbarItemIdentifier);
    QMainWindow *window = controller.window();
    ZV_WAIT_UNTIL(window->isVisible());
    window->move(120, 80);
    // The window system carries out a move later, so the event loop runs for a moment before the
    // geometry is read as the reference for the rest of the test.
    zv::test::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Crates"));
    const QRect small = window->geometry();

    // The General pane is taller: the window grows downwards, animated, from the same corner.
    ASSERT_GT(controller.paneForIdentifier(ZVGeneralToolbarItemIdentifier)->height(),
              controller.paneForIdentifier(ZVCratesToolbarItemIdentifier)->height());
    controller.toolbarItem(ZVGeneralToolbarItemIdentifier)->trigger();
    // Triggering the item only starts the resize. The geometry is final once the animation has
    // ended, hence the wait before it is read.
    EXPECT_TRUE(controller.isAnimating());
    ZV_WAIT_UNTIL(!controller.isAnimating());
    const QRect tall = window->geometry();
    EXPECT_EQ(tall.topLeft(), small.topLeft());
    EXPECT_GT(tall.bottom(), small.bottom());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("General"));
    EXPECT_TRUE(controller.paneForIdentifier(ZVGeneralToolbarItemIdentifier)->isVisible());
    EXPECT_FALSE(controller.paneForIdentifier(ZVCratesToolbarItemIdentifier)->isVisible());

    // An identifier that names no pane shows General.
    controller.showWindowWithItem(ZVCratesToolbarItemIdentifier);
    // The Crates pane is shown first so that the fallback has to make a real switch; General would
    // otherwise have been active already.
    controller.showWindowWithItem(QStringLiteral("Advanced"));
    EXPECT_EQ(controller.activeIdentifier(), ZVGeneralToolbarItemIdentifier);
    EXPECT_TRUE(controller.toolbarItem(ZVGeneralToolbarItemIdentifier)->isChecked());

    // The toolbar's items are exclusive and in order.
    QStringList labels;
    for (QAction *item : controller.toolbar()->actions())
        labels.append(item->text());
    // A pane's identifier is also its toolbar label and its window title, so the one list checks
    // the labels and their order here and the titles in the loop below.
    EXPECT_EQ(labels, ZVPreferencesController::paneIdentifiers());

    // Two components give the folder editor a nested chain to show in its picture.
    setStoredStructure({0, 2});
    for (const QString &identifier : ZVPreferencesController::paneIdentifiers()) {
        SCOPED_TRACE(identifier.toStdString());
        controller.showWindowWithItem(identifier);
        // Time for the resize to finish, so that the picture shows the pane at its full size and
        // the corner is compared at rest.
        zv::test::spinEventLoop(std::chrono::milliseconds(150));
        EXPECT_EQ(window->windowTitle(), identifier);
        EXPECT_EQ(window->geometry().topLeft(), small.topLeft());
        // The file name is built from the identifier in lower case with hyphens for spaces:
        // General is saved as preferences-general.png.
        QString name = identifier.toLower();
        name.replace(QLatin1Char(' '), QLatin1Char('-'));
        saveScreenshot(window, QStringLiteral("preferences-") + name);
    }
}

// "Other..." of the download location opens the folder chooser: the desktop's own where the
// platform has one (here, without a desktop, Qt's stands in and is driven by keys).
TEST_F(Preferences, OtherOfTheDownloadLocationChoosesAFolderInTheDesktopsChooser)
{
    ZVPreferencesController &controller = preferences();
    const QString target = zv::test::makeScratchFolder(QStringLiteral("chosen downloads"));
    // The chooser starts in the current download location, so the home folder set here is the
    // directory it must show when it opens. The scratch folder lies directly in it.
    defaults().setString(QStringLiteral("~"), QStringLiteral("downloadLocation"));
    controller.showWindowWithItem(ZVDownloadsToolbarItemIdentifier);
    ZV_WAIT_UNTIL(controller.window()->isVisible() && !controller.isAnimating());
    QComboBox *button = controller.downloadLocationButton();
    ZV_WAIT_UNTIL(button->isVisible());

    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QAbstractItemView *list = button->view();
    ZV_WAIT_UNTIL(list->isVisible());
    // "Other..." is the last item.
    ASSERT_EQ(button->findData(QStringLiteral("choose")), button->count() - 1);
    // The End key goes to the last entry, which is why the test first makes sure that the choosing
    // item is the last one.
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Return);

    QFileDialog *chooser = nullptr;
    // The chooser appears some time after the key press, so the lookup by object name is repeated
    // until it finds one that is also visible. The assignment inside the condition keeps the
    // pointer for the checks that follow.
    ZV_WAIT_UNTIL((chooser = controller.window()->findChild<QFileDialog *>(
                       QStringLiteral("downloadFolderSheet")))
                  && chooser->isVisible());
    EXPECT_FALSE(chooser->testOption(QFileDialog::DontUseNativeDialog))
        << "the desktop's chooser is not ruled out";
    EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(chooser->labelText(QFileDialog::Accept), QStringLiteral("Select"));
    EXPECT_EQ(QDir(chooser->directory()).absolutePath(), QDir::homePath());

    // This is the object name Qt gives the name field of its own file dialog; a native dialog has
    // no such child.
    auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    // Only the last part of the path is typed, and the chooser resolves it against the folder it
    // shows. That works only if the target's parent is the home folder.
    ASSERT_EQ(QFileInfo(target).absolutePath(), QDir::homePath());
    QTest::keyClicks(name, QDir(target).dirName());
    // The path completer's list, when it shows, takes an Escape of its own.
    zv::test::spinEventLoop(std::chrono::milliseconds(200));
    // While the completer's list is open it receives the keys. It has to be closed first, or the
    // Return meant for the dialog would go to the list.
    if (QCompleter *completer = name->completer(); completer && completer->popup()->isVisible())
        QTest::keyClick(completer->popup(), Qt::Key_Escape);
    QTest::keyClick(name, Qt::Key_Return);
    // The choice reaches the setting through the dialog's result, after the key press has
    // returned, so it is waited for.
    ZV_WAIT_UNTIL(defaults().stringForKey(QStringLiteral("downloadLocation")) == target);
    EXPECT_EQ(button->currentIndex(), 0) << "the choosing item never stays selected";
    ZV_WAIT_UNTIL(button->itemText(0) == QDir(target).dirName());
}

TEST_F(Preferences, TemplateMenuListsTheFactoryTemplatesAndBindsTheSelection)
{
    ZVPreferencesController &controller = preferences();
    QComboBox *button = controller.taggingTemplateButton();
    QStringList titles;
    // Title and stored number are joined into one string per entry, so a wrong pairing fails the
    // comparison just as a wrong title does.
    for (int i = 0; i < button->count(); ++i)
        titles.append(button->itemText(i) + QLatin1Char('=') + button->itemData(i).toString());
    EXPECT_EQ(titles, (QStringList{"None=0", "Store Sleeve=1", "Vinyl=2"}));
    EXPECT_FALSE(button->itemIcon(1).isNull());

    // First the direction from setting to button, with a value that differs from the one chosen
    // below.
    defaults().setInteger(2, QStringLiteral("artworkTaggingTemplate"));
    ZV_WAIT_UNTIL(button->currentData().toInt() == 2);
    button->setCurrentIndex(1);
    // Changing the index from code does not emit activated, which Qt keeps for choices made by the
    // user. It is emitted by hand here to stand for such a choice, and the setting must follow.
    Q_EMIT button->activated(1);
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("artworkTaggingTemplate")), 1);
}

// --- account --------------------------------------------------------------------------------

TEST_F(Preferences, PasswordSwitchOffErasesTheKeychainPasswordAndOnRestoresNothing)
{
    ZVPreferencesController &controller = preferences();
    ZVKeychain &keychain = ZVKeychain::sharedInstance();
    // The accented letter takes more than one byte in UTF-8, so the password survives only if it
    // is encoded and decoded alike on its way to the keychain and back to the field.
    keychain.setPassword(QStringLiteral("s\u00e9cret"));
    ZV_WAIT_UNTIL(controller.passwordField()->text() == QStringLiteral("s\u00e9cret"));
    EXPECT_EQ(controller.passwordField()->echoMode(), QLineEdit::Password);

    auto *box = controller.window()->findChild<QCheckBox *>(QStringLiteral("savePasswordSwitch"));
    ASSERT_TRUE(box);
    // The switch is first brought to a known state through the setting it is bound to; the click
    // after it must turn it off, not on.
    defaults().setBool(true, QStringLiteral("saveTrackmoorPassword"));
    ZV_WAIT_UNTIL(box->isChecked());
    box->click();
    EXPECT_FALSE(defaults().boolForKey(QStringLiteral("saveTrackmoorPassword")));
    EXPECT_EQ(keychain.password(), QString());
    EXPECT_TRUE(controller.passwordField()->text().isEmpty());

    // Switching back on brings nothing back, because the password was erased and not just hidden.
    // It has to be typed again.
    box->click();
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("saveTrackmoorPassword")));
    EXPECT_EQ(keychain.password(), QString());

    // What the user types goes into the keychain when editing ends.
    controller.passwordField()->setText(QStringLiteral("typed"));
    // QLineEdit clears its modified flag in setText, so the flag is raised by hand to leave the
    // field as it is after real typing. The signal on the next line then stands for leaving the
    // field.
    controller.passwordField()->setModified(true);
    Q_EMIT controller.passwordField()->editingFinished();
    EXPECT_EQ(keychain.password(), QStringLiteral("typed"));
}

TEST_F(Preferences, ServiceKeysTypedInThePanesGoToTheirSettingsAndSecretsToTheKeyring)
{
    ZVPreferencesController &controller = preferences();
    QMainWindow *window = controller.window();
    // Each field's object name is the key of its setting, so the one string finds the field and
    // later the stored value. The old text is selected first and so replaced by the typing, and
    // Return ends the editing. A missing field is reported and answered with null, so nothing is
    // typed into it.
    auto type = [&](const QString &pane, const QString &key, const QString &text) -> QLineEdit * {
        controller.showWindowWithItem(pane);
        EXPECT_TRUE(zv::test::waitUntil([window] { return window->isVisible(); }));
        auto *field = window->findChild<QLineEdit *>(key);
        EXPECT_TRUE(field) << key.toStdString();
        if (!field)
            return nullptr;
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        return field;
    };
    // Plain settings, in the pane where their service is used.
    const struct
    {
        QString pane;
        const char *key;
        const char *text;
    } plain[] = {
        {ZVGeneralToolbarItemIdentifier, "lastfmApiKey", "0123456789abcdef0123456789abcdef"},
        {ZVTaggingToolbarItemIdentifier, "artworkDiscogsApiKey", "0123456789"},
        {ZVTaggingToolbarItemIdentifier, "productSearchAccessKeyId", "ZVSAMPLEKEYID0000001"},
        {ZVTaggingToolbarItemIdentifier, "productSearchAssociateTag", "dj-tag-21"},
        {ZVCratesToolbarItemIdentifier, "crateSharingUrl", "https://share.example/api"},
    };
    for (const auto &c : plain) {
        SCOPED_TRACE(c.key);
        type(c.pane, QString::fromLatin1(c.key), QString::fromLatin1(c.text));
        EXPECT_EQ(defaults().stringForKey(QString::fromLatin1(c.key)), QString::fromLatin1(c.text));
    }
    // The Last.fm key is one setting, shown in both panes.
    ASSERT_EQ(controller.lastFmKeyFields().size(), 2);
    // The key was typed in the General pane. The other field takes it from the setting, so it
    // changes without having been touched.
    ZV_WAIT_UNTIL(controller.lastFmKeyFields().last()->text()
                  == QStringLiteral("0123456789abcdef0123456789abcdef"));

    // The secrets: masked, kept in the keyring (the retailer's compressed), not in the settings.
    const QString signing = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    const QString secret = QStringLiteral("zvsample/secret/key/for/the/stand/in/0001");
    QLineEdit *signingField = type(ZVCratesToolbarItemIdentifier, QStringLiteral("crateSharingKey"),
                                   signing);
    QLineEdit *secretField = type(ZVTaggingToolbarItemIdentifier,
                                  QStringLiteral("productSearchSecretKey"), secret);
    ASSERT_TRUE(signingField && secretField);
    EXPECT_EQ(signingField->echoMode(), QLineEdit::Password);
    EXPECT_EQ(secretField->echoMode(), QLineEdit::Password);
    // Asks the keyring through a separate command-line tool, so the answer does not come from a
    // copy held by the program under test. A failed lookup gives an empty result, the same as no
    // entry.
    const auto keyring = [](const char *account) {
        QByteArray out;
        const int code = zv::test::secretTool({QStringLiteral("lookup"), QStringLiteral("service"),
                                               QStringLiteral("Zarvel"), QStringLiteral("account"),
                                               QString::fromLatin1(account)},
                                              &out);
        return code == 0 ? out : QByteArray();
    };
    ZV_WAIT_UNTIL(!keyring("crateSharingKey").isEmpty());
    EXPECT_EQ(keyring("crateSharingKey"), signing.toUtf8());
    // The stored form is not the text that was typed, so it has to pass through decodeKey() before
    // it can be compared. The signing key, in contrast, is kept byte for byte.
    ZV_WAIT_UNTIL(SignedAwsSearchRequest::decodeKey(SignedAwsSearchRequest::secretKeySetting().value())
                  == secret);
    EXPECT_EQ(QFAccessor::signingKeySetting().value(), signing.toUtf8());
    // Pending settings are written out first; the search through the files of the home folder
    // would otherwise miss a key still waiting in memory.
    ASSERT_TRUE(defaults().synchronize());
    for (const char *key : {"crateSharingKey", "productSearchSecretKey"})
        EXPECT_FALSE(defaults().hasUserValueForKey(QString::fromLatin1(key))) << key;
    EXPECT_EQ(zv::test::filesContaining(zv::test::temporaryHome(), signing.toUtf8()),
              QStringList());
}

TEST_F(Preferences, LoginTestShowsTheStoresAnswer)
{
    zv::test::SampleStore &store = zv::test::SampleStore::shared();
    ASSERT_TRUE(store.isRunning());
    // Every base address points to the sample store, so no request of the log-in test leaves the
    // machine.
    for (const char *key : {"apiUrl", "defaultUrl", "secureUrl", "dataUrl"})
        defaults().setString(store.baseUrl(), QString::fromLatin1(key));
    ZVPreferencesController &controller = preferences();
    controller.showWindowWithItem(ZVGeneralToolbarItemIdentifier);

    struct Case
    {
        const char *what;
        const char *password;
        int status; // a switch's status, 0 none
        const char *typed; // typed into the prompt a refused log-in brings; null: Cancel
        const char *message;
        const char *information;
        const char *storedAfter;
    };
    // The password typed into the prompt replaces the stored one only after the store has accepted
    // it: "wrong" becomes "secret" in the third case and stays in the second. An unavailable store
    // brings up no prompt and does not touch the password.
    const Case cases[] = {
        {"success", "secret", 0, nullptr, "Login Success", "Successfully logged in to Trackmoor",
         "secret"},
        {"refused log-in, the prompt cancelled", "wrong", 0, nullptr,
         "Failed to log in to Trackmoor", "Check that your account details are correct.", "wrong"},
        {"refused log-in, the right password typed", "wrong", 0, "secret", "Login Success",
         "Successfully logged in to Trackmoor", "secret"},
        {"store unavailable", "secret", 503, nullptr, "Failed to log in to Trackmoor", nullptr,
         "secret"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        store.reset();
        // Only the last case sets a switch, which makes the log-in address answer 503 whatever the
        // password is.
        if (c.status) {
            zv::test::SampleStoreSwitch sw;
            sw.path = QStringLiteral("/en-US/xml/account/authentication/login");
            sw.status = c.status;
            ASSERT_TRUE(store.addSwitch(sw));
        }
        defaults().setString(QStringLiteral("dj"), QStringLiteral("trackmoorUsername"));
        ZVKeychain::sharedInstance().setPassword(QString::fromLatin1(c.password));
        // The count of one further down covers this case alone, so alerts from the case before
        // must not remain.
        alerts.clear();
        bool finished = false;
        // The slot writes to a local of this pass of the loop, while the controller lives on. It
        // is therefore disconnected before the pass ends.
        const auto connection = QObject::connect(
            &controller, &ZVPreferencesController::loginTestFinished, [&] { finished = true; });
        // A refused log-in asks through the shared prompt, which tries what is typed at once.
        zv::test::LoginPromptDriver driver(
            c.typed ? zv::test::typeAndLogIn(QString::fromLatin1(c.typed))
                    : zv::test::clickCancel());
        controller.testLoginButton()->click();
        // The request runs on a worker: the window stays live while it runs.
        EXPECT_FALSE(controller.testLoginButton()->isEnabled());
        ZV_WAIT_UNTIL(finished);
        // The prompt belongs to a refused password. It must appear once for "wrong", and not at
        // all after a success or when the store does not answer.
        EXPECT_EQ(driver.promptsSeen(), qstrcmp(c.password, "wrong") == 0 ? 1 : 0);
        ZV_WAIT_UNTIL(ZVKeychain::sharedInstance().password() == QString::fromLatin1(c.storedAfter));
        QObject::disconnect(connection);
        EXPECT_TRUE(controller.testLoginButton()->isEnabled());
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].message, QString::fromLatin1(c.message));
        // A null text means the exact wording is left open. It must only not be the hint about the
        // account details, which would blame the user for a failure of the store.
        if (c.information)
            EXPECT_EQ(alerts[0].information, QString::fromLatin1(c.information));
        else
            EXPECT_NE(alerts[0].information,
                      QStringLiteral("Check that your account details are correct."));
        EXPECT_EQ(alerts[0].buttons, QStringList{QStringLiteral("OK")});
        EXPECT_EQ(store.lastRequest(QStringLiteral("/en-US/xml/account/authentication/login"))
                      .formValue(QStringLiteral("username")),
                  QStringLiteral("dj"));
    }
    // The stored name and password stay as they were after a failure.
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("trackmoorUsername")), QStringLiteral("dj"));
}

TEST_F(Preferences, ALockedKeyringsUnlockPromptLeavesTheWindowLive)
{
    zv::test::SampleStore &store = zv::test::SampleStore::shared();
    ASSERT_TRUE(store.isRunning());
    store.reset();
    for (const char *key : {"apiUrl", "defaultUrl", "secureUrl", "dataUrl"})
        defaults().setString(store.baseUrl(), QString::fromLatin1(key));
    defaults().setString(QStringLiteral("dj"), QStringLiteral("trackmoorUsername"));
    // The password is stored while the keyring is still open; after the lock below it cannot be
    // read before someone unlocks the keyring.
    ZVKeychain::sharedInstance().setPassword(QStringLiteral("secret"));
    ZVPreferencesController &controller = preferences();
    controller.showWindowWithItem(ZVGeneralToolbarItemIdentifier);
    ZV_WAIT_UNTIL(controller.window()->isVisible());
    ASSERT_TRUE(zv::test::lockDefaultKeyring());

    // Should the click wait for the keyring, someone answers the prompt after a while.
    const auto promptShown = [] {
        // The search succeeds only when a window with this word in its title exists, so the exit
        // code alone says whether the prompt is on the screen.
        return zv::test::runProcess(QStringLiteral("xdotool"),
                                    {QStringLiteral("search"), QStringLiteral("--name"),
                                     QStringLiteral("Unlock")})
               == 0;
    };
    const auto answerPrompt = [] {
        // The keys go to whichever window has the focus, so this is meant to run while the prompt
        // is up.
        zv::test::runProcess(QStringLiteral("xdotool"),
                             {QStringLiteral("type"), QString::fromLatin1(zv::test::keyringPassword())});
        zv::test::runProcess(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    };
    // Set on the test's thread and read on the helper's, hence atomic.
    std::atomic<bool> clicked{false};
    // A safety net for a click that blocks: after 300 waits of 100 milliseconds, about half a
    // minute, the thread answers the prompt. The test then fails on the time the click took and
    // does not hang. When the click returns in time, the thread ends without typing anything.
    std::thread rescue([&] {
        for (int i = 0; i < 300 && !clicked; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!clicked)
            answerPrompt();
    });
    bool finished = false;
    const auto connection = QObject::connect(&controller, &ZVPreferencesController::loginTestFinished,
                                             [&] { finished = true; });
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(controller.testLoginButton(), Qt::LeftButton);
    const qint64 clickTook = clock.elapsed();
    // Setting the flag before the join lets the helper leave its loop at the next look, within
    // about a tenth of a second. The join must come before the locals it refers to go out of
    // scope.
    clicked = true;
    rescue.join();
    EXPECT_LT(clickTook, 2000) << "the click waited for the keyring";

    // The prompt is up, and the window goes on: its timers fire, the spinner turns.
    EXPECT_TRUE(zv::test::waitUntil(promptShown, std::chrono::seconds(20)));
    // A 20 millisecond timer can fire about 15 times in the 300 milliseconds below. Five are
    // enough to prove that the event loop runs, with room for a slow machine.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(20);
    zv::test::spinEventLoop(std::chrono::milliseconds(300));
    EXPECT_GE(ticks, 5);
    // The log-in is still pending behind the prompt: the button stays off and no result has been
    // announced.
    EXPECT_FALSE(controller.testLoginButton()->isEnabled());
    EXPECT_FALSE(finished);

    answerPrompt();
    ZV_WAIT_UNTIL(finished);
    QObject::disconnect(connection);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().message, QStringLiteral("Login Success"));
    // The store received the password kept in the keyring, so the request was sent after the
    // unlock and not with an empty value.
    EXPECT_EQ(store.lastRequest(QStringLiteral("/en-US/xml/account/authentication/login"))
                  .formValue(QStringLiteral("password")),
              QStringLiteral("secret"));
}

// --- hot keys -------------------------------------------------------------------------------

TEST_F(Preferences, RecordingAHotKeyRegistersAndReplacesItUnderItsIdentifier)
{
    zv::GlobalHotKeys &service = zv::GlobalHotKeys::shared();
    ASSERT_TRUE(service.isAvailable());
    const QString identifier = QStringLiteral("kZVGlobalHotKeyScanForward");
    // The identifier is also the key of the setting. Clearing both places ensures that the checks
    // below see only what this test records.
    service.unregisterHotKey(identifier);
    defaults().removeObjectForKey(identifier);
    ZVPreferencesController &controller = preferences();
    controller.showWindowWithItem(ZVHotKeysToolbarItemIdentifier);
    ZVHotKeyRecorder *recorder = controller.hotKeyRecorder(identifier);
    ASSERT_TRUE(recorder);

    struct Press
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        int keysym;
        const char *text;
    };
    // The keysym is that of the key without Shift: Ctrl+Shift+K is kept as a small 'k' plus the
    // Shift modifier, although the field shows a capital letter. Both presses go to the same
    // identifier, so the second has to replace the first.
    const Press presses[] = {
        {Qt::Key_F9, Qt::ControlModifier | Qt::AltModifier, 0xffc6, "Ctrl+Alt+F9"},
        {Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, 'k', "Ctrl+Shift+K"},
    };
    for (const Press &press : presses) {
        SCOPED_TRACE(press.text);
        QKeyEvent event(QEvent::KeyPress, press.key, press.modifiers);
        QApplication::sendEvent(recorder, &event);
        EXPECT_EQ(recorder->text(), QString::fromLatin1(press.text));
        EXPECT_TRUE(service.isRegistered(identifier));
        EXPECT_EQ(service.combination(identifier).keyCode, press.keysym);
        EXPECT_EQ(service.combination(identifier).keyboardModifiers(), press.modifiers);
        // The combination is rebuilt from the stored dictionary, which shows that reading the
        // setting back gives the same hot key that is registered now.
        EXPECT_EQ(zv::KeyCombination::fromDictionary(defaults().dictionaryForKey(identifier)),
                  service.combination(identifier));
    }

    // A key without a modifier records nothing; Backspace clears the hot key.
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(recorder, &plain);
    // The last recorded combination, Ctrl+Shift+K, is still in force: a refused key must not clear
    // what was there before.
    EXPECT_EQ(service.combination(identifier).keyCode, int('k'));
    QKeyEvent clear(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(recorder, &clear);
    EXPECT_FALSE(service.isRegistered(identifier));
    EXPECT_TRUE(defaults().objectForKey(identifier).isNull());
}

TEST_F(Preferences, HotKeysThisDesktopCannotRegisterAreNeitherKeptNorStored)
{
    zv::GlobalHotKeys &service = zv::GlobalHotKeys::shared();
    ASSERT_TRUE(service.isAvailable());
    const QString identifier = QStringLiteral("kZVGlobalHotKeyScanBackward");
    service.unregisterHotKey(identifier);
    defaults().removeObjectForKey(identifier);
    ZVPreferencesController &controller = preferences();
    ZVHotKeyRecorder *recorder = controller.hotKeyRecorder(identifier);
    ASSERT_TRUE(recorder);

    // Another program holds Ctrl+Alt+F10: the recorder keeps nothing for it.
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails, so success has to be asked for
    // separately.
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(other);
    // The same key can sit on several keycodes. The list ends with a zero and belongs to the
    // caller, who frees it after the grabs.
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, 0xffc7); // F10
    ASSERT_TRUE(codes && *codes);
    // An X grab matches the exact modifier state, so one is needed for every mix of Caps Lock and
    // the second modifier, usually Num Lock: none, either one, or both. With a single grab the
    // combination would still be free in the other lock states.
    for (quint16 lock : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2),
                         int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)})
        xcb_grab_key(other, 0, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | lock, codes[0],
                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    // A round trip: the grabs are in place before ours is tried.
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    std::free(codes);
    xcb_key_symbols_free(symbols);

    controller.showWindowWithItem(ZVHotKeysToolbarItemIdentifier);
    recorder->setFocus();
    // QTest delivers the key inside this process, past the X server. The other client's grab
    // therefore does not swallow it, and the recorder really gets to try the registration.
    QTest::keyClick(recorder, Qt::Key_F10, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(service.isRegistered(identifier));
    EXPECT_FALSE(defaults().hasUserValueForKey(identifier));
    EXPECT_TRUE(recorder->text().isEmpty());
    // The refusal must also be explained to the user, since the field simply stays empty.
    EXPECT_TRUE(controller.hotKeysNote()->text().contains(QStringLiteral("taken")))
        << controller.hotKeysNote()->text().toStdString();
    // Closing the connection releases its grabs on the server, so the key is free again for
    // whatever runs next.
    xcb_disconnect(other);

    // Under Wayland the pane says so and records nothing.
    qputenv("XDG_SESSION_TYPE", "wayland");
    // Showing the pane again is what makes it take up the changed session type; the variable alone
    // changes nothing on the screen.
    controller.showWindowWithItem(ZVHotKeysToolbarItemIdentifier);
    zv::test::spinEventLoop(std::chrono::milliseconds(150));
    saveScreenshot(controller.window(), QStringLiteral("preferences-hot-keys-wayland"));
    EXPECT_TRUE(controller.hotKeysNote()->text().contains(QStringLiteral("Wayland")));
    EXPECT_FALSE(controller.hotKeysNote()->text().contains(QStringLiteral("every application")));
    EXPECT_FALSE(recorder->isEnabled());
    // F11 was not grabbed by the other client, so a refusal here can only come from the session
    // type.
    QTest::keyClick(recorder, Qt::Key_F11, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(service.isRegistered(identifier));
    EXPECT_FALSE(defaults().hasUserValueForKey(identifier));
    // The variable applies to the whole process and would carry over into later tests. Showing the
    // pane once more proves that recording becomes possible again and that the note changes back.
    qputenv("XDG_SESSION_TYPE", "x11");
    controller.showWindowWithItem(ZVHotKeysToolbarItemIdentifier);
    EXPECT_TRUE(recorder->isEnabled());
    EXPECT_TRUE(controller.hotKeysNote()->text().contains(QStringLiteral("every application")));
}
