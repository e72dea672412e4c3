#pragma once

#include "ZVController.h"
#include "ZVTableViewDelegate.h"

#include "ZVModelTypes.h"
#include "foundation/NotificationCenter.h"

#include "ZVTableView.h"
#include "ui/ArrayController.h"

#include <QList>
#include <QMenu>
#include <QPointer>

class ZVTrackNumberCell;

// The list of store tracks that the catalogue pages and the release and chart panes embed: an
// item table over the tracks with links to their releases and labels, a buy button per row
// (a click adds the track to the default crate, its menu to any crate), tooltips, and marks
// (played, playing, in a crate, of interest) kept current as playback, the crates and the
// of-interest rules change. Playing, queueing, dragging and copying rows are the table's own.
// Main thread only.
class ZVTracksController : public ZVController, public ZVTableViewDelegate
{
    Q_OBJECT

public:
    // Column identifiers.
    static inline const QString kPlayedStatusColumn = QStringLiteral("Played Status");
    static inline const QString kTrackNumberColumn = QStringLiteral("Track Number");
    static inline const QString kTrackNameColumn = QStringLiteral("Track Name");
    static inline const QString kArtistRemixerColumn = QStringLiteral("Artist / Remixer");
    static inline const QString kArtistColumn = QStringLiteral("Artist");
    static inline const QString kRemixerColumn = QStringLiteral("Remixer");
    static inline const QString kReleaseNameColumn = QStringLiteral("Release Name");
    static inline const QString kLabelColumn = QStringLiteral("Label");
    static inline const QString kReleasedPriceColumn = QStringLiteral("Released / Price");
    static inline const QString kFlagsColumn = QStringLiteral("Flags");
    static inline const QString kBuyColumn = QStringLiteral("Buy");
    static inline const QString kAlbumArtworkColumn = QStringLiteral("Album Artwork");

    explicit ZVTracksController(QObject *parent = nullptr);
    ~ZVTracksController() override;

    // Replaces the rows (null entries are skipped) and shows the first row at the top.
    void setTracks(const QList<ZVTrackPtr> &tracks);
    // The "Track Number" column's number for the first row (1 unless a page of a ranked
    // list starts later).
    void setFirstTrackNumber(int number);
    // The rows as shown (sorted by the user's column choice).
    QList<ZVTrackPtr> tracks() const;
    void clear() override;

    // Selects the row of a track equal to this one (same class and identifier), scrolls to
    // it and, when asked, gives the table the focus; false, changing nothing, when the track
    // is not listed.
    bool selectTrack(const ZVTrackPtr &track, bool makeFirstResponder = true);
    void makeActive() override;

    void showReleaseImageColumn(bool show);
    void showTrackNumberColumn(bool show);

    ZVTableView *tracksTableView() const { return _tracksTableView; }
    zv::ArrayController *tracksController() const { return _tracksController; }
    QMenu *buyMenu() const { return _buyMenu; }
    QMenu *ofInterestContextMenu() const { return _ofInterestContextMenu; }

    // A track with the identifier of one of the rows.
    bool containsItem(const ZVObjectPtr &item) const override;
    // Selects the playing track when it is listed; otherwise hands the request on (the
    // application opens its release). Nothing without a current track.
    void showDetailsOfCurrentPlayingTrack(QObject *sender) override;

    // Row actions on the table's clicked row.
    void showRelease(QObject *sender);
    void showLabel(QObject *sender);
    // The track of the row: into the crate the action carries (a crate menu entry), else
    // into the default crate, without a notice.
    void buyTrack(int row, const QVariant &crate = {});
    // Opens the tracks similar to each selected track.
    void echofindThisTrack(QObject *sender);
    // Rebuilds the buy menu for the track of the row: one entry per crate.
    void menuNeedsUpdate(QMenu *menu, int row);

    // Item-table delegate.
    QString tableToolTip(ZVTableView *table, const QString &columnIdentifier, int row) override;
    bool tableCellIsEnabled(ZVTableView *table, const QString &columnIdentifier, int row) override;
    void tableWillDisplayCell(ZVTableView *table, const QString &columnIdentifier,
                              int row) override;

    bool respondsToAction(const QString &action) const override;
    bool performAction(const QString &action, QObject *sender) override;

private:
    void awakeFromNib() override;
    void addColumns();
    ZVTrackPtr trackAtRow(int row) const;
    int arrangedRowOf(const ZVTrackPtr &track) const;
    void scrollRowToVisible(int row);
    void managedObjectContextDidChange(const zv::Notification &notification);

    QPointer<zv::ArrayController> _tracksController;
    QPointer<ZVTableView> _tracksTableView;
    QPointer<QMenu> _tableMenu;
    QPointer<QMenu> _ofInterestContextMenu;
    QPointer<QMenu> _buyMenu;
    ZVTrackNumberCell *_trackNumberCell = nullptr;
    QList<zv::ObserverToken> _observers;
};
