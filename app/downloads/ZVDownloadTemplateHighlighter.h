#pragma once

#include <QColor>
#include <QSyntaxHighlighter>

class QTextDocument;

// Colours a naming template as it is typed: the recognised tokens green, then the faulty
// parts red over them (a faulty range that covers a token shows it red); the rest keeps the
// field's own text colour. Each line is parsed as one template.
class ZVDownloadTemplateHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    static inline const QColor kValidColour = QColor(35, 165, 0);
    static inline const QColor kErrorColour = QColor(220, 0, 0);

    explicit ZVDownloadTemplateHighlighter(QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;
};
