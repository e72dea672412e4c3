#include "ZVTrackmoorSourceGroupItem.h"

#include "BrowserResources.h"
#include "ZVBrowserController.h"
#include "ZVCatalogueController.h"
#include "ZVCatalogueSourceItem.h"

#include "ImageNamed.h"
#include "ZVGenre.h"

#include <QCoreApplication>

namespace {

// The stand-in pages until the store's own lists arrive: the row's title, and the genre's
// name for a genre row.
ZVCatalogueSourceItem::PageFactory placeholderPages(const QString &title)
{
    return [title](const ZVGenrePtr &genre) -> ZVController * {
        if (!genre)
            return new ZVCatalogueController(title);
        return new ZVCatalogueController(QStringLiteral("%1: %2").arg(title, genre->name()));
    };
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
    };
    static const Catalogue catalogues[] = {
        {QT_TRANSLATE_NOOP("ZVTrackmoorSourceGroupItem", "Top Downloads"), "top_16"},
        {QT_TRANSLATE_NOOP("ZVTrackmoorSourceGroupItem", "Featured"), "featured_16"},
        {QT_TRANSLATE_NOOP("ZVTrackmoorSourceGroupItem", "New Releases"), "new_16"},
        {QT_TRANSLATE_NOOP("ZVTrackmoorSourceGroupItem", "Charts"), "charts_16"},
    };

    QList<SourceItemPtr> children{ZVBrowserController::sharedInstance().sourceItem()};
    for (const Catalogue &catalogue : catalogues) {
        const QString name
            = QCoreApplication::translate("ZVTrackmoorSourceGroupItem", catalogue.name);
        auto item = std::make_shared<ZVCatalogueSourceItem>(name, placeholderPages(name));
        item->setImage(zvImageNamed(QString::fromLatin1(catalogue.image)));
        _catalogueItems.append(item);
        children.append(item);
    }
    setChildren(children);

    // A refresh of the group reaches the genre rows of every catalogue row.
    for (const std::shared_ptr<ZVCatalogueSourceItem> &item : std::as_const(_catalogueItems))
        connect(this, &SourceItem::childrenDidChange, item.get(), &SourceItem::refresh);
}
