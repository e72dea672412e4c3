#include "ZVItemDetailController.h"
#include "objectstore/ManagedObject.h"
#include "ZVBrowserSpacerView.h"
#include "ZVServices.h"

#include "ImageNamed.h"
#include "ListResources.h"
#include "ZVAccessor.h"
#include "ZVBuyButton.h"
#include "ZVImageView.h"
#include "ZVItemState.h"
#include "ZVListSupport.h"
#include "ZVPlayerContentProvider.h"
#include "ZVReflectionTextField.h"
#include "ZVRoundButton.h"
#include "ZVTableView.h"
#include "ZVTrackContainer.h"
#include "ZVTextStyle.h"
#include "ZVTracksController.h"
#include "FlushLayout.h"
#include "ZVDetailViews.h"
#include "ZVView.h"
#include "foundation/UserDefaults.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr QLatin1StringView kDetailTracksAutosaveName{"Detail Tracks"};
constexpr int kItemDetailSpacerHeight = 8;

// Keeps the pane's shown track columns to the width of the list, so that a narrow pane (beside
// a side bar) shows every column without scrolling sideways: the columns wider than their
// minimum take the difference in proportion to that room, never going below their minimum;
// columns at their minimum (the icons) keep their width. The fit starts from the widths the
// saved layout and the user gave, so narrowing the pane and widening it again brings them back.
class DetailColumnsFit : public QObject
{
public:
    explicit DetailColumnsFit(ZVTableView *table)
        : QObject(table)
        , _table(table)
    {
        // The pane keeps the user's widths to bring them back: the table's own fit stays off.
        table->setFitsColumnsToWidth(false);
        QHeaderView *header = table->horizontalHeader();
        for (int logical = 0; logical < table->columnCount(); ++logical)
            _widths.append(header->isSectionHidden(logical) ? table->column(logical).width
                                                            : header->sectionSize(logical));
        connect(header, &QHeaderView::sectionResized, this, [this](int logical, int from, int to) {
            if (_fitting || logical >= _widths.size())
                return;
            if (from == 0 || to == 0) // shown or hidden: the others make room or take it
                QMetaObject::invokeMethod(
                    this, [this] { fit(); }, Qt::QueuedConnection);
            else
                _widths[logical] = to; // the user's width
        });
        table->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && watched == _table->viewport())
            fit();
        return QObject::eventFilter(watched, event);
    }

private:
    void fit()
    {
        QHeaderView *header = _table->horizontalHeader();
        const int available = _table->viewport()->width();
        QList<int> shown;
        int natural = 0;
        int naturalWithTitles = 0;
        int roomWithTitles = 0;
        int roomToMinimum = 0;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical) || logical >= _widths.size())
                continue;
            shown.append(logical);
            natural += _widths.at(logical);
            naturalWithTitles += baseOf(logical, true);
            roomWithTitles += roomOf(logical, true);
            roomToMinimum += roomOf(logical, false);
        }
        // The header titles stay whole while that fits; a pane narrower still cuts them
        // rather than push the Buy column out of view.
        _keepTitles = available - naturalWithTitles >= -roomWithTitles;
        if (_keepTitles)
            natural = naturalWithTitles;
        const int room = _keepTitles ? roomWithTitles : roomToMinimum;
        if (available <= 0 || room == 0)
            return;
        const int change = std::max(available - natural, -room);
        // Shares rounded on the running total, so that they add up to the change exactly.
        int given = 0;
        int roomSoFar = 0;
        _fitting = true;
        for (int logical : std::as_const(shown)) {
            roomSoFar += roomOf(logical, _keepTitles);
            const int upTo = int(qint64(change) * roomSoFar / room);
            header->resizeSection(logical, baseOf(logical, _keepTitles) + upTo - given);
            given = upTo;
        }
        _fitting = false;
    }

    // The width a column starts from: its own (the user's), and at least its whole title.
    int baseOf(int logical, bool keepTitle) const
    {
        return keepTitle ? std::max(_widths.at(logical), _table->minimumWidthForColumn(logical))
                         : _widths.at(logical);
    }

    int roomOf(int logical, bool keepTitle) const
    {
        const int minimum = keepTitle ? _table->minimumWidthForColumn(logical)
                                      : _table->column(logical).minimumWidth;
        return std::max(0, _widths.at(logical) - minimum);
    }

    ZVTableView *_table;
    QList<int> _widths;
    bool _keepTitles = true;
    bool _fitting = false;
};

} // namespace

ZVItemDetailController::ZVItemDetailController(QObject *parent)
    : ZVController(parent)
{
    zvInitListResources();
}

ZVItemDetailController::~ZVItemDetailController()
{
    ZVListSupport::removeObservers(_observers);
    if (_accessor)
        _accessor->cancel();
    if (_imageLoader)
        _imageLoader->cancel();
}

