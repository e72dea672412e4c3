#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>

class QPainter;
class QWidget;
class ZVArtworkSource;
class ZVProgressIndicator;

// Draws a source row: the source-row background stretched over the row, the name in bold
// white, centred; while the source works, its spinner sits at the right of the row (16
// points, 3 points in from the edge) and the text keeps to the middle. The spinners are
// children of the outline's viewport, one per source, and go when the source stops.
class ZVArtworkSourceCell : public QObject
{
    Q_OBJECT

public:
    explicit ZVArtworkSourceCell(QObject *parent = nullptr);

    void paint(QPainter &painter, const QRect &frame, ZVArtworkSource *source, QWidget *viewport);
    // The spinner of a source, or null when none has been made.
    ZVProgressIndicator *spinnerForSource(ZVArtworkSource *source) const;
    static QRect spinnerFrame(const QRect &cellFrame);

private:
    ZVProgressIndicator *spinner(ZVArtworkSource *source, QWidget *viewport);

    QHash<ZVArtworkSource *, QPointer<ZVProgressIndicator>> _spinners;
};
