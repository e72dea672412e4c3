/*
 * Has the parser split a line into valid and faulty ranges, then turns each range into a character
 * format.
 */
#include "ZVDownloadTemplateHighlighter.h"

#include "ZVDownloadFileNamer.h"

#include <QTextCharFormat>

ZVDownloadTemplateHighlighter::ZVDownloadTemplateHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{}

void ZVDownloadTemplateHighlighter::highlightBlock(const QString &text)
{
    QList<ZVDownloadFileNamer::Range> valid;
    QList<ZVDownloadFileNamer::Range> errors;
    ZVDownloadFileNamer::parseString(text, nullptr, &valid, &errors);
    QTextCharFormat format;
    format.setForeground(kValidColour);
    for (const ZVDownloadFileNamer::Range &range : valid)
        setFormat(int(range.location), int(range.length), format);
    // Painted second because setFormat replaces the earlier colour: an error at 0 to 9 recolours a
    // token at 3 to 5.
    format.setForeground(kErrorColour);
    for (const ZVDownloadFileNamer::Range &range : errors)
        setFormat(int(range.location), int(range.length), format);
}
