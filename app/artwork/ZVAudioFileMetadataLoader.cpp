/*
 * Walks a file or folder path as an operation and reports each supported file's metadata to a
 * delegate on the main thread. main() announces the start and checks the path, then either loads
 * the single file or first collects the whole listing with listFolder() and gives the entries to
 * load() one by one. Messages go through tellDelegate(), which holds the worker until the main
 * thread has handled them, so they arrive in order and may refer to the worker's locals. A run
 * ends with a failure or a finish message, never both, and a cancelled one falls silent.
 */
#include "ZVAudioFileMetadataLoader.h"

#include "foundation/ContentType.h"
#include "foundation/ErrorDomains.h"
#include "foundation/MainThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

ZVAudioFileMetadataLoader::ZVAudioFileMetadataLoader(const QString &filePath, QObject *delegate)
    : _delegate(delegate)
    , _filePath(filePath)
{}

std::shared_ptr<ZVAudioFileMetadataLoader>
ZVAudioFileMetadataLoader::create(const QString &filePath, QObject *delegate)
{
    return std::make_shared<ZVAudioFileMetadataLoader>(filePath, delegate);
}

bool ZVAudioFileMetadataLoader::isSupportedAudioFile(const QString &path)
{
    const QString type = zv::contentTypeForFile(path);
    if (type.isEmpty())
        return false;
    return zv::conformsTo(type, zv::kContentTypeMP3) || zv::conformsTo(type, zv::kContentTypeMPEG4)
           || zv::conformsTo(type, zv::kContentTypeMPEG4Audio);
}

void ZVAudioFileMetadataLoader::tellDelegate(
    const std::function<void(ZVAudioFileMetadataLoaderDelegate *)> &fn)
{
    // Spares the trip to the main thread when the cancel is already known. The second check,
    // inside the lambda, catches a cancel that arrives while the call waits its turn.
    if (isCancelled())
        return;
    // The closing true makes the call wait. That is what allows fn, and the error and metadata
    // captured by the callers, to be held by reference; without the wait they would dangle.
    zv::runOnMainThread(
        [this, &fn] {
            if (isCancelled())
                return;
            if (auto *delegate
                = dynamic_cast<ZVAudioFileMetadataLoaderDelegate *>(_delegate.data()))
                fn(delegate);
        },
        true);
}

bool ZVAudioFileMetadataLoader::listFolder(const QString &folder, const QString &prefix,
                                           QStringList *subpaths, zv::Error *error) const
{
    // The error_code forms of the constructor and increment() set code instead of throwing, and a
    // set code ends the loop below.
    std::error_code code;
    std::filesystem::directory_iterator it(
        std::filesystem::path(QFile::encodeName(folder).toStdString()), code);
    std::vector<std::filesystem::directory_entry> entries;
    for (; !code && it != std::filesystem::directory_iterator(); it.increment(code))
        entries.push_back(*it);
    if (code) {
        if (error) {
            QVariantMap info;
            info.insert(zv::kLocalizedDescriptionKey,
                        QStringLiteral("The folder %1 cannot be read: %2")
                            .arg(folder, QString::fromLocal8Bit(code.message().c_str())));
            info.insert(zv::kFilePathErrorKey, folder);
            *error = zv::Error(zv::kPOSIXErrorDomain, code.value(), info);
        }
        return false;
    }
    // Directory order is unspecified, so siblings are sorted by the raw characters of their names:
    // "10.mp3" comes before "2.mp3", and "B.mp3" before "a.mp3".
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return a.path().filename().native() < b.path().filename().native();
    });
    for (const auto &entry : entries) {
        const QString name
            = QFile::decodeName(QByteArray::fromStdString(entry.path().filename().native()));
        // Subpaths are relative to the folder the walk began with. A folder "A" holding "1.mp3"
        // adds "A" and then "A/1.mp3".
        const QString subpath = prefix.isEmpty() ? name : prefix + QLatin1Char('/') + name;
        subpaths->append(subpath);
        std::error_code typeCode;
        // Links to folders are not followed, as the file system's own enumeration does.
        if (entry.is_directory(typeCode) && !entry.is_symlink(typeCode)) {
            // One unreadable subfolder fails the whole walk. main() lists everything before it
            // loads anything, so the error then arrives without any metadata before it.
            if (!listFolder(folder + QLatin1Char('/') + name, subpath, subpaths, error))
                return false;
        }
    }
    return true;
}

void ZVAudioFileMetadataLoader::load(const QString &path)
{
    if (!isSupportedAudioFile(path) || isCancelled())
        return;
    const ZVAudioFileMetadataPtr metadata = ZVAudioFileMetadata::metadataFromFile(path);
    // A file that yields no metadata is skipped without a message, so it does not stop the rest of
    // the folder.
    if (!metadata)
        return;
    tellDelegate([this, &metadata](ZVAudioFileMetadataLoaderDelegate *delegate) {
        delegate->metadataLoaderDidLoad(this, metadata);
    });
}

void ZVAudioFileMetadataLoader::main()
{
    tellDelegate([this](ZVAudioFileMetadataLoaderDelegate *delegate) {
        delegate->metadataLoaderDidStart(this);
    });

    const QFileInfo info(_filePath);
    if (!info.exists()) {
        QVariantMap userInfo;
        userInfo.insert(
            zv::kLocalizedDescriptionKey,
            QCoreApplication::translate("ZVAudioFileMetadataLoader", "The file %1 does not exist")
                .arg(_filePath));
        userInfo.insert(zv::kFilePathErrorKey, _filePath);
        const zv::Error error(ZVAudioFileMetadataLoaderErrorDomain,
                              ZVAudioFileMetadataLoaderFileNotFoundError, userInfo);
        tellDelegate([this, &error](ZVAudioFileMetadataLoaderDelegate *delegate) {
            delegate->metadataLoaderDidFailWithError(this, error);
        });
        return;
    }

    if (info.isDir()) {
        QStringList subpaths;
        zv::Error error;
        if (!listFolder(_filePath, QString(), &subpaths, &error)) {
            tellDelegate([this, &error](ZVAudioFileMetadataLoaderDelegate *delegate) {
                delegate->metadataLoaderDidFailWithError(this, error);
            });
            return;
        }
        // Adds the joining slash only where it is missing: "/m" and "/m/" both lead to "/m/a.mp3".
        const QString folder
            = _filePath.endsWith(QLatin1Char('/')) ? _filePath : _filePath + QLatin1Char('/');
        for (const QString &subpath : subpaths) {
            if (isCancelled())
                return;
            load(folder + subpath);
        }
    } else {
        load(_filePath);
    }

    tellDelegate([this](ZVAudioFileMetadataLoaderDelegate *delegate) {
        delegate->metadataLoaderDidFinish(this);
    });
}
