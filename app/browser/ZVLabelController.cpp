/*
 * Shows one label by combining a details request with paged requests for its releases and tracks.
 * The constructor builds the header, the list controllers and the sections; setLabel stores the
 * label and starts fetching. Answers come back to requestDidFinish, where lists() gets the first
 * chance to claim one and the rest are compared with _labelAccessor. A details answer replaces
 * _label, so later requests work from the fuller object. Finished and failed requests are
 * cancelled before the page checks whether all work is done, and the delegate is told after that
 * check.
 */
#include "ZVLabelController.h"

#include "ZVReleasesController.h"
#include "ZVStorePageLists.h"
#include "ZVStorePageSupport.h"
#include "ZVTextStyle.h"
#include "ZVTracksController.h"
#include "ZVUsersBoughtController.h"

#include "ZVLabel.h"
#include "ZVLabelAccessor.h"
#include "ZVRelease.h"
#include "ZVReleaseAccessor.h"
#include "ZVTrack.h"
#include "ZVTrackAccessor.h"

#include "ZVSelectionBar.h"
#include "ZVTableView.h"
#include "ZVView.h"

#include "foundation/UserDefaults.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

using namespace ZVStorePageSupport;

namespace {

constexpr int kLabelHeaderHeight = 72;
// Shared by the name field and the reflection's drawing box, so that both place the text on the
// same baseline before one is flipped.
constexpr int kNameHeight = 32;

// The name mirrored below itself, fading out downwards.
class ReflectedLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The name as the field above draws it, turned upside down and fading out.
        const QRect box(0, 0, width(), kNameHeight);
        // The image is sized in device pixels while drawing stays in logical ones: at a ratio of
        // 2, a 200 x 32 box gets 400 x 64 pixels, which keeps the text sharp.
        QImage text(box.size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        text.setDevicePixelRatio(devicePixelRatioF());
        text.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the image is read for mirroring.
            QPainter painter(&text);
            painter.setFont(font());
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(box, int(Qt::AlignLeft | Qt::AlignBottom), this->text());
        }
        // The text sits at the bottom of the box, so the vertical flip brings it to the top, right
        // under the name. The widget is only 22 high, so the lower 10 rows of the 32 are cut off.
        QImage mirrored = text.mirrored(false, true);
        {
            QPainter painter(&mirrored);
            // The fade spans the widget's height, not the box's: alpha is 110 at the top, about 55
            // at row 11 and 0 at row 22.
            QLinearGradient fade(0, 0, 0, height());
            fade.setColorAt(0, QColor(0, 0, 0, 110));
            fade.setColorAt(1, QColor(0, 0, 0, 0));
            // DestinationIn keeps the text's own colour and scales its opacity by the gradient's
            // alpha, so the black in the gradient is never seen.
            painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            painter.fillRect(box, fade);
        }
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), mirrored);
    }
};

} // namespace

ZVLabelController::ZVLabelController(QObject *parent)
    : ZVLabelPage(parent)
{
    setUpSectionView(true);

    _labelHeaderView = new ZVStorePageHeaderView;
    _labelHeaderView->setFixedHeight(kLabelHeaderHeight);
    auto *row = new QHBoxLayout(_labelHeaderView);
    row->setContentsMargins(12, 6, 12, 0);
    row->setSpacing(10);
    _labelImage = new QLabel;
    _labelImage->setFixedSize(56, 56);
    _labelImage->hide();
    row->addWidget(_labelImage);
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    const QFont nameFont = zvBoldFont(_labelHeaderView->font(), 24);
    _labelLabel = new QLabel;
    _labelReflectedLabel = new ReflectedLabel;
    for (QLabel *field : {_labelLabel, _labelReflectedLabel}) {
        field->setFont(nameFont);
        field->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        QPalette palette = field->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        field->setPalette(palette);
        field->setTextFormat(Qt::PlainText);
        // An explicit minimum overrides the label's size hint, so a long name is cut off instead
        // of forcing the page wider.
        field->setMinimumWidth(1);
        names->addWidget(field);
    }
    _labelLabel->setFixedHeight(kNameHeight);
    _labelReflectedLabel->setFixedHeight(22);
    _labelReflectedLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addLayout(names, 1);
    // Index 0 puts the header above everything setUpSectionView laid out. The cast relies on the
    // view's layout being a QBoxLayout.
    static_cast<QBoxLayout *>(view()->layout())->insertWidget(0, _labelHeaderView);

    _topDownloadsController = new ZVTracksController(this);
    _popularController = new ZVReleasesController(this);
    _featuredController = new ZVReleasesController(this);
    _releasesController = new ZVReleasesController(this);
    _tracksController = new ZVTracksController(this);
    setLists(std::make_unique<ZVStorePageLists>(this, this, _releasesController,
                                                  _tracksController, false));
    // The lambdas read _label when a request is made, not now, so they follow later label changes.
    lists().setRequests(
        [this](ZVReleaseAccessor &request) { request.releasesForLabel(_label); },
        [this](ZVTrackAccessor &request) { request.tracksForLabel(_label); });
    lists().setSections(
        QList<ZVStorePageLists::Section>{
            ZVStorePageLists::tracksSection(kTopDownloadsTag, tr("Top Downloads"),
                                            _topDownloadsController),
            ZVStorePageLists::releasesSection(kPopularTag, tr("Popular"), _popularController,
                                              " - %1 Popular Release", " - %1 Popular Releases"),
            ZVStorePageLists::releasesSection(kFeaturedTag, tr("Featured"), _featuredController,
                                              " - %1 Featured Release",
                                              " - %1 Featured Releases")}
        + lists().pagedSections(tr("Releases"), tr("Tracks")));
    // Comes last because it uses the list controllers and the sections set up above.
    awakeFromNib();
}