void ZVItemDetailController::build(bool withArtistsLine)
{
    auto *view = new ZVView;
    auto *outer = zv::flushColumn(view, 0);
    // The header on its noise background on top, the tracks list below it.
    _containerView = new ZVDetailContainerView(view);
    outer->addWidget(_containerView);

    auto *header = new ZVDetailBackgroundView;
    header->setFixedHeight(84);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 10, 12, 8);
    row->setSpacing(12);
    _coverView = new ZVImageView(header);
    _coverView->setFixedSize(60, 60);
    row->addWidget(_coverView, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    _nameLabel = zvTextLabel(header, 16, true, Qt::white);
    texts->addWidget(_nameLabel);
    if (withArtistsLine) {
        _artistsLabel = zvTextLabel(header, 12, false, QColor(210, 210, 210));
        texts->addWidget(_artistsLabel);
    }
    _detailsLabel = zvTextLabel(header, 11, false, QColor(160, 160, 160));
    texts->addWidget(_detailsLabel);
    _detailsReflectionLabel = new ZVReflectionTextField(header);
    _detailsReflectionLabel->setFont(_detailsLabel->font());
    _detailsReflectionLabel->setFixedHeight(12);
    texts->addWidget(_detailsReflectionLabel);
    texts->addStretch();
    row->addLayout(texts, 1);
    // The round play button beside the buy button.
    _listenButton = new ZVRoundButton(header);
    _listenButton->setIcon(QIcon(QPixmap::fromImage(zvImageNamed(QStringLiteral("listen_12")))));
    _listenButton->setIconSize(QSize(12, 12));
    _listenButton->setFixedSize(22, 22);
    _listenButton->setToolTip(tr("Listen"));
    // Without a title of its own it goes by that name for assistive tools.
    _listenButton->setAccessibleName(tr("Listen"));
    connect(_listenButton, &QPushButton::clicked, this, [this] { listen(); });
    row->addWidget(_listenButton, 0, Qt::AlignVCenter);
    _buyButton = new ZVBuyButton(header);
    _buyButton->setSegmentCount(1);
    _buyButton->setLabel(tr("Buy"), 0);
    connect(_buyButton, &ZVBuyButton::triggered, this, [this] { buy(); });
    row->addWidget(_buyButton, 0, Qt::AlignVCenter);
    _containerView->setDetailView(header);

    _tracksView = new QWidget;
    auto *tracksLayout = zv::flushColumn(_tracksView);
    _containerView->setTracksView(_tracksView);

    _buyMenu = new QMenu(_buyButton);
    connect(_buyMenu, &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(_buyMenu); });
    _buyButton->setMenu(_buyMenu, 0);

    setView(view);
    awakeFromNib();
    view->setDrawsBorder(false);

    _tracksController = new ZVTracksController(this);
    ZVTableView *table = _tracksController->tracksTableView();
    const bool firstUse = !zv::UserDefaults::standard()
                               .objectForKey(QStringLiteral("NSTableView Hidden Columns ")
                                             + kDetailTracksAutosaveName)
                               .isValid();
    table->setAutosaveName(kDetailTracksAutosaveName);
    if (firstUse)
        _tracksController->showReleaseImageColumn(false);
    new DetailColumnsFit(table);
    tracksLayout->addWidget(_tracksController->view());
    _containerView->hide();

    _observers.append(ZVListSupport::observeMainContextChanges(
        this, [this](const zv::Notification &n) { managedObjectContextDidChange(n); }));
}

// --- showing

void ZVItemDetailController::showObject(const ZVTrackContainerPtr &object)
{
    if (!object)
        return;
    setShownObject(object);
    setRepresentedObject(zvObjectVariant(object));
    if (_accessor) {
        _accessor->cancel();
        _accessor.reset();
    }
    if (!object->isComplete()) {
        const ZVTrackContainerPtr cached = cachedObject(*object);
        if (cached && cached->isComplete()) {
            setShownObject(cached);
        } else {
            _accessor = startDetailsRequest(object);
            startProgress(this);
            if (ZVControllerDelegate *taskDelegate = delegate())
                taskDelegate->controllerDidStartTask(this);
            return;
        }
    }
    showComplete();
}

void ZVItemDetailController::showComplete()
{
    const ZVTrackContainerPtr object = shownObject();
    _tracksController->setTracks(object ? object->tracks() : QList<ZVTrackPtr>());
    if (_selectedTrack)
        selectPendingTrack();
    updateDetailView();
    stopProgress(this);
    _containerView->show();
    didShowCompleteObject();
}

void ZVItemDetailController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                              const QString &)
{
    if (!_accessor || accessor != _accessor.get())
        return;
    const auto object = zvObjectFromVariant<ZVTrackContainer>(result);
    _accessor->cancel();
    _accessor.reset();
    if (object) {
        setShownObject(object);
        setRepresentedObject(zvObjectVariant(object));
        showComplete();
    }
    stopProgress(this);
    if (ZVControllerDelegate *taskDelegate = delegate())
        taskDelegate->controllerDidFinishTask(this);
}

