#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

// The keys every window shares, for whatever the focused widget leaves alone:
// - Ctrl+Tab and Ctrl+Shift+Tab move the focus on and back (out of a widget that takes Tab
//   itself, as the desktop's other programs do);
// - Escape and Ctrl+W close a window other than the main one (Preferences, About, the
//   playlist); a modal window (an alert, a sheet) answers its own keys.
// An application-wide event filter; main thread only.
class ZVKeyboardNavigation : public QObject
{
    Q_OBJECT

public:
    // Installs the filter once; the window named is the main one, which those keys never
    // close.
    static void install(QWidget *mainWindow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    bool closesWindow(const QWidget *window, const QKeyEvent *key) const;

    QPointer<QWidget> _mainWindow;
};
