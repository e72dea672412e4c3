#pragma once

#include "ZVLabelPage.h"

#include "ZVAccessorDelegate.h"

#include <QPointer>

#include <memory>

class QLabel;
class ZVLabelAccessor;
class ZVReleaseAccessor;
class ZVReleasesController;
class ZVTrackAccessor;
class ZVTracksController;

// The label page: a header with the label's name in capitals (and its reflection) over a
// section bar of the label's top downloads (1005), popular (1004) and featured (1003)
// releases, shown while they hold something, and its paged releases (1001) and tracks (1002).
// Three store requests fill it; each delivers one page and is cancelled then, so further
// pages come only through the page buttons. The page tells its delegate directly when its
// work starts and when all three requests are done (a failed one counts as done). Main thread
// only.
class ZVLabelController : public ZVLabelPage, public ZVAccessorDelegate
{
    Q_OBJECT

public:
    static constexpr int kFeaturedTag = 1003;
    static constexpr int kPopularTag = 1004;
    static constexpr int kTopDownloadsTag = 1005;

    explicit ZVLabelController(QObject *parent = nullptr);
    ~ZVLabelController() override;

    void setLabel(const ZVLabelPtr &label) override;
    ZVLabelPtr label() const override { return _label; }
    void hideLabelHeader() override;

    void reload() override;
    void cancel() override;
    void clear() override;

    void setAccessorForSelectedSection(const std::shared_ptr<ZVAccessor> &accessor) override;

    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override;
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override;

    QWidget *labelHeaderView() const { return _labelHeaderView; }
    QLabel *labelLabel() const { return _labelLabel; }
    QLabel *labelReflectedLabel() const { return _labelReflectedLabel; }
    ZVTracksController *topDownloadsController() const { return _topDownloadsController; }
    ZVReleasesController *releasesController() const { return _releasesController; }
    ZVTracksController *tracksController() const { return _tracksController; }
    std::shared_ptr<ZVLabelAccessor> labelAccessor() const { return _labelAccessor; }

protected:
    void awakeFromNib() override;

private:
    void fetchDetails() override;
    ZVObjectPtr shownObject() const override;
    std::shared_ptr<ZVAccessor> detailsAccessor() const override;
    // Both header fields, in capitals, while the header is there.
    void showNameInHeader(const QString &name);

    // The header and its fields, owned by the page's view; none once hideLabelHeader has
    // taken the header away.
    QPointer<QLabel> _labelImage;
    QPointer<QLabel> _labelLabel;
    QPointer<QLabel> _labelReflectedLabel;
    QPointer<QWidget> _labelHeaderView;
    ZVTracksController *_topDownloadsController = nullptr;
    ZVReleasesController *_popularController = nullptr;
    ZVReleasesController *_featuredController = nullptr;
    ZVReleasesController *_releasesController = nullptr;
    ZVTracksController *_tracksController = nullptr;
    std::shared_ptr<ZVLabelAccessor> _labelAccessor;
    ZVLabelPtr _label;
};
