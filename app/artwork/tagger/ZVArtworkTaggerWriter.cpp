#include "ZVArtworkTaggerWriter.h"

#include "ArtworkDefaults.h"
#include "ZVArtworkFileListModel.h"
#include "ZVArtworkTaggerController.h"

#include "AppControllerInterface.h"
#include "ImageNamed.h"
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"
#include "ui/CoverFlowView.h"

#include <QEventLoop>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QUndoStack>

#include <atomic>

namespace {

zv::UserDefaults &writerDefaults()
{
    return zv::UserDefaults::standard();
}

// One undoable cover change of one record.
class SetArtworkCommand : public QUndoCommand
{
public:
    // apply(cover, undoing)
    SetArtworkCommand(std::function<void(const QImage &, bool)> apply, QImage before, QImage after,
                      QUndoCommand *parent = nullptr)
        : QUndoCommand(QCoreApplication::translate("ZVArtworkTaggerController", "Set Artwork"),
                       parent)
        , _apply(std::move(apply))
        , _before(std::move(before))
        , _after(std::move(after))
    {}
    void redo() override { _apply(_after, false); }
    void undo() override { _apply(_before, true); }

private:
    std::function<void(const QImage &, bool)> _apply;
    QImage _before;
    QImage _after;
};

// The cover changes of an album as one undo step: its children's writes, done and undone
// together, are written side by side.
class AlbumArtworkCommand : public QUndoCommand
{
public:
    explicit AlbumArtworkCommand(std::function<void(const std::function<void()> &)> together)
        : QUndoCommand(QCoreApplication::translate("ZVArtworkTaggerController", "Set Artwork"))
        , _together(std::move(together))
    {}
    void redo() override
    {
        _together([this] { QUndoCommand::redo(); });
    }
    void undo() override
    {
        _together([this] { QUndoCommand::undo(); });
    }

private:
    std::function<void(const std::function<void()> &)> _together;
};

} // namespace

ZVArtworkTaggerWriter::ZVArtworkTaggerWriter(ZVArtworkTaggerController &controller)
    : _controller(controller)
    , _savingQueue(std::make_unique<zv::OperationQueue>(1, QStringLiteral("artwork-saving")))
    , _undoStack(new QUndoStack(&controller))
{}

ZVArtworkTaggerWriter::~ZVArtworkTaggerWriter() = default;

