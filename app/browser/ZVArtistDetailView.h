#pragma once

#include "LFMArtist.h"
#include "ZVInterfacePointer.h"

#include <QImage>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class ZVArtistDetailView;
class ZVHyperlinkButton;
class ZVImageView;

// The receiver of the choice of a similar artist in the artist page's header.
class ZVArtistDetailViewDelegate
{
public:
    virtual ~ZVArtistDetailViewDelegate() = default;
    virtual void artistDetailViewDidSelectSimilarArtist(ZVArtistDetailView *view,
                                                        const LFMArtistPtr &artist)
        = 0;
};

// The artist page's header: the performer's picture (85 x 62, filled and cropped equally on
// both sides), its name in large type and, once Last.fm knows them, "Similar Artists: "
// followed by a link naming them ("A, B and C") that pops up a menu of them. The view lays
// out its subviews itself, on every resize too. Main thread only.
class ZVArtistDetailView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kImageWidth = 85;
    static constexpr int kImageHeight = 62;
    // What the name and the link leave free at the right edge.
    static constexpr int kRightMargin = 10;

    explicit ZVArtistDetailView(QWidget *parent = nullptr);

    QString name() const;
    void setName(const QString &name);
    QImage image() const;
    void setImage(const QImage &image);
    LFMArtistList similarArtists() const { return _similarArtists; }
    // An empty list hides the label and the link.
    void setSimilarArtists(const LFMArtistList &artists);
    ZVArtistDetailViewDelegate *delegate() const { return _delegate.get(); }
    void setDelegate(ZVArtistDetailViewDelegate *delegate) { _delegate.set(delegate); }

    // The link's action: pops up the menu of similar artists below the link.
    void showSimilarArtistsMenu();
    // The menu, one item per similar artist in list order (the caller owns it).
    QMenu *similarArtistsMenu(QWidget *parent) const;
    // A menu item's action: tells the delegate of the item's artist.
    void showArtist(QAction *item);

    void layoutSubviews();

    ZVImageView *imageView() const { return _imageView; }
    ZVHyperlinkButton *similarArtistsButton() const { return _similarArtistsButton; }
    QLabel *similarArtistsLabel() const { return _similarArtistsLabel; }
    QLabel *artistLabel() const { return _artistLabel; }

    // "A", "A and B", "A, B and C".
    static QString joinedNames(const QStringList &names);
    // The image scaled to cover size, the excess cut equally on both sides.
    static QImage filledAndCropped(const QImage &image, const QSize &size);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ZVInterfacePointer<ZVArtistDetailViewDelegate> _delegate;
    ZVImageView *_imageView = nullptr;
    ZVHyperlinkButton *_similarArtistsButton = nullptr;
    QLabel *_similarArtistsLabel = nullptr;
    QLabel *_artistLabel = nullptr;
    LFMArtistList _similarArtists;
    QImage _image;
};
