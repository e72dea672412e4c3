#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace zv {

// A modal alert: a message, an informative text, buttons in order (the first is the
// default) and, optionally, a suppression box ("Do not ask me again" unless titled otherwise).
class Alert
{
public:
    enum Style { Informational, Warning, Critical };
    // The answers, by button position.
    enum Response { FirstButton = 1000, SecondButton = 1001, ThirdButton = 1002 };

    Alert() = default;

    void setMessageText(const QString &text) { _messageText = text; }
    QString messageText() const { return _messageText; }
    void setInformativeText(const QString &text) { _informativeText = text; }
    QString informativeText() const { return _informativeText; }
    void setStyle(Style style) { _style = style; }
    Style style() const { return _style; }
    // Returns the answer the button gives.
    int addButton(const QString &title);
    QStringList buttonTitles() const { return _buttons; }

    // A widget shown under the texts (not owned; handed back unparented after the alert).
    void setAccessoryView(QWidget *view) { _accessoryView = view; }
    QWidget *accessoryView() const { return _accessoryView; }

    void setShowsSuppressionButton(bool shows) { _showsSuppression = shows; }
    bool showsSuppressionButton() const { return _showsSuppression; }
    // The box's title; an empty title gives "Do not ask me again".
    void setSuppressionButtonTitle(const QString &title) { _suppressionTitle = title; }
    QString suppressionButtonTitle() const;
    // Whether the box was ticked when the alert was answered.
    bool isSuppressionChecked() const { return _suppressionChecked; }
    void setSuppressionChecked(bool checked) { _suppressionChecked = checked; }

    // Shows the alert modally (window-modal over parent when given) and answers a Response.
    int runModal(QWidget *parent = nullptr);

    // Runs an alert that the user may silence. While the defaults hold suppressKey set, the
    // alert is skipped and the remembered answer (answerKey, when given and stored) or
    // confirmResponse is answered. Otherwise the alert is shown with the box; when it is
    // ticked, suppressKey is set and, with answerKey, the answer remembered.
    static int runSuppressible(Alert &alert, const QString &suppressKey,
                               const QString &answerKey = {}, int confirmResponse = FirstButton,
                               QWidget *parent = nullptr);

private:
    int runDialog(QWidget *parent);

    QString _messageText;
    QString _informativeText;
    Style _style = Warning;
    QStringList _buttons;
    QWidget *_accessoryView = nullptr;
    bool _showsSuppression = false;
    QString _suppressionTitle;
    bool _suppressionChecked = false;
};

// Answers every alert in place of a person while it lives (tests answer alerts this way):
// the answer function sets the suppression state on the alert and returns the answer. The
// newest presenter answers; when it goes, the one made before it answers again, or the
// dialog when there is none. Main thread only.
class AlertPresenter
{
public:
    using Answer = std::function<int(Alert &alert, QWidget *parent)>;
    explicit AlertPresenter(Answer answer);
    ~AlertPresenter();
    AlertPresenter(const AlertPresenter &) = delete;
    AlertPresenter &operator=(const AlertPresenter &) = delete;

private:
    friend class Alert;

    Answer _answer;
    AlertPresenter *_previous = nullptr;
};

} // namespace zv
