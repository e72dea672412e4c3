#pragma once

// The crate screen through its real widgets: a window with a real source list (the four
// groups before CRATES and the CRATES group of the crate controller) and the screen of the
// selected row beside it, as the application shows them; the store file and the sample store
// of CrateStoreFixture; a player whose current track the test sets.
#include "CrateStoreFixture.h"

#include "AppControllerInterface.h"
#include "SourceListModel.h"
#include "SourceListView.h"
#include "ZVController.h"
#include "ZVCrateController.h"
#include "ZVCrateSourceGroupItem.h"
#include "ZVCrateSourceItem.h"
#include "ZVCrateTableView.h"
#include "ZVPlayerContentProvider.h"
#include "ZVSelectionBar.h"
#include "ZVServices.h"
#include "ZVView.h"

#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "ui/SegmentedControl.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <atomic>

namespace zv::test {

// The application's part: the source list and the screen of its selected row.
class CrateScreenHost : public QObject, public AppControllerInterface
{
public:
    CrateScreenHost()
    {
        window.resize(1100, 640);
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        list = new SourceListView(&window);
        list->setController(&model);
        list->setFixedWidth(200);
        layout->addWidget(list);
        main = new QWidget(&window);
        mainLayout = new QVBoxLayout(main);
        mainLayout->setContentsMargins(0, 0, 0, 0);
        placeholder = new QLabel(QStringLiteral("another screen"));
        layout->addWidget(main, 1);
        AppControllerInterface::setShared(this);
    }
    ~CrateScreenHost() override
    {
        AppControllerInterface::setShared(nullptr);
        // The screens belong to their controllers.
        show(nullptr);
        delete placeholder;
    }

    void setItems(const QList<SourceItemPtr> &items)
    {
        model.setContent(items);
        for (int row = 0; row < model.rowCount(); ++row)
            list->expand(model.index(row, 0));
        connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &index) { selectionDidChange(index); });
    }

    void selectionDidChange(const QModelIndex &index)
    {
        SourceItem *item = model.itemForIndex(index);
        ZVController *controller = item ? item->controller() : nullptr;
        if (!controller) {
            show(placeholder);
            return;
        }
        QWidget *view = nullptr;
        if (auto *provider = dynamic_cast<SourceListContentProvider *>(controller))
            view = provider->viewForItem(item);
        show(view ? view : static_cast<QWidget *>(controller->view()));
        controller->makeActive();
    }

    void show(QWidget *view)
    {
        if (current == view)
            return;
        if (current) {
            mainLayout->removeWidget(current);
            current->hide();
            current->setParent(nullptr);
        }
        current = view;
        if (view) {
            view->setParent(main);
            mainLayout->addWidget(view);
            view->show();
        }
    }

    SourceItem *selectedItem() const { return model.itemForIndex(list->currentIndex()); }

    // AppControllerInterface
    void bindSummaryLabelToObject(QObject *, const QString &) override {}
    void displayError(const zv::Error &) override {}
    void selectSourceListItem(SourceItem *item) override
    {
        const QModelIndex index = model.indexForItem(item);
        if (index.isValid())
            list->setCurrentIndex(index);
    }
    void setBottomRightAccessoryView(QWidget *) override {}
    void unbindSummaryLabel() override {}
    QWidget *mainWindow() const override { return const_cast<QWidget *>(&window); }
    SourceListModel *sourceListModel() const override
    {
        return const_cast<SourceListModel *>(&model);
    }
    SourceListView *sourceListView() const override { return list; }
    // The rest as the crate fixtures' application answers, with the test's queue.
    zv::ManagedObjectContext *mainContext() override { return base->mainContext(); }
    bool crateContainsItem(const ZVItem &item) override { return base->crateContainsItem(item); }
    bool hasItemAlreadyBeenPurchased(const ZVItem &item) override
    {
        return base->hasItemAlreadyBeenPurchased(item);
    }
    ZVTrackPtr currentTrack() override { return base->currentTrack(); }
    bool hasItemBeenPlayed(const ZVItem &item) override { return base->hasItemBeenPlayed(item); }
    zv::OperationQueue *backgroundQueue() override { return queue; }
    zv::DesktopNotifier *notifier() override { return base->notifier(); }
    void logIn(QObject *receiver, const QString &message, const QString &information, bool failed,
               ZVLoginDetailsController::LogInHandler done) override
    {
        base->logIn(receiver, message, information, failed, std::move(done));
    }
    void showPreferences(const QString &pane) override { panes->append(pane); }
    bool contextIsReady() const override
    {
        if (!zv::isMainThread())
            askedOffTheMainThread = true;
        return true;
    }

    // Whether anything asked contextIsReady off the main thread (its answer is the main
    // thread's state).
    mutable std::atomic<bool> askedOffTheMainThread = false;

    AppControllerInterface *base = nullptr;
    zv::OperationQueue *queue = nullptr;
    QStringList *panes = nullptr;
    QWidget window;
    SourceListModel model;
    SourceListView *list = nullptr;
    QWidget *main = nullptr;
    QVBoxLayout *mainLayout = nullptr;
    QLabel *placeholder = nullptr;
    QPointer<QWidget> current;
};

class CrateScreenFixture : public CrateStoreFixture
{
protected:
    static ZVCrateController &controller() { return ZVCrateController::sharedInstance(); }

