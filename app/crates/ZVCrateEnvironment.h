#pragma once

#include "ZVModelTypes.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class SourceListModel;
class SourceListView;

namespace zv {
class DesktopNotifier;
class ManagedObjectContext;
class OperationQueue;
} // namespace zv

// What the crates ask of the application: its main-thread context of the local store, the
// shared queue of the background robots, the main window the alerts and sheets sit on, and
// the desktop notifier. The application installs one when it starts; until then (and for an
// unset part) the crates find no context, no queue, no window and post no notice.
// Main thread only.
struct ZVCrateEnvironment
{
    std::function<zv::ManagedObjectContext *()> mainContext;
    std::function<zv::OperationQueue *()> sharedOperationQueue;
    std::function<QWidget *()> mainWindow;
    std::function<zv::DesktopNotifier *()> notifier;
    // Asks for the store password (message, information, failed); none when the user
    // cancelled. Unset: the shared log-in prompt.
    std::function<std::optional<QString>(const QString &, const QString &, bool)> passwordPrompt;
    // The crate screen's neighbours: the source list's tree and view (rows inserted,
    // redrawn), the of-interest menus' filler, the Echofind page of a track and the
    // preferences window opened on a pane. Unset: nothing happens.
    std::function<SourceListModel *()> sourceListModel;
    std::function<SourceListView *()> sourceListView;
    std::function<void(QMenu *)> ofInterestMenuNeedsUpdate;
    std::function<void(const ZVTrackPtr &track)> showEchofindForTrack;
    std::function<void(const QString &pane)> showPreferences;
    // Runs the function on the main thread once the main context can be had without waiting
    // on the disk (skipped when the receiver, if given, is gone by then). Until then the
    // crates find no context. Unset: the context is there at once.
    std::function<void(QObject *receiver, std::function<void()> fn)> whenContextReady;

    static const ZVCrateEnvironment &current();
    static void install(ZVCrateEnvironment environment);

    // The parts, each null when not installed.
    static zv::ManagedObjectContext *context();
    // Runs fn once the context is ready: at once when it is, or with no whenContextReady.
    static void whenReady(QObject *receiver, std::function<void()> fn);
    static bool contextIsReady();
    static zv::OperationQueue *operationQueue();
    static QWidget *window();
    static zv::DesktopNotifier *desktopNotifier();
    static SourceListModel *sourceList();
    static SourceListView *sourceListWidget();
    static std::optional<QString> promptForPassword(const QString &message,
                                                    const QString &information, bool failed);
};
