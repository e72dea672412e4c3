/*
 * Fits long names into tight places by two measures: drawn width for menu items, UTF-8 bytes for
 * file names. A menu item keeps its whole title in a dynamic property, which is read back later;
 * the file name function leaves the cutting to the byte-limited one.
 */
#include "NamesInPlace.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>

namespace {

constexpr qsizetype kFileNameBytes = 255;
const char *const kWholeTitleProperty = "zvWholeTitle";

} // namespace

void zvSetMenuItemName(QAction *item, const QString &format, const QString &name)
{
    if (!item)
        return;
    const QFontMetrics metrics(QApplication::font("QMenu"));
    QString shown = metrics.elidedText(name, Qt::ElideMiddle, kMenuNameWidth);
    const bool elided = shown != name;
    // Doubled only after eliding and comparing: the cut can't split a "&&", and "R&B" shown whole
    // as "R&&B" doesn't count as elided.
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    item->setText(format.arg(shown));
    item->setToolTip(elided ? format.arg(name) : QString());
    item->setProperty(kWholeTitleProperty, elided ? format.arg(name) : QString());
}

QString zvWholeMenuItemTitle(const QAction *item)
{
    return item ? item->property(kWholeTitleProperty).toString() : QString();
}

QString zvTextWithinBytes(const QString &text, qsizetype maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return text;
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A surrogate pair is one character.
        const qsizetype units = text.at(end).isHighSurrogate() && end + 1 < text.size()
                                        && text.at(end + 1).isLowSurrogate()
                                    ? 2
                                    : 1;
        // Measured per character: "aé" within 2 bytes gives "a", since "é" needs 2 more.
        const qsizetype size = text.mid(end, units).toUtf8().size();
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        end += units;
    }
    return text.left(end);
}

QString zvFileNameWithinLimit(const QString &name, const QString &suffix)
{
    const QString ending = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    const qsizetype room = kFileNameBytes - ending.toUtf8().size();
    if (name.toUtf8().size() <= room)
        return name + ending;
    // Trimming drops a space left before the suffix by the cut; names that fit keep theirs.
    return zvTextWithinBytes(name, room).trimmed() + ending;
}
