/*
 * Shows a label's name, centred in grey, and repeats it as the page's status; it makes no store
 * requests.
 */
#include "ZVLabelStandInPage.h"

#include "ZVLabel.h"
#include "ZVView.h"

#include <QLabel>
#include <QVBoxLayout>

ZVLabelStandInPage::ZVLabelStandInPage(QObject *parent)
    : ZVLabelPage(parent)
{
    auto *view = new ZVView;
    auto *layout = new QVBoxLayout(view);
    _nameLabel = new QLabel(view);
    _nameLabel->setAlignment(Qt::AlignCenter);
    QFont font = _nameLabel->font();
    font.setPixelSize(18);
    font.setBold(true);
    _nameLabel->setFont(font);
    QPalette palette = _nameLabel->palette();
    palette.setColor(QPalette::WindowText, QColor(170, 170, 170));
    _nameLabel->setPalette(palette);
    layout->addWidget(_nameLabel);
    setView(view);
    // Called only once the view is set, so that the base class finds it in place.
    awakeFromNib();
}

void ZVLabelStandInPage::setLabel(const ZVLabelPtr &label)
{
    _label = label;
    // A null label gives an empty variant, name and status.
    setRepresentedObject(label ? zvObjectVariant(label) : QVariant());
    _nameLabel->setText(label ? label->name() : QString());
    setStatus(label ? label->name() : QString());
}

// Blanks the display only; label() still returns the last label set.
void ZVLabelStandInPage::clear()
{
    _nameLabel->clear();
    setStatus(QString());
}
