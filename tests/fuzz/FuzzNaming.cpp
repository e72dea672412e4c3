// The download naming: the folder and file templates of the advanced naming filled with
// hostile store values, the folder made of them inside the download folder, and the file name
// the server suggests. Input lines: the folder template, the file template, the separator,
// the track's name, mix name, artist, remixer, label, genre, release name and catalogue
// number, and a Content-Disposition value.
#include "FuzzSupport.h"

#include "ZVDownloadFileNamer.h"
#include "ZVDownloadPath.h"
#include "ZVModel.h"

#include "foundation/UserDefaults.h"

#include <cstdlib>

namespace {

const QString kBase = QStringLiteral("/music/downloads/");

void checkComponent(const QString &component)
{
    if (component.contains(QLatin1Char('/')) || component.contains(QChar(0))
        || component == QLatin1String(".") || component == QLatin1String(".."))
        abort();
}

ZVPerformerPtr performer(const QString &name, const char *ref)
{
    auto made = std::make_shared<ZVPerformer>();
    made->setIdentifier(2000001);
    made->setName(name);
    made->setRef(QString::fromLatin1(ref));
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    // Settings of their own, kept in no file.
    static zv::UserDefaults defaults{QString()};
    QStringList lines = QString::fromUtf8(zv::fuzz::bytes(data, size)).split(QLatin1Char('\n'));
    while (lines.size() < 12)
        lines.append(QString());

    defaults.setString(lines[0], ZVDownloadFileNamer::kFolderTemplateKey);
    defaults.setString(lines[1], ZVDownloadFileNamer::kFileNameTemplateKey);
    defaults.setString(lines[2], ZVDownloadFileNamer::kFolderSeparatorKey);
    defaults.setString(lines[2], ZVDownloadFileNamer::kFileNameSeparatorKey);
    defaults.setBool(!lines[2].isEmpty(), ZVDownloadFileNamer::kFolderReplaceWhitespaceKey);
    defaults.setBool(!lines[2].isEmpty(), ZVDownloadFileNamer::kFileNameReplaceWhitespaceKey);

    auto label = std::make_shared<ZVLabel>();
    label->setIdentifier(1000001);
    label->setName(lines[7]);
    auto genre = std::make_shared<ZVGenre>();
    genre->setIdentifier(11);
    genre->setName(lines[8]);
    auto release = std::make_shared<ZVRelease>();
    release->setIdentifier(3000001);
    release->setName(lines[9]);
    release->setCatalogNumber(lines[10]);
    release->setLabel(label);
    auto track = std::make_shared<ZVTrack>();
    track->setIdentifier(4000001);
    track->setName(lines[3]);
    track->setMixName(lines[4]);
    track->setPerformers({performer(lines[5], "Artist"), performer(lines[6], "Remixer")});
    track->setLabel(label);
    track->setGenre(genre);
    track->setReleaseInfo(release);

    const ZVDownloadFileNamer namer(defaults);
    if (const std::optional<QString> relative = namer.folderPathForTrack(*track)) {
        if (const std::optional<QString> inside = ZVDownloadPath::folderInside(kBase, *relative)) {
            if (!inside->startsWith(kBase) || !ZVDownloadPath::isInside(*inside, kBase))
                abort();
        }
        for (const QString &level : ZVDownloadPath::folderComponents(*relative))
            checkComponent(level);
    }
    if (const std::optional<QString> name = namer.fileNameForTrack(*track)) {
        if (name->contains(QLatin1Char('/')))
            abort();
        checkComponent(ZVDownloadPath::cleanComponent(*name).isEmpty()
                           ? QStringLiteral("x")
                           : ZVDownloadPath::cleanComponent(*name));
    }

    zv::HttpResponse head;
    head.url = QUrl(QStringLiteral("http://store.example/download/") + lines[3]);
    head.headers.add("Content-Disposition", lines[11].toUtf8());
    const QString suggested = ZVDownloadPath::suggestedFileName(head);
    if (!suggested.isEmpty())
        checkComponent(suggested);
    (void)ZVDownloadPath::stemOf(suggested);
    (void)ZVDownloadPath::extensionOf(suggested);
    return 0;
}
