#include "ZVArtworkTaggerController.h"

#include "ArtworkLogging.h"
#include "ZVArtworkTaggerSourceItem.h"

#include "AppControllerInterface.h"
#include "ZVStringAdditions.h"
#include "ZVView.h"
#include "foundation/ContentType.h"
#include "foundation/Logging.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>

ZVArtworkTaggerController &ZVArtworkTaggerController::sharedInstance()
{
    // Lives for the rest of the process; its view is never destroyed after the application.
    static ZVArtworkTaggerController *shared = new ZVArtworkTaggerController;
    return *shared;
}

ZVArtworkTaggerController::ZVArtworkTaggerController()
{
    auto *view = new ZVView;
    auto *layout = new QVBoxLayout(view);
    auto *title = new QLabel(tr("Artwork Tagging"), view);
    title->setStyleSheet(QStringLiteral("color: rgb(150, 150, 150);"));
    QFont font = title->font();
    font.setPixelSize(18);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    _fileList = new QListWidget(view);
    _fileList->setObjectName(QStringLiteral("taggerFiles"));
    layout->addWidget(_fileList, 1);
    setView(view);
    setStatus(tr("Artwork Tagging"));
    awakeFromNib();

    _taggerSourceItem = std::make_shared<ZVArtworkTaggerSourceItem>();
    setSourceItem(_taggerSourceItem);
}

void ZVArtworkTaggerController::addFileWithPath(const QString &path)
{
    const QString type = UTIForRepresentedFile(path);
    const bool isTaggable = QFileInfo(path).isFile()
                            && (zv::conformsTo(type, zv::kContentTypeMP3)
                                || zv::conformsTo(type, zv::kContentTypeMPEG4));
    if (!isTaggable) {
        ZV_LOG_CLASS(
            lcArtwork, QStringLiteral("ZVArtworkTaggerController"),
            QStringLiteral("addFileWithPath"),
            QStringLiteral("not an MP3 or MP4 file: %1").arg(QDir::toNativeSeparators(path)));
        return;
    }
    _files.append(path);
    auto *entry = new QListWidgetItem(QFileInfo(path).fileName(), _fileList);
    entry->setToolTip(QDir::toNativeSeparators(path));
}

void ZVArtworkTaggerController::addItems(QList<SourceItemPtr> &) {}

Qt::DropAction ZVArtworkTaggerController::sourceListViewValidateDrop(SourceListView *,
                                                                     QDropEvent *info,
                                                                     const QModelIndex &, int)
{
    // Only the tagger's row has this controller, so any proposal lands on that row.
    return localFilesOfDrop(info).isEmpty() ? Qt::IgnoreAction : Qt::CopyAction;
}

bool ZVArtworkTaggerController::sourceListViewAcceptDrop(SourceListView *, QDropEvent *info,
                                                         const QModelIndex &, int)
{
    for (const QString &path : localFilesOfDrop(info))
        addFileWithPath(path);
    if (AppControllerInterface *app = AppControllerInterface::shared())
        app->selectSourceListItem(_taggerSourceItem.get());
    return true;
}

QStringList ZVArtworkTaggerController::localFilesOfDrop(const QDropEvent *info)
{
    QStringList paths;
    const QMimeData *data = info ? info->mimeData() : nullptr;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}
