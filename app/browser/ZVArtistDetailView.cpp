/*
 * Draws the artist page's header and reports which similar artist was picked. The setters store
 * what they are given, update the subviews and have layoutSubviews place them by hand from the
 * view's size and their size hints. The similar artists feed both the link's text, through
 * joinedNames, and the menu, which is built anew from the stored list on each click. A triggered
 * item goes through showArtist to the delegate, which does the search or whatever else follows.
 */
#include "ZVArtistDetailView.h"

#include "NamesInPlace.h"
#include "ZVHyperlinkButton.h"
#include "ZVImageView.h"
#include "ZVTextStyle.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace {

// Both labels come from here: white text that can't be selected or clicked.
QLabel *makeField(QWidget *parent, int pixelSize)
{
    QLabel *field = zvTextLabel(parent, pixelSize, true, Qt::white);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setTextInteractionFlags(Qt::NoTextInteraction);
    return field;
}

} // namespace

ZVArtistDetailView::ZVArtistDetailView(QWidget *parent)
    : QWidget(parent)
{
    _imageView = new ZVImageView(this);
    _imageView->setGeometry(0, 0, kImageWidth, kImageHeight);
    // Hidden until the first setImage; the label and the link likewise wait for setSimilarArtists.
    _imageView->hide();
    _artistLabel = makeField(this, 22);
    _similarArtistsLabel = makeField(this, 11);
    // The trailing space is the gap before the link, which layoutSubviews puts right at the
    // label's end.
    _similarArtistsLabel->setText(tr("Similar Artists: "));
    _similarArtistsLabel->adjustSize();
    _similarArtistsLabel->hide();
    _similarArtistsButton = new ZVHyperlinkButton(this);
    _similarArtistsButton->setTextColour(Qt::white);
    _similarArtistsButton->setFont(zvBoldFont(_similarArtistsButton->font(), 11));
    _similarArtistsButton->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _similarArtistsButton->hide();
    connect(_similarArtistsButton, &QAbstractButton::clicked, this,
            &ZVArtistDetailView::showSimilarArtistsMenu);
}

QString ZVArtistDetailView::name() const
{
    return _artistLabel->text();
}

void ZVArtistDetailView::setName(const QString &name)
{
    _artistLabel->setText(name);
    layoutSubviews();
}

QImage ZVArtistDetailView::image() const
{
    return _image;
}

void ZVArtistDetailView::setImage(const QImage &image)
{
    // The uncropped picture is kept for image(); only the view gets the cropped copy. A null image
    // still shows the view, but empties it.
    _image = image;
    _imageView->show();
    _imageView->setImage(image.isNull() ? QImage()
                                        : filledAndCropped(image, QSize(kImageWidth, kImageHeight)));
    layoutSubviews();
}

void ZVArtistDetailView::setSimilarArtists(const LFMArtistList &artists)
{
    _similarArtists = artists;
    if (artists.isEmpty()) {
        _similarArtistsLabel->hide();
        _similarArtistsButton->hide();
        _similarArtistsButton->setText(QString());
        return;
    }
    QStringList names;
    for (const LFMArtistPtr &artist : artists)
        names.append(artist ? artist->name() : QString());
    _similarArtistsButton->setText(joinedNames(names));
    // Laid out before being shown, so the link appears at the width of its new text.
    layoutSubviews();
    _similarArtistsLabel->show();
    _similarArtistsButton->show();
}

QString ZVArtistDetailView::joinedNames(const QStringList &names)
{
    QString text;
    // The first name is tested before the last, so a single name stands alone without "and". For
    // A, B, C the text grows as "A", "A, B", "A, B and C".
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i == 0)
            text = names.at(i);
        else if (i == names.size() - 1)
            text += tr(" and %1").arg(names.at(i));
        else
            text += QStringLiteral(", %1").arg(names.at(i));
    }
    return text;
}

QImage ZVArtistDetailView::filledAndCropped(const QImage &image, const QSize &size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    // Scaled to cover the size, then cut. A 200 x 100 picture for 85 x 62 becomes 124 x 62; x is
    // (124 - 85) / 2 = 19, so 19 columns go on the left and 20 on the right, and y is 0.
    const QImage scaled
        = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const int x = (scaled.width() - size.width()) / 2;
    const int y = (scaled.height() - size.height()) / 2;
    return scaled.copy(x, y, size.width(), size.height());
}

QMenu *ZVArtistDetailView::similarArtistsMenu(QWidget *parent) const
{
    auto *menu = new QMenu(tr("Similar Artists"), parent);
    for (const LFMArtistPtr &artist : _similarArtists) {
        if (!artist)
            continue;
        QAction *item = menu->addAction(QString());
        zvSetMenuItemName(item, QStringLiteral("%1"), artist->name());
        // The item carries the artist itself, so an open menu keeps its meaning if
        // setSimilarArtists replaces the list meanwhile.
        item->setData(QVariant::fromValue(artist));
        // The method is const but showArtist is not, hence the cast. The view is also the
        // connection's context, so the connection ends with it.
        auto *self = const_cast<ZVArtistDetailView *>(this);
        connect(item, &QAction::triggered, self, [self, item] { self->showArtist(item); });
    }
    return menu;
}

void ZVArtistDetailView::showSimilarArtistsMenu()
{
    QMenu *menu = similarArtistsMenu(this);
    // popup returns at once, so the menu can't be deleted here; it deletes itself on closing, and
    // clicks don't pile up menus under the view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(_similarArtistsButton->mapToGlobal(QPoint(0, _similarArtistsButton->height())));
}

void ZVArtistDetailView::showArtist(QAction *item)
{
    // A null item, or one without an artist, yields a null artist, which is still passed on; the
    // receiver has to check.
    const LFMArtistPtr artist = item ? item->data().value<LFMArtistPtr>() : nullptr;
    if (ZVArtistDetailViewDelegate *target = delegate())
        target->artistDetailViewDidSelectSimilarArtist(this, artist);
}

void ZVArtistDetailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void ZVArtistDetailView::layoutSubviews()
{
    // floor rounds down below zero too, where integer division would round up: a height of 55
    // gives -3.5 and so -4, not -3.
    const int pictureY = int(std::floor((height() - kImageHeight) / 2.0));
    _imageView->setGeometry(0, pictureY, kImageWidth, kImageHeight);
    const int textX = kImageWidth + 10;
    // At a width of 300 the name may take 300 - 10 - 95 = 195 pixels; a view too narrow gives 0
    // and not a negative width.
    const int widest = std::max(0, width() - kRightMargin - textX);

    const QSize nameSize = _artistLabel->sizeHint();
    _artistLabel->setGeometry(textX, pictureY + 5, std::min(nameSize.width(), widest),
                              nameSize.height());

    const QSize labelSize = _similarArtistsLabel->sizeHint();
    // The line ends 5 pixels above the picture's bottom edge, as the name starts 5 below its top.
    const int lineY = pictureY + kImageHeight - 5 - labelSize.height();
    _similarArtistsLabel->setGeometry(textX, lineY, labelSize.width(), labelSize.height());
    const int linkX = textX + labelSize.width();
    const QSize linkSize = _similarArtistsButton->sizeHint();
    // The link is as wide as its text or the room left, whichever is less, and takes the label's
    // height so that the two sit on one line.
    _similarArtistsButton->setGeometry(linkX, lineY,
                                       std::min(linkSize.width(), std::max(0, width() - kRightMargin - linkX)),
                                       labelSize.height());
}
