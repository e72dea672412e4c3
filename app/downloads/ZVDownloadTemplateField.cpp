/*
 * Makes a multi-line text editor behave as a field of one line, with a highlighter attached to its
 * document. Wrapping and scroll bars are off and the height is fixed to one line. Line ends are
 * kept out on two ways in: the Return and Enter keys, and pasted or dropped text.
 */
#include "ZVDownloadTemplateField.h"

#include "ZVDownloadTemplateHighlighter.h"

#include <QKeyEvent>
#include <QMimeData>

ZVDownloadTemplateField::ZVDownloadTemplateField(QWidget *parent)
    : QTextEdit(parent)
    , _highlighter(new ZVDownloadTemplateHighlighter(document()))
{
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(3);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ZVDownloadTemplateField::sizeHint() const
{
    // One line plus margin and frame at top and bottom: a 16 high font with a frame of 1 gives 16
    // + 6 + 2 = 24.
    const int height
        = fontMetrics().height() + 2 * int(document()->documentMargin()) + 2 * frameWidth();
    return {240, height};
}

QSize ZVDownloadTemplateField::minimumSizeHint() const
{
    return {60, sizeHint().height()};
}

void ZVDownloadTemplateField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // An ignored key event goes on to the parent widget, so a dialog can still react to
        // Return.
        event->ignore();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void ZVDownloadTemplateField::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText())
        return;
    QString text = source->text();
    // Line ends are removed, not replaced by a blank: "a", a line break and "b" become "ab".
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QChar::ParagraphSeparator);
    text.remove(QChar::LineSeparator);
    insertPlainText(text);
}
