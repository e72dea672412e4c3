#pragma once

#include "ZVGlossTextField.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

// One block of the crate summary view: a square image at the top centre and, 5 below it, a
// glossy label across the full width whose text is cut at its head when too long.
class ZVCrateCategoryView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVCrateCategoryView(QWidget *parent = nullptr);

    ZVGlossTextField *label() const { return _label; }
    QLabel *image() const { return _image; }
    // The label's full text (shown cut at its head when it does not fit).
    void setText(const QString &text);
    QString text() const { return _text; }
    void setImage(const QImage &image);

    void layoutSubviews();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<ZVGlossTextField> _label;
    QPointer<QLabel> _image;
    QImage _picture;
    QString _text;
};
