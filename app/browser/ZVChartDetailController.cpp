/*
 * Fills the header of a chart pane: the name, the details line, the cover and the buy button.
 * setChart() hands the chart to the base class, which comes back through the overridden hooks to
 * refill the header and show the cover.
 */
#include "ZVChartDetailController.h"

#include "ZVFormatting.h"
#include "ZVImage.h"
#include "ZVImageView.h"
#include "ZVTracksController.h"

ZVChartDetailController::ZVChartDetailController(QObject *parent)
    : ZVChartDetailPane(parent)
{
    build(false);
}

void ZVChartDetailController::setChart(const ZVChartPtr &chart)
{
    showObject(chart);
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
    // The two-argument arg() fills both places in one pass, so a "%2" inside the price text is
    // left as it is.
    return tr("Price: %1    Details: %2").arg(price, information);
}

void ZVChartDetailController::updateChartDetailView()
{
    const ZVChartPtr &chart = shown();
    // Without a chart the labels keep their last text.
    if (!chart)
        return;
    _nameLabel->setText(chart->name());
    const QString details = detailsText(*chart);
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
    // A 300 x 200 cover becomes 60 x 40, and a 30 x 30 one is enlarged to 60 x 60.
    if (image.size() != QSize(60, 60))
        shown = image.scaled(60, 60, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    _coverView->setImage(shown.copy());
}
