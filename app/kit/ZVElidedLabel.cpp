/*
 * Paints a label's text cut to its contents width and answers tool-tip requests with the whole
 * text. Painting and the tip both measure the text with the label's font metrics against
 * contentsRect(), so the tip follows what is drawn.
 */
#include "ZVElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

ZVElidedLabel::ZVElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QSize ZVElidedLabel::minimumSizeHint() const
{
    // QLabel's own minimum for unwrapped text is the full text width, which would stop a layout
    // from shrinking the label; only the width is replaced here.
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("Mm…")) + margins.left()
                     + margins.right(),
                 QLabel::minimumSizeHint().height());
}

bool ZVElidedLabel::isElided() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

void ZVElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

bool ZVElidedLabel::event(QEvent *event)
{
    // A tool tip set explicitly takes precedence and is left to QLabel.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (isElided())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}
