/*
 * Draws a text button whose underline depends on a single flag, _highlighted. Enter and leave
 * events set it directly, while updateTrackingAreas() works it out afresh from the cursor position
 * when the button's geometry, visibility or window activation changes. Each of these goes through
 * setHighlighted(), which schedules the repaint.
 */
#include "ZVHyperlinkButton.h"

#include "ThemedControls.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

ZVHyperlinkButton::ZVHyperlinkButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

ZVHyperlinkButton::ZVHyperlinkButton(const QString &title, QWidget *parent)
    : ZVHyperlinkButton(parent)
{
    setText(title);
}

void ZVHyperlinkButton::setTextColour(const QColor &colour)
{
    _textColour = colour;
    update();
}

void ZVHyperlinkButton::setAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
    update();
}

QFont ZVHyperlinkButton::titleFont() const
{
    QFont font = this->font();
    font.setUnderline(_highlighted);
    return font;
}

QSize ZVHyperlinkButton::sizeHint() const
{
    // Measured with the plain font rather than titleFont(), so hovering cannot change the hint and
    // disturb the layout. A title 100 wide asks for 102.
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 2, metrics.height());
}

void ZVHyperlinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFont font = titleFont();
    painter.setFont(font);
    painter.setPen(_textColour);
    const QFontMetrics metrics(font);
    // Vertical centring is added here, so setAlignment() needs to give only the horizontal part.
    painter.drawText(rect(), int(_alignment | Qt::AlignVCenter) | Qt::TextSingleLine,
                     metrics.elidedText(text(), Qt::ElideRight, width()));
}

void ZVHyperlinkButton::updateTrackingAreas()
{
    // A hidden button keeps its flag as it was; showEvent() tests the pointer again once it
    // appears.
    if (!isVisible())
        return;
    setHighlighted(rect().contains(mapFromGlobal(QCursor::pos())));
}

void ZVHyperlinkButton::enterEvent(QEnterEvent *event)
{
    if (isEnabled() && zvIsInActiveWindow(this))
        setHighlighted(true);
    QAbstractButton::enterEvent(event);
}

void ZVHyperlinkButton::leaveEvent(QEvent *event)
{
    if (isEnabled())
        setHighlighted(false);
    QAbstractButton::leaveEvent(event);
}

bool ZVHyperlinkButton::event(QEvent *event)
{
    // Widgets inside a window learn of its activation through these two events.
    if (event->type() == QEvent::WindowActivate)
        updateTrackingAreas();
    else if (event->type() == QEvent::WindowDeactivate)
        setHighlighted(false);
    // The base class must still get the event, activation changes included: it dispatches to the
    // paint, enter, leave and geometry handlers of this class.
    return QAbstractButton::event(event);
}

void ZVHyperlinkButton::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    updateTrackingAreas();
}

void ZVHyperlinkButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    updateTrackingAreas();
}

void ZVHyperlinkButton::moveEvent(QMoveEvent *event)
{
    // The button can slide under or away from a resting pointer, so the flag is tested again
    // against the new position.
    QAbstractButton::moveEvent(event);
    updateTrackingAreas();
}

void ZVHyperlinkButton::setHighlighted(bool highlighted)
{
    // Repeated reports, such as an enter event after a tracking update has already highlighted the
    // button, cause no repaint.
    if (highlighted == _highlighted)
        return;
    _highlighted = highlighted;
    update();
}
