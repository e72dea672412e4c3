#pragma once

#include "AppControllerInterface.h"

#include <QObject>

// The application as a benchmark's subsystems see it: the main context of the benchmark's
// store, registered while the object lives; no bottom bar, window or queue.
class BenchApplication : public QObject, public AppControllerInterface
{
public:
    explicit BenchApplication(zv::ManagedObjectContext *context)
        : _context(context)
    {
        AppControllerInterface::setShared(this);
    }
    ~BenchApplication() override { AppControllerInterface::setShared(nullptr); }

    zv::ManagedObjectContext *mainContext() override { return _context; }
    void bindSummaryLabelToObject(QObject *, const QString &) override {}
    void displayError(const zv::Error &) override {}
    void selectSourceListItem(SourceItem *) override {}
    void setBottomRightAccessoryView(QWidget *) override {}
    void unbindSummaryLabel() override {}

private:
    zv::ManagedObjectContext *_context;
};
