#include "ZVStyledText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace {

const QChar kEllipsis(0x2026);

// One line laid out over the runs, unwrapped.
struct Layout
{
    explicit Layout(const QString &text, const QList<QTextLayout::FormatRange> &formats,
                    const QFont &font)
        : layout(text, font)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.setFormats(formats);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        line = layout.createLine();
        if (line.isValid())
            line.setLineWidth(1e6);
        layout.endLayout();
    }

    QTextLayout layout;
    QTextLine line;
};

} // namespace

void ZVStyledText::append(const QString &text, const QFont &font, const QColor &colour,
                          bool underline)
{
    if (text.isEmpty())
        return;
    // A run in the format of the one before only lengthens it: most lines are one run.
    if (!_formats.isEmpty()) {
        QTextLayout::FormatRange &last = _formats.last();
        if (last.format.font() == font && last.format.foreground().color() == colour
            && last.format.fontUnderline() == underline) {
            last.length += int(text.size());
            _text.append(text);
            return;
        }
    }
    QTextLayout::FormatRange range;
    range.start = int(_text.size());
    range.length = int(text.size());
    range.format.setFont(font);
    range.format.setForeground(colour);
    range.format.setFontUnderline(underline);
    _formats.append(range);
    _text.append(text);
}

void ZVStyledText::setUnderlined(bool underline)
{
    for (QTextLayout::FormatRange &range : _formats)
        range.format.setFontUnderline(underline);
}

QFont ZVStyledText::baseFont() const
{
    return _formats.isEmpty() ? QFont() : _formats.first().format.font();
}

QSizeF ZVStyledText::size() const
{
    if (_text.isEmpty()) {
        const QFontMetricsF metrics(baseFont());
        return QSizeF(0, std::ceil(metrics.height()));
    }
    if (_formats.size() == 1) {
        const QFontMetricsF metrics(baseFont());
        return QSizeF(std::ceil(metrics.horizontalAdvance(_text)), std::ceil(metrics.height()));
    }
    Layout layout(_text, _formats, baseFont());
    return QSizeF(std::ceil(layout.line.naturalTextWidth()), std::ceil(layout.line.height()));
}

void ZVStyledText::elide(qreal width, QString *text,
                         QList<QTextLayout::FormatRange> *formats) const
{
    *text = _text;
    *formats = _formats;
    if (_text.isEmpty())
        return;
    Layout full(_text, _formats, baseFont());
    if (full.line.naturalTextWidth() <= width)
        return;

    // Cut where the text plus an ellipsis in the format of the last kept character fits.
    auto formatAt = [&](int position) {
        for (const QTextLayout::FormatRange &range : _formats)
            if (position >= range.start && position < range.start + range.length)
                return range.format;
        return _formats.isEmpty() ? QTextCharFormat() : _formats.last().format;
    };
    // The ellipsis is measured in the font of the run where the text would be cut.
    const int estimate = full.line.xToCursor(width, QTextLine::CursorBetweenCharacters);
    const qreal ellipsisWidth
        = QFontMetricsF(formatAt(std::max(0, estimate - 1)).font()).horizontalAdvance(kEllipsis);
    int cut = full.line.xToCursor(std::max<qreal>(0, width - ellipsisWidth),
                                  QTextLine::CursorBetweenCharacters);
    // xToCursor answers the nearest boundary; step back while the prefix is too wide.
    while (cut > 0 && full.line.cursorToX(cut) + ellipsisWidth > width)
        --cut;
    // Never between the halves of a surrogate pair, nor right after blanks.
    if (cut > 0 && _text.at(cut - 1).isHighSurrogate())
        --cut;
    while (cut > 0 && _text.at(cut - 1).isSpace())
        --cut;

    const QTextCharFormat ellipsisFormat = cut > 0 ? formatAt(cut - 1) : formatAt(0);
    *text = _text.left(cut) + kEllipsis;
    formats->clear();
    for (const QTextLayout::FormatRange &range : _formats) {
        if (range.start >= cut)
            break;
        QTextLayout::FormatRange kept = range;
        kept.length = std::min(range.length, cut - range.start);
        formats->append(kept);
    }
    QTextLayout::FormatRange ellipsis;
    ellipsis.start = cut;
    ellipsis.length = 1;
    ellipsis.format = ellipsisFormat;
    formats->append(ellipsis);
}

QString ZVStyledText::elidedText(qreal width) const
{
    if (_formats.size() == 1)
        return QFontMetricsF(baseFont()).elidedText(_text, Qt::ElideRight, width);
    QString text;
    QList<QTextLayout::FormatRange> formats;
    elide(width, &text, &formats);
    return text;
}

void ZVStyledText::draw(QPainter &painter, const QRectF &rect) const
{
    if (_text.isEmpty() || rect.width() <= 0)
        return;
    if (_formats.size() == 1) {
        // One run: the font's own eliding and drawing, without a layout per line.
        const QTextCharFormat &format = _formats.first().format;
        QFont font = format.font();
        font.setUnderline(format.fontUnderline());
        const QFontMetricsF metrics(font);
        painter.save();
        painter.setFont(font);
        painter.setPen(format.foreground().color());
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.drawText(QPointF(rect.left(), rect.top() + metrics.ascent()),
                         metrics.elidedText(_text, Qt::ElideRight, rect.width()));
        painter.restore();
        return;
    }
    QString text;
    QList<QTextLayout::FormatRange> formats;
    elide(rect.width(), &text, &formats);
    Layout layout(text, formats, baseFont());
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    layout.layout.draw(&painter, rect.topLeft());
    painter.restore();
}

bool ZVStyledText::operator==(const ZVStyledText &other) const
{
    if (_text != other._text || _formats.size() != other._formats.size())
        return false;
    for (qsizetype i = 0; i < _formats.size(); ++i) {
        const QTextLayout::FormatRange &a = _formats.at(i), &b = other._formats.at(i);
        if (a.start != b.start || a.length != b.length || a.format != b.format)
            return false;
    }
    return true;
}
