#pragma once

#include "ZVItemDetailController.h"

#include "ZVRelease.h"
#include "ZVReleaseAccessor.h"

class ZVReleaseDetailController;

// Told by a release pane each time it has shown a complete release. A pane's task delegate
// that also derives from this class hears it.
class ZVReleaseDetailControllerDelegate
{
public:
    virtual ~ZVReleaseDetailControllerDelegate() = default;
    virtual void releaseDetailControllerDidLoadDetailsForRelease(ZVReleaseDetailController *pane,
                                                                 const ZVReleasePtr &release)
        = 0;
};

using ZVReleaseDetailPane
    = ZVItemDetailPane<ZVRelease, ZVReleaseAccessor, &ZVReleaseAccessor::releaseDetails>;

// The pane that shows a release: its name, artists, details line, cover and buy button
// above its tracks. Main thread only.
class ZVReleaseDetailController : public ZVReleaseDetailPane
{
    Q_OBJECT

public:
    explicit ZVReleaseDetailController(QObject *parent = nullptr);

    // Shows the release (a stub is completed from the cache or the store).
    void setReleaseInfo(const ZVReleasePtr &release);
    ZVReleasePtr releaseInfo() const { return shown(); }

    QLabel *artistsLabel() const { return _artistsLabel; }
    // Refills the header from the release.
    void updateReleaseDetailView();

    // "By %@" with the artists, else the remixers, else empty.
    static QString artistsText(const ZVRelease &release);
    // "Released: %@    Genre: %@    Label: %@    Price: %@"; missing fields are empty.
    static QString detailsText(const ZVRelease &release);

protected:
    void updateDetailView() override { updateReleaseDetailView(); }
    void selectPendingTrack() override;
    void didShowCompleteObject() override;
    QString crateEntityName() const override { return QStringLiteral("ReleaseInCrate"); }
    bool followsCratesOnlyOnScreen() const override { return true; }
    void showCover(const QImage &image) override;
};
