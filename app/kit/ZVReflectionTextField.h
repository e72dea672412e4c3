#pragma once

#include <QLabel>

// A field that shows only a mirrored, fading copy of its own text (a reflection under a
// title): the text as a label draws it, turned upside down and faded over 80 % of the height.
class ZVReflectionTextField : public QLabel
{
    Q_OBJECT

public:
    explicit ZVReflectionTextField(QWidget *parent = nullptr);
    explicit ZVReflectionTextField(const QString &text, QWidget *parent = nullptr);

    // The reflection as drawn, at the widget's size.
    QImage reflection() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
