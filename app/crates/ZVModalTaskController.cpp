/*
 * Drives the progress sheet of a long task: builds it, shows it, mirrors the task's progress in it
 * and takes it away at the end. loadSheet() comes first, then showSheet(); the progress methods
 * move the bar, and end() finishes the task. Progress is kept in the controller's own numbers and
 * also sent as signals, so it is reported even without widgets. The widgets are held by QPointer
 * and checked before use, because they may be gone before the controller.
 */
#include "ZVModalTaskController.h"

#include "CratesResources.h"
#include "AppControllerInterface.h"
#include "ZVCrateProgressView.h"

#include "ImageNamed.h"
#include "ZVRolloverButton.h"

#include "ui/Alert.h"
#include "ui/Sheet.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

ZVModalTaskController::ZVModalTaskController(QObject *parent)
    : QObject(parent)
{}

ZVModalTaskController::~ZVModalTaskController()
{
    // loadSheet() makes the sheet without a parent, so it is deleted here. If it has already been
    // destroyed the QPointer is null, and deleting null does nothing.
    delete _sheet.data();
}

void ZVModalTaskController::loadSheet(const QString &objectName)
{
    zvInitCratesResources();
    auto *sheet = new QDialog;
    sheet->setObjectName(objectName);
    sheet->setMinimumWidth(420);
    // A sheet has no frame of its own: a thin edge sets it off from the window below.
    sheet->setStyleSheet(QStringLiteral("QDialog#%1 { border: 1px solid palette(dark); "
                                        "border-top: none; }")
                             .arg(objectName));
    // The progress panel: indicator, cancel button and step text in a rounded frame.
    auto *panel = new ZVCrateProgressView(sheet);
    panel->setObjectName(QStringLiteral("progressView"));
    auto *progress = new QProgressBar(panel);
    progress->setObjectName(QStringLiteral("progressIndicator"));
    progress->setTextVisible(false);
    auto *label = new QLabel(panel);
    label->setObjectName(QStringLiteral("progressLabel"));
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(360);
    auto *cancel = new ZVRolloverButton(panel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // The explicit this is needed because the local button is also called cancel. The call is
    // virtual, so a subclass's override is reached.
    connect(cancel, &QAbstractButton::clicked, this, [this] { this->cancel(); });
    ZVCrateProgressView::layOutPanel(panel, progress, cancel, label);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(panel);

    _sheet = sheet;
    _progressIndicator = progress;
    _progressLabel = label;
    _cancelButton = cancel;
    // Comes after the pointers are set, because it reads _cancelButton. During a constructor this
    // virtual call reaches no override of a class derived further.
    awakeFromNib();
}

void ZVModalTaskController::awakeFromNib()
{
    if (!_cancelButton)
        return;
    _cancelButton->setNormalImage(zvImageNamed(QStringLiteral("close_22")));
    _cancelButton->setRolloverImage(zvImageNamed(QStringLiteral("close_rollover_22")));
    _cancelButton->setPressedImage(zvImageNamed(QStringLiteral("close_pressed_22")));
}

void ZVModalTaskController::cancel()
{
    _cancelled = true;
}

void ZVModalTaskController::showSheet()
{
    if (_sheet)
        zv::Sheet::begin(_sheet, ZVApplication::mainWindow());
}

void ZVModalTaskController::closeSheet()
{
    // A maximum of 0 marks the busy state that setIndeterminate() sets as the range 0..0.
    if (_progressIndicator && _progressIndicator->maximum() == 0)
        _progressIndicator->setRange(0, 1); // an empty busy bar stops moving
    if (_sheet && _sheet->isVisible())
        _sheet->done(QDialog::Accepted);
}

void ZVModalTaskController::end()
{
    closeSheet();
    if (_done)
        return;
    // Set before the signal, so that a slot calling end() again does not send a second one.
    _done = true;
    Q_EMIT done();
}

void ZVModalTaskController::closeSheetWithFailure(const QString &message,
                                                  const QString &information)
{
    // The sheet goes first so that the alert does not stand over it. The task is not marked done
    // here; that is left to end().
    closeSheet();
    zv::Alert alert;
    alert.setMessageText(message);
    alert.setInformativeText(information);
    alert.addButton(tr("OK"));
    alert.runModal(ZVApplication::mainWindow());
}

void ZVModalTaskController::setProgressText(const QString &text)
{
    if (_progressLabel)
        _progressLabel->setText(text);
    Q_EMIT progressTextChanged(text);
}

void ZVModalTaskController::setIndeterminate()
{
    _progress = 0.0;
    _maximum = 0.0;
    if (_progressIndicator)
        _progressIndicator->setRange(0, 0);
    Q_EMIT progressChanged(_progress, _maximum, true);
}

void ZVModalTaskController::setDeterminate(double maximum)
{
    _progress = 0.0;
    _maximum = maximum;
    if (_progressIndicator) {
        _progressIndicator->setRange(0, int(maximum));
        _progressIndicator->setValue(0);
    }
    Q_EMIT progressChanged(_progress, _maximum, false);
}

void ZVModalTaskController::advanceProgress(double by)
{
    _progress += by;
    // The sum is kept as a double so that fractions add up: three advances of 0.5 show 0, 1 and 1
    // on the bar, while the signal carries 0.5, 1.0 and 1.5.
    if (_progressIndicator)
        _progressIndicator->setValue(int(_progress));
    Q_EMIT progressChanged(_progress, _maximum, false);
}
