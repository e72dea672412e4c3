#include "ZVStyledText.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLine>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>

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

QFont drawnFont(const ZVStyledText::Run &run)
{
    QFont font = run.font;
    font.setUnderline(run.underline);
    return font;
}

// A line by value: its text and runs, and the width it is drawn into (-1: its measure).
struct LineKey
{
    QString text;
    QList<ZVStyledText::Run> runs;
    qreal width = -1;

    bool operator==(const LineKey &other) const = default;
};

size_t qHash(const LineKey &key, size_t seed = 0)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, key.text);
    for (const ZVStyledText::Run &run : key.runs) {
        seed = combine(seed, run.start);
        seed = combine(seed, run.length);
        seed = combine(seed, qHash(run.font));
        seed = combine(seed, run.colour.rgba());
        seed = combine(seed, run.underline);
    }
    return combine(seed, key.width);
}

// What lines cost to measure and lay out, kept for the main thread (the one that paints),
// bounded: past its limit a table starts over. A size costs a few bytes and a layout a few
// kilobytes (its glyphs and formats), so sizes are kept for many more lines than layouts,
// which need only outlast the paint of a few screens.
class LineCache
{
public:
    static LineCache *forThisThread()
    {
        static LineCache *cache = new LineCache; // lives for the process
        const QCoreApplication *application = QCoreApplication::instance();
        return application && QThread::currentThread() == application->thread() ? cache
                                                                                 : nullptr;
    }

    template<class Value, class Make>
    static Value find(QHash<LineKey, Value> &hash, qsizetype limit, LineKey &&key, Make make)
    {
        auto found = hash.constFind(key);
        if (found != hash.cend())
            return *found;
        if (hash.size() >= limit)
            hash.clear();
        return *hash.insert(std::move(key), make());
    }

    static constexpr qsizetype kMaxSizes = 8192;
    static constexpr qsizetype kMaxLayouts = 4096;
    QHash<LineKey, QSizeF> sizes;
    QHash<LineKey, std::shared_ptr<const Layout>> whole;
    QHash<LineKey, std::shared_ptr<const Layout>> truncated; // per width
};

} // namespace

void ZVStyledText::releaseKeptLines()
{
    if (LineCache *cache = LineCache::forThisThread()) {
        cache->sizes = {};
        cache->whole = {};
        cache->truncated = {};
    }
}

void ZVStyledText::append(const QString &text, const QFont &font, const QColor &colour,
                          bool underline)
{
    if (text.isEmpty())
        return;
    _formatsMade = false;
    _formats.clear();
    // A run in the format of the one before only lengthens it: most lines are one run.
    if (!_runs.isEmpty()) {
        Run &last = _runs.last();
        if (last.underline == underline && last.colour == colour && last.font == font) {
            last.length += int(text.size());
            _text.append(text);
            return;
        }
    }
    _runs.append({int(_text.size()), int(text.size()), font, colour, underline});
    _text.append(text);
}

const QList<QTextLayout::FormatRange> &ZVStyledText::formats() const
{
    if (!_formatsMade) {
        _formats.clear();
        _formats.reserve(_runs.size());
        for (const Run &run : _runs) {
            QTextLayout::FormatRange range;
            range.start = run.start;
            range.length = run.length;
            range.format.setFont(run.font);
            range.format.setForeground(run.colour);
            range.format.setFontUnderline(run.underline);
            _formats.append(range);
        }
        _formatsMade = true;
    }
    return _formats;
}

QFont ZVStyledText::baseFont() const
{
    return _runs.isEmpty() ? QFont() : drawnFont(_runs.first());
}

QSizeF ZVStyledText::measure() const
{
    if (_text.isEmpty()) {
        const QFontMetricsF metrics(baseFont());
        return QSizeF(0, std::ceil(metrics.height()));
    }
    if (_runs.size() == 1) {
        const QFontMetricsF metrics(baseFont());
        return QSizeF(std::ceil(metrics.horizontalAdvance(_text)), std::ceil(metrics.height()));
    }
    Layout layout(_text, formats(), baseFont());
    return QSizeF(std::ceil(layout.line.naturalTextWidth()), std::ceil(layout.line.height()));
}

// The whole line laid out, from the cache (made on the first call).
static std::shared_ptr<const Layout> wholeLayout(LineCache &cache, const ZVStyledText &text,
                                                 const QList<ZVStyledText::Run> &runs)
{
    return LineCache::find(cache.whole, LineCache::kMaxLayouts, LineKey{text.text(), runs}, [&] {
        return std::make_shared<const Layout>(text.text(), text.formats(), text.baseFont());
    });
}

