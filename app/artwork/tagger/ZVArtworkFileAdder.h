#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QStringList>

#include <memory>

class ZVArtworkTaggerController;
class ZVAudioFileMetadataLoader;

namespace zv {
class OperationQueue;
} // namespace zv

// Adding files to the tagger: the open panel (files and folders, several at once), one loader
// per path on the file-loading queue, which walks them one after another, and the import
// limit, counted per add: at the limit the add's loaders stop and the dialog saying so comes
// once for the add. Owned by the tagger controller, which is the loaders' delegate. Main
// thread only.
class ZVArtworkFileAdder
{
    Q_DECLARE_TR_FUNCTIONS(ZVArtworkTaggerController)

public:
    explicit ZVArtworkFileAdder(ZVArtworkTaggerController &controller);
    ~ZVArtworkFileAdder();

    // One loader per path; one add for the import limit.
    void addFilesFromArray(const QStringList &paths);
    void addFiles();
    // Whether the loader's file may join the list; false once the import limit is reached,
    // which stops the loader's add.
    bool admit(ZVAudioFileMetadataLoader *loader);
    void cancelLoaders();
    zv::OperationQueue &fileLoadingQueue() const { return *_fileLoadingQueue; }

private:
    struct AddBatch
    {
        QList<std::weak_ptr<ZVAudioFileMetadataLoader>> loaders;
        bool limitReached = false;
    };

    void showImportLimitReachedDialog();

    ZVArtworkTaggerController &_controller;
    std::unique_ptr<zv::OperationQueue> _fileLoadingQueue;
    QHash<ZVAudioFileMetadataLoader *, std::shared_ptr<AddBatch>> _batches;
    QList<std::weak_ptr<ZVAudioFileMetadataLoader>> _loaders;
};
