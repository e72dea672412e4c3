// Last.fm answers as each of the four requests reads them, and the biography rewriting: the
// input's first line is the web root, the rest the biography text.
#include "FuzzSupport.h"

#include "LFMAccessor.h"
#include "LFMArtist.h"
#include "LFMEvent.h"
#include "LFMImage.h"

#include <cstdlib>

namespace {

const QString kWebRoot = QStringLiteral("http://www.last.fm.example");

void readArtist(const LFMArtistPtr &artist)
{
    if (artist && artist->bio().contains(QLatin1Char('\n')))
        abort(); // every line feed becomes a break
}

void readResult(const QVariant &result)
{
    readArtist(result.value<LFMArtistPtr>());
    for (const LFMArtistPtr &artist : result.value<LFMArtistList>())
        readArtist(artist);
    for (const LFMEventPtr &event : result.value<LFMEventList>())
        (void)event->location();
    for (const LFMImagePtr &image : result.value<LFMImageList>())
        (void)image->imageURLForBestRepresentation();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    const QByteArray input = zv::fuzz::bytes(data, size);
    for (const char *operation :
         {"artistWithName:", "similarArtistsToArtist:", "eventsForArtist:", "imagesForArtist:"}) {
        zv::Error error;
        const QVariant result = LFMAccessor::resultForReplyBody(QString::fromLatin1(operation),
                                                                input, kWebRoot, &error);
        if (error.isNull())
            readResult(result);
    }
    const qsizetype lineEnd = input.indexOf('\n');
    const QString webRoot = lineEnd < 0 ? kWebRoot : QString::fromUtf8(input.left(lineEnd));
    const QString bio = LFMArtist::rewrittenBio(QString::fromUtf8(input.mid(lineEnd + 1)), webRoot);
    if (bio.contains(QLatin1Char('\n')))
        abort();
    return 0;
}
