/*
 * Fills the release pane's header and reports when a complete release has been shown.
 * setReleaseInfo hands the release to showObject, and updateReleaseDetailView reads it back
 * through shown() to write the labels, the cover and the buy button. The two text builders are
 * static and work from the release alone.
 */
#include "ZVReleaseDetailController.h"

#include "ZVFormatting.h"
#include "ZVGenre.h"
#include "ZVImageView.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVTracksController.h"

ZVReleaseDetailController::ZVReleaseDetailController(QObject *parent)
    : ZVReleaseDetailPane(parent)
{
    build(true);
}

void ZVReleaseDetailController::setReleaseInfo(const ZVReleasePtr &release)
{
    showObject(release);
}

void ZVReleaseDetailController::selectPendingTrack()
{
    _tracksController->selectTrack(_selectedTrack, false);
}

void ZVReleaseDetailController::didShowCompleteObject()
{
    // A null delegate, or one without the release interface, makes the cast null and the report is
    // skipped.
    if (auto *loaded = dynamic_cast<ZVReleaseDetailControllerDelegate *>(delegate()))
        loaded->releaseDetailControllerDidLoadDetailsForRelease(this, shown());
}

QString ZVReleaseDetailController::artistsText(const ZVRelease &release)
{
    QString text = ZVPerformer::formatPerformers(release.performers(), QStringLiteral("Artist"));
    if (text.isEmpty())
        text = ZVPerformer::formatPerformers(release.performers(), QStringLiteral("Remixer"));
    return text.isEmpty() ? QString(QLatin1String("")) : tr("By %1").arg(text);
}

QString ZVReleaseDetailController::detailsText(const ZVRelease &release)
{
    // The date is turned to local time, so the day can move: 23:30 UTC on 4 March reads 05/03 two
    // hours further east.
    const QDateTime released = release.dateReleased();
    const QString date = released.isValid()
                             ? released.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"))
                             : QString();
    const ZVGenrePtr genre = release.genre();
    const ZVLabelPtr label = release.label();
    // One arg call with four strings fills the places in a single pass, so a label whose name
    // contains "%1" is shown as it stands.
    return tr("Released: %1    Genre: %2    Label: %3    Price: %4")
        .arg(date, genre ? genre->name() : QString(), label ? label->name() : QString(),
             zvPriceValue(release.price()));
}

void ZVReleaseDetailController::updateReleaseDetailView()
{
    const ZVReleasePtr &release = shown();
    if (!release)
        return;
    _nameLabel->setText(release->name());
    _nameLabel->setToolTip(release->name());
    _artistsLabel->setText(artistsText(*release));
    const QString details = detailsText(*release);
    _detailsLabel->setText(details);
    _detailsReflectionLabel->setText(details);
    loadCover(QStringLiteral("release"));
    updateBuyButton();
}

void ZVReleaseDetailController::showCover(const QImage &image)
{
    _coverView->setImage(image.copy());
}
