/*
 * Lays out and draws one candidate row as one or two lines of text. nameArea and artistArea split
 * the same inset frame, and both decide by whether the artist is empty, so they must change
 * together. paint takes its areas from them and elides each text to its area's width.
 */
#include "ZVArtworkSearchResultCell.h"

#include "ZVTheme.h"

#include <QCoreApplication>
#include <QPainter>

QRect ZVArtworkSearchResultCell::nameArea(const QRect &frame, const ZVArtworkSearchResult &result)
{
    const QRect inset = frame.adjusted(5, 0, -5, 0);
    if (result.artist().isEmpty())
        return inset;
    return QRect(inset.left(), inset.top(), inset.width(), inset.height() / 2);
}

QRect ZVArtworkSearchResultCell::artistArea(const QRect &frame, const ZVArtworkSearchResult &result)
{
    if (result.artist().isEmpty())
        return {};
    const QRect inset = frame.adjusted(5, 0, -5, 0);
    const int half = inset.height() / 2;
    // The lower part takes the odd point: a 200 x 41 frame at 0, 0 gives the name 20 points of
    // height and the artist 21, starting at 19, one point up into the name's half.
    return QRect(inset.left() + 8, inset.top() + half - 1, inset.width() - 8,
                 inset.height() - half);
}

void ZVArtworkSearchResultCell::paint(QPainter &painter, const QRect &frame,
                                      const ZVArtworkSearchResult &result, bool highlighted)
{
    const ZVTheme &theme = ZVTheme::theme();
    painter.save();
    painter.setPen(highlighted ? theme.tableHighlightedTextColour()
                               : theme.tablePrimaryTextColour());
    const QRect name = nameArea(frame, result);
    // The font is set before its metrics are read; otherwise the text would be elided for another
    // font.
    painter.setFont(theme.primaryTextFont());
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(result.name(), Qt::ElideRight, name.width()));
    const QRect artist = artistArea(frame, result);
    if (!artist.isEmpty()) {
        painter.setFont(theme.secondaryTextFont());
        const QString text = QCoreApplication::translate("ZVArtworkSearchResultCell", "by %1")
                                 .arg(result.artist());
        painter.drawText(artist, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(text, Qt::ElideRight, artist.width()));
    }
    painter.restore();
}
