#pragma once

#include "ZVModelTypes.h"
#include "ZVTableViewDelegate.h"

#include "ZVImageLoader.h"
#include "foundation/NotificationCenter.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QMenu;
class ZVPlaylist;
class ZVPlaylistTableView;

// The playlist's window: its rows in an item table (prefix "track") with the state, artwork,
// track, artists and buy columns, found by their identifiers. Keys, clicks, drags and menus
// act on the playlist; crate changes of the rows' tracks and new of-interest rules redraw
// it. The playlist makes it and owns it. Main thread only.
class ZVPlaylistWindow : public QWidget, public ZVTableViewDelegate, public ZVImageLoaderDelegate
{
    Q_OBJECT

public:
    // Column identifiers.
    static inline const QString kStateColumn = QStringLiteral("Played Status");
    static inline const QString kArtworkColumn = QStringLiteral("Album Artwork");
    static inline const QString kTrackColumn = QStringLiteral("Track Name / Mix Name");
    static inline const QString kArtistColumn = QStringLiteral("Artist / Remixer");
    static inline const QString kBuyColumn = QStringLiteral("Buy");
    static constexpr int kArtworkSize = 32;

    explicit ZVPlaylistWindow(ZVPlaylist &playlist, QWidget *parent = nullptr);
    ~ZVPlaylistWindow() override;

    ZVPlaylist &playlist() const { return _playlist; }
    ZVPlaylistTableView *tableView() const { return _tableView; }
    QMenu *ofInterestContextMenu() const { return _ofInterestContextMenu; }
    QMenu *buyMenu() const { return _buyMenu; }
    // Redraws of the table made for crate changes and new of-interest rules.
    int redrawCount() const { return _redrawCount; }

    void scrollSelectionToVisible();

    // Actions. The clicked row is the table's clicked row; "listen" and "showInfo" use the
    // first selected row, "echofindThisTrack" every selected row.
    void listen(QObject *sender = nullptr);
    void handleDoubleClick(QObject *sender = nullptr) { listen(sender); }
    void showRelease(QObject *sender = nullptr);
    void showLabel(QObject *sender = nullptr);
    void showInfo(QObject *sender = nullptr);
    void echofindThisTrack(QObject *sender = nullptr);
    // The buy button: adds the clicked row's track to the default crate, with a notice.
    // (An entry of the buy menu adds the track to the crate it names.)
    void buyTrack(QObject *sender = nullptr);
    // Fills the buy menu with the crates for the clicked row's track.
    void buyMenuNeedsUpdate();

    // ZVTableViewDelegate
    bool tableKeyDown(QKeyEvent *event, ZVTableView *table) override;
    bool tableRemoveSelectedItems(ZVTableView *table) override;
    bool tableShowInfo(QObject *sender) override;
    QString tableToolTip(ZVTableView *table, const QString &columnIdentifier, int row) override;
    bool tableCellIsEnabled(ZVTableView *table, const QString &columnIdentifier, int row) override;
    void tableWillDisplayCell(ZVTableView *table, const QString &columnIdentifier,
                              int row) override;

    // ZVImageLoaderDelegate
    void imageLoader(ZVImageLoader *loader, const QImage &image, const ZVObjectPtr &item) override;

private:
    void setupPlaylistTableView();
    ZVTrackPtr trackAtRow(int row) const;
    ZVTrackPtr firstSelectedTrack() const;
    void managedObjectContextDidChange(const zv::Notification &notification);
    void ofInterestMatchCriteriaDidChange();
    void redraw();

    ZVPlaylist &_playlist;
    ZVPlaylistTableView *_tableView;
    QMenu *_tableMenu;
    QMenu *_ofInterestContextMenu;
    QMenu *_buyMenu;
    int _buyMenuRow = -1;
    int _redrawCount = 0;
    // Artwork loads by track, kept after they end so that each track loads once.
    QHash<const ZVObject *, ZVImageLoaderPtr> _artworkLoads;
    QList<zv::ObserverToken> _observers;
};
