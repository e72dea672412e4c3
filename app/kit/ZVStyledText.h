#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QTextLayout>

class QPainter;
class QRectF;

// A line of text made of runs, each with its own font, colour and underline, as the link
// cells draw performer and label names. It is laid out with QTextLayout over format ranges,
// measured as one line, and drawn truncated at the tail across runs: the ellipsis takes the
// format of the run it follows.
//
// Cells build their lines at every paint, so what is costly is kept, by value: each line laid
// out once, measured from and drawn from that one layout wherever it fits, and per width the
// truncated line ready to draw, in a bounded cache of the painting thread keyed by the text and
// its runs (fonts, colours, underlines). A changed text, theme colour, font, width, selection
// or hover is another key, so nothing is ever stale.
class ZVStyledText
{
public:
    ZVStyledText() = default;

    // Appends a run.
    void append(const QString &text, const QFont &font, const QColor &colour,
                bool underline = false);

    QString text() const { return _text; }
    bool isEmpty() const { return _text.isEmpty(); }
    // The runs as format ranges (made on the first call).
    const QList<QTextLayout::FormatRange> &formats() const;
    // The font of the first run (the layout's base font), or the default font.
    QFont baseFont() const;

    // The size of the whole line, untruncated, in points: the natural width and the line
    // height of the tallest run.
    QSizeF size() const;

    // Draws the line at the rect's top-left, truncated at the tail to the rect's width.
    void draw(QPainter &painter, const QRectF &rect) const;
    // The text as drawn into the width (with "…" when truncated), for tests and tool tips.
    QString elidedText(qreal width) const;

    bool operator==(const ZVStyledText &other) const;

    // Empties the painting thread's kept sizes and layouts (called there when pages close: what
    // only they showed goes; lines still shown are laid out again at their next paint).
    static void releaseKeptLines();

    // One run: a stretch of the text in one font, colour and underline.
    struct Run
    {
        int start = 0;
        int length = 0;
        QFont font;
        QColor colour;
        bool underline = false;

        bool operator==(const Run &other) const = default;
    };

private:
    // The runs truncated to the width, from the whole line laid out: the text and its formats.
    void elide(const QTextLine &full, qreal width, QString *text,
               QList<QTextLayout::FormatRange> *formats) const;
    // Off the painting thread, where nothing is kept: measured and drawn by the font directly.
    QSizeF measure() const;
    void drawUncached(QPainter &painter, const QRectF &rect) const;

    QString _text;
    QList<Run> _runs;
    mutable QList<QTextLayout::FormatRange> _formats;
    mutable bool _formatsMade = false;
};
