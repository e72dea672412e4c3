// Seeds of the readers of the program's own files and settings and of pictures, made by our
// own writers: the play history and the playlist as they save themselves, the archived values
// of the defaults as the catalogue, the browser, the source list and the theme store them,
// the download journal as it records a file, launch arguments naming files of the hand-over
// target's scratch folder, and small pictures in every format Qt writes.
#include "FuzzSeeds.h"
#include "FuzzSupport.h"

#include "SourceListModel.h"
#include "ZVCatalogueSourceItem.h"
#include "ZVModel.h"
#include "ZVPartialFiles.h"
#include "ZVPlayer.h"
#include "ZVPlayerHistory.h"
#include "ZVPlaylist.h"
#include "ZVTheme.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/UserDefaults.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A file that can't be opened gives an empty array, the same as an empty file, so a failed save
// shows up as an empty seed and not as an error.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each call builds new objects, so two calls with one number give equal identifiers in distinct
// objects: track(1) is track 4000001 on release 3000001 both times.
ZVTrackPtr track(qint64 identifier)
{
    auto release = std::make_shared<ZVRelease>();
    release->setIdentifier(3000000 + identifier);
    release->setName(QStringLiteral("Harbour Lights"));
    auto made = std::make_shared<ZVTrack>();
    made->setIdentifier(4000000 + identifier);
    made->setName(QStringLiteral("Lumen"));
    made->setReleaseInfo(release);
    return made;
}

// Two states of one file: after the first track, then after two more additions, the last repeating
// the first track's identifier. Both saves go to the same path, so the first bytes must be read
// before the second save.
QList<QByteArray> histories(const QString &folder)
{
    const QString path = folder + QStringLiteral("/Player.data");
    ZVPlayerHistory history(path);
    history.addTrackToHistory(track(1));
    history.save();
    QList<QByteArray> seeds{fileBytes(path)};
    history.addTrackToHistory(track(2));
    history.addTrackToHistory(track(1));
    history.save();
    return seeds << fileBytes(path);
}

QList<QByteArray> playlists(const QString &folder)
{
    const QString path = folder + QStringLiteral("/Playlist.data");
    // The movie factory returns null, so no media is opened. The playlist is built on this player,
    // which is declared first and so outlives it.
    ZVPlayer player([](const QUrl &, zv::Error *) { return std::unique_ptr<zv::Movie>(); },
                    nullptr);
    ZVPlaylist playlist(player, path);
    playlist.addTrack(track(1));
    playlist.save();
    QList<QByteArray> seeds{fileBytes(path)};
    playlist.addTrack(track(2));
    playlist.addTrack(track(3));
    playlist.save();
    return seeds << fileBytes(path);
}

// Each seed is a selector byte followed by the stored value, matching the target's data[0] % 4: 0
// genres, 1 browser tabs, 2 index path, 3 colour.
QList<QByteArray> defaultsValues()
{
    QList<QByteArray> seeds;
    QList<ZVGenrePtr> genres;
    for (int i = 1; i <= 3; ++i) {
        auto genre = std::make_shared<ZVGenre>();
        genre->setIdentifier(i);
        genre->setName(QStringLiteral("Genre %1").arg(i));
        genres.append(genre);
    }
    // The genres are read back from the standard user defaults, so this changes them for the
    // process. If storing fails, the seed for selector 0 is left out. The count-and-character
    // constructor is needed because a "\0" literal would be read as an empty string.
    if (ZVCatalogueSourceItem::storeGenres(genres))
        seeds += QByteArray(1, '\0') + zv::UserDefaults::standard().dataForKey(
                                           QStringLiteral("genres"));
    const QVariantList tabs{zvObjectVariant(track(1)->releaseInfo()), zvObjectVariant(track(2))};
    seeds += QByteArray(1, '\1')
             + zv::KeyedArchiver::archivedDataWithRootObject(tabs, zv::PropertyListFormat::Binary);
    seeds += QByteArray(1, '\2') + SourceListModel::archivedIndexPath({1, 4});
    seeds += QByteArray(1, '\3') + ZVTheme::dataForColour(QColor(200, 40, 10, 255));
    return seeds;
}

QList<QByteArray> downloadJournals(const QString &folder)
{
    const QString journal = folder + QStringLiteral("/PartialDownloads.json");
    QList<QByteArray> seeds;
    {
        // The inner scope destroys this object before the journal is read below.
        ZVPartialFiles files(journal);
        const QString part = folder + QStringLiteral("/Lumen.mp3.part");
        const int fd = ::open(QFile::encodeName(part).constData(), O_CREAT | O_WRONLY, 0600);
        if (fd >= 0) {
            files.add(part, fd);
            // The second entry reuses the first file's descriptor, so its path names a file that
            // is not created here.
            files.add(folder + QStringLiteral("/Other.mp3.part"), fd);
            ::close(fd);
        }
    }
    return seeds << fileBytes(journal);
}

// One argument per line, as the target splits them. The paths lead into the scratch folder that
// target fills, with "a b.crate" written as a%20b.crate in the file URL; the second seed holds
// malformed and foreign URLs and an empty argument.
QList<QByteArray> launchArguments()
{
    const QString scratch = zv::fuzz::scratchFolder(QStringLiteral("fuzz_hand_over"));
    return {(scratch + QStringLiteral("/Set.crate\nfile://") + scratch
             + QStringLiteral("/a%20b.crate\n--name\nx-com-quillfen-zarvel://release/3000001\n"
                              "https://store.example/en-US/html/content/chart/detail/5\n")
             + scratch + QStringLiteral("/../fuzz_hand_over/folder.crate\nSet.crate"))
                .toUtf8(),
            "http://\nfile:relative\nmailto:dj@example.com\n\n/"};
}

QList<QByteArray> pictures()
{
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(QColor(30, 120, 200, 180));
    image.setPixelColor(3, 2, Qt::white);
    QList<QByteArray> seeds;
    // A format whose writer refuses the image is skipped.
    for (const QByteArray &format : QImageWriter::supportedImageFormats()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, format.constData()))
            continue;
        // The target picks its decoder by data[0] % 3, so each encoded picture becomes three
        // seeds, one per decoder.
        for (const char decoder : {'\0', '\1', '\2'})
            seeds += decoder + bytes;
    }
    return seeds;
}

} // namespace

// The chain stops at the first failed write, and later seeds are then not even made. The temporary
// folder is removed on return, so the makers hand back bytes, not paths.
bool writeLocalFileSeeds(const QString &root)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    return writeSeeds(root, "play_history", histories(folder.path()))
           && writeSeeds(root, "playlist", playlists(folder.path()))
           && writeSeeds(root, "defaults_values", defaultsValues())
           && writeSeeds(root, "download_journal", downloadJournals(folder.path()))
           && writeSeeds(root, "hand_over", launchArguments())
           && writeSeeds(root, "images", pictures());
}
