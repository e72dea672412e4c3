// The widgets every preferences pane is built of: the fixed-size page, bound check boxes,
// pop-ups and fields, and the small hint text.

#include "ZVPreferencesPanes.h"

#include "ZVPreferencesController.h"

#include "ZVPreferenceBindings.h"

#include "foundation/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace preferencepanes {

// The groups have no parent until addWidget gives them to the pane; the returned pane has none, so
// the caller must place or delete it.
QWidget *makePane(const QList<QWidget *> &groups)
{
    auto *pane = new QWidget;
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(12);
    for (QWidget *group : groups)
        layout->addWidget(group);
    layout->addStretch(1);
    pane->setFixedWidth(kPaneWidth);
    // The height is measured once, after the groups are in the layout, so a group must be filled
    // before it is passed in.
    pane->setFixedHeight(pane->sizeHint().height());
    return pane;
}

QCheckBox *checkBox(const QString &title, const QString &key, zv::UserDefaults &defaults,
                    bool inverted)
{
    auto *box = new QCheckBox(title);
    if (inverted)
        ZVPreferenceBindings::bindInvertedCheckBox(box, key, defaults);
    else
        ZVPreferenceBindings::bindCheckBox(box, key, defaults);
    return box;
}

QComboBox *tagPopup(const QList<QPair<QString, int>> &items, const QString &key,
                    zv::UserDefaults &defaults)
{
    auto *box = new QComboBox;
    // The tag travels as the item's user data, apart from its row, so entries can be shown in any
    // order without changing what a tag stands for.
    for (const auto &[title, tag] : items)
        box->addItem(title, tag);
    ZVPreferenceBindings::bindComboBoxTag(box, key, defaults);
    return box;
}

QLineEdit *settingField(const QString &key, zv::UserDefaults &defaults,
                        const QString &placeholder)
{
    auto *field = new QLineEdit;
    field->setObjectName(key);
    field->setPlaceholderText(placeholder);
    ZVPreferenceBindings::bindLineEdit(field, key, defaults);
    return field;
}

QLabel *hintLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setOpenExternalLinks(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    QPalette palette = label->palette();
    // A label draws its text in the WindowText role. The muted colour is read once here, when the
    // label is made.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label->setPalette(palette);
    return label;
}

QImage scaledToFit(const QImage &image, int side)
{
    if (image.isNull())
        return image;
    // The box is square and the aspect ratio is kept: with side 64, a 400x200 image becomes
    // 128x64. Smaller images are enlarged, 32x32 to 128x128.
    return image.scaled(side * 2, side * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace preferencepanes
