/*
 * Copies the application's font, setting its weight and a rounded pixel size of at least 1.
 */
#include "KitFonts.h"

#include <QGuiApplication>

QFont zvSystemFont(qreal size, bool bold)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(qMax(1, qRound(size)));
    font.setBold(bold);
    return font;
}
