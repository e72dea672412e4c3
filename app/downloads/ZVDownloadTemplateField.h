#pragma once

#include <QTextEdit>

class ZVDownloadTemplateHighlighter;

// A one-line field for a naming template that colours its tokens while the user types
// (a line edit cannot colour ranges). Return and Enter are left to the window (its default
// button), Tab moves the focus, and pasted line breaks are dropped, so the text stays one
// line.
class ZVDownloadTemplateField : public QTextEdit
{
    Q_OBJECT

public:
    explicit ZVDownloadTemplateField(QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    ZVDownloadTemplateHighlighter *highlighter() const { return _highlighter; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    ZVDownloadTemplateHighlighter *_highlighter;
};