QSizeF ZVStyledText::size() const
{
    LineCache *cache = LineCache::forThisThread();
    if (!cache || _text.isEmpty())
        return measure();
    return LineCache::find(cache->sizes, LineCache::kMaxSizes, LineKey{_text, _runs}, [&] {
        const QTextLine &line = wholeLayout(*cache, *this, _runs)->line;
        // A one-run line measures as the font does, trailing blanks included.
        const qreal width = _runs.size() == 1 ? line.horizontalAdvance() : line.naturalTextWidth();
        return QSizeF(std::ceil(width), std::ceil(line.height()));
    });
}

void ZVStyledText::elide(const QTextLine &full, qreal width, QString *text,
                         QList<QTextLayout::FormatRange> *formats) const
{
    const QList<QTextLayout::FormatRange> &ranges = this->formats();
    *text = _text;
    *formats = ranges;
    if (_text.isEmpty())
        return;
    if (full.naturalTextWidth() <= width)
        return;

    // Cut where the text plus an ellipsis in the format of the last kept character fits.
    auto formatAt = [&](int position) {
        for (const QTextLayout::FormatRange &range : ranges)
            if (position >= range.start && position < range.start + range.length)
                return range.format;
        return ranges.isEmpty() ? QTextCharFormat() : ranges.last().format;
    };
    // The ellipsis is measured in the font of the run where the text would be cut.
    const int estimate = full.xToCursor(width, QTextLine::CursorBetweenCharacters);
    const qreal ellipsisWidth
        = QFontMetricsF(formatAt(std::max(0, estimate - 1)).font()).horizontalAdvance(kEllipsis);
    int cut = full.xToCursor(std::max<qreal>(0, width - ellipsisWidth),
                             QTextLine::CursorBetweenCharacters);
    // xToCursor answers the nearest boundary; step back while the prefix is too wide.
    while (cut > 0 && full.cursorToX(cut) + ellipsisWidth > width)
        --cut;
    // Never between the halves of a surrogate pair, nor right after blanks.
    if (cut > 0 && _text.at(cut - 1).isHighSurrogate())
        --cut;
    while (cut > 0 && _text.at(cut - 1).isSpace())
        --cut;

    const QTextCharFormat ellipsisFormat = cut > 0 ? formatAt(cut - 1) : formatAt(0);
    *text = _text.left(cut) + kEllipsis;
    formats->clear();
    for (const QTextLayout::FormatRange &range : ranges) {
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
    if (_runs.size() == 1)
        return QFontMetricsF(baseFont()).elidedText(_text, Qt::ElideRight, width);
    QString text;
    QList<QTextLayout::FormatRange> formats;
    const Layout full(_text, this->formats(), baseFont());
    elide(full.line, width, &text, &formats);
    return text;
}

void ZVStyledText::draw(QPainter &painter, const QRectF &rect) const
{
    if (_text.isEmpty() || rect.width() <= 0)
        return;
    LineCache *cache = LineCache::forThisThread();
    if (!cache) {
        drawUncached(painter, rect);
        return;
    }
    // A line that fits is drawn from the layout it was measured with; a truncated one is
    // cut from it and laid out once per width.
    const bool fits = size().width() <= rect.width();
    const std::shared_ptr<const Layout> whole = wholeLayout(*cache, *this, _runs);
    std::shared_ptr<const Layout> layout = whole;
    if (!fits) {
        layout = LineCache::find(
            cache->truncated, LineCache::kMaxLayouts, LineKey{_text, _runs, rect.width()}, [&] {
                QString text;
                QList<QTextLayout::FormatRange> formats;
                if (_runs.size() == 1) {
                    text
                        = QFontMetricsF(baseFont()).elidedText(_text, Qt::ElideRight, rect.width());
                    formats = this->formats();
                    formats.first().length = int(text.size());
                } else {
                    elide(whole->line, rect.width(), &text, &formats);
                }
                return std::make_shared<const Layout>(text, formats, baseFont());
            });
    }
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    layout->layout.draw(&painter, rect.topLeft());
    painter.restore();
}

void ZVStyledText::drawUncached(QPainter &painter, const QRectF &rect) const
{
    if (_runs.size() == 1) {
        // One run: the font's own eliding and drawing, without a layout.
        const Run &run = _runs.first();
        const QFont font = drawnFont(run);
        const QFontMetricsF metrics(font);
        painter.save();
        painter.setFont(font);
        painter.setPen(run.colour);
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.drawText(QPointF(rect.left(), rect.top() + metrics.ascent()),
                         metrics.elidedText(_text, Qt::ElideRight, rect.width()));
        painter.restore();
        return;
    }
    QString text;
    QList<QTextLayout::FormatRange> formats;
    const Layout full(_text, this->formats(), baseFont());
    elide(full.line, rect.width(), &text, &formats);
    const Layout layout(text, formats, baseFont());
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    layout.layout.draw(&painter, rect.topLeft());
    painter.restore();
}

bool ZVStyledText::operator==(const ZVStyledText &other) const
{
    return _text == other._text && _runs == other._runs;
}
