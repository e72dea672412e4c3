#pragma once

#include "AlbumWrites.h"
#include "ZVAudioFileMetadata.h"

#include <QCoreApplication>
#include <QImage>
#include <QList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QUndoCommand;
class QUndoStack;
class QWidget;
class ZVArtworkTaggerController;

namespace zv {
class OperationQueue;
} // namespace zv

// The tagger's writes of covers into files, undoably. A chosen image is framed by the
// template when it is small; each file's new cover is one undo step ("Set Artwork"; a whole
// album one step), set on the record at once and written on the saving queue, one step at a
// time in the order they were made (the files of one album step side by side); undoing writes the earlier cover, and gives an MP3 file
// whose tag is still the one the write left its tag of before, byte for byte; a failed write
// shows the file's own cover again and reports the error. Owned by the tagger controller.
// Main thread only, apart from the writes themselves.
class ZVArtworkTaggerWriter
{
    Q_DECLARE_TR_FUNCTIONS(ZVArtworkTaggerController)

public:
    explicit ZVArtworkTaggerWriter(ZVArtworkTaggerController &controller);
    ~ZVArtworkTaggerWriter();

    QUndoStack *undoStack() const { return _undoStack; }
    zv::OperationQueue &savingQueue() const { return *_savingQueue; }

    // The image as written: through the template when it is small for the template limit.
    static QImage imageToWrite(const QImage &image);
    // The cover in the template "artwork_tagging_template_<n>" of "artworkTaggingTemplate",
    // or the image itself for n 0 or a missing template.
    static QImage drawTemplateUsingImage(const QImage &image);
    static QImage drawTemplate(const QImage &templateImage, const QImage &cover);
    // "artworkTaggingTemplateLimit" 1, 2, 3 give 80, 120, 180 pixels; 0 for no limit.
    static int templateLimitInPixels(qint64 setting);

    // Writes the image into every record, as one undo step.
    void saveImageToRecords(const QImage &image, const QList<ZVAudioFileMetadataPtr> &records);
    // The undoable write of one file ("Set Artwork").
    void saveImage(const QImage &image, const ZVAudioFileMetadataPtr &record);
    // Waits for the writes queued so far (see ZVArtworkTaggerController::finishPendingWrites).
    bool finishPendingWrites(QWidget *window, std::chrono::milliseconds limit);

private:
    // A file's tag before the first write of one undo step and after its latest, for an MP3
    // file, so that undoing the step gives the file back byte for byte.
    struct TagHistory
    {
        std::optional<QByteArray> before;
        std::optional<QByteArray> after;
    };
    // Sets the record's cover, shows it and queues the write (undo and redo both come here).
    void applyImage(const ZVAudioFileMetadataPtr &record, const QImage &image,
                    const std::shared_ptr<TagHistory> &tags, bool undoing);
    void writeDidFail(const ZVAudioFileMetadataPtr &record, const zv::Error &error,
                      const QImage &coverInFile);
    // The undoable cover change of one record, as a child of parent when given.
    QUndoCommand *makeCommand(const QImage &image, const ZVAudioFileMetadataPtr &record,
                              QUndoCommand *parent);
    // Runs change, whose writes are queued as one operation that writes their files side by
    // side.
    void inOneWrite(const std::function<void()> &change);

    ZVArtworkTaggerController &_controller;
    std::unique_ptr<zv::OperationQueue> _savingQueue;
    QUndoStack *_undoStack = nullptr;
    // The writes gathered by inOneWrite, while it runs.
    std::optional<QList<AlbumWrites::Write>> _gathered;
};
