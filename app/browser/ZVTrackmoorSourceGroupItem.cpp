/*
 * Builds the store group of the source list once, in its constructor: the shared browser's row
 * first, then one row for each entry of a local table, in table order. Each table entry pairs a
 * name and an image with a factory for the page behind the row. The group's change signal is
 * passed on to the catalogue rows.
 */
#include "ZVTrackmoorSourceGroupItem.h"

#include "BrowserResources.h"
#include "ZVBrowserController.h"
#include "ZVCatalogueSourceItem.h"
#include "ZVChartCatalogueController.h"
#include "ZVFeaturedController.h"
#include "ZVNewReleasesController.h"
#include "ZVTopDownloadsController.h"

#include "ImageNamed.h"
#include "ZVGenre.h"

#include <QCoreApplication>

namespace {

// The page class of a catalogue row; a genre row gets the same class, which reads the genre
// from its row.
template<class Page>
ZVCatalogueSourceItem::PageFactory pagesOf()
{
    // The page is created without a parent, so the caller of the factory has to take ownership.
    return [](const ZVGenrePtr &) -> ZVController * { return new Page; };
}

} // namespace

ZVTrackmoorSourceGroupItem::ZVTrackmoorSourceGroupItem()
{
    zvInitBrowserResources();
    setName(QStringLiteral("TRACKMOOR"));
    setIsGroupItem(true);
    setIsLeaf(false);
    setIsExpandable(false);
    setIsEditable(false);

    struct Catalogue
    {
        const char *name;
        const char *image;
        ZVCatalogueSourceItem::PageFactory pages;
    };
    // QT_TRANSLATE_NOOP only marks the names for translation; the lookup happens in the loop below
    // and has to use the same context string.
    const Catalogue catalogues[] = {
        {QT_TRANSLATE_NOOP("ZVTrackmoorSourceGroupItem", "Top Downloads"), "top_16",
         pagesOf<ZVTopDownloadsController>()},
        {QT_TRANSLATE_NOOP("ZVTrackmoorSourceGroupItem", "Featured"), "featured_16",
         pagesOf<ZVFeaturedController>()},
        {QT_TRANSLATE_NOOP("ZVTrackmoorSourceGroupItem", "New Releases"), "new_16",
         pagesOf<ZVNewReleasesController>()},
        {QT_TRANSLATE_NOOP("ZVTrackmoorSourceGroupItem", "Charts"), "charts_16",
         pagesOf<ZVChartCatalogueController>()},
    };

    QList<SourceItemPtr> children{ZVBrowserController::sharedInstance().sourceItem()};
    for (const Catalogue &catalogue : catalogues) {
        const QString name
            = QCoreApplication::translate("ZVTrackmoorSourceGroupItem", catalogue.name);
        auto item = std::make_shared<ZVCatalogueSourceItem>(name, catalogue.pages);
        item->setImage(zvImageNamed(QString::fromLatin1(catalogue.image)));
        _catalogueItems.append(item);
        children.append(item);
    }
    // The signal is connected only after this call, so a change reported while the children are
    // set does not refresh the new rows.
    setChildren(children);

    // A refresh of the group reaches the genre rows of every catalogue row.
    for (const std::shared_ptr<ZVCatalogueSourceItem> &item : std::as_const(_catalogueItems))
        connect(this, &SourceItem::childrenDidChange, item.get(), &SourceItem::refresh);
}
