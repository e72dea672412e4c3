/*
 * Builds the context menu of one row and turns each choice into a call on the controller. Titles,
 * enabled states and commands all pass through one local helper, and the releases flag picks which
 * robot call and which counts are used. The enabled states are read once, while filling, so the
 * menu has to be filled anew each time it is shown.
 */
#include "OfInterestSourceMenu.h"

#include "ZVOfInterestController.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

#include <functional>

namespace OfInterestSourceMenu {

namespace {

// A namespace has no tr() of its own, so the translation context is named here by hand.
QString tr(const char *text)
{
    return QCoreApplication::translate("OfInterestSourceMenu", text);
}


} // namespace

void fill(QMenu *menu, ZVOfInterestController *controller, bool releases)
{
    if (!controller)
        return;
    QPointer<ZVOfInterestController> target(controller);
    // The helper captures by reference because it is used only during fill(). The connected lambda
    // runs later, so it copies the pointer and the command.
    auto add = [&](const QString &title, std::function<void(ZVOfInterestController &)> command,
                   bool enabled) {
        QAction *item = menu->addAction(title);
        item->setEnabled(enabled);
        QObject::connect(item, &QAction::triggered, controller, [target, command] {
            if (target)
                command(*target);
        });
    };
    const bool running = controller->ofInterestRobotIsRunning();
    if (releases)
        add(tr("Update"), [](ZVOfInterestController &c) { c.update(nullptr); }, !running);
    else
        add(tr("Update"), [](ZVOfInterestController &c) { c.runOfInterestRobot(nullptr); },
            !running);
    add(tr("Reset Last Update Time"),
        [](ZVOfInterestController &c) { c.resetLastUpdateTime(nullptr); }, true);
    menu->addSeparator();
    if (releases) {
        // With three unplayed releases the entry is enabled; with none, or without an open store,
        // the count is 0 and it is greyed out.
        add(tr("Mark All as Played"),
            [](ZVOfInterestController &c) { c.markAllReleasesOfInterestAsPlayed(); },
            controller->countUsingTemplate(QStringLiteral("unplayedReleasesOfInterest")) > 0);
        add(tr("Mark All as Viewed"),
            [](ZVOfInterestController &c) { c.markAllReleasesOfInterestAsViewed(); },
            controller->countUsingTemplate(QStringLiteral("unviewedReleasesOfInterest")) > 0);
    } else {
        add(tr("Mark All as Played"),
            [](ZVOfInterestController &c) { c.markAllChartsOfInterestAsPlayed(); },
            controller->countUsingTemplate(QStringLiteral("unplayedChartsOfInterest")) > 0);
        add(tr("Mark All as Viewed"),
            [](ZVOfInterestController &c) { c.markAllChartsOfInterestAsViewed(); },
            controller->countUsingTemplate(QStringLiteral("unviewedChartsOfInterest")) > 0);
    }
    menu->addSeparator();
    add(tr("Manage..."), [](ZVOfInterestController &c) { c.showManager(nullptr); }, true);
}

} // namespace OfInterestSourceMenu
