#pragma once

#include <QImage>
#include <QMetaType>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <memory>

class ZVArtworkSearchResult;
using ZVArtworkSearchResultPtr = std::shared_ptr<ZVArtworkSearchResult>;

// Where a candidate came from; also the order of the tagger's source rows.
enum ZVArtworkSourceNumber : int {
    ZVArtworkSourceStore = 0,
    ZVArtworkSourceDiscogs = 1,
    ZVArtworkSourceLastFm = 2,
    ZVArtworkSourceRetailer = 3,
};

// One cover candidate found by an artwork search. Made on a search thread and handed to the
// main thread whole; from then on only the main thread touches it (the tagger sets its image
// there once it has loaded).
class ZVArtworkSearchResult
{
public:
    ZVArtworkSearchResult() = default;
    ZVArtworkSearchResult(const QUrl &imageURL, const QSizeF &size);

    QImage image() const { return _image; }
    void setImage(const QImage &image) { _image = image; }
    // True once the tagger has set the image it loaded from imageURL (not the picture shown
    // for a failed load): only such a candidate can be written into a file.
    bool hasLoadedImage() const { return _hasLoadedImage; }
    void setHasLoadedImage(bool loaded) { _hasLoadedImage = loaded; }
    QString name() const { return _name; }
    void setName(const QString &name) { _name = name; }
    QString artist() const { return _artist; }
    void setArtist(const QString &artist) { _artist = artist; }
    int source() const { return _source; }
    void setSource(int source) { _source = source; }
    QUrl imageURL() const { return _imageURL; }
    void setImageURL(const QUrl &url) { _imageURL = url; }
    // The size the service announced, in pixels; when it announced none (zero) and the image
    // has been set, the image's own size.
    QSizeF imageSize() const;
    void setImageSize(const QSizeF &size);
    bool isExactMatch() const { return _isExactMatch; }
    void setIsExactMatch(bool exact) { _isExactMatch = exact; }

    // Orderings, each -1 (the receiver first), 0 or 1 (the other first).
    // Exact matches first.
    int compareRelevance(const ZVArtworkSearchResult &other) const;
    // Lower source numbers first.
    int compareSource(const ZVArtworkSearchResult &other) const;
    // Larger images first: wider first, then taller; 0 only for equal sizes, so that the
    // order is strict and the same whatever order the candidates came in.
    int compareImageSize(const ZVArtworkSearchResult &other) const;

private:
    QImage _image;
    bool _hasLoadedImage = false;
    QString _name;
    QString _artist;
    int _source = ZVArtworkSourceStore;
    QUrl _imageURL;
    QSizeF _imageSize{0, 0};
    bool _isExactMatch = false;
};

Q_DECLARE_METATYPE(ZVArtworkSearchResultPtr)
