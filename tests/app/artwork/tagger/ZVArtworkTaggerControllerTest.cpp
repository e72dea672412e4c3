#include "ZVArtworkTaggerController.h"
#include "ZVArtworkTaggerSourceItem.h"
#include "app/shell/ShellTestSupport.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"

#include "SourceListModel.h"
#include "SourceListView.h"

#include <QApplication>
#include <QDir>
#include <QDragMoveEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QString writeFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// The head of an MP3 file with an ID3v2 tag, and of an MP4 audio file.
const QByteArray kMp3Head = QByteArray("ID3\x03\x00\x00\x00\x00\x00\x00", 10);
const QByteArray kMp4Head = QByteArray("\x00\x00\x00\x18"
                                       "ftypM4A \x00\x00\x00\x00"
                                       "M4A mp42",
                                       24);

// Waits until every add so far has been walked and delivered.
void waitForLoads(ZVArtworkTaggerController &tagger)
{
    tagger.fileLoadingQueue().waitUntilAllOperationsAreFinished();
    zv::test::spinEventLoop(std::chrono::milliseconds(10));
}

} // namespace

TEST(ZVArtworkTaggerController, RowIsAPlainLeafOfTheTagger)
{
    ZVArtworkTaggerController &tagger = ZVArtworkTaggerController::sharedInstance();
    const SourceItemPtr row = tagger.sourceItem();
    ASSERT_TRUE(row);
    EXPECT_EQ(tagger.sourceItem(), row);
    EXPECT_NE(qobject_cast<ZVArtworkTaggerSourceItem *>(row.get()), nullptr);
    EXPECT_EQ(row->name(), QStringLiteral("Artwork Tagging"));
    EXPECT_FALSE(row->image().isNull());
    EXPECT_FALSE(row->isGroupItem());
    EXPECT_FALSE(row->isLeaf());
    EXPECT_FALSE(row->isExpandable());
    EXPECT_FALSE(row->showsStatus());
    EXPECT_FALSE(row->isEditable());
    EXPECT_EQ(row->controller(), &tagger);
    EXPECT_EQ(row->countOfChildren(), 0);

    QList<SourceItemPtr> items;
    tagger.addItems(items);
    EXPECT_TRUE(items.isEmpty());
}

TEST(ZVArtworkTaggerController, TakesMp3AndMp4FilesOnly)
{
    ZVArtworkTaggerController &tagger = ZVArtworkTaggerController::sharedInstance();
    const QString folder = zv::test::makeScratchFolder(QStringLiteral("tagger"));
    const QString mp3 = writeFile(folder, "track.mp3", kMp3Head);
    const QString m4a = writeFile(folder, "track.m4a", kMp4Head);
    const QString mp4 = writeFile(folder, "video.mp4", kMp4Head);
    const QStringList refused{writeFile(folder, "notes.txt", "hello"),
                              writeFile(folder, "cover.png", "\x89PNG\r\n\x1a\n"),
                              folder + "/missing.mp3", QString()};
    // A missing path is reported in an alert; nothing else is.
    QStringList alerts;
    const zv::AlertPresenter alertPresenter([&](zv::Alert &alert, QWidget *) {
        alerts.append(alert.messageText());
        return int(zv::Alert::FirstButton);
    });

    const QStringList before = tagger.files();
    for (const QString &path : refused)
        tagger.addFileWithPath(path);
    waitForLoads(tagger);
    EXPECT_EQ(tagger.files(), before);
    EXPECT_EQ(alerts, QStringList{"The file " + folder + "/missing.mp3 does not exist"});
    for (const QString &path : {mp3, m4a, mp4})
        tagger.addFileWithPath(path);
    waitForLoads(tagger);
    EXPECT_EQ(tagger.files(), before + QStringList({mp3, m4a, mp4}));
}

TEST(ZVArtworkTaggerController, DropOfFilesOntoItsRowAddsThemAndSelectsTheRow)
{
    TestAppController app;
    ZVArtworkTaggerController &tagger = ZVArtworkTaggerController::sharedInstance();
    const SourceItemPtr row = tagger.sourceItem();
    auto utilities = std::make_shared<SourceItem>();
    utilities->setName(QStringLiteral("UTILITIES"));
    utilities->setIsGroupItem(true);
    utilities->setIsExpandable(false);
    utilities->setChildren({row});

    QWidget window;
    auto *view = new SourceListView(&window);
    window.resize(220, 300);
    view->resize(220, 300);
    view->controller()->setContent({utilities});
    view->registerForDraggedTypes({QStringLiteral("text/uri-list")});
    window.show();
    const QPoint centre = view->visualRect(view->controller()->indexForItem(row.get())).center();

    auto dragTo = [&](QMimeData *data) {
        QDragEnterEvent enter(centre, Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(centre, Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &move);
        return move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    };

    // Links that are no local files are refused.
    QMimeData links;
    links.setUrls({QUrl(QStringLiteral("https://example.org/track.mp3"))});
    EXPECT_EQ(dragTo(&links), Qt::IgnoreAction);

    const QString folder = zv::test::makeScratchFolder(QStringLiteral("drop"));
    const QString mp3 = writeFile(folder, "dropped.mp3", kMp3Head);
    const QString text = writeFile(folder, "dropped.txt", "text");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(mp3), QUrl::fromLocalFile(text)});
    EXPECT_EQ(dragTo(&files), Qt::CopyAction);

    const QStringList before = tagger.files();
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    waitForLoads(tagger);
    EXPECT_EQ(tagger.files(), before + QStringList{mp3});
    EXPECT_EQ(app.selected, QList<SourceItem *>{row.get()});
}
