// A later launch's arguments, one per input line, as the hand-over to the running instance
// sorts them: the URLs it keeps are ones the receiver accepts, the files absolute paths of
// existing files, each of them from an argument given. A few files lie in the scratch folder
// (named by the seeds) so that paths are found too.
#include "FuzzSupport.h"

#include "desktop/SingleInstance.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    static const bool filesMade = [] {
        const QByteArray crate = "crate";
        for (const char *name : {"Set.crate", "a b.crate", "%41.crate"})
            zv::fuzz::scratchFile(QString::fromLatin1(name),
                                  reinterpret_cast<const uint8_t *>(crate.constData()),
                                  size_t(crate.size()));
        QDir(zv::fuzz::scratchFolder(QStringLiteral("fuzz_hand_over")))
            .mkdir(QStringLiteral("folder.crate"));
        return true;
    }();
    (void)filesMade;
    const QStringList arguments
        = QString::fromUtf8(zv::fuzz::bytes(data, size)).split(QLatin1Char('\n'));
    QStringList urls;
    QStringList files;
    zv::SingleInstance::classifyArguments(arguments, &urls, &files);
    if (urls.size() + files.size() > arguments.size())
        abort();
    for (const QString &url : urls) {
        if (!arguments.contains(url) || !zv::SingleInstance::isAcceptableURL(url))
            abort();
    }
    for (const QString &file : files) {
        if (!zv::SingleInstance::isAcceptableFile(file) || !QFileInfo(file).isFile()
            || QDir::cleanPath(file) != file)
            abort();
    }
    return 0;
}
