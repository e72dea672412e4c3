// The naming sheet's working values, validation and preview without any of its widgets, and
// the template colouring on a bare text document.
#include "ZVAdvancedDownloadPreferencesController.h"
#include "ZVAdvancedDownloadPreferencesPreviewModel.h"
#include "ZVDownloadTemplateHighlighter.h"

#include "foundation/UserDefaults.h"

#include <QDir>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

using Item = ZVAdvancedDownloadPreferencesPreviewItem;
using Model = ZVAdvancedDownloadPreferencesPreviewModel;

Item folder(const QString &name)
{
    return {Item::Folder, name};
}

Item file(const QString &name)
{
    return {Item::File, name};
}

// Each case feeds two templates to a controller and compares the resulting rows twice, once as the
// plain list and once by walking the item model. With the first case's values, "{track_artists} -
// {track_name} ({track_mixname})" becomes "DJ Someone - Some Track (Original Mix)".
TEST(AdvancedNamingPreviewTest, ChainsTheDownloadFolderTheFolderLevelsAndTheFileName)
{
    // The setting below is stored as "~/Music", while the first row is expected with the home
    // folder written out.
    const QString music = QDir::homePath() + QStringLiteral("/Music");
    const QString fileExample = QStringLiteral("DJ Someone - Some Track (Original Mix)");
    struct Case
    {
        const char *what;
        QString folderTemplate;
        bool folderReplace;
        QString fileTemplate;
        QList<Item> rows;
        bool faulty;
    };
    // In the "../{release_name}//./x" case the five pieces between the slashes give four folder
    // rows: ".." shows as "_", and the empty piece and "." together leave a single "_". In the
    // faulty case both templates are bad, so only the download folder remains and there is no file
    // row.
    const QList<Case> cases{
        {"label and release under ~/Music",
         QStringLiteral("{release_label}/{release_name}"),
         false,
         QStringLiteral("{track_artists} - {track_name} ({track_mixname})"),
         {folder(music), folder(QStringLiteral("Great Label")), folder(QStringLiteral("A Release")),
          file(fileExample)},
         false},
        {"no folder template: the file right under the download folder",
         {},
         false,
         QStringLiteral("{track_artists} - {track_name} ({track_mixname})"),
         {folder(music), file(fileExample)},
         false},
        {"no file-name template: no file row",
         QStringLiteral("{release_label}"),
         false,
         {},
         {folder(music), folder(QStringLiteral("Great Label"))},
         false},
        {"a faulty template names nothing, as for a download",
         QStringLiteral("{release_label}/{Release_Name}"),
         false,
         QStringLiteral("{track_name}}"),
         {folder(music)},
         true},
        {"levels as the engine cleans them",
         QStringLiteral("../{release_name}//./x"),
         false,
         QStringLiteral("{track_id}"),
         {folder(music), folder(QStringLiteral("_")), folder(QStringLiteral("A Release")),
          folder(QStringLiteral("_")), folder(QStringLiteral("x")), file(QStringLiteral("123456"))},
         false},
        {"blanks replaced in the folder only",
         QStringLiteral("{release_label}"),
         true,
         QStringLiteral("{track_name}"),
         {folder(music), folder(QStringLiteral("Great+Label")), file(QStringLiteral("Some Track"))},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Declared ahead of the controller built on it, so it is destroyed after the controller.
        zv::UserDefaults defaults{QString()};
        defaults.setString(QStringLiteral("~/Music"), QStringLiteral("downloadLocation"));
        ZVAdvancedDownloadPreferencesController controller(defaults);
        // Attached before the setters run, so it counts the changes they cause.
        QSignalSpy faultChanges(&controller,
                                &ZVAdvancedDownloadPreferencesController::validationErrorChanged);
        // The separator is set in every case but shows only where the switch below is on: "Great
        // Label" becomes "Great+Label" in the last case, while "Some Track" keeps its blank
        // because file names have a switch of their own.
        controller.setDownloadAdvancedFolderSeparatorComponent(QStringLiteral("+"));
        controller.setDownloadAdvancedFolderReplaceWhitespace(c.folderReplace);
        controller.setDownloadAdvancedFolderPathTemplate(c.folderTemplate);
        controller.setDownloadAdvancedFileNameTemplate(c.fileTemplate);
        EXPECT_EQ(controller.validationError(), c.faulty);
        // One change is expected even when both templates are faulty: the folder template raises
        // the combined error, and the file-name template then leaves it raised.
        EXPECT_EQ(faultChanges.size(), c.faulty ? 1 : 0);

        EXPECT_EQ(controller.previewModel(), c.rows);
        // The outline's model holds the same rows as a chain, every one but the last
        // expandable, with the folder icon on folders and the file icon on the file.
        const Model &model = *controller.previewItemModel();
        EXPECT_EQ(model.items(), c.rows);
        // Starts as the invalid index, which is the model's root. Each pass checks the single row
        // below it and then makes that row the parent for the next level.
        QModelIndex parent;
        for (qsizetype i = 0; i < c.rows.size(); ++i) {
            ASSERT_EQ(model.rowCount(parent), 1);
            const QModelIndex index = model.index(0, 0, parent);
            EXPECT_EQ(model.parent(index), parent);
            EXPECT_EQ(model.data(index).toString(), c.rows.at(i).name);
            // QIcon has no equality operator, so icons are compared by cache key.
            const QIcon expected
                = c.rows.at(i).type == Item::File ? controller.fileIcon() : controller.folderIcon();
            EXPECT_EQ(model.data(index, Qt::DecorationRole).value<QIcon>().cacheKey(),
                      expected.cacheKey());
            parent = index;
        }
        // After the loop the parent is the last row, which must have nothing below it.
        EXPECT_EQ(model.rowCount(parent), 0);
        EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Preview"));
    }
}

// Covers the way from the stored settings to the working values and back, with a fault in between
// that holds up the saving.
TEST(AdvancedNamingPreviewTest, LoadTakesTheSettingsAndDoneWritesThemBack)
{
    zv::UserDefaults defaults{QString()};
    // Stored with its brace left open, so the controller is already in a faulty state straight
    // after loading.
    defaults.setString(QStringLiteral("{release_label"),
                       QStringLiteral("downloadAdvancedFolderPathTemplate"));
    defaults.setBool(true, QStringLiteral("downloadAdvancedFileNameReplaceWhitespace"));
    ZVAdvancedDownloadPreferencesController controller(defaults);
    controller.load();
    EXPECT_EQ(controller.downloadAdvancedFolderPathTemplate(), QStringLiteral("{release_label"));
    // Each template has its own error flag, and the file name's must stay clear while the folder's
    // is set.
    EXPECT_TRUE(controller.folderValidationError());
    EXPECT_FALSE(controller.filenameValidationError());
    EXPECT_TRUE(controller.downloadAdvancedFileNameReplaceWhitespace());
    // Nothing is saved while a template is faulty; once mended, everything is.
    controller.setDownloadAdvancedFileNameSeparatorComponent(QStringLiteral("."));
    EXPECT_FALSE(controller.validationMessage().isEmpty());
    controller.done();
    // Asks whether a value was stored at all, not what the key reads as.
    EXPECT_FALSE(
        defaults.hasUserValueForKey(QStringLiteral("downloadAdvancedFileNameSeparatorComponent")));
    // Closing the brace is the only change before the second call to done(), yet the "." separator
    // set earlier is saved with it, since the refused save left the working values as they were.
    controller.setDownloadAdvancedFolderPathTemplate(QStringLiteral("{release_label}"));
    EXPECT_TRUE(controller.validationMessage().isEmpty());
    controller.done();
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("downloadAdvancedFolderPathTemplate")),
              QStringLiteral("{release_label}"));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("downloadAdvancedFileNameSeparatorComponent")),
              QStringLiteral("."));
}

