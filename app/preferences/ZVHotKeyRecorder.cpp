/*
 * Turns key presses in a read-only line edit into hot-key combinations, and combinations back into
 * readable text. A press is first claimed from the window's shortcuts in event(), then filtered in
 * keyPressEvent(), which gets a keysym from keysymForEvent(), stores the combination and emits
 * combinationRecorded. displayText() goes the opposite way, from keysym to Qt key to name, using
 * the same keysym table. Focus changes set the recording flag, which only affects the prompt that
 * updateText() shows.
 */
#include "ZVHotKeyRecorder.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace {

// Other modifier bits, such as the keypad one, are masked out, so a keypad key pressed alone
// counts as having no modifier.
constexpr Qt::KeyboardModifiers kRecordedModifiers
    = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;

// Keysyms of the keys that are not Latin-1 characters, with their Qt keys.
struct KeysymEntry
{
    int keysym;
    int qtKey;
};
// Searched in both directions, so each keysym and each Qt key must stay unique here: the first
// match wins.
constexpr KeysymEntry kKeysyms[] = {
    {0xff08, Qt::Key_Backspace}, {0xff09, Qt::Key_Tab},      {0xff0d, Qt::Key_Return},
    {0xff1b, Qt::Key_Escape},    {0xff50, Qt::Key_Home},     {0xff51, Qt::Key_Left},
    {0xff52, Qt::Key_Up},        {0xff53, Qt::Key_Right},    {0xff54, Qt::Key_Down},
    {0xff55, Qt::Key_PageUp},    {0xff56, Qt::Key_PageDown}, {0xff57, Qt::Key_End},
    {0xff63, Qt::Key_Insert},    {0xffff, Qt::Key_Delete},   {0xff8d, Qt::Key_Enter},
};

int qtKeyForKeysym(int keysym)
{
    // Qt's letter keys are the upper-case codes: keysym 0x70 (p) gives 0x50, which is Qt::Key_P.
    if (keysym >= 0x20 && keysym <= 0x7e)
        return QChar(keysym).toUpper().unicode();
    if (keysym >= 0xffbe && keysym <= 0xffc9) // F1 to F12
        return Qt::Key_F1 + (keysym - 0xffbe);
    for (const KeysymEntry &entry : kKeysyms) {
        if (entry.keysym == keysym)
            return entry.qtKey;
    }
    return 0;
}

bool isModifierKey(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt
           || key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_Super_L
           || key == Qt::Key_Super_R || key == Qt::Key_unknown;
}

} // namespace

ZVHotKeyRecorder::ZVHotKeyRecorder(QWidget *parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    setAlignment(Qt::AlignCenter);
    setContextMenuPolicy(Qt::NoContextMenu);
    setPlaceholderText(tr("Click to record shortcut"));
    setMinimumWidth(180);
}

void ZVHotKeyRecorder::setCombination(const zv::KeyCombination &combination)
{
    _combination = combination;
    updateText();
}

QString ZVHotKeyRecorder::displayText(const zv::KeyCombination &combination)
{
    if (!combination.isValid())
        return QString();
    const int key = qtKeyForKeysym(combination.keyCode);
    // A sequence of modifiers without a key ends in a plus sign ("Ctrl+Alt+"), so the key's name
    // can simply be appended.
    const QString modifiers
        = QKeySequence(int(combination.keyboardModifiers() & kRecordedModifiers))
              .toString(QKeySequence::NativeText);
    // A keysym with no Qt key here still gets a visible name, its hexadecimal value, so a valid
    // combination never reads as empty.
    QString name = key ? QKeySequence(key).toString(QKeySequence::NativeText)
                       : QStringLiteral("0x%1").arg(combination.keyCode, 0, 16);
    return modifiers + name;
}

int ZVHotKeyRecorder::keysymForEvent(const QKeyEvent *event)
{
    if (event->nativeVirtualKey() != 0) {
        int keysym = int(event->nativeVirtualKey());
        // Upper-case letter keysyms (with Shift) are kept as their lower-case key.
        if (keysym >= 'A' && keysym <= 'Z')
            keysym += 'a' - 'A';
        return keysym;
    }
    // Without a native key the result has the same form: Qt::Key_P (0x50) becomes 0x70, and
    // Qt::Key_F3 becomes 0xffbe + 2 = 0xffc0.
    const int key = event->key();
    if (key >= 0x20 && key <= 0x7e)
        return QChar(key).toLower().unicode();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return 0xffbe + (key - Qt::Key_F1);
    for (const KeysymEntry &entry : kKeysyms) {
        if (entry.qtKey == key)
            return entry.keysym;
    }
    return 0;
}

void ZVHotKeyRecorder::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & kRecordedModifiers;
    const int key = event->key();
    // A modifier going down is only the start of a combination; the old one stays until a real key
    // follows.
    if (isModifierKey(key)) {
        event->accept();
        return;
    }
    if (modifiers == Qt::NoModifier) {
        if (key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // clearFocus() leads to focusOutEvent(), which ends recording and puts back the text
            // of the unchanged combination.
            if (key == Qt::Key_Escape)
                clearFocus();
            QLineEdit::keyPressEvent(event);
            return;
        }
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            _combination = {};
            updateText();
            Q_EMIT combinationRecorded(_combination);
        }
        // A global hot key needs a modifier: a plain key would take it from every program.
        event->accept();
        return;
    }
    const int keysym = keysymForEvent(event);
    // Zero means the key has no keysym; the previous combination is kept and nothing is emitted.
    if (keysym <= 0) {
        event->accept();
        return;
    }
    _combination = zv::KeyCombination{keysym, int(modifiers)};
    // Only the prompt depends on this flag: while the field keeps the focus, another press records
    // again.
    _recording = false;
    updateText();
    event->accept();
    Q_EMIT combinationRecorded(_combination);
}

bool ZVHotKeyRecorder::event(QEvent *event)
{
    // Tab and shortcuts of the window reach the recorder as keys while it records.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the press as an ordinary key event instead of
        // triggering a matching shortcut.
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void ZVHotKeyRecorder::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    _recording = true;
    updateText();
}

void ZVHotKeyRecorder::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    _recording = false;
    updateText();
}

void ZVHotKeyRecorder::updateText()
{
    const QString text = displayText(_combination);
    setText(text.isEmpty() && _recording ? tr("Type shortcut") : text);
}
