/*
 * Offers the genre actions on a page of its own. Showing or hiding the hidden genres only writes a
 * default; the observers registered at wake-up then refresh the page's row, whoever made the
 * change. Hiding or unhiding a single genre goes through the catalogue controller's static
 * functions.
 */
#include "ZVGenreController.h"

#include "ZVCatalogueController.h"
#include "ZVCatalogueSourceItem.h"

#include "SourceItem.h"
#include "ZVView.h"

ZVGenreController::ZVGenreController(QObject *parent)
    : ZVController(parent)
{
    setView(new ZVView);
    awakeFromNib();
}

ZVGenreController::~ZVGenreController()
{
    // The observers' callbacks capture this, so they must be removed before the object goes.
    if (_defaults) {
        for (const zv::UserDefaults::ObserverToken token : _observers)
            _defaults->removeObserver(token);
    }
}

void ZVGenreController::awakeFromNib()
{
    ZVController::awakeFromNib();
    _defaults = &zv::UserDefaults::standard();
    for (const QString &key :
         {ZVCatalogueSourceItem::kGenresKey, ZVCatalogueSourceItem::kShowHiddenGenresKey}) {
        _observers.push_back(_defaults->addObserver(
            key,
            [this](const QString &, const QVariant &) {
                // The row is looked up at each change, and without one there is nothing to
                // refresh.
                if (const std::shared_ptr<SourceItem> row = sourceItem())
                    row->refresh();
            },
            this));
    }
}

void ZVGenreController::showHiddenGenres(QObject *)
{
    _defaults->setBool(true, ZVCatalogueSourceItem::kShowHiddenGenresKey);
}

void ZVGenreController::hideHiddenGenres(QObject *)
{
    _defaults->setBool(false, ZVCatalogueSourceItem::kShowHiddenGenresKey);
}

void ZVGenreController::hideGenre(QObject *sender)
{
    ZVCatalogueController::hideGenreOfSender(sourceItem(), sender);
}

void ZVGenreController::unhideGenre(QObject *sender)
{
    ZVCatalogueController::unhideGenreOfSender(sender);
}

bool ZVGenreController::respondsToAction(const QString &action) const
{
    return genreActions<ZVGenreController>().contains(action) || ZVController::respondsToAction(action);
}

bool ZVGenreController::performAction(const QString &action, QObject *sender)
{
    // The base class is tried only when the genre actions did not perform the action.
    return genreActions<ZVGenreController>().perform(*this, action, sender)
           || ZVController::performAction(action, sender);
}
