#include "ZVCatalogueController.h"

#include "ZVCatalogueGenreSourceItem.h"

#include "AppControllerInterface.h"
#include "ZVGenre.h"
#include "foundation/UserDefaults.h"

#include <QAction>

namespace {

// The genre row a menu entry names in its data, or none.
ZVCatalogueGenreSourceItem *genreItemOfSender(QObject *sender)
{
    const auto *entry = qobject_cast<QAction *>(sender);
    if (!entry)
        return nullptr;
    return qobject_cast<ZVCatalogueGenreSourceItem *>(entry->data().value<SourceItem *>());
}

qsizetype positionOf(const QList<SourceItemPtr> &items, const SourceItem *item)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).get() == item)
            return i;
    }
    return -1;
}

} // namespace

ZVCatalogueController::ZVCatalogueController(const QString &title, QObject *parent)
    : ZVPlaceholderController(title, parent)
{}

void ZVCatalogueController::showHiddenGenres(QObject *)
{
    zv::UserDefaults::standard().setBool(true, ZVCatalogueSourceItem::kShowHiddenGenresKey);
}

void ZVCatalogueController::hideHiddenGenres(QObject *)
{
    zv::UserDefaults::standard().setBool(false, ZVCatalogueSourceItem::kShowHiddenGenresKey);
}

void ZVCatalogueController::hideGenre(QObject *sender)
{
    const ZVCatalogueGenreSourceItem *genreItem = genreItemOfSender(sender);
    if (!genreItem || !genreItem->genre())
        return;
    const SourceItemPtr ownItem = sourceItem();
    const qsizetype position = ownItem ? positionOf(ownItem->children(), genreItem) : -1;

    if (!setGenreHidden(sender, true) || ZVCatalogueSourceItem::showsHiddenGenres())
        return;
    // The row went away. A row that was not listed here held no selection to move.
    AppControllerInterface *app = AppControllerInterface::shared();
    if (!app || position < 0)
        return;
    const QList<SourceItemPtr> children = ownItem->children();
    if (position < children.size())
        app->selectSourceListItem(children.at(position).get());
    else if (!children.isEmpty())
        app->selectSourceListItem(children.last().get());
    else
        app->selectSourceListItem(ownItem.get());
}

void ZVCatalogueController::unhideGenre(QObject *sender)
{
    setGenreHidden(sender, false);
}

bool ZVCatalogueController::setGenreHidden(QObject *sender, bool hidden)
{
    const ZVCatalogueGenreSourceItem *genreItem = genreItemOfSender(sender);
    if (!genreItem || !genreItem->genre())
        return false;
    std::optional<QList<ZVGenrePtr>> genres = ZVCatalogueSourceItem::storedGenres();
    if (!genres)
        return false;
    for (const ZVGenrePtr &genre : std::as_const(*genres)) {
        if (ZVObject::isEqual(genre, genreItem->genre())) {
            genre->setIsHidden(hidden);
            break;
        }
    }
    // Stored again even when nothing changed; the rows follow through the defaults.
    ZVCatalogueSourceItem::storeGenres(*genres);
    return true;
}

bool ZVCatalogueController::respondsToAction(const QString &action) const
{
    static const QStringList actions{QStringLiteral("showHiddenGenres:"),
                                     QStringLiteral("hideHiddenGenres:"),
                                     QStringLiteral("hideGenre:"), QStringLiteral("unhideGenre:")};
    return actions.contains(action) || ZVPlaceholderController::respondsToAction(action);
}

bool ZVCatalogueController::performAction(const QString &action, QObject *sender)
{
    if (action == QLatin1String("showHiddenGenres:"))
        showHiddenGenres(sender);
    else if (action == QLatin1String("hideHiddenGenres:"))
        hideHiddenGenres(sender);
    else if (action == QLatin1String("hideGenre:"))
        hideGenre(sender);
    else if (action == QLatin1String("unhideGenre:"))
        unhideGenre(sender);
    else
        return ZVPlaceholderController::performAction(action, sender);
    return true;
}
