// The Hot Keys pane: a recorder for each global hot key, registered with the desktop as it is
// recorded, and a note of what the desktop allows.

#include "ZVPreferencesController.h"
#include "ZVPreferencesPanes.h"
#include "ZVGlobalHotKeyTable.h"
#include "ZVHotKeyRecorder.h"

#include "PreferencesResources.h"
#include "ZVGlobalHotKeyTable.h"
#include "ZVHotKeyRecorder.h"
#include "ZVPreferenceBindings.h"

#include "ImageNamed.h"

#include "ui/Responder.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>

using namespace preferencepanes;

// Shows a recorder for each row of kZVGlobalHotKeys and keeps the registered key, the stored
// default and the recorder's display in step. A recorded combination goes to hotKeyRecorded, which
// registers it first and stores it only if that works. The row's identifier ties everything
// together: it names the widget and is the key in _recorders, in the hot key service and in the
// defaults. makeHotKeysPane has to fill _recorders and make the note before
// updateHotKeysAvailability uses them.
QWidget *ZVPreferencesController::makeHotKeysPane()
{
    auto *group = new QGroupBox(tr("Global Hot Keys"));
    auto *form = new QFormLayout(group);
    form->setLabelAlignment(Qt::AlignRight);
    for (const ZVGlobalHotKey &row : kZVGlobalHotKeys) {
        const QString identifier = QString::fromLatin1(row.identifier);
        auto *recorder = new ZVHotKeyRecorder;
        recorder->setObjectName(identifier);
        connect(recorder, &ZVHotKeyRecorder::combinationRecorded, this,
                [this, identifier](const zv::KeyCombination &combination) {
                    hotKeyRecorded(identifier, combination);
                });
        _recorders.insert(identifier, recorder);
        form->addRow(tr(row.title) + QLatin1Char(':'), recorder);
    }
    _hotKeysNote = new QLabel;
    _hotKeysNote->setObjectName(QStringLiteral("hotKeysNote"));
    _hotKeysNote->setWordWrap(true);
    form->addRow(_hotKeysNote);
    // Room for the longest of the notes, whichever this desktop gets.
    _hotKeysNote->setMinimumHeight(3 * _hotKeysNote->fontMetrics().lineSpacing() + 4);
    updateHotKeysAvailability();
    return makePane({group});
}

// Enables the recorders only where hot keys can work, and says why where they cannot. The switch
// has no default, so a new availability value needs its own case or the note keeps its old text.
void ZVPreferencesController::updateHotKeysAvailability()
{
    const zv::GlobalHotKeys::Availability availability
        = zv::GlobalHotKeys::shared().availability();
    const bool available = availability == zv::GlobalHotKeys::Availability::Available;
    // as_const keeps the loop from detaching the shared Qt container, which would copy it.
    for (ZVHotKeyRecorder *recorder : std::as_const(_recorders))
        recorder->setEnabled(available);
    switch (availability) {
    case zv::GlobalHotKeys::Availability::Available:
        _hotKeysNote->setText(tr("Hot keys work in every application. Press Backspace in a "
                                 "field to clear it."));
        break;
    case zv::GlobalHotKeys::Availability::Wayland:
        _hotKeysNote->setText(tr("Global hot keys work in an X11 session only: under Wayland "
                                 "the desktop gives no application keys that work everywhere. "
                                 "Use your desktop's keyboard settings instead."));
        break;
    case zv::GlobalHotKeys::Availability::NoX11Display:
        _hotKeysNote->setText(
            tr("Global hot keys work in an X11 session only: this desktop has no X11 display."));
        break;
    }
}

// Returns null for an identifier without a recorder.
ZVHotKeyRecorder *ZVPreferencesController::hotKeyRecorder(const QString &identifier) const
{
    return _recorders.value(identifier);
}

void ZVPreferencesController::hotKeyRecorded(const QString &identifier,
                                             const zv::KeyCombination &combination)
{
    QString action;
    for (const ZVGlobalHotKey &row : kZVGlobalHotKeys) {
        if (identifier == QLatin1String(row.identifier))
            action = row.action;
    }
    // An unknown identifier, or a row without an action, stops here before anything is registered
    // or stored.
    if (action.isEmpty())
        return;
    zv::GlobalHotKeys &service = zv::GlobalHotKeys::shared();
    ZVHotKeyRecorder *recorder = _recorders.value(identifier);
    // Read before the new key is registered, so that it can be put back if that fails.
    const zv::KeyCombination previous = service.combination(identifier);
    // The delegate is looked up at each key press, not now; without one, the press does nothing.
    const auto send = [action] {
        if (zv::Responder *target = zv::ResponderChain::applicationDelegate())
            target->performAction(action, nullptr);
    };
    if (combination.isValid() && !service.registerHotKey(identifier, combination, send)) {
        // Nothing is kept that does not work: the key held before stays.
        if (previous.isValid())
            service.registerHotKey(identifier, previous, send);
        if (recorder)
            recorder->setCombination(previous);
        // When the service is unavailable the note already gives the reason, and it must not be
        // replaced by a wrong one.
        if (service.isAvailable())
            _hotKeysNote->setText(tr("%1 is taken by another application: choose another key.")
                                      .arg(ZVHotKeyRecorder::displayText(combination)));
        return;
    }
    // An invalid combination means that the field was cleared: the key is released and its default
    // removed.
    if (combination.isValid()) {
        _defaults.setObject(combination.toDictionary(), identifier);
    } else {
        service.unregisterHotKey(identifier);
        _defaults.removeObjectForKey(identifier);
    }
    if (recorder)
        recorder->setCombination(combination);
}
