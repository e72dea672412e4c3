#pragma once

#include <QString>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace zv {
class UserDefaults;
}

// Two-way bindings of pane controls to user defaults: the control shows the key's value,
// a change by the user stores it, and a change of the key made elsewhere (any thread)
// updates the control on its own thread. A binding lasts as long as its control.
namespace ZVPreferenceBindings {

void bindCheckBox(QCheckBox *box, const QString &key, zv::UserDefaults &defaults);
// The key holds the "not" of the box (for a box that switches something off).
void bindInvertedCheckBox(QCheckBox *box, const QString &key, zv::UserDefaults &defaults);
void bindSpinBox(QSpinBox *box, const QString &key, zv::UserDefaults &defaults);
void bindDoubleSpinBox(QDoubleSpinBox *box, const QString &key, zv::UserDefaults &defaults);
// The selected item's data (an integer) is the key's value; a value no item has selects none.
void bindComboBoxTag(QComboBox *box, const QString &key, zv::UserDefaults &defaults);
// Stored when editing ends (Return or focus leaving), not at each key press.
void bindLineEdit(QLineEdit *field, const QString &key, zv::UserDefaults &defaults);

} // namespace ZVPreferenceBindings
