/*
 * Draws a source's row: a background strip, its name, an optional note and a spinner while it
 * works. The spinner is a real widget on the viewport, kept per source in _spinners; paint
 * creates, places and starts it, and the source's isWorkingChanged signal stops and hides it
 * without waiting for a repaint.
 */
#include "ZVArtworkSourceCell.h"

#include "ArtworkTaggerResources.h"
#include "ZVArtworkSource.h"

#include "ImageNamed.h"
#include "ZVProgressIndicator.h"
#include "ZVTheme.h"
#include "ui/Drawing.h"

#include <QPainter>
#include <QTimer>

ZVArtworkSourceCell::ZVArtworkSourceCell(QObject *parent)
    : QObject(parent)
{
    zvInitArtworkTaggerResources();
}

QRect ZVArtworkSourceCell::spinnerFrame(const QRect &cellFrame)
{
    // right() is the last column inside the frame, hence the + 1. A 200 x 20 frame at 0, 0 puts
    // the spinner at 181, 2, leaving 3 points free at its right.
    return QRect(cellFrame.right() + 1 - 16 - 3, cellFrame.top() + (cellFrame.height() - 16) / 2,
                 16, 16);
}

ZVProgressIndicator *ZVArtworkSourceCell::spinnerForSource(ZVArtworkSource *source) const
{
    return _spinners.value(source).data();
}

ZVProgressIndicator *ZVArtworkSourceCell::spinner(ZVArtworkSource *source, QWidget *viewport)
{
    ZVProgressIndicator *indicator = _spinners.value(source).data();
    if (indicator)
        return indicator;
    indicator = new ZVProgressIndicator(viewport);
    indicator->setColour(Qt::white);
    indicator->setDisplayedWhenStopped(false);
    indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    _spinners.insert(source, indicator);
    // A source that stops working stops and takes away its spinner at once.
    connect(source, &ZVArtworkSource::isWorkingChanged, indicator, [indicator](bool working) {
        if (!working) {
            indicator->stopAnimation();
            indicator->hide();
        }
    });
    return indicator;
}

void ZVArtworkSourceCell::paint(QPainter &painter, const QRect &frame, ZVArtworkSource *source,
                                QWidget *viewport)
{
    // Loaded once, at the first paint, and shared by all cells from then on.
    static const QImage background
        = zvImageNamed(QStringLiteral("artwork_tagging_source_cell_bg.png"));
    if (!background.isNull())
        zv::drawThreePartImage(painter, QRectF(frame), background, background, background,
                               Qt::Horizontal);
    if (!source)
        return;
    QRect textArea = frame;
    if (source->isWorking() && viewport) {
        ZVProgressIndicator *indicator = spinner(source, viewport);
        // Placed anew at each paint while the source works, so the spinner follows a row that has
        // moved or changed size.
        indicator->setGeometry(spinnerFrame(frame));
        if (!indicator->isVisible())
            indicator->show();
        // The start is put off until control returns to the event loop, after this paint. By then
        // the source may have gone or stopped working, so both are checked again.
        if (!indicator->isAnimating())
            QTimer::singleShot(0, indicator,
                               [indicator, source = QPointer<ZVArtworkSource>(source)] {
                                   if (source && source->isWorking())
                                       indicator->startAnimation();
                               });
        // Both sides give up 16 points, though the spinner is only at the right, so that the name
        // stays centred.
        textArea.adjust(16, 0, -16, 0);
    }
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSizeF(ZVTheme::theme().primaryTextFontSize());
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::white);
    if (source->note().isEmpty()) {
        const QString text
            = painter.fontMetrics().elidedText(source->name(), Qt::ElideRight, textArea.width());
        painter.drawText(textArea.translated(0, -1), Qt::AlignCenter, text);
    } else {
        // The name, and beside it in plain grey why the service was not searched.
        QFont noteFont = font;
        noteFont.setBold(false);
        const QFontMetrics nameMetrics(font);
        const QFontMetrics noteMetrics(noteFont);
        const QString name = source->name() + QStringLiteral("  ");
        const int nameWidth = nameMetrics.horizontalAdvance(name);
        // Only the note is shortened; the name keeps its full width.
        const QString note = noteMetrics.elidedText(source->note(), Qt::ElideRight,
                                                    std::max(0, textArea.width() - nameWidth));
        const int width = nameWidth + noteMetrics.horizontalAdvance(note);
        QRect line = textArea.translated(0, -1);
        // Centres the two texts as one line: in 200 points, a name of 80 and a note of 60 leave
        // 60, so the name starts at 30 and the note at 110. A pair too wide starts at the left
        // edge.
        line.setLeft(textArea.left() + std::max(0, (textArea.width() - width) / 2));
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, name);
        line.setLeft(line.left() + nameWidth);
        painter.setFont(noteFont);
        painter.setPen(QColor(200, 200, 200));
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, note);
    }
    painter.restore();
}
