// Pictures from outside as the program decodes them: the first byte says whose decoding, the
// rest is the picture's bytes. 0: the store's artwork (the image loader), 1: Last.fm's
// pictures, 2: the artwork services' covers (the tagger's results). What is decoded stays
// within the decoder's limits.
#include "FuzzSupport.h"

#include "LFMImage.h"
#include "ZVArtworkSearcher.h"
#include "ZVImageLoader.h"

#include <QImage>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    if (size == 0)
        return 0;
    const QByteArray picture = zv::fuzz::bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        const QImage image = ZVImageLoader::decodePicture(picture);
        if (!image.isNull()
            && (image.width() > ZVImageLoader::kMaxImageDimension
                || image.height() > ZVImageLoader::kMaxImageDimension))
            abort();
        break;
    }
    case 1: {
        const QImage image = LFMImage::decodePicture(picture);
        if (image.sizeInBytes() > qsizetype(LFMImage::kMaxPictureAllocationMB) * 1024 * 1024)
            abort();
        break;
    }
    case 2: {
        const QImage image = ZVArtworkSearcher::decodeResultImage(picture);
        if (!image.isNull()
            && (image.width() > ZVArtworkSearcher::kMaxResultImageSide
                || image.height() > ZVArtworkSearcher::kMaxResultImageSide
                || qint64(image.width()) * image.height()
                       > ZVArtworkSearcher::kMaxResultImagePixels))
            abort();
        break;
    }
    }
    return 0;
}
