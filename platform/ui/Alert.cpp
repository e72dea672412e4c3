/*
 * Shows an alert and turns the way it ended into a number counted from FirstButton. runModal()
 * gives the alert to the newest living presenter, or without one builds a message box from its
 * fields in runDialog(). Presenters form a linked list through _previous, headed by the one that
 * answers now. runSuppressible() wraps runModal() and skips it while the defaults hold the
 * suppression key.
 */
#include "Alert.h"

#include "foundation/UserDefaults.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace zv {

namespace {

// The presenter that answers now (the newest alive), or none.
AlertPresenter *&currentPresenter()
{
    static AlertPresenter *current = nullptr;
    return current;
}

} // namespace

// _previous takes the old head before the body puts this presenter in its place.
AlertPresenter::AlertPresenter(Answer answer)
    : _answer(std::move(answer))
    , _previous(currentPresenter())
{
    currentPresenter() = this;
}

// link is the address of whichever pointer leads to a presenter, the head or a newer one's
// _previous. With C, B, A from newest to oldest, destroying B makes C's _previous point at A.
AlertPresenter::~AlertPresenter()
{
    // Unlinked wherever it stands, so that presenters may go in any order.
    for (AlertPresenter **link = &currentPresenter(); *link; link = &(*link)->_previous) {
        if (*link == this) {
            *link = _previous;
            return;
        }
    }
}

int Alert::addButton(const QString &title)
{
    _buttons.append(title);
    return FirstButton + int(_buttons.size()) - 1;
}

QString Alert::suppressionButtonTitle() const
{
    return _suppressionTitle.isEmpty() ? QCoreApplication::translate("Alert", "Do not ask me again")
                                       : _suppressionTitle;
}

int Alert::runModal(QWidget *parent)
{
    // Added before the presenter is asked, so it sees the same buttons as the dialog.
    if (_buttons.isEmpty())
        addButton(QCoreApplication::translate("Alert", "OK"));
    if (AlertPresenter *presenter = currentPresenter())
        return presenter->_answer(*this, parent);
    return runDialog(parent);
}

int Alert::runDialog(QWidget *parent)
{
    QMessageBox box(parent);
    // Texts are shown as they stand: names from the store or the user never become markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(_messageText);
    box.setInformativeText(_informativeText);
    // The box's own format does not reach the informative label, a separate child that exists once
    // its text is set.
    if (auto *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    switch (_style) {
    case Informational:
        box.setIcon(QMessageBox::Information);
        break;
    case Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    QList<QPushButton *> buttons;
    for (int i = 0; i < _buttons.size(); ++i) {
        // The first button is the default; the others are laid out after it.
        QPushButton *button = box.addButton(_buttons.at(i), i == 0 ? QMessageBox::AcceptRole
                                                                   : QMessageBox::RejectRole);
        buttons.append(button);
    }
    if (!buttons.isEmpty())
        box.setDefaultButton(buttons.first());
    QCheckBox *suppression = nullptr;
    if (_showsSuppression) {
        suppression = new QCheckBox(suppressionButtonTitle(), &box);
        box.setCheckBox(suppression);
    }
    if (_accessoryView) {
        // Under the texts, above the buttons.
        auto *grid = qobject_cast<QGridLayout *>(box.layout());
        auto *buttonBox = box.findChild<QDialogButtonBox *>();
        if (grid && buttonBox) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            // Read before the button box leaves the grid; from row 3 it moves to row 4 and the
            // view takes row 3.
            grid->getItemPosition(grid->indexOf(buttonBox), &row, &column, &rowSpan, &columnSpan);
            grid->removeWidget(buttonBox);
            grid->addWidget(_accessoryView, row, column, 1, columnSpan);
            grid->addWidget(buttonBox, row + 1, column, rowSpan, columnSpan);
        }
    }
    if (parent)
        box.setWindowModality(Qt::WindowModal);
    box.exec();
    if (_accessoryView) {
        // Adding the view to the layout made the box its parent, so it is taken back before the
        // box is destroyed with its children.
        _accessoryView->hide();
        _accessoryView->setParent(nullptr);
    }
    _suppressionChecked = suppression && suppression->isChecked();
    // No button gives -1: with three buttons the answer is 1000 + 2 = 1002.
    const int index = int(buttons.indexOf(qobject_cast<QPushButton *>(box.clickedButton())));
    // Closing the box without a button counts as the last button (the cancelling one).
    return FirstButton + (index >= 0 ? index : int(buttons.size()) - 1);
}

int Alert::runSuppressible(Alert &alert, const QString &suppressKey, const QString &answerKey,
                           int confirmResponse, QWidget *parent)
{
    UserDefaults &defaults = UserDefaults::standard();
    if (defaults.boolForKey(suppressKey)) {
        // A key never written falls back to confirmResponse instead of being read as a number.
        if (!answerKey.isEmpty() && defaults.objectForKey(answerKey).isValid())
            return int(defaults.integerForKey(answerKey));
        return confirmResponse;
    }
    alert.setShowsSuppressionButton(true);
    const int response = alert.runModal(parent);
    if (alert.isSuppressionChecked()) {
        defaults.setBool(true, suppressKey);
        if (!answerKey.isEmpty())
            defaults.setInteger(response, answerKey);
    }
    return response;
}

} // namespace zv
