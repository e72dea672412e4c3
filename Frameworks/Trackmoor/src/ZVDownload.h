#pragma once

#include "ZVObject.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <optional>

// A purchase of the account that can be downloaded, with the download engine's own state.
class ZVDownload : public ZVObject
{
public:
    ZVDownload();
    explicit ZVDownload(zv::KeyedUnarchiver &coder);
    ~ZVDownload() override;

    // The object's initialisation (which reads the element), then status 1, no local file.
    void initWithElement(const zv::XmlNode &element, bool useCache) override;
    // The object's reading, then "format", "downloadUrl", "receivedDate", "track" (always a
    // new track) and the attribute "fileSize".
    void validateForElement(const zv::XmlNode &element) override;

    qint64 fileSize() const;
    void setFileSize(qint64 size);
    QString format() const;
    void setFormat(const QString &format);
    QDateTime receivedDate() const;
    void setReceivedDate(const QDateTime &date);
    QString url() const;
    void setUrl(const QString &url);
    ZVTrackPtr track() const;
    void setTrack(const ZVTrackPtr &track);
    int status() const;
    void setStatus(int status);
    QString message() const;
    void setMessage(const QString &message);
    // The bar the download list paints for this download while it transfers: none until the
    // transfer begins, and none again once it is done.
    struct Progress
    {
        double value = 0.0;
        double maximum = 1.0;
        bool indeterminate = false;
        bool operator==(const Progress &) const = default;
    };
    std::optional<Progress> progress() const;
    void setProgress(const std::optional<Progress> &progress);
    quint64 bytesReceived() const;
    void setBytesReceived(quint64 bytes);
    QString localFile() const;
    void setLocalFile(const QString &path);
    QString destinationFolder() const;
    void setDestinationFolder(const QString &folder);

    QVariant valueForKey(const QString &key) const override;

    ZVDownloadPtr copy() const { return std::static_pointer_cast<ZVDownload>(copyObject()); }

    QString archiveClassName() const override;
    QStringList archiveClassHierarchy() const override;
    void encodeWithCoder(zv::KeyedArchiver &coder) const override;

protected:
    ZVCacheablePtr makeEmpty() const override;
    void copyFieldsTo(ZVCacheable &copy) const override;

private:
    qint64 _fileSize = 0;
    QString _format;
    QDateTime _receivedDate;
    QString _url;
    ZVTrackPtr _track;
    int _status = 0;
    QString _message;
    std::optional<Progress> _progress;
    quint64 _bytesReceived = 0;
    QString _localFile;
    QString _destinationFolder;
};

Q_DECLARE_METATYPE(ZVDownloadPtr)
