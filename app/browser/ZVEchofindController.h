#pragma once

#include "ZVController.h"

#include "ZVAccessorDelegate.h"
#include "ZVModelTypes.h"

#include <memory>

class ZVAccessor;
class ZVEchofindTracksList;

// The browser page of the tracks the store finds similar to one track. The track is the
// page's represented object; setTrack sends the one request, whose answer fills the
// embedded tracks list. The page keeps its request and cancels it when its tab closes
// (cancel) and when it goes, so a late answer reaches nobody.
class ZVEchofindController : public ZVController, public ZVAccessorDelegate
{
    Q_OBJECT

public:
    explicit ZVEchofindController(QObject *parent = nullptr);
    ~ZVEchofindController() override;

    QWidget *contentView() const { return _contentView; }
    void setContentView(QWidget *view) { _contentView = view; }
    ZVEchofindTracksList *tracksController() const { return _tracksController; }

    // Shows the track's similar tracks: asks the store and tells the delegate that work runs.
    void setTrack(const ZVTrackPtr &track);
    ZVTrackPtr track() const;

    void cancel() override;
    bool containsItem(const ZVObjectPtr &item) const override;

    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override;
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override;

    // "Echofind - %u Track(s)" for the tracks listed.
    void updateStatus();

private:
    void awakeFromNib() override;
    void finishRequest();

    QWidget *_contentView = nullptr;
    ZVEchofindTracksList *_tracksController = nullptr;
    std::shared_ptr<ZVAccessor> _accessor;
};
