/*
 * Paints a table cell from its model index: an image decoration if there is one, otherwise a
 * single line of text. For text, the value becomes a string, gets a vertically centred rectangle,
 * and is shortened to that rectangle's width before drawing. Font, colour, string and alignment
 * come from virtual methods, so a subclass can change one without repeating the painting.
 * Shortened strings are kept between paints in a mutable table, since painting is const.
 */
#include "ZVStandardTextCell.h"

#include "ZVTheme.h"

#include "ZVObject.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPainter>

#include <cmath>

QString ZVStandardTextCell::stringValue(const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::DisplayRole);
    if (auto object = zv::archivableCast<ZVObject>(value))
        return object->name();
    // Local time is taken before the date, as the day may differ: 23:30 UTC is already the next
    // day two hours further east.
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return QLocale().toString(value.toDateTime().toLocalTime().date(), QLocale::ShortFormat);
    return value.toString();
}

QFont ZVStandardTextCell::font() const
{
    return ZVTheme::theme().primaryTextFont();
}

QColor ZVStandardTextCell::textColour(bool highlighted) const
{
    const ZVTheme &theme = ZVTheme::theme();
    return highlighted ? theme.tableHighlightedTextColour() : theme.tablePrimaryTextColour();
}

Qt::Alignment ZVStandardTextCell::textAlignment(const QModelIndex &index) const
{
    // A model that gives no alignment yields 0 here, which paint turns into left.
    return index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
}

QRectF ZVStandardTextCell::drawingRect(const QRectF &frame, qreal textHeight)
{
    // The width shrinks by the same 2 points, so the right edge stays at the frame's.
    const qreal x = frame.x() + 2, w = frame.width() - 2;
    if (textHeight < frame.height())
        return QRectF(x, frame.y() + std::floor((frame.height() - textHeight) / 2), w,
                      textHeight);
    return QRectF(x, frame.y(), w, frame.height());
}

void ZVStandardTextCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.metaType() == QMetaType::fromType<QImage>()) {
        const QImage image = decoration.value<QImage>();
        // Size in points, not pixels: a 32-pixel image with device pixel ratio 2 is drawn 16 wide.
        const QSizeF size = image.deviceIndependentSize();
        const QRectF frame = option.rect;
        painter->drawImage(QRectF(std::floor(frame.center().x() - size.width() / 2),
                                  std::floor(frame.center().y() - size.height() / 2),
                                  size.width(), size.height()),
                           image);
        return;
    }
    const QString text = stringValue(index);
    if (text.isEmpty())
        return;
    const QFont textFont = font();
    const QFontMetricsF metrics(textFont);
    const QRectF rect = drawingRect(option.rect, std::ceil(metrics.height()));
    // Only the horizontal part is kept, because vertical centring is added below and must not mix
    // with a column's top or bottom flag.
    const Qt::Alignment alignment = textAlignment(index) & Qt::AlignHorizontal_Mask;
    painter->save();
    painter->setFont(textFont);
    painter->setPen(textColour(isHighlighted(option, index)));
    painter->drawText(rect, int(alignment ? alignment : Qt::AlignLeft) | Qt::AlignVCenter,
                      elidedText(text, textFont, rect.width()));
    painter->restore();
}

QString ZVStandardTextCell::elidedText(const QString &text, const QFont &font, qreal width) const
{
    // Bounded: a table of many distinct texts starts over rather than grow without end.
    constexpr qsizetype kMaxElidedEntries = 2048;
    const std::pair<QString, qreal> key{text, width};
    auto found = _elided.find(key);
    // The font is not part of the key but is compared here, so after a font change the entry is
    // replaced in place instead of a stale text being returned.
    if (found != _elided.end() && found->font == font)
        return found->text;
    const QString elided = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
    if (found != _elided.end()) {
        *found = {font, elided};
    } else {
        // Checked only when a new key is added; replacing an entry does not grow the table.
        if (_elided.size() >= kMaxElidedEntries)
            _elided.clear();
        _elided.insert(key, {font, elided});
    }
    return elided;
}
