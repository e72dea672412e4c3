/*
 * Shows a crate's totals as a single centred label over a stretched background image. setCrate()
 * stores the crate, announces it and has updateBindings() compose the text, while painting and the
 * size hint draw on one image shared by all bars.
 */
#include "ZVCrateSummaryBar.h"

#include "CratesResources.h"
#include "ZVCrateExtensions.h"

#include "ImageNamed.h"
#include "ZVFormatting.h"
#include "ZVTheme.h"

#include "ui/Drawing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

// Loaded on first use and kept from then on. A null result is kept too, which is why the callers
// test for it.
const QImage &backgroundImage()
{
    static const QImage image = [] {
        zvInitCratesResources();
        return zvImageNamed(QStringLiteral("crate_summary_bar_bg.png"));
    }();
    return image;
}

} // namespace

ZVCrateSummaryBar::ZVCrateSummaryBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("crateSummaryBar"));
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("summaryLabel"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QFont font = ZVTheme::theme().primaryTextFont();
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #202020; background: transparent;"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 1, 8, 0);
    layout->addWidget(label);
    _summaryLabel = label;
}

QSize ZVCrateSummaryBar::sizeHint() const
{
    // Pixels are divided by the device pixel ratio to get the logical height: 40 pixels at ratio 2
    // make 20, which the minimum below raises to 22.
    const int height = backgroundImage().isNull()
                           ? 24
                           : int(backgroundImage().height() / backgroundImage().devicePixelRatio());
    return {QWidget::sizeHint().width(), qMax(height, 22)};
}

void ZVCrateSummaryBar::setCrate(const zv::ManagedObjectPtr &crate)
{
    _crate = crate;
    // Emitted before the label is updated, so a slot that reads the label here still finds the old
    // text.
    Q_EMIT crateChanged();
    updateBindings();
}

void ZVCrateSummaryBar::updateBindings()
{
    // The label can be replaced from outside, and the guarded pointer turns null when the label is
    // destroyed.
    if (!_summaryLabel)
        return;
    if (!_crate) {
        _summaryLabel->clear();
        return;
    }
    // The totals at once: each list read once, not once per figure.
    const ZVCrateExtensions::Totals totals = ZVCrateExtensions::totals(*_crate);
    // The five values go in through one call, so a percent sign within a value is not taken for a
    // placeholder.
    _summaryLabel->setText(
        tr("Tracks: %1    Releases: %2    Charts: %3    WAV Fee: %4    Total: %5")
            .arg(zvPriceValue(totals.tracks), zvPriceValue(totals.releases),
                 zvPriceValue(totals.charts), zvPriceValue(totals.wavFee),
                 zvPriceValue(totals.total)));
}

void ZVCrateSummaryBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    const QImage &image = backgroundImage();
    if (!image.isNull()) {
        const qreal height = image.height() / image.devicePixelRatio();
        // One image serves as both ends and middle. It is not squeezed below its own height: in a
        // bar 22 high, an image of 24 loses its lowest 2 to clipping.
        zv::drawThreePartImage(painter, QRectF(0, 0, bounds.width(), qMax(height, bounds.height())),
                               image, image, image, Qt::Horizontal);
    }
    zv::drawEdgeLine(painter, bounds, Qt::TopEdge, Qt::black);
}
