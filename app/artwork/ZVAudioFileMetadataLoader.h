#pragma once

#include "ZVAudioFileMetadata.h"

#include "foundation/Error.h"
#include "foundation/ErrorDomains.h"
#include "foundation/Operation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class ZVAudioFileMetadataLoader;

// The loader's errors share the store client's domain.
inline constexpr QLatin1StringView ZVAudioFileMetadataLoaderErrorDomain = zv::kZarvelErrorDomain;
// Nothing exists at the loader's path.
inline constexpr int ZVAudioFileMetadataLoaderFileNotFoundError = 1001;

// What a loader tells its delegate, each on the main thread while the loader waits. The
// delegate is a QObject that also derives from this class; every message is optional.
class ZVAudioFileMetadataLoaderDelegate
{
public:
    virtual ~ZVAudioFileMetadataLoaderDelegate() = default;
    virtual void metadataLoaderDidStart(ZVAudioFileMetadataLoader *loader) { Q_UNUSED(loader) }
    virtual void metadataLoaderDidLoad(ZVAudioFileMetadataLoader *loader,
                                       const ZVAudioFileMetadataPtr &metadata)
    {
        Q_UNUSED(loader)
        Q_UNUSED(metadata)
    }
    virtual void metadataLoaderDidFailWithError(ZVAudioFileMetadataLoader *loader,
                                                const zv::Error &error)
    {
        Q_UNUSED(loader)
        Q_UNUSED(error)
    }
    virtual void metadataLoaderDidFinish(ZVAudioFileMetadataLoader *loader) { Q_UNUSED(loader) }
};

// Walks one path given by the user, a file or a folder (recursively), and hands the
// metadata of every MP3 and MP4 file in it to the delegate, in walk order. Runs on the
// tagger's file-loading queue. Once cancelled it sends nothing more: the check is made on
// the main thread just before each message.
class ZVAudioFileMetadataLoader : public zv::Operation
{
public:
    // delegate: a back reference (not kept alive); it must derive from
    // ZVAudioFileMetadataLoaderDelegate to be told anything.
    ZVAudioFileMetadataLoader(const QString &filePath, QObject *delegate);
    static std::shared_ptr<ZVAudioFileMetadataLoader> create(const QString &filePath,
                                                             QObject *delegate);

    QString filePath() const { return _filePath; }
    QObject *delegate() const { return _delegate.data(); }
    void setDelegate(QObject *delegate) { _delegate = delegate; }

    // True when the file's content type conforms to MP3 or MP4; false when the path does not
    // resolve or has no type.
    static bool isSupportedAudioFile(const QString &path);

protected:
    void main() override;

private:
    // Calls fn with the delegate on the main thread, waiting, unless the loader has been
    // cancelled or the delegate is gone or does not listen.
    void tellDelegate(const std::function<void(ZVAudioFileMetadataLoaderDelegate *)> &fn);
    // Every entry below folder, folders before their contents, siblings by name; false with
    // the file system's error when a folder cannot be listed.
    bool listFolder(const QString &folder, const QString &prefix, QStringList *subpaths,
                    zv::Error *error) const;
    void load(const QString &path);

    QPointer<QObject> _delegate;
    QString _filePath;
};