void ZVItemDetailController::requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                                            const QString &)
{
    if (!_accessor || accessor != _accessor.get())
        return;
    _accessor.reset();
    stopProgress(this);
    if (ZVControllerDelegate *taskDelegate = delegate())
        taskDelegate->controllerDidFinishTask(this);
    presentError(error);
}

void ZVItemDetailController::selectTrack(const ZVTrackPtr &track, bool makeFirstResponder)
{
    if (_tracksController->selectTrack(track, makeFirstResponder))
        _selectedTrack.reset();
    else
        _selectedTrack = track;
}

void ZVItemDetailController::clear()
{
    _containerView->hide();
}

void ZVItemDetailController::cancel()
{
    if (_accessor) {
        _accessor->cancel();
        _accessor.reset();
        stopProgress(this);
    }
    clear();
}

void ZVItemDetailController::viewDidMoveToSuperview(ZVView *view)
{
    ZVController::viewDidMoveToSuperview(view);
    if (!view->parentWidget()) {
        _containerView->hide();
        return;
    }
    const ZVTrackContainerPtr object = shownObject();
    if (object && object->isComplete())
        _containerView->show();
}

// --- header

void ZVItemDetailController::updateBuyButton()
{
    const ZVTrackContainerPtr object = shownObject();
    QString reason;
    const bool canBuy = object && ZVItemState::canPurchase(*object, &reason);
    _buyButton->setEnabled(canBuy);
    _buyButton->setSegmentEnabled(canBuy, 0);
    _buyButton->setToolTip(canBuy ? QString() : reason);
}

void ZVItemDetailController::loadCover(const QString &imageRef)
{
    if (_imageLoader) {
        _imageLoader->cancel();
        _imageLoader.reset();
    }
    const ZVTrackContainerPtr object = shownObject();
    if (!object)
        return;
    // A cover the URL cache holds is decoded on a worker (a PNG takes about a millisecond)
    // and shown as it is; the placeholder stands only while a cover is fetched.
    if (ZVImageLoader::hasCachedImage(*object, imageRef)) {
        _imageLoader = ZVImageLoader::cachedImageLoaderWithItem(object, imageRef, this);
        _imageLoader->setUserInfo(imageRef);
        _imageLoader->startLoad();
        return;
    }
    fetchCover(imageRef);
}

void ZVItemDetailController::fetchCover(const QString &imageRef)
{
    _imageLoader
        = ZVImageLoader::imageLoaderWithItem(shownObject(), QSizeF(60, 60), imageRef, this);
    _imageLoader->startLoad();
    _coverView->setImage(zvImageNamed(QStringLiteral("image_place_holder_medium")));
}

void ZVItemDetailController::imageLoader(ZVImageLoader *loader, const QImage &image,
                                         const ZVObjectPtr &)
{
    if (!_imageLoader || loader != _imageLoader.get())
        return;
    if (loader->decodesCachedImageOnly()) {
        const QString imageRef = loader->userInfo().toString();
        _imageLoader.reset();
        // Dropped from the cache since it was looked at: fetched after all.
        if (image.isNull())
            fetchCover(imageRef);
        else
            showCover(image);
        return;
    }
    showCover(image);
}

// --- buying, listening

void ZVItemDetailController::buy(const QVariant &crate)
{
    if (const ZVTrackContainerPtr object = shownObject())
        ZVListSupport::buyInto(crate, object);
}

void ZVItemDetailController::listen()
{
    if (const ZVTrackContainerPtr object = shownObject())
        ZVPlayerContentProvider::withContent({zvObjectVariant(object)})->play();
}

void ZVItemDetailController::menuNeedsUpdate(QMenu *menu)
{
    ZVListSupport::fillCrateMenu(menu, shownObject(), this,
                                 [this](const zv::ManagedObjectPtr &crate) {
                                     buy(QVariant::fromValue(crate));
                                 });
}

// --- crates

void ZVItemDetailController::managedObjectContextDidChange(const zv::Notification &notification)
{
    // The header is refilled while the pane is placed, on screen or not (a tab behind
    // another still shows the right buy state when it comes forward).
    if (followsCratesOnlyOnScreen() && !(view() && view()->parentWidget()))
        return;
    const ZVTrackContainerPtr object = shownObject();
    if (!object)
        return;
    if (!ZVListSupport::changeHasEntry(
            notification, {crateEntityName()}, true,
            [&object](const ZVObjectPtr &item) { return object->isEqualToObject(*item); }))
        return;
    updateDetailView();
    _tracksController->tracksTableView()->viewport()->update();
}

// --- browser spacer

void ZVItemDetailController::showBrowserSpacer()
{
    if (!_spacerView)
        _spacerView = ZVBrowserSpacerView::insertAtTop(view(), kItemDetailSpacerHeight);
}