    void SetUp() override
    {
        CrateStoreFixture::SetUp();
        // The player's current track and the played items, as the test sets them.
        application->played = [this](const ZVItem &item) {
            return played.contains(item.identifier());
        };
        for (const QString &key : kScreenKeys)
            defaults().removeObjectForKey(key);
        host = std::make_unique<CrateScreenHost>();
        queue = std::make_unique<zv::OperationQueue>(1, QStringLiteral("crate tests"));
        host->base = application.get();
        host->queue = queue.get();
        host->panes = &panes;
        ZVServices::setBrowser(&browser);
        controller().checkOutFlow().setUrlOpener([this](const QUrl &url) { opened.append(url); });
    }

    void TearDown() override
    {
        queue->cancelAllOperations();
        queue->waitUntilAllOperationsAreFinished();
        controller().checkOutFlow().setUrlOpener({});
        ZVServices::setBrowser(nullptr);
        controller().cancelCheckOut(nullptr);
        host.reset();
        controller().setCrate(nullptr);
        controller().updateCrateView();
        controller().setActionsAllowed(true);
        for (ZVCrateTableView *table :
             {controller().tracksInCrateTableView(), controller().releasesInCrateTableView(),
              controller().chartsInCrateTableView()}) {
            if (table)
                table->setDraggingRows(false);
        }
        for (const QString &key : kScreenKeys)
            defaults().removeObjectForKey(key);
        CrateStoreFixture::TearDown();
    }

    // The source list as the application builds it, the CRATES group fourth.
    void buildSourceList()
    {
        QList<SourceItemPtr> items;
        for (const char *name : {"TRACKMOOR", "OF INTEREST", "DOWNLOADS"}) {
            auto group = std::make_shared<SourceItem>();
            group->setName(QString::fromLatin1(name));
            group->setIsGroupItem(true);
            group->setIsLeaf(false);
            items.append(group);
        }
        auto other = std::make_shared<SourceItem>();
        other->setName(QStringLiteral("Elsewhere"));
        other->setIsLeaf(true);
        items.first()->setChildren({other});
        elsewhere = other;
        controller().addItems(items);
        auto utilities = std::make_shared<SourceItem>();
        utilities->setName(QStringLiteral("UTILITIES"));
        utilities->setIsGroupItem(true);
        items.append(utilities);
        host->setItems(items);
        host->window.show();
        ASSERT_TRUE(zv::test::waitUntil([&] { return host->window.isVisible(); }));
    }

    std::shared_ptr<ZVCrateSourceGroupItem> group() const
    {
        return controller().crateSourceGroupItem();
    }
    std::shared_ptr<ZVCrateSourceItem> rowOf(const zv::ManagedObjectPtr &crate) const
    {
        return group()->sourceItemForCrate(crate);
    }
    QStringList rowNames() const
    {
        QStringList names;
        const QModelIndex crates = host->model.indexForItem(group().get());
        for (int row = 0; row < host->model.rowCount(crates); ++row)
            names.append(host->model.itemForIndex(host->model.index(row, 0, crates))->name());
        return names;
    }

    // Selects the crate's row and lets the screen fill its lists.
    void selectCrate(const zv::ManagedObjectPtr &crate)
    {
        const auto row = rowOf(crate);
        ASSERT_TRUE(row);
        host->selectSourceListItem(row.get());
        ASSERT_EQ(controller().crate(), crate);
        zv::test::spinEventLoop(std::chrono::milliseconds(20));
    }
    void selectElsewhere()
    {
        host->selectSourceListItem(elsewhere.get());
        zv::test::spinEventLoop(std::chrono::milliseconds(20));
    }

    static ZVPlayerContentProvider *list(int tag)
    {
        return controller().listControllerForSection(tag);
    }
    static ZVCrateTableView *table(int tag) { return controller().tableForSection(tag); }
    static qsizetype rows(int tag) { return list(tag)->arrangedCount(); }
    static QStringList sectionTitles()
    {
        QStringList titles;
        zv::SegmentedControl *control = controller().selectionBar()->sectionControl();
        for (int segment = 0; segment < control->segmentCount(); ++segment)
            titles.append(control->label(segment));
        return titles;
    }
    // The names of the list's items, in row order.
    static QStringList itemNames(int tag)
    {
        QStringList names;
        for (qsizetype row = 0; row < rows(tag); ++row)
            names.append(list(tag)->itemAt(row)->name());
        return names;
    }

    static inline const QStringList kScreenKeys{
        QStringLiteral("crateSortOrder"),
        QStringLiteral("deleteCrateAlertSuppress"),
        QStringLiteral("clearCrateAlertSuppress"),
        QStringLiteral("clearCrate"),
        QStringLiteral("clearCrateAfterCheckOut"),
        QStringLiteral("checkoutCompleteAlertSuppress"),
        QStringLiteral("visitTrakmoorAfterCheckout"),
    };

    QSet<qint64> played;
    std::unique_ptr<CrateScreenHost> host;
    std::unique_ptr<zv::OperationQueue> queue;
    SourceItemPtr elsewhere;
    QStringList panes;
    // The browser: records the tracks whose similar tracks were asked for.
    struct Browser : QObject, ZVBrowserService
    {
        explicit Browser(QList<qint64> &echofound)
            : echofound(echofound)
        {}
        void showObject(const ZVObjectPtr &, bool) override {}
        void showPerformer(const ZVPerformerPtr &, bool) override {}
        void searchForAllMatching(const QString &) override {}
        void showEchofindForTrack(const ZVTrackPtr &track, bool) override
        {
            echofound.append(track->identifier());
        }
        QList<qint64> &echofound;
    };
    QList<qint64> echofound;
    Browser browser{echofound};
    QList<QUrl> opened;
};

} // namespace zv::test
