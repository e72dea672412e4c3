#pragma once

#include "ui/ArrayController.h"

#include "ZVModelTypes.h"

#include <QString>
#include <QVariantList>

#include <memory>

// The store items a screen hands to the preview player: an array controller over them
// (tracks, releases or charts, or rows that lead to them through the prefix) with the rows
// to start from selected. play() and addToPlaylist() hand the provider to the installed
// player (ZVServices); the player keeps it as its current content. Main thread only.
class ZVPlayerContentProvider : public zv::ArrayController,
                                public std::enable_shared_from_this<ZVPlayerContentProvider>
{
    Q_OBJECT

public:
    // Over the rows of a list, with the selected row's item (found by identity) selected;
    // nothing is selected when it is not among them.
    static std::shared_ptr<ZVPlayerContentProvider> withTracks(const QVariantList &items,
                                                               const QVariant &selecting);
    // Over the items with the first selected.
    static std::shared_ptr<ZVPlayerContentProvider> withContent(const QVariantList &items);
    // Over the items with that one selected.
    static std::shared_ptr<ZVPlayerContentProvider> withContent(const QVariantList &items,
                                                                const QVariant &selecting);

    // The key path from a row to its playable item; "self" after creation.
    QString prefix() const { return _prefix; }
    void setPrefix(const QString &prefix) { _prefix = prefix; }
    // The playable item of an arranged row (through the prefix), or null.
    ZVItemPtr itemAt(qsizetype index) const;
    // The playable items of the selected rows, in row order.
    QList<ZVItemPtr> selectedItems() const;

    void play();
    void addToPlaylist();
    // "doubleClickOnItem" 0: play(); any other value: addToPlaylist().
    void handleDoubleClick(QObject *sender = nullptr);

    // The item that follows that one in the arranged rows (continuous playback); with null,
    // the first selected item. Null at the list's end and for an item no longer in it.
    ZVItemPtr nextContentAfter(const ZVObjectPtr &item) const;
    // The arranged position of the first row whose own identifier is that one (a store
    // object's, or a stored entry's "identifier"); -1 for none.
    qsizetype indexOfItemForIdentifier(qint64 identifier) const;

    static inline const QString kDoubleClickKey = QStringLiteral("doubleClickOnItem");

private:
    ZVPlayerContentProvider() = default;

    QString _prefix = QStringLiteral("self");
};
