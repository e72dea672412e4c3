/*
 * Names the model classes without defining them, so that headers can pass and store pointers to
 * them without including each other. Code that creates an object, calls its methods or casts
 * between these pointers needs the header that defines the class.
 */
#pragma once

#include <QMetaType>

#include <memory>

// Forward declarations and shared-pointer aliases of the catalogue model. Model objects are
// shared by whoever holds them; one object per class and identifier lives in ZVCache.
class ZVCacheable;
// A shared_ptr to a class that is only declared can be held, copied and destroyed, because its
// deleter is fixed when the object is created.
class ZVObject;
class ZVContainer;
class ZVFeature;
class ZVImage;
class ZVItem;
class ZVTrackContainer;
class ZVTrack;
class ZVRelease;
class ZVChart;
class ZVLabel;
class ZVPerformer;
class ZVGenre;
class ZVOrder;
class ZVOrderItem;
class ZVTrackOrderItem;
class ZVReleaseOrderItem;
class ZVChartOrderItem;
class ZVDownload;
class ZVSubscription;
// Has no pointer alias, unlike the classes above: visitReferencesLocked takes a visitor by
// reference.
class ZVReferenceVisitor;

using ZVCacheablePtr = std::shared_ptr<ZVCacheable>;
using ZVObjectPtr = std::shared_ptr<ZVObject>;
using ZVContainerPtr = std::shared_ptr<ZVContainer>;
using ZVFeaturePtr = std::shared_ptr<ZVFeature>;
using ZVImagePtr = std::shared_ptr<ZVImage>;
using ZVItemPtr = std::shared_ptr<ZVItem>;
using ZVTrackContainerPtr = std::shared_ptr<ZVTrackContainer>;
using ZVTrackPtr = std::shared_ptr<ZVTrack>;
using ZVReleasePtr = std::shared_ptr<ZVRelease>;
using ZVChartPtr = std::shared_ptr<ZVChart>;
using ZVLabelPtr = std::shared_ptr<ZVLabel>;
using ZVPerformerPtr = std::shared_ptr<ZVPerformer>;
using ZVGenrePtr = std::shared_ptr<ZVGenre>;
using ZVOrderPtr = std::shared_ptr<ZVOrder>;
using ZVOrderItemPtr = std::shared_ptr<ZVOrderItem>;
using ZVTrackOrderItemPtr = std::shared_ptr<ZVTrackOrderItem>;
using ZVReleaseOrderItemPtr = std::shared_ptr<ZVReleaseOrderItem>;
using ZVChartOrderItemPtr = std::shared_ptr<ZVChartOrderItem>;
using ZVDownloadPtr = std::shared_ptr<ZVDownload>;
using ZVSubscriptionPtr = std::shared_ptr<ZVSubscription>;
