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
    static const QStringList actions{QStringLiteral("showHiddenGenres:"),
                                     QStringLiteral("hideHiddenGenres:"),
                                     QStringLiteral("hideGenre:"), QStringLiteral("unhideGenre:")};
    return actions.contains(action) || ZVController::respondsToAction(action);
}

bool ZVGenreController::performAction(const QString &action, QObject *sender)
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
        return ZVController::performAction(action, sender);
    return true;
}
