#pragma once

#include "ZVPlaceholderController.h"

#include <QString>

// The page of a catalogue or genre row. It answers the genre actions of the rows' context
// menus; the sender of each is the menu entry (a QAction) whose data holds the row
// (SourceItem *). The lists of the store's pages come later: for now the page shows its
// title only.
class ZVCatalogueController : public ZVPlaceholderController
{
    Q_OBJECT

public:
    explicit ZVCatalogueController(const QString &title, QObject *parent = nullptr);

    // Set the user default "showHiddenGenres" to true / false.
    void showHiddenGenres(QObject *sender);
    void hideHiddenGenres(QObject *sender);
    // Marks the sender's genre hidden in the stored genres. While hidden genres are not
    // shown its row goes away, and the selection moves to the row now at its place, else the
    // last genre row, else this page's own row.
    void hideGenre(QObject *sender);
    // Marks the sender's genre shown again in the stored genres; the selection stays.
    void unhideGenre(QObject *sender);

    // Responder: the four actions above ("showHiddenGenres:", ...) besides the base ones.
    bool respondsToAction(const QString &action) const override;
    bool performAction(const QString &action, QObject *sender) override;

private:
    static bool setGenreHidden(QObject *sender, bool hidden);
};
