/*
 * Stacks three category blocks above a total line and paints a background that depends on whether
 * the application is active. A new crate leads to updateBindings(), which composes the texts and
 * then calls layoutSubviews(); a resize repeats just the layout. The full total text is kept apart
 * from the field, which may show a shortened form, so that it can be fitted again at each new
 * width.
 */
#include "ZVCrateSummaryView.h"

#include "CratesResources.h"
#include "ZVCrateCategoryView.h"
#include "ZVCrateExtensions.h"

#include "ImageNamed.h"
#include "ZVFormatting.h"
#include "ZVGlossTextField.h"

#include "ui/Drawing.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

ZVCrateSummaryView::ZVCrateSummaryView(QWidget *parent)
    : QWidget(parent)
    , _tracksView(new ZVCrateCategoryView(this))
    , _releasesView(new ZVCrateCategoryView(this))
    , _chartsView(new ZVCrateCategoryView(this))
    , _totalView(new ZVGlossTextField(this))
    , _active(QGuiApplication::applicationState() == Qt::ApplicationActive)
{
    zvInitCratesResources();
    setObjectName(QStringLiteral("crateSummaryView"));
    _tracksView->setObjectName(QStringLiteral("tracksView"));
    _releasesView->setObjectName(QStringLiteral("releasesView"));
    _chartsView->setObjectName(QStringLiteral("chartsView"));
    _totalView->setObjectName(QStringLiteral("totalView"));
    _tracksView->setImage(zvImageNamed(QStringLiteral("tracks")));
    _releasesView->setImage(zvImageNamed(QStringLiteral("releases")));
    _chartsView->setImage(zvImageNamed(QStringLiteral("charts")));
    // The parts stay hidden until updateBindings() first has texts for them.
    for (QWidget *part :
         {static_cast<QWidget *>(_tracksView.data()), static_cast<QWidget *>(_releasesView.data()),
          static_cast<QWidget *>(_chartsView.data()), static_cast<QWidget *>(_totalView.data())})
        part->hide();
    // The signal reports changes only, so the initial state was read in the initialiser list.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                applicationActiveStateChanged(state == Qt::ApplicationActive);
            });
}

// Handing over the same crate again does nothing, so changed totals need a direct call to
// updateBindings(). A null crate given to a new view returns here as well and leaves the parts
// hidden.
void ZVCrateSummaryView::setCrate(const zv::ManagedObjectPtr &crate)
{
    if (crate == _crate)
        return;
    _crate = crate;
    Q_EMIT crateChanged();
    updateBindings();
}

void ZVCrateSummaryView::updateBindings()
{
    // The totals at once: each list read once, not once per figure.
    const ZVCrateExtensions::Totals totals
        = _crate ? ZVCrateExtensions::totals(*_crate) : ZVCrateExtensions::Totals();
    // Without a crate the captions stand with no figure behind them, which keeps that case apart
    // from a total of zero.
    auto text = [&](double price) { return _crate ? zvPriceValue(price) : QString(); };
    _tracksView->setText(tr("Tracks: %1").arg(text(totals.tracks)));
    _releasesView->setText(tr("Releases: %1").arg(text(totals.releases)));
    _chartsView->setText(tr("Charts: %1").arg(text(totals.charts)));
    _totalText = tr("Total: %1").arg(text(totals.total));
    for (QWidget *part :
         {static_cast<QWidget *>(_tracksView.data()), static_cast<QWidget *>(_releasesView.data()),
          static_cast<QWidget *>(_chartsView.data()), static_cast<QWidget *>(_totalView.data())})
        part->show();
    layoutSubviews();
}

ZVCrateSummaryView::Layout ZVCrateSummaryView::layoutForSize(const QSize &size)
{
    const int w = size.width();
    const int h = size.height();
    Layout layout;
    // The total line sits 10 above the bottom edge; the blocks share what is left above it.
    layout.total = QRect(10, h - 10 - 24, w - 20, 24);
    // The 44 is the total line's 34 plus the 10 above the first block; the 30 below is a gap of 10
    // after each block. When the blocks must shrink, a height of 244 leaves 200 and gives (200 -
    // 30) / 3, rounded down to 56: the tops are 10, 76 and 142, and the last block with its gap
    // ends at 208, above the total at 210.
    const double space = double(h) - 44.0;
    const int blockHeight
        = space >= preferredCategoryHeight() ? 100 : int(std::floor((space - 30.0) / 3.0));
    int top = 10;
    for (QRect &block : layout.blocks) {
        // In a very low view the computed height turns negative, -5 at a height of 60, and is held
        // at 0 so that the rectangles stay valid.
        block = QRect(10, top, w - 20, qMax(0, blockHeight));
        top += qMax(0, blockHeight) + 10;
    }
    return layout;
}

void ZVCrateSummaryView::layoutSubviews()
{
    const Layout layout = layoutForSize(size());
    _totalView->setGeometry(layout.total);
    // Shortened on the left, so that the amount at the end stays readable. The width is held at 0
    // or more for very narrow views.
    _totalView->setText(_totalView->fontMetrics().elidedText(_totalText, Qt::ElideLeft,
                                                             qMax(0, layout.total.width() - 12)));
    _tracksView->setGeometry(layout.blocks[0]);
    _releasesView->setGeometry(layout.blocks[1]);
    _chartsView->setGeometry(layout.blocks[2]);
}

void ZVCrateSummaryView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

QColor ZVCrateSummaryView::backgroundColour() const
{
    return _active ? activeBackgroundColour() : inactiveBackgroundColour();
}

// Only the colour depends on this state, so a repaint is enough and the layout is left alone.
void ZVCrateSummaryView::applicationActiveStateChanged(bool active)
{
    _active = active;
    update();
}

void ZVCrateSummaryView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Only the exposed part is filled, but the line below is placed by the full rectangle, so it
    // stays at the view's top edge during partial repaints.
    painter.fillRect(event->rect(), backgroundColour());
    zv::drawEdgeLine(painter, rect(), Qt::TopEdge, Qt::black);
}
