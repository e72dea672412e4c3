#pragma once

#include "ZVRolloverButton.h"

#include <QDialog>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QString>

// The base of the long crate tasks: a sheet over the main window with a progress indicator,
// a progress text and a cancel button. Cancelling only raises the flag; the task reads it at
// its next step and ends its work there, closing the sheet. Each subclass builds its sheet in
// its constructor (loadSheet) and may adjust it in awakeFromNib. Main thread only.
class ZVModalTaskController : public QObject
{
    Q_OBJECT

public:
    explicit ZVModalTaskController(QObject *parent = nullptr);
    ~ZVModalTaskController() override;

    QDialog *sheet() const { return _sheet; }
    void setSheet(QDialog *sheet) { _sheet = sheet; }
    QProgressBar *progressIndicator() const { return _progressIndicator; }
    void setProgressIndicator(QProgressBar *indicator) { _progressIndicator = indicator; }
    QLabel *progressLabel() const { return _progressLabel; }
    void setProgressLabel(QLabel *label) { _progressLabel = label; }
    ZVRolloverButton *cancelButton() const { return _cancelButton; }
    void setCancelButton(ZVRolloverButton *button) { _cancelButton = button; }
    bool cancelled() const { return _cancelled; }
    // Whether the task has ended, whichever way.
    bool isDone() const { return _done; }

    // The cancel button's action: raises the flag, nothing else.
    virtual void cancel();
    // Shows the sheet, window-modal over the application's main window.
    void showSheet();
    // Stops the progress animation and takes the sheet away; harmless when it is not shown.
    void closeSheet();
    // Takes the sheet away and tells the user what failed, in a modal alert over the main
    // window with an OK button.
    void closeSheetWithFailure(const QString &message, const QString &information);

    // The progress text and the indicator: indeterminate (animated) or 0..maximum.
    void setProgressText(const QString &text);
    void setIndeterminate();
    void setDeterminate(double maximum);
    void advanceProgress(double by);

Q_SIGNALS:
    // The task has ended, whichever way; sent once.
    void done();
    void progressTextChanged(const QString &text);
    void progressChanged(double value, double maximum, bool indeterminate);

protected:
    // Ends the task: takes the sheet away and, the first time, marks the task done and says
    // so.
    void end();
    // Builds the standard sheet (named objectName) and then calls awakeFromNib().
    void loadSheet(const QString &objectName);
    // Gives the cancel button its three images.
    virtual void awakeFromNib();

private:
    QPointer<QDialog> _sheet;
    QPointer<QProgressBar> _progressIndicator;
    QPointer<QLabel> _progressLabel;
    QPointer<ZVRolloverButton> _cancelButton;
    bool _cancelled = false;
    bool _done = false;
    double _progress = 0.0;
    double _maximum = 0.0;
};
