/*
 * Gives a genre its own row and page, while the row's menu actions go to the page of the catalogue
 * row above it. Observing the defaults, making the page on demand and building the menu are
 * inherited; pageGenre() makes the inherited controller() ask the factory for this genre's page.
 */
#include "ZVCatalogueGenreSourceItem.h"

#include "BrowserResources.h"
#include "ZVActions.h"

#include "ImageNamed.h"
#include "ZVGenre.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>

ZVCatalogueGenreSourceItem::ZVCatalogueGenreSourceItem(const ZVGenrePtr &genre,
                                                       PageFactory pageFactory)
    : ZVCatalogueSourceItem(genre ? genre->name() : QString(), std::move(pageFactory))
    , _genre(genre)
{
    // Runs before hide() below, which looks up an image by name.
    zvInitBrowserResources();
    setIsGroupItem(false);
    setIsLeaf(true);
    setIsExpandable(false);
    setShowsStatus(true);
    setIsEditable(false);
    // A null genre counts as not hidden, just as it gives an empty name above.
    hide(genre && genre->isHidden());
}

void ZVCatalogueGenreSourceItem::hide(bool hidden)
{
    if (hidden) {
        setTextColour(QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
        setImage(zvImageNamed(QStringLiteral("genres_hidden_16")));
    } else {
        setTextColour(Qt::black);
        setImage(zvImageNamed(QStringLiteral("genres_16")));
    }
}

QList<SourceItemPtr> ZVCatalogueGenreSourceItem::children() const
{
    // The inherited version would list the stored genres again under each genre row.
    return {};
}

int ZVCatalogueGenreSourceItem::countOfChildren() const
{
    return 0;
}

QMenu *ZVCatalogueGenreSourceItem::contextMenu()
{
    if (!_catalogueItem)
        return nullptr;
    // The parent's page is asked for, so opening this menu does not make the genre's own page.
    ZVController *page = _catalogueItem->controller();
    if (_genre && _genre->isHidden()) {
        return menuWithAction(QCoreApplication::translate("ZVCatalogueGenreSourceItem", "Unhide"),
                              zv::actions::unhideGenre, page);
    }
    return menuWithAction(QCoreApplication::translate("ZVCatalogueGenreSourceItem", "Hide"),
                          zv::actions::hideGenre, page);
}

ZVGenrePtr ZVCatalogueGenreSourceItem::pageGenre() const
{
    return _genre;
}
