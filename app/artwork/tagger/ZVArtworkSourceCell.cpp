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
        indicator->setGeometry(spinnerFrame(frame));
        if (!indicator->isVisible())
            indicator->show();
        if (!indicator->isAnimating())
            QTimer::singleShot(0, indicator,
                               [indicator, source = QPointer<ZVArtworkSource>(source)] {
                                   if (source && source->isWorking())
                                       indicator->startAnimation();
                               });
        textArea.adjust(16, 0, -16, 0);
    }
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSizeF(ZVTheme::theme().primaryTextFontSize());
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QString text
        = painter.fontMetrics().elidedText(source->name(), Qt::ElideRight, textArea.width());
    painter.drawText(textArea.translated(0, -1), Qt::AlignCenter, text);
    painter.restore();
}
