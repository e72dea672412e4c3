#pragma once

#include "AppControllerInterface.h"
#include "SourceItem.h"
#include "ZVBottomBarSummary.h"

#include "ui/Responder.h"

#include <QLabel>
#include <QList>
#include <QObject>

// The application controller's bottom bar and selection, as the shell's controllers see it:
// a real summary label driven by ZVBottomBarSummary, and the selection requests recorded.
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
    QWidget *mainWindow() const override { return window; }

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
};
