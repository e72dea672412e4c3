#pragma once

#include "ThemedControls.h"

#include <QPushButton>

// A push button of the dark screens, drawn from the nine "standardbutton_*" slices: the
// disabled slices while disabled, the pressed ones while pressed, else the active ones; the
// title in bold 10-point white (the disabled text colour while disabled), centred in a
// band 18 points tall.
//
// Like the platform's button it can show an alternate title while it is on: when it is
// checked and its showsStateBy mask has the bit 4 (the "change grey" bit).
class ZVStandardButton : public QPushButton
{
    Q_OBJECT

public:
    static constexpr int kChangeGrayCellMask = 4;

    explicit ZVStandardButton(QWidget *parent = nullptr);
    explicit ZVStandardButton(const QString &title, QWidget *parent = nullptr);

    void setAlternateTitle(const QString &title);
    void setShowsStateBy(int mask);

    // The title shown now: the alternate one when on and the mask asks for it.
    QString currentTitle() const;
    ZVButtonImageState imageState() const;

    // The band of the bounds the title is centred in: height 18, centred (floored).
    static QRectF drawingRectForBounds(const QRectF &bounds);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _alternateTitle;
    int _showsStateBy = 0;
};
