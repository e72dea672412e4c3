#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>

// The font, bold at the pixel size.
inline QFont zvBoldFont(QFont font, int pixelSize)
{
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

// A plain-text label at the pixel size, bold or not, in the colour.
inline QLabel *zvTextLabel(QWidget *parent, int pixelSize, bool bold, const QColor &colour)
{
    auto *label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setTextFormat(Qt::PlainText);
    return label;
}
