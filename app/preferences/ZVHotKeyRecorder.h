#pragma once

#include "desktop/GlobalHotKeys.h"

#include <QLineEdit>
#include <QString>

// A keyboard-shortcut recorder: click it (or give it the focus) and press a key with at
// least one of Ctrl, Alt, Shift or Meta; it shows the combination and reports it as an X11
// keysym with Qt's modifier bits, the form the global hot-key service keeps. Escape ends
// recording without a change; Backspace or Delete alone clears the combination.
class ZVHotKeyRecorder : public QLineEdit
{
    Q_OBJECT

public:
    explicit ZVHotKeyRecorder(QWidget *parent = nullptr);

    zv::KeyCombination combination() const { return _combination; }
    // Shows the combination without reporting it.
    void setCombination(const zv::KeyCombination &combination);

    // The text a person reads for a combination ("Ctrl+Alt+P"), "" for none.
    static QString displayText(const zv::KeyCombination &combination);
    // The keysym of a key event: the native one on X11, else derived from the Qt key (Latin-1
    // keys, function keys, arrows and the editing keys). 0 when there is none.
    static int keysymForEvent(const QKeyEvent *event);

Q_SIGNALS:
    // A new combination was recorded (an invalid one when it was cleared).
    void combinationRecorded(const zv::KeyCombination &combination);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    void updateText();

    zv::KeyCombination _combination;
    bool _recording = false;
};
