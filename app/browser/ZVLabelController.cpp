#include "ZVLabelController.h"

#include "ZVReleasesController.h"
#include "ZVStorePageSupport.h"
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
constexpr int kNameHeight = 32;

// The header strip: a dark gradient behind the label's name.
class LabelHeaderView : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, QColor(70, 70, 70));
        gradient.setColorAt(1, QColor(24, 24, 24));
        painter.fillRect(rect(), gradient);
        painter.setPen(Qt::black);
        painter.drawLine(0, height() - 1, width(), height() - 1);
    }
};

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
        QImage text(box.size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        text.setDevicePixelRatio(devicePixelRatioF());
        text.fill(Qt::transparent);
        {
            QPainter painter(&text);
            painter.setFont(font());
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(box, int(Qt::AlignLeft | Qt::AlignBottom), this->text());
        }
        QImage mirrored = text.mirrored(false, true);
        {
            QPainter painter(&mirrored);
            QLinearGradient fade(0, 0, 0, height());
            fade.setColorAt(0, QColor(0, 0, 0, 110));
            fade.setColorAt(1, QColor(0, 0, 0, 0));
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

    _labelHeaderView = new LabelHeaderView;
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
    QFont nameFont = _labelHeaderView->font();
    nameFont.setPixelSize(24);
    nameFont.setBold(true);
    _labelLabel = new QLabel;
    _labelReflectedLabel = new ReflectedLabel;
    for (QLabel *field : {_labelLabel, _labelReflectedLabel}) {
        field->setFont(nameFont);
        field->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        QPalette palette = field->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        field->setPalette(palette);
        field->setTextFormat(Qt::PlainText);
        field->setMinimumWidth(1);
        names->addWidget(field);
    }
    _labelLabel->setFixedHeight(kNameHeight);
    _labelReflectedLabel->setFixedHeight(22);
    _labelReflectedLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addLayout(names, 1);
    static_cast<QBoxLayout *>(view()->layout())->insertWidget(0, _labelHeaderView);

    _topDownloadsController = new ZVTracksController(this);
    _popularController = new ZVReleasesController(this);
    _featuredController = new ZVReleasesController(this);
    _releasesController = new ZVReleasesController(this);
    _tracksController = new ZVTracksController(this);
    awakeFromNib();
}

ZVLabelController::~ZVLabelController()
{
    for (const std::shared_ptr<ZVAccessor> &accessor :
         {std::shared_ptr<ZVAccessor>(_releaseAccessor), std::shared_ptr<ZVAccessor>(_trackAccessor),
          std::shared_ptr<ZVAccessor>(_labelAccessor)}) {
        if (accessor)
            accessor->cancel();
    }
}

void ZVLabelController::awakeFromNib()
{
    _topDownloadsController->showTrackNumberColumn(true);
    _topDownloadsController->tracksTableView()->setAutosaveName(QStringLiteral("Top Downloads"));
    _tracksController->showTrackNumberColumn(false);
    _tracksController->showReleaseImageColumn(true);
    ZVSectionController::awakeFromNib();
    changeViewForSelectedSection();
}

int ZVLabelController::selectedTag() const
{
    return selectionBar()->selectedSectionTag();
}

void ZVLabelController::setLabel(const ZVLabelPtr &label)
{
    if (ZVObject::isEqual(label, _label) && (label || !_label))
        return;
    cancel();
    _label = label;
    setRepresentedObject(label ? zvObjectVariant(label) : QVariant());
    const QString name = label ? label->name() : QString();
    showNameInHeader(name);
    if (label)
        fetchContent();
    setStatus(name);
}

void ZVLabelController::hideLabelHeader()
{
    if (!_labelHeaderView)
        return;
    // The layout gives the header's height to the section bar and the content below it.
    view()->layout()->removeWidget(_labelHeaderView);
    _labelHeaderView->hide();
    _labelHeaderView->setParent(nullptr);
    _labelHeaderView->deleteLater();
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

void ZVLabelController::fetchContent()
{
    ZVSectionController::fetchContent();
    if (!_label)
        return;
    fetchTracks();
    fetchReleases();
    fetchLabelDetails();
    tellDelegateStarted();
}

void ZVLabelController::fetchTracks()
{
    if (_trackAccessor)
        _trackAccessor->cancel();
    _tracksController->clear();
    _trackAccessor = std::make_shared<ZVTrackAccessor>(this, true, true);
    _trackAccessor->setResultsPerPage(itemsPerPage());
    _trackAccessor->tracksForLabel(_label);
}

void ZVLabelController::fetchReleases()
{
    if (_releaseAccessor)
        _releaseAccessor->cancel();
    _releasesController->clear();
    _releaseAccessor = std::make_shared<ZVReleaseAccessor>(this, true, true);
    _releaseAccessor->setResultsPerPage(itemsPerPage());
    _releaseAccessor->releasesForLabel(_label);
}

void ZVLabelController::fetchLabelDetails()
{
    if (_labelAccessor)
        _labelAccessor->cancel();
    _featuredController->clear();
    _topDownloadsController->clear();
    _popularController->clear();
    _labelAccessor = std::make_shared<ZVLabelAccessor>(this, true, true);
    _labelAccessor->labelDetails(_label);
}

void ZVLabelController::tellDelegateStarted()
{
    if (ZVControllerDelegate *target = delegate())
        target->controllerDidStartTask(this);
}

void ZVLabelController::reload()
{
    cancel();
    if (_label)
        _label->setTopDownloads({});
    fetchContent();
}

void ZVLabelController::cancel()
{
    if (_releaseAccessor)
        _releaseAccessor->cancel();
    if (_trackAccessor)
        _trackAccessor->cancel();
    if (_labelAccessor)
        _labelAccessor->cancel();
    clear();
}

void ZVLabelController::clear()
{
    _topDownloadsController->clear();
    _popularController->clear();
    _featuredController->clear();
    _releasesController->clear();
    _tracksController->clear();
    updateSections();
}

void ZVLabelController::makeActive()
{
    ZVController *list = controllerForSelectedSection();
    if (list && list != this && list->view() && list->view()->parentWidget())
        list->makeActive();
}

bool ZVLabelController::hasFetchContentFinished() const
{
    return isDone(_trackAccessor) && isDone(_releaseAccessor) && isDone(_labelAccessor);
}

void ZVLabelController::updateItemsPerPageControlState()
{
    if (QComboBox *popup = itemsPerPageControl()) {
        const int tag = selectedTag();
        popup->setEnabled(tag == kReleasesTag || tag == kTracksTag);
    }
}

void ZVLabelController::pageDidChange()
{
    ZVController *list = controllerForSelectedSection();
    if (auto *tracks = qobject_cast<ZVTracksController *>(list))
        tracks->clear();
    else if (auto *releases = qobject_cast<ZVReleasesController *>(list))
        releases->clear();
    if (ZVControllerDelegate *target = delegate())
        target->controllerDidStartTask(this);
    else if (list && list != this)
        list->startProgress(this);
}

void ZVLabelController::updateStatus()
{
    QString text = _label ? _label->name() : QString();
    switch (selectedTag()) {
    case kReleasesTag:
        text += pagedFragment(_releaseAccessor, " - %1 Release", " - %1 Releases");
        break;
    case kTracksTag:
        text += pagedFragment(_trackAccessor, " - %1 Track", " - %1 Tracks");
        break;
    case kFeaturedTag:
        text += countFragment(_featuredController->releases().size(), " - %1 Featured Release",
                              " - %1 Featured Releases");
        break;
    case kPopularTag:
        text += countFragment(_popularController->releases().size(), " - %1 Popular Release",
                              " - %1 Popular Releases");
        break;
    default:
        break;
    }
    setStatus(text);
}

void ZVLabelController::updateSections()
{
    QStringList titles;
    QList<int> tags;
    if (!_topDownloadsController->tracks().isEmpty()) {
        titles << tr("Top Downloads");
        tags << kTopDownloadsTag;
    }
    if (!_popularController->releases().isEmpty()) {
        titles << tr("Popular");
        tags << kPopularTag;
    }
    if (!_featuredController->releases().isEmpty()) {
        titles << tr("Featured");
        tags << kFeaturedTag;
    }
    titles << tr("Releases") << tr("Tracks");
    tags << kReleasesTag << kTracksTag;
    const int before = selectionBar()->selectedSectionTag();
    selectionBar()->setSectionTitles(titles, tags);
    // A section that went away leaves the first one shown.
    if (selectionBar()->selectedSectionTag() != before)
        changeViewForSelectedSection();
}

std::shared_ptr<ZVAccessor> ZVLabelController::accessorForSelectedSection() const
{
    switch (selectedTag()) {
    case kReleasesTag:
        return _releaseAccessor;
    case kTracksTag:
        return _trackAccessor;
    default:
        return nullptr;
    }
}

void ZVLabelController::setAccessorForSelectedSection(const std::shared_ptr<ZVAccessor> &accessor)
{
    switch (selectedTag()) {
    case kReleasesTag:
        _releaseAccessor = std::dynamic_pointer_cast<ZVReleaseAccessor>(accessor);
        break;
    case kTracksTag:
        _trackAccessor = std::dynamic_pointer_cast<ZVTrackAccessor>(accessor);
        break;
    case kFeaturedTag:
    case kPopularTag:
    case kTopDownloadsTag:
        _labelAccessor = std::dynamic_pointer_cast<ZVLabelAccessor>(accessor);
        break;
    default:
        break;
    }
}

ZVController *ZVLabelController::controllerForSelectedSection() const
{
    switch (selectedTag()) {
    case kReleasesTag:
        return _releasesController;
    case kTracksTag:
        return _tracksController;
    case kFeaturedTag:
        return _featuredController;
    case kPopularTag:
        return _popularController;
    case kTopDownloadsTag:
        return _topDownloadsController;
    default:
        return const_cast<ZVLabelController *>(this);
    }
}

void ZVLabelController::sectionSelected(QObject *)
{
    changeViewForSelectedSection();
    if (ZVController *list = controllerForSelectedSection(); list && list != this)
        list->makeActive();
    updateItemsPerPageControlState();
}

void ZVLabelController::itemsPerPageChanged(QObject *)
{
    setStatus(QString());
    zv::UserDefaults::standard().setInteger(itemsPerPage(), QStringLiteral("itemsPerPage"));
    if (!_label)
        return;
    fetchTracks();
    fetchReleases();
    if (ZVControllerDelegate *target = delegate()) {
        target->controllerDidStartTask(this);
    } else {
        _tracksController->startProgress(this);
        _releasesController->startProgress(this);
    }
}

void ZVLabelController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                         const QString &)
{
    if (accessor == _releaseAccessor.get()) {
        _releasesController->stopProgress(this);
        _releasesController->setReleases(objectsOf<ZVRelease>(result));
    } else if (accessor == _trackAccessor.get()) {
        _tracksController->stopProgress(this);
        _tracksController->setTracks(objectsOf<ZVTrack>(result));
    } else if (accessor == _labelAccessor.get()) {
        if (ZVLabelPtr details = zvObjectFromVariant<ZVLabel>(result)) {
            _label = details;
            // A stub may have come without its name; the tab is named after the details.
            showNameInHeader(details->name());
            setRepresentedObject(zvObjectVariant(details));
            _topDownloadsController->setTracks(details->topDownloads());
            _popularController->setReleases(details->popularReleases());
            _featuredController->setReleases(details->featuredReleases());
        }
        updateSections();
    } else {
        // A request this page no longer holds (the page was reused).
        return;
    }
    // One page per request: further pages come through the page buttons.
    accessor->cancel();
    updateNavigationControlEnabledState();
    updateStatus();
    if (hasFetchContentFinished()) {
        if (ZVControllerDelegate *target = delegate())
            target->controllerDidFinishTask(this);
    }
}

void ZVLabelController::requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                                       const QString &)
{
    if (accessor == _trackAccessor.get())
        _tracksController->stopProgress(this);
    else if (accessor == _releaseAccessor.get())
        _releasesController->stopProgress(this);
    else if (accessor != _labelAccessor.get())
        return;
    // A failed request is done: marking it cancelled lets the last answer end the work report.
    accessor->cancel();
    if (hasFetchContentFinished()) {
        if (ZVControllerDelegate *target = delegate())
            target->controllerDidFinishTask(this);
    }
    presentError(error);
}