bool ZVArtworkTaggerWriter::finishPendingWrites(QWidget *window, std::chrono::milliseconds limit)
{
    if (_savingQueue->operationCount() == 0)
        return true;
    QEventLoop loop;
    const QPointer<QEventLoop> waiting(&loop);
    const auto done = std::make_shared<std::atomic<bool>>(false);
    // The queue runs its operations one at a time in order: this one comes after every write
    // queued so far.
    _savingQueue->addOperation([waiting, done] {
        done->store(true);
        zv::runOnMainThread(
            [waiting] {
                if (waiting)
                    waiting->quit();
            },
            false);
    });
    QProgressDialog progress(tr("Writing the new covers into the files\u2026"), QString(), 0, 0,
                             window);
    progress.setWindowTitle(tr("Artwork Tagging"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(400);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    if (!done->load())
        loop.exec();
    return done->load();
}

// --- the template ---------------------------------------------------------------------------

int ZVArtworkTaggerWriter::templateLimitInPixels(qint64 setting)
{
    switch (setting) {
    case 1:
        return 80;
    case 2:
        return 120;
    case 3:
        return 180;
    default:
        return 0;
    }
}

QImage ZVArtworkTaggerWriter::imageToWrite(const QImage &image)
{
    const QSize size = image.size();
    const int limit
        = templateLimitInPixels(writerDefaults().integerForKey(ZVArtworkDefaults::kTemplateLimit));
    const bool small = limit > 0 && (size.width() <= limit || size.height() <= limit);
    return small ? drawTemplateUsingImage(image) : image;
}

QImage ZVArtworkTaggerWriter::drawTemplateUsingImage(const QImage &image)
{
    const qint64 number = writerDefaults().integerForKey(ZVArtworkDefaults::kTemplate);
    if (number == 0)
        return image;
    const QImage templateImage
        = zvImageNamed(QStringLiteral("artwork_tagging_template_%1").arg(number));
    if (templateImage.isNull())
        return image;
    return drawTemplate(templateImage, image);
}

QImage ZVArtworkTaggerWriter::drawTemplate(const QImage &templateImage, const QImage &cover)
{
    const qreal ratio = templateImage.devicePixelRatio();
    QImage composed(templateImage.size(), QImage::Format_ARGB32_Premultiplied);
    composed.setDevicePixelRatio(ratio);
    composed.fill(Qt::transparent);
    const QSizeF logical = templateImage.deviceIndependentSize();
    const qreal w = logical.width();
    const qreal h = logical.height();
    QPainter painter(&composed);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QRectF(0, 0, w, h), templateImage);

    // The disc: a 138-point square whose lower-left corner lies at ((W - 138) / 2,
    // (W - 138) / 2) counted from the bottom left, so from the top its top is at
    // H - (W - 138) / 2 - 138; a 12-point hole in its middle.
    const qreal side = 138.0;
    const qreal offset = (w - side) / 2.0;
    const QRectF outer(offset, h - offset - side, side, side);
    const QRectF inner(outer.center().x() - 6.0, outer.center().y() - 6.0, 12.0, 12.0);
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addEllipse(outer);
    ring.addEllipse(inner);
    painter.save();
    painter.setClipPath(ring);
    painter.drawImage(outer, cover);
    painter.restore();
    painter.end();
    return composed;
}

// --- the writes -----------------------------------------------------------------------------

void ZVArtworkTaggerWriter::saveImageToRecords(const QImage &image,
                                               const QList<ZVAudioFileMetadataPtr> &records)
{
    if (records.size() <= 1) {
        for (const ZVAudioFileMetadataPtr &record : records)
            saveImage(image, record);
        return;
    }
    auto *album = new AlbumArtworkCommand(
        [this](const std::function<void()> &change) { inOneWrite(change); });
    for (const ZVAudioFileMetadataPtr &record : records)
        makeCommand(image, record, album);
    // push() runs the command's redo: the new covers are set and their writes queued.
    _undoStack->push(album);
    _controller.updateContentControlEnabledState();
}

void ZVArtworkTaggerWriter::saveImage(const QImage &image, const ZVAudioFileMetadataPtr &record)
{
    if (!record)
        return;
    // push() runs the command's redo: the new cover is set and its write queued.
    _undoStack->push(makeCommand(image, record, nullptr));
    _controller.updateContentControlEnabledState();
}

QUndoCommand *ZVArtworkTaggerWriter::makeCommand(const QImage &image,
                                                 const ZVAudioFileMetadataPtr &record,
                                                 QUndoCommand *parent)
{
    if (!record)
        return nullptr;
    const std::weak_ptr<ZVAudioFileMetadata> weak = record;
    auto tags = std::make_shared<TagHistory>();
    auto apply = [this, weak, tags](const QImage &cover, bool undoing) {
        if (const ZVAudioFileMetadataPtr target = weak.lock())
            applyImage(target, cover, tags, undoing);
    };
    return new SetArtworkCommand(apply, record->albumArtwork(), image, parent);
}

void ZVArtworkTaggerWriter::inOneWrite(const std::function<void()> &change)
{
    const bool outermost = !_gathered;
    if (outermost)
        _gathered.emplace();
    change();
    if (!outermost)
        return;
    QList<AlbumWrites::Write> writes = std::move(*_gathered);
    _gathered.reset();
    if (!writes.isEmpty())
        _savingQueue->addOperation([writes] { AlbumWrites::run(writes); });
}

void ZVArtworkTaggerWriter::applyImage(const ZVAudioFileMetadataPtr &record, const QImage &image,
                                       const std::shared_ptr<TagHistory> &tags, bool undoing)
{
    record->setAlbumArtwork(image);
    _controller.fileList()->recordDidChange(record.get());
    if (record == _controller.selectedFile() && _controller.hasView())
        _controller.coverFlow()->update();
    // The write works on a copy, so that later changes of the record never race with it.
    const ZVAudioFileMetadata snapshot = *record;
    const std::weak_ptr<ZVAudioFileMetadata> weak = record;
    // One step at a time, in the order they were made; the files of an album's step are
    // written side by side, each file's writes in order. A record's history is only touched
    // by the writes of its own file.
    auto write = [this, snapshot, weak, tags, undoing] {
        const QString &file = snapshot.filename();
        zv::Error error;
        // Undone: an MP3 file whose tag is still the one this write left gets its tag of
        // before back, so that it is as it was byte for byte. Otherwise the earlier cover is
        // written like any other.
        if (undoing && tags->before && tags->after
            && ZVAudioFileMetadata::restoreMP3Tag(file, *tags->after, *tags->before))
            return;
        if (!undoing && !tags->before)
            tags->before = ZVAudioFileMetadata::mp3TagSnapshot(file);
        const bool saved = snapshot.save(&error, ZVAudioFileMetadata::MissingArtwork::RemoveCovers);
        if (!undoing)
            tags->after = saved ? ZVAudioFileMetadata::mp3TagSnapshot(file) : std::nullopt;
        if (saved)
            return;
        // The record shows what the file holds again.
        const ZVAudioFileMetadataPtr inFile
            = ZVAudioFileMetadata::metadataFromFile(snapshot.filename());
        const QImage cover = inFile ? inFile->albumArtwork() : QImage();
        zv::runOnMainThread(
            [this, weak, error, cover] {
                if (const ZVAudioFileMetadataPtr target = weak.lock())
                    writeDidFail(target, error, cover);
            },
            false);
    };
    if (_gathered)
        _gathered->append({snapshot.filename(), std::move(write)});
    else
        _savingQueue->addOperation(std::move(write));
    _controller.updateContentControlEnabledState();
}

void ZVArtworkTaggerWriter::writeDidFail(const ZVAudioFileMetadataPtr &record,
                                         const zv::Error &error, const QImage &coverInFile)
{
    record->setAlbumArtwork(coverInFile);
    _controller.fileList()->recordDidChange(record.get());
    if (AppControllerInterface *app = AppControllerInterface::shared())
        app->displayError(error);
}
