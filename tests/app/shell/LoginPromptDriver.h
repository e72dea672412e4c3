#pragma once

// Answers the log-in prompt through its widgets, from the event loop that the modal prompt
// runs, as a person would: type into the password field, then press a button or a key.
#include "ZVLoginDetailsController.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

namespace zv::test {

// The open log-in prompt, or null.
inline QDialog *openLoginPrompt()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        auto *dialog = qobject_cast<QDialog *>(window);
        if (dialog && dialog->isVisible()
            && dialog->objectName() == ZVLoginDetailsController::kPromptObjectName)
            return dialog;
    }
    return nullptr;
}

inline QLineEdit *passwordField(QDialog *prompt)
{
    return prompt->findChild<QLineEdit *>(ZVLoginDetailsController::kPasswordFieldObjectName);
}

inline QPushButton *button(QDialog *prompt, const QString &title)
{
    const QList<QPushButton *> buttons = prompt->findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == title)
            return b;
    }
    return nullptr;
}

// Types text into the widget one character (code point) at a time as key events with
// text, which is what a keyboard delivers for any character, ASCII or not.
inline void typeText(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString character(text.at(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            character += text.at(++i);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(widget, &release);
    }
}

// Watches for the prompt while a call that may show it runs; calls answer(prompt) once
// it is open. When a prompt stays unanswered (the answer function did not close it), it
// is rejected after a while so a broken test fails instead of hanging.
class LoginPromptDriver
{
public:
    explicit LoginPromptDriver(std::function<void(QDialog *)> answer)
        : _answer(std::move(answer))
    {
        _timer.setInterval(5);
        QObject::connect(&_timer, &QTimer::timeout, [this] { poll(); });
        _timer.start();
    }

    int promptsSeen() const { return _seen; }

private:
    void poll()
    {
        QDialog *prompt = openLoginPrompt();
        if (!prompt) {
            _current = nullptr;
            return;
        }
        if (prompt == _current) {
            if (++_ticksOpen > 2000)
                prompt->reject();
            return;
        }
        _current = prompt;
        _ticksOpen = 0;
        ++_seen;
        _answer(prompt);
    }

    std::function<void(QDialog *)> _answer;
    QTimer _timer;
    QPointer<QDialog> _current;
    int _ticksOpen = 0;
    int _seen = 0;
};

// Answers: type the password and click "Log In"; click "Cancel"; press a key in the field.
inline std::function<void(QDialog *)> typeAndLogIn(const QString &password)
{
    return [password](QDialog *prompt) {
        typeText(passwordField(prompt), password);
        QTest::mouseClick(button(prompt, QStringLiteral("Log In")), Qt::LeftButton);
    };
}

inline std::function<void(QDialog *)> clickCancel(const QString &typedFirst = {})
{
    return [typedFirst](QDialog *prompt) {
        typeText(passwordField(prompt), typedFirst);
        QTest::mouseClick(button(prompt, QStringLiteral("Cancel")), Qt::LeftButton);
    };
}

inline std::function<void(QDialog *)> typeAndPress(const QString &password, Qt::Key key)
{
    return [password, key](QDialog *prompt) {
        typeText(passwordField(prompt), password);
        QTest::keyClick(passwordField(prompt), key);
    };
}

} // namespace zv::test
