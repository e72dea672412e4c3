#pragma once

#include "ZVTableCell.h"

#include "ZVDownloadFileState.h"
#include "ZVModelTypes.h"

#include <QString>

#include <functional>
#include <optional>

class ZVDownload;

// The "Status" column of the Available and Re-Download tables: a coloured dot with "Ready",
// "Pending" or "Error: <message>", or while the file transfers a painted progress bar in the
// upper half of the row with the amount below it. The cell keeps no download: it reads the
// row's download from the model at each paint, so a download the list has dropped is never
// drawn. No widget is placed in a row. In the Downloaded table a row whose file is not here
// whole says so.
class ZVDownloadStatusCell : public ZVTableCell
{
    Q_OBJECT

public:
    using ZVTableCell::ZVTableCell;

    // What the cell draws for a download: an image by name, a text, a bar.
    struct Drawing
    {
        QString imageName;
        QString text;
        bool bar = false;
        bool indeterminate = false;
        double fraction = 0.0; // of the bar, 0...1
        QString progressText;  // below the bar
    };
    // file: what is known of a Downloaded row's file; none for the other lists' rows.
    static Drawing drawingFor(const ZVDownload &download,
                              std::optional<ZVDownloadFileState> file = std::nullopt);
    // The whole text of the cell (what the column may cut short); empty when it has none.
    static QString toolTipFor(const ZVDownload &download,
                              std::optional<ZVDownloadFileState> file = std::nullopt);

    // Where the cell learns what is known of a row's file (none: nothing).
    void setFileStateFor(std::function<ZVDownloadFileState(const ZVDownload &)> fileStateFor)
    {
        _fileStateFor = std::move(fileStateFor);
    }

    // "%.2f MB of %.2f MB - %.0f%% complete" in mebibytes.
    static QString progressString(double value, double maximum);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // The status text, or the progress below the bar.
    QString accessibleText(const QModelIndex &index) const override;

    // The three drawing steps, in the cell frame.
    static void drawImage(QPainter *painter, const QString &name, const QRectF &frame);
    static void drawString(QPainter *painter, const QString &text, const QRectF &frame,
                           const QFont &font, const QColor &colour);
    static void drawProgress(QPainter *painter, const Drawing &drawing, const QRectF &frame,
                             const QStyleOptionViewItem &option);

private:
    std::function<ZVDownloadFileState(const ZVDownload &)> _fileStateFor;
};
