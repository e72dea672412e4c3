#pragma once

#include "ZVController.h"

#include "foundation/UserDefaults.h"

#include <vector>

// A stand-alone page with the genre actions of the catalogue pages (the same implementation
// as ZVCatalogueController's). It refreshes its row whenever the stored genres or
// "showHiddenGenres" change. Nothing in the application creates one. Main thread only.
class ZVGenreController : public ZVController
{
    Q_OBJECT

public:
    explicit ZVGenreController(QObject *parent = nullptr);
    ~ZVGenreController() override;

    void showHiddenGenres(QObject *sender);
    void hideHiddenGenres(QObject *sender);
    void hideGenre(QObject *sender);
    void unhideGenre(QObject *sender);

    // The standard defaults, taken at wake-up.
    zv::UserDefaults *defaults() const { return _defaults; }

    bool respondsToAction(const QString &action) const override;
    bool performAction(const QString &action, QObject *sender) override;

protected:
    void awakeFromNib() override;

private:
    zv::UserDefaults *_defaults = nullptr;
    std::vector<zv::UserDefaults::ObserverToken> _observers;
};
