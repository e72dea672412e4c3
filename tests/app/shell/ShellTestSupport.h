#pragma once

#include "AppControllerInterface.h"
#include "SourceItem.h"
#include "ZVBottomBarSummary.h"

#include "ui/Responder.h"

#include <QLabel>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// The application controller's bottom bar and selection, as the shell's controllers see it:
// a real summary label driven by ZVBottomBarSummary, and the selection requests recorded;
// and what the subsystems' work runs on, each part as the test sets it (none unless set),
// with the preferences panes asked for recorded, and the URLs handed out and the errors
// presented going where the test says, and the item rules' questions answered as the test
// sets them.
class TestAppController : public QObject, public AppControllerInterface, public zv::Responder
{
public:
    TestAppController()
        : summary(&label)
    {
        AppControllerInterface::setShared(this);
    }
    ~TestAppController() override { AppControllerInterface::setShared(nullptr); }

    QObject *responderObject() override { return this; }

    void bindSummaryLabelToObject(QObject *object, const QString &keyPath) override
    {
        summary.bindSummaryLabelToObject(object, keyPath);
    }
    void displayError(const zv::Error &error) override { summary.displayError(error); }
    void selectSourceListItem(SourceItem *item) override
    {
        selected.append(item);
        current = item;
    }
    SourceItem *selectedSourceListItem() const override { return current; }
    void setBottomRightAccessoryView(QWidget *view) override
    {
        accessoryView = view;
        ++accessoryViewChanges;
    }
    void unbindSummaryLabel() override { summary.unbindSummaryLabel(); }
    void summaryObjectLeftScreen(QObject *object) override { summary.objectLeftScreen(object); }
    QWidget *mainWindow() const override { return window; }
    zv::ManagedObjectContext *mainContext() override { return context; }
    zv::OperationQueue *backgroundQueue() override { return queue; }
    zv::DesktopNotifier *notifier() override { return desktopNotifier; }
    SourceListModel *sourceListModel() const override { return listModel; }
    SourceListView *sourceListView() const override { return listView; }
    // With passwordPrompt set, the log-in path's prompts are answered by it (a log-in
    // controller of the test's own); otherwise the shared one asks.
    void logIn(QObject *receiver, const QString &message, const QString &information, bool failed,
               ZVLoginDetailsController::LogInHandler done) override
    {
        if (!passwordPrompt) {
            AppControllerInterface::logIn(receiver, message, information, failed, std::move(done));
            return;
        }
        if (!loginController) {
            loginController = std::make_unique<ZVLoginDetailsController>();
            loginController->setPasswordSource(
                [this](const QString &m, const QString &i, bool f) -> std::optional<QString> {
                    if (!passwordPrompt)
                        return std::nullopt;
                    return passwordPrompt(m, i, f);
                });
        }
        loginController->logIn(receiver, message, information, failed, std::move(done));
    }
    void showPreferences(const QString &pane) override { panes.append(pane); }
    bool crateContainsItem(const ZVItem &item) override
    {
        return crateContains && crateContains(item);
    }
    bool hasItemAlreadyBeenPurchased(const ZVItem &item) override
    {
        return purchased && purchased(item);
    }
    ZVTrackPtr currentTrack() override { return playing; }
    bool hasItemBeenPlayed(const ZVItem &item) override { return played && played(item); }
    bool openExternalURL(const QUrl &url) override
    {
        return urlOpener ? urlOpener(url) : AppControllerInterface::openExternalURL(url);
    }
    void presentErrorMessage(const zv::Error &error) override
    {
        if (errorMessagePresenter)
            errorMessagePresenter(error);
        else
            AppControllerInterface::presentErrorMessage(error);
    }

    bool respondsToAction(const QString &action) const override
    {
        return action == QLatin1String("showDetailsOfCurrentPlayingTrack:");
    }
    bool performAction(const QString &action, QObject *) override
    {
        actions.append(action);
        return true;
    }

    QLabel label;
    ZVBottomBarSummary summary;
    QList<SourceItem *> selected;
    // The row the source list has selected (the last one selected, or set by a test).
    QWidget *window = nullptr;
    SourceItem *current = nullptr;
    QWidget *accessoryView = nullptr;
    int accessoryViewChanges = 0;
    QStringList actions;
    zv::ManagedObjectContext *context = nullptr;
    zv::OperationQueue *queue = nullptr;
    zv::DesktopNotifier *desktopNotifier = nullptr;
    SourceListModel *listModel = nullptr;
    SourceListView *listView = nullptr;
    std::function<std::optional<QString>(const QString &, const QString &, bool)> passwordPrompt;
    std::unique_ptr<ZVLoginDetailsController> loginController;
    QStringList panes;
    // The item rules' answers: the crates' and the purchases' (false when unset), the
    // player's track and the items played (false when unset).
    std::function<bool(const ZVItem &)> crateContains;
    std::function<bool(const ZVItem &)> purchased;
    ZVTrackPtr playing;
    std::function<bool(const ZVItem &)> played;
    // Take the URLs handed to the desktop and the errors presented when set.
    std::function<bool(const QUrl &)> urlOpener;
    std::function<void(const zv::Error &)> errorMessagePresenter;
};
