#include "ZVChartDetailController.h"

#include "ZVCache.h"
#include "ZVChart.h"
#include "ZVChartAccessor.h"
#include "ZVFormatting.h"
#include "ZVImage.h"
#include "ZVImageView.h"
#include "ZVTracksController.h"

ZVChartDetailController::ZVChartDetailController(QObject *parent)
    : ZVItemDetailController(parent)
{
    build(false);
}

void ZVChartDetailController::setChart(const ZVChartPtr &chart)
{
    showObject(chart);
}

ZVTrackContainerPtr ZVChartDetailController::shownObject() const
{
    return _chart;
}

void ZVChartDetailController::setShownObject(const ZVTrackContainerPtr &object)
{
    _chart = std::dynamic_pointer_cast<ZVChart>(object);
}

ZVTrackContainerPtr ZVChartDetailController::cachedObject(const ZVTrackContainer &object) const
{
    return ZVCache::sharedInstance().objectForIdentifier<ZVChart>(object.identifier());
}

std::shared_ptr<ZVAccessor>
ZVChartDetailController::startDetailsRequest(const ZVTrackContainerPtr &object)
{
    auto accessor = std::make_shared<ZVChartAccessor>(this, true, true);
    accessor->chartDetails(std::dynamic_pointer_cast<ZVChart>(object));
    return accessor;
}

void ZVChartDetailController::selectPendingTrack()
{
    _tracksController->selectTrack(_selectedTrack, true);
}

QString ZVChartDetailController::detailsText(const ZVChart &chart)
{
    const QString price = zvPriceValue(chart.price());
    const QString information = chart.information();
    if (information.isEmpty())
        return tr("Price: %1").arg(price);
    return tr("Price: %1    Details: %2").arg(price, information);
}

void ZVChartDetailController::updateChartDetailView()
{
    if (!_chart)
        return;
    _nameLabel->setText(_chart->name());
    const QString details = detailsText(*_chart);
    _detailsLabel->setText(details);
    _detailsReflectionLabel->setText(details);
    loadCover(ZVImageChartRef);
    updateBuyButton();
}

void ZVChartDetailController::setImage(const QImage &image)
{
    if (image.isNull())
        return;
    QImage shown = image;
    if (image.size() != QSize(60, 60))
        shown = image.scaled(60, 60, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    _coverView->setImage(shown.copy());
}
