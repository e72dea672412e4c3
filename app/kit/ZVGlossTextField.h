#pragma once

#include <QLabel>

// A glossy black text field: a black rounded rectangle (radius 5) with a faint white gloss
// over its top half and a light line along its top edge, the text centred in white.
class ZVGlossTextField : public QLabel
{
    Q_OBJECT

public:
    explicit ZVGlossTextField(QWidget *parent = nullptr);
    explicit ZVGlossTextField(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
