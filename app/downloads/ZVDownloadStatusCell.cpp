/*
 * Paints the status of a download straight into its table cell and gives the same status as text.
 * paint and accessibleText both take the download from the model index, ask for its file's state
 * if a function for that is set, and hand the two to drawingFor. That one place chooses between an
 * image with a text, a bar, or nothing; the drawing helpers only carry out the choice. A new
 * status therefore belongs in drawingFor, where tool tip, painting and accessible text all pick it
 * up.
 */
#include "ZVDownloadStatusCell.h"

#include "ImageNamed.h"
#include "KitFonts.h"
#include "ZVDownloader.h"
#include "ZVTableView.h"

#include "ZVDownload.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include <cmath>

namespace {

constexpr double kMebibyte = 1048576.0;
constexpr qreal kBarHeight = 12.0;
constexpr int kBarSteps = 1000;

QFont statusFont()
{
    return zvSystemFont(11.0, true);
}

QFont progressFont()
{
    return zvSystemFont(10.0);
}

// The list's palette draws no selection (its highlight is clear), so the bar takes the
// application's: the fill in the highlight colour over the base colour of the track, the
// fill darkened or lightened until the two contrast (3 to 1) whatever the theme.
QPalette barPalette(const QStyleOptionViewItem &option)
{
    QPalette palette = QApplication::palette(option.widget);
    const QColor track = palette.color(QPalette::Active, QPalette::Base);
    QColor fill = palette.color(QPalette::Active, QPalette::Highlight);
    // Relative luminance: each channel is made linear, then weighted by how bright it looks, from
    // 0 for black to 1 for white.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](qreal v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF())
               + 0.0722 * channel(c.blueF());
    };
    // Runs from 1 for equal colours to 1.05 / 0.05 = 21 for black against white; the order of the
    // two does not matter.
    const auto contrast = [&](const QColor &a, const QColor &b) {
        const qreal la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    const bool lightTrack = luminance(track) > 0.5;
    // Moves the fill away from the track, for ten steps at most so that the loop surely ends.
    // darker(125) divides the brightness by 1.25 each time, as in 200, 160, 128.
    for (int step = 0; step < 10 && contrast(fill, track) < 3.0; ++step)
        fill = lightTrack ? fill.darker(125) : fill.lighter(125);
    // All three groups get the same two colours, so the bar does not change when its window loses
    // the focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Highlight, fill);
        palette.setColor(group, QPalette::Base, track);
    }
    return palette;
}

} // namespace

QString ZVDownloadStatusCell::progressString(double value, double maximum)
{
    // A maximum of 0 gives 0 percent instead of a division by zero. With 1572864 of 3145728 bytes
    // the text reads "1.50 MB of 3.00 MB - 50% complete".
    const double percent = maximum > 0 ? value / maximum * 100.0 : 0.0;
    return tr("%1 MB of %2 MB - %3% complete")
        .arg(value / kMebibyte, 0, 'f', 2)
        .arg(maximum / kMebibyte, 0, 'f', 2)
        .arg(percent, 0, 'f', 0);
}

ZVDownloadStatusCell::Drawing
ZVDownloadStatusCell::drawingFor(const ZVDownload &download,
                                 std::optional<ZVDownloadFileState> file)
{
    Drawing drawing;
    // With a file state given, Ready is treated as Done and ends in the default branch, which
    // describes the file. Pending, Downloading and Failed look the same with or without one.
    const int status = download.status();
    // A Downloaded row is "ready" only in that no transfer of it is under way.
    switch (file && status == ZVDownloader::Ready ? ZVDownloader::Done : status) {
    case ZVDownloader::Ready:
        drawing.imageName = QStringLiteral("status_green");
        drawing.text = tr("Ready");
        break;
    case ZVDownloader::Pending:
        drawing.imageName = QStringLiteral("status_orange");
        drawing.text = tr("Pending");
        break;
    case ZVDownloader::Downloading: {
        // A transfer that has no progress yet counts as one of unknown length, so its bar shows
        // from the start.
        const ZVDownload::Progress progress
            = download.progress().value_or(ZVDownload::Progress{0.0, 1.0, true});
        if (progress.indeterminate) {
            // No announced length: the bar runs without an end and no amount is claimed.
            drawing.bar = true;
            drawing.indeterminate = true;
            break;
        }
        // Also true for 0 of 0. The drawing stays empty then, and the cell is left blank until the
        // status changes.
        if (progress.value >= progress.maximum)
            break; // full: nothing left to show
        drawing.bar = true;
        drawing.fraction = progress.maximum > 0 ? progress.value / progress.maximum : 0.0;
        // Before the first bytes arrive the bar stands alone, without an amount.
        if (progress.value > 0)
            drawing.progressText = progressString(progress.value, progress.maximum);
        break;
    }
    case ZVDownloader::Failed:
        drawing.imageName = QStringLiteral("status_red");
        drawing.text = tr("Error: %1").arg(download.message());
        break;
    default:
        // Done, or restored from the local store: nothing, unless the file is not here whole.
        switch (file.value_or(ZVDownloadFileState::Unknown)) {
        // This state sets a text but no image name; a missing or incomplete file gets the same red
        // image as a failed download.
        case ZVDownloadFileState::NotHere:
            drawing.text = tr("Not on this computer");
            break;
        case ZVDownloadFileState::Missing:
            drawing.imageName = QStringLiteral("status_red");
            drawing.text = tr("File missing");
            break;
        case ZVDownloadFileState::Incomplete:
            drawing.imageName = QStringLiteral("status_red");
            drawing.text = tr("File incomplete");
            break;
        // Unknown is also the fallback when no state was passed, so a finished download in the
        // other lists draws nothing.
        case ZVDownloadFileState::Unknown:
        case ZVDownloadFileState::Whole:
            break;
        }
        break;
    }
    return drawing;
}