ZVLabelController::~ZVLabelController()
{
    // The requests report to this page, so they are cancelled before it goes away.
    lists().cancel();
    if (_labelAccessor)
        _labelAccessor->cancel();
}

void ZVLabelController::awakeFromNib()
{
    _topDownloadsController->showTrackNumberColumn(true);
    // The autosave name is deliberately not translated; a name that varied with the language would
    // not find the saved table layout again.
    _topDownloadsController->tracksTableView()->setAutosaveName(QStringLiteral("Top Downloads"));
    _tracksController->showTrackNumberColumn(false);
    _tracksController->showReleaseImageColumn(true);
    ZVSectionController::awakeFromNib();
    changeViewForSelectedSection();
}

ZVObjectPtr ZVLabelController::shownObject() const
{
    return _label;
}

std::shared_ptr<ZVAccessor> ZVLabelController::detailsAccessor() const
{
    return _labelAccessor;
}

void ZVLabelController::setLabel(const ZVLabelPtr &label)
{
    if (!takeShownObject(_label, label))
        return;
    const QString name = label ? label->name() : QString();
    showNameInHeader(name);
    // A null label still blanks the header and the status but starts no request.
    if (label)
        fetchContent();
    setStatus(name);
}

void ZVLabelController::hideLabelHeader()
{
    // The pointer is reset below, so a second call does nothing.
    if (!_labelHeaderView)
        return;
    // The layout gives the header's height to the section bar and the content below it.
    view()->layout()->removeWidget(_labelHeaderView);
    _labelHeaderView->hide();
    _labelHeaderView->setParent(nullptr);
    _labelHeaderView->deleteLater();
    // deleteLater leaves the widgets alive until the event loop runs, so the pointers are reset at
    // once; a setLabel in between then skips the fields in showNameInHeader.
    _labelHeaderView = nullptr;
    _labelImage = nullptr;
    _labelLabel = nullptr;
    _labelReflectedLabel = nullptr;
}

void ZVLabelController::showNameInHeader(const QString &name)
{
    for (QLabel *field : {_labelLabel.data(), _labelReflectedLabel.data()}) {
        if (field)
            field->setText(name.toUpper());
    }
}

void ZVLabelController::fetchDetails()
{
    // Replacing the accessor also disowns the old request: a late answer from it no longer matches
    // _labelAccessor and is ignored. The three lists are emptied so that they don't show the
    // previous label's content meanwhile.
    if (_labelAccessor)
        _labelAccessor->cancel();
    _featuredController->clear();
    _topDownloadsController->clear();
    _popularController->clear();
    _labelAccessor = std::make_shared<ZVLabelAccessor>(this, true, true);
    _labelAccessor->labelDetails(_label);
}

void ZVLabelController::reload()
{
    cancel();
    // The label object holds its own top downloads, apart from the list that cancel has just
    // cleared, so they are dropped here too.
    if (_label)
        _label->setTopDownloads({});
    fetchContent();
}

void ZVLabelController::cancel()
{
    lists().cancel();
    if (_labelAccessor)
        _labelAccessor->cancel();
    // Clearing follows the cancelling, as clear alone leaves requests running and their answers
    // would fill the lists again.
    clear();
}

void ZVLabelController::clear()
{
    _topDownloadsController->clear();
    _popularController->clear();
    _featuredController->clear();
    lists().clear();
    // Runs after the lists are empty, since the featured, popular and top downloads sections are
    // shown only while they hold something.
    updateSections();
}

void ZVLabelController::setAccessorForSelectedSection(const std::shared_ptr<ZVAccessor> &accessor)
{
    if (lists().setAccessorForSelectedSection(accessor))
        return;
    const int tag = selectedTag();
    // These three sections are all filled by the one details request, so they share
    // _labelAccessor. An accessor of another type turns into null in the cast.
    if (tag == kFeaturedTag || tag == kPopularTag || tag == kTopDownloadsTag)
        _labelAccessor = std::dynamic_pointer_cast<ZVLabelAccessor>(accessor);
}

void ZVLabelController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                         const QString &)
{
    if (!lists().takeAnswer(accessor, result)) {
        // A request this page no longer holds (the page was reused).
        if (accessor != _labelAccessor.get())
            return;
        if (ZVLabelPtr details = zvObjectFromVariant<ZVLabel>(result)) {
            // From here on, reloads and page requests use the detailed object instead of the one
            // given to setLabel.
            _label = details;
            // A stub may have come without its name; the tab is named after the details.
            showNameInHeader(details->name());
            setRepresentedObject(zvObjectVariant(details));
            _topDownloadsController->setTracks(details->topDownloads());
            _popularController->setReleases(details->popularReleases());
            _featuredController->setReleases(details->featuredReleases());
        }
        updateSections();
    }
    // One page per request: further pages come through the page buttons.
    accessor->cancel();
    updateNavigationControlEnabledState();
    updateStatus();
    // Of the three requests, only the one that finishes last reports: with details and releases in
    // and tracks still running, the delegate hears nothing yet.
    if (hasFetchContentFinished()) {
        if (ZVControllerDelegate *target = delegate())
            target->controllerDidFinishTask(this);
    }
}

void ZVLabelController::requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                                       const QString &)
{
    // takeFailure runs first, so that the lists can claim their own request. A failure that
    // neither side owns is dropped without showing its error.
    if (!lists().takeFailure(accessor) && accessor != _labelAccessor.get())
        return;
    // A failed request is done: marking it cancelled lets the last answer end the work report.
    accessor->cancel();
    if (hasFetchContentFinished()) {
        if (ZVControllerDelegate *target = delegate())
            target->controllerDidFinishTask(this);
    }
    presentError(error);
}