TEST(AdvancedNamingPreviewTest, MenuTagsNameTheirTokens)
{
    EXPECT_EQ(ZVAdvancedDownloadPreferencesController::componentStringForTag(26),
              QStringLiteral("release_catalogid"));
    EXPECT_EQ(ZVAdvancedDownloadPreferencesController::componentStringForTag(10),
              QStringLiteral("track_id"));
    EXPECT_EQ(ZVAdvancedDownloadPreferencesController::componentStringForTag(32),
              QStringLiteral("released_year"));
    // Tags without a token give a result that tests false. 17 and 27 lie between tags that do have
    // one, so the table has gaps and a plain range check would not be enough.
    for (int tag : {0, 17, 27, 33, 1001})
        EXPECT_FALSE(ZVAdvancedDownloadPreferencesController::componentStringForTag(tag)) << tag;
}

// The colour of each position of a highlighted line; invalid where the text keeps its own.
QList<QColor> coloursOf(const QTextDocument &document)
{
    // Reads the first block only, which is enough for the single-line texts used here.
    const QTextBlock block = document.firstBlock();
    // A block's length counts its paragraph separator, hence the minus one: "{track_id}/x" has 12
    // characters and a block length of 13. Positions that no format range covers keep the invalid
    // colour they start with.
    QList<QColor> colours(block.length() - 1);
    for (const QTextLayout::FormatRange &range : block.layout()->formats())
        for (int i = range.start; i < range.start + range.length; ++i)
            colours[i] = range.format.foreground().color();
    return colours;
}

TEST(AdvancedNamingPreviewTest, ColoursTokensGreenAndFaultyPartsRedOverThem)
{
    const QColor green(35, 165, 0);
    const QColor red(220, 0, 0);
    // Default-constructed and therefore invalid, which matches what coloursOf() leaves at
    // positions without a colour.
    const QColor none;
    struct Case
    {
        QString text;
        // One letter per position: g green, r red, - own colour.
        QString colours;
    };
    // The two strings of a case must have the same length. "{nope}" is red although its braces
    // balance, because the name is not a known token. In "{track{_id}" positions 0 to 5 are red
    // and 6 to 10 green.
    const QList<Case> cases{
        {QStringLiteral("{track_id}/x"), QStringLiteral("gggggggggg--")},
        // A stray "}" after a valid token: everything from the start through it is red.
        {QStringLiteral("{track_id}x}"), QStringLiteral("rrrrrrrrrrrr")},
        {QStringLiteral("a {nope} b"), QStringLiteral("--rrrrrr--")},
        {QStringLiteral("x{track_id"), QStringLiteral("-rrrrrrrrr")},
        // The second brace ends a faulty part, the name goes on: red over green.
        {QStringLiteral("{track{_id}"), QStringLiteral("rrrrrrggggg")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QTextDocument document(c.text);
        ZVDownloadTemplateHighlighter highlighter(&document);
        // Called directly because a highlighter newly attached to a document does its first pass
        // from the event loop, which does not run here.
        highlighter.rehighlight();
        const QList<QColor> colours = coloursOf(document);
        // Stops the test on a length mismatch, since the loop indexes both lists with the same
        // position.
        ASSERT_EQ(colours.size(), c.colours.size());
        for (qsizetype i = 0; i < colours.size(); ++i) {
            const QChar letter = c.colours.at(i);
            const QColor expected = letter == u'g' ? green : letter == u'r' ? red : none;
            EXPECT_EQ(colours.at(i), expected) << "position " << i;
        }
    }
}

} // namespace
