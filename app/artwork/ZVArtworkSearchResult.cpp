/*
 * Stores one candidate's address and size and ranks it against another. Sizes enter through
 * setImageSize(), so an invalid one becomes zero, and imageSize() then answers with the size of
 * the image once that is set. compareImageSize() ranks by that answer, so a candidate's place can
 * change when its image arrives.
 */
#include "ZVArtworkSearchResult.h"

ZVArtworkSearchResult::ZVArtworkSearchResult(const QUrl &imageURL, const QSizeF &size)
    : _imageURL(imageURL)
{
    setImageSize(size);
}

void ZVArtworkSearchResult::setImageSize(const QSizeF &size)
{
    // An unknown size is zero.
    _imageSize = size.isValid() ? size : QSizeF(0, 0);
}

QSizeF ZVArtworkSearchResult::imageSize() const
{
    if (_imageSize.isNull() && !_image.isNull())
        return QSizeF(_image.size());
    return _imageSize;
}

int ZVArtworkSearchResult::compareRelevance(const ZVArtworkSearchResult &other) const
{
    if (_isExactMatch == other._isExactMatch)
        return 0;
    return _isExactMatch ? -1 : 1;
}

int ZVArtworkSearchResult::compareSource(const ZVArtworkSearchResult &other) const
{
    if (_source == other._source)
        return 0;
    return _source < other._source ? -1 : 1;
}

int ZVArtworkSearchResult::compareImageSize(const ZVArtworkSearchResult &other) const
{
    const QSizeF mine = imageSize();
    const QSizeF theirs = other.imageSize();
    // Width decides before height: 600 x 500 ranks ahead of 500 x 900, although it covers fewer
    // pixels.
    if (mine.width() != theirs.width())
        return mine.width() > theirs.width() ? -1 : 1;
    if (mine.height() != theirs.height())
        return mine.height() > theirs.height() ? -1 : 1;
    return 0;
}