// Uses the same drawing as the cell, so the two cannot differ. While a bar is shown the result is
// empty, because drawingFor puts the amount in progressText and not in text.
QString ZVDownloadStatusCell::toolTipFor(const ZVDownload &download,
                                        std::optional<ZVDownloadFileState> file)
{
    return drawingFor(download, file).text;
}

void ZVDownloadStatusCell::drawImage(QPainter *painter, const QString &name, const QRectF &frame)
{
    const QImage image = zvImageNamed(name);
    if (image.isNull())
        return;
    // The size in logical units: 32 pixels at a device pixel ratio of 2 take up 16. The floor
    // below keeps the top edge on a whole unit; in a frame 17 high at y 0, 0.5 + 1 = 1.5 becomes
    // 1.
    const QSizeF size = image.deviceIndependentSize();
    painter->drawImage(QRectF(frame.x() + 2.0,
                              std::floor(frame.y() + (frame.height() - size.height()) * 0.5 + 1.0),
                              size.width(), size.height()),
                       image);
}

void ZVDownloadStatusCell::drawString(QPainter *painter, const QString &text, const QRectF &frame,
                                      const QFont &font, const QColor &colour)
{
    const QFontMetricsF metrics(font);
    const qreal height = std::ceil(metrics.height());
    const QRectF rect(frame.x(), frame.y() + (frame.height() - height) * 0.5, frame.width(),
                      height);
    // The painter is shared with the cells drawn after this one, so font and pen are put back.
    painter->save();
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(text, Qt::ElideRight, rect.width()));
    painter->restore();
}

void ZVDownloadStatusCell::drawProgress(QPainter *painter, const Drawing &drawing,
                                        const QRectF &frame, const QStyleOptionViewItem &option)
{
    QStyleOptionProgressBar bar;
    // Centres the bar in the upper half, then moves it down by 2. In a frame 40 high that is (20 -
    // 12) / 2 + 2 = 6, so it covers 6 to 18 and stays clear of the text, which is centred in the
    // lower half from 20 on.
    bar.rect = QRectF(frame.x(), frame.y() + ((frame.height() * 0.5) - kBarHeight) * 0.5 + 2.0,
                      frame.width(), kBarHeight)
                   .toRect();
    bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    bar.direction = option.direction;
    bar.palette = barPalette(option);
    bar.fontMetrics = option.fontMetrics;
    bar.minimum = 0;
    // An indeterminate bar has no range.
    bar.maximum = drawing.indeterminate ? 0 : kBarSteps;
    bar.progress = drawing.indeterminate ? 0 : int(std::lround(drawing.fraction * kBarSteps));
    bar.textVisible = false;
    // The widget's own style comes first, so a style set on the table alone holds for the bar too.
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);

    if (drawing.progressText.isEmpty())
        return;
    const QFont font = progressFont();
    const QFontMetricsF metrics(font);
    const qreal height = std::ceil(metrics.height());
    // The text starts 2 in from the left and, being 5 narrower than the frame, ends 3 before its
    // right edge.
    const QRectF rect(frame.x() + 2.0,
                      frame.y() + frame.height() * 0.5 + ((frame.height() * 0.5) - height) * 0.5,
                      frame.width() - 5.0, height);
    painter->save();
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(drawing.progressText, Qt::ElideRight, rect.width()));
    painter->restore();
}

void ZVDownloadStatusCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const auto download
        = zv::archivableCast<ZVDownload>(index.data(ZVTableView::RowObjectRole));
    if (!download)
        return;
    // No state at all differs from Unknown: without the function a Ready download shows "Ready",
    // while with any state, even Unknown, it is drawn as finished.
    const Drawing drawing = drawingFor(
        *download, _fileStateFor ? std::optional(_fileStateFor(*download)) : std::nullopt);
    const QRectF frame = option.rect;
    if (drawing.bar) {
        drawProgress(painter, drawing, frame, option);
        return;
    }
    // Each image that drawingFor names comes with a text, so an empty text means an empty cell.
    if (drawing.text.isEmpty())
        return;
    drawImage(painter, drawing.imageName, frame);
    // The text starts 20 in to leave room for the image, which begins at 2.
    drawString(painter, drawing.text, frame.adjusted(20.0, 0, 0, 0), statusFont(), Qt::white);
}

QString ZVDownloadStatusCell::accessibleText(const QModelIndex &index) const
{
    const auto download
        = zv::archivableCast<ZVDownload>(index.data(ZVTableView::RowObjectRole));
    if (!download)
        return {};
    const Drawing drawing = drawingFor(
        *download, _fileStateFor ? std::optional(_fileStateFor(*download)) : std::nullopt);
    if (drawing.bar)
        return drawing.progressText.isEmpty() ? toolTipFor(*download) : drawing.progressText;
    return drawing.text;
}
