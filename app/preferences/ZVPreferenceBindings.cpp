/*
 * Ties each control to one defaults key in both directions. A bind function first calls observe(),
 * which fills the control and registers for later changes, and only then connects the control's
 * signal that stores edits. That order, and the signal blocker during later updates, keep a value
 * read from the defaults from being written straight back. The defaults are captured by reference
 * and must outlive the controls.
 */
#include "ZVPreferenceBindings.h"

#include "foundation/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>

#include <functional>

namespace {

// Calls update on the widget's thread whenever the key changes, for as long as it lives.
void observe(QWidget *widget, const QString &key, zv::UserDefaults &defaults,
             std::function<void()> update)
{
    update();
    QPointer<QWidget> guard(widget);
    defaults.addObserver(
        key,
        [guard, update](const QString &, const QVariant &) {
            if (!guard)
                return;
            // Runs at once when the change came from the widget's own thread, otherwise it is
            // queued there; the widget may be gone by then, hence the second check of the guard.
            QMetaObject::invokeMethod(guard, [guard, update] {
                if (!guard)
                    return;
                const QSignalBlocker blocker(guard);
                update();
            });
        },
        widget);
}

} // namespace

namespace ZVPreferenceBindings {

void bindCheckBox(QCheckBox *box, const QString &key, zv::UserDefaults &defaults)
{
    observe(box, key, defaults,
            [box, key, &defaults] { box->setChecked(defaults.boolForKey(key)); });
    QObject::connect(box, &QCheckBox::toggled, box,
                     [key, &defaults](bool on) { defaults.setBool(on, key); });
}

void bindInvertedCheckBox(QCheckBox *box, const QString &key, zv::UserDefaults &defaults)
{
    observe(box, key, defaults,
            [box, key, &defaults] { box->setChecked(!defaults.boolForKey(key)); });
    QObject::connect(box, &QCheckBox::toggled, box,
                     [key, &defaults](bool on) { defaults.setBool(!on, key); });
}

// Set the box's range before binding. A stored 250 in a box with maximum 99 shows 99, while the
// key keeps 250 until the box changes.
void bindSpinBox(QSpinBox *box, const QString &key, zv::UserDefaults &defaults)
{
    observe(box, key, defaults,
            [box, key, &defaults] { box->setValue(int(defaults.integerForKey(key))); });
    QObject::connect(box, &QSpinBox::valueChanged, box,
                     [key, &defaults](int value) { defaults.setInteger(value, key); });
}

// The box also rounds to its decimals: with two, a stored 1.234 shows as 1.23 and the key stays as
// it was.
void bindDoubleSpinBox(QDoubleSpinBox *box, const QString &key, zv::UserDefaults &defaults)
{
    observe(box, key, defaults,
            [box, key, &defaults] { box->setValue(defaults.doubleForKey(key)); });
    QObject::connect(box, &QDoubleSpinBox::valueChanged, box,
                     [key, &defaults](double value) { defaults.setDouble(value, key); });
}

// Fill the items before binding, or the first lookup finds nothing and selects none.
void bindComboBoxTag(QComboBox *box, const QString &key, zv::UserDefaults &defaults)
{
    observe(box, key, defaults, [box, key, &defaults] {
        box->setCurrentIndex(box->findData(QVariant(int(defaults.integerForKey(key)))));
    });
    // activated comes only from a choice by the user, so selecting an item in code stores nothing.
    QObject::connect(box, &QComboBox::activated, box, [box, key, &defaults](int index) {
        const QVariant tag = box->itemData(index);
        if (tag.isValid())
            defaults.setInteger(tag.toInt(), key);
    });
}

void bindLineEdit(QLineEdit *field, const QString &key, zv::UserDefaults &defaults)
{
    observe(field, key, defaults, [field, key, &defaults] {
        // Text being typed is not overwritten by a change from elsewhere; a focused but unedited
        // field still follows the key.
        if (!field->hasFocus() || !field->isModified())
            field->setText(defaults.stringForKey(key));
    });
    QObject::connect(field, &QLineEdit::editingFinished, field, [field, key, &defaults] {
        // editingFinished can come twice, for Return and then for the focus leaving; the
        // comparison avoids storing the same text again.
        if (field->text() != defaults.stringForKey(key))
            defaults.setString(field->text(), key);
        field->setModified(false);
    });
}

} // namespace ZVPreferenceBindings
