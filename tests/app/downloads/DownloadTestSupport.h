#pragma once

// The store set up for the download tests: the sample store as every base URL, a signed-in
// session, a fresh download folder, and the account's downloads read from the store.

#include "ZVAccountAccessor.h"
#include "ZVCookieJar.h"
#include "ZVDownload.h"
#include "ZVLoginDetailsController.h"
#include "ZVRequestBuilder.h"
#include "foundation/HttpCookieStore.h"
#include "foundation/UserDefaults.h"

#include "support/SampleStore.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>

#include <gtest/gtest.h>

namespace zv::test {

// Collects what a synchronous store request delivers.
class PageCollector : public QObject, public ZVAccessorDelegate
{
public:
    void requestDidFinish(ZVAccessor *, const QVariant &result, const QString &) override
    {
        for (const QVariant &value : result.toList())
            if (auto download = zv::archivableCast<ZVDownload>(value))
                downloads.append(download);
        finished = true;
    }
    void requestDidFail(ZVAccessor *, const zv::Error &e, const QString &) override { error = e; }

    QList<ZVDownloadPtr> downloads;
    zv::Error error;
    bool finished = false;
};

inline SampleStore &downloadStore()
{
    return SampleStore::shared();
}

// Points the store client at the sample store and signs in as "dj".
inline void setUpStoreSession()
{
    downloadStore().reset();
    ZVCookieJar::sharedJar().deleteAllCookies();
    zv::HttpCookieStore::sharedStore().deleteAllCookies();
    auto &defaults = zv::UserDefaults::standard();
    for (const char *key : {"apiUrl", "defaultUrl", "secureUrl", "dataUrl", "mediaUrl"})
        defaults.setString(downloadStore().baseUrl(), QString::fromLatin1(key));
    defaults.setString(QStringLiteral("1"), QStringLiteral("currencyId"));
    defaults.setString(QStringLiteral("dj"), QStringLiteral("trackmoorUsername"));
    defaults.setBool(false, ZVLoginDetailsController::kSavePasswordKey);
    ZVRequestBuilder::setStoreWebSiteAddress(downloadStore().baseUrl());
    PageCollector collector;
    auto login = std::make_shared<ZVAccountAccessor>(&collector, false, false);
    login->loginWithUser(QStringLiteral("dj"), QStringLiteral("secret"));
    EXPECT_TRUE(collector.error.isNull()) << collector.error.localizedDescription().toStdString();
}

// Every download of the Available list (read synchronously, not from the model cache).
inline QList<ZVDownloadPtr> availableDownloads()
{
    PageCollector collector;
    auto accessor = std::make_shared<ZVAccountAccessor>(&collector, false, false);
    accessor->setUseCache(false);
    accessor->setResultsPerPage(45);
    accessor->availableDownloads();
    return collector.downloads;
}

// Buys the tracks and answers their new downloads, in the order asked.
inline QList<ZVDownloadPtr> buy(const QList<qint64> &trackIds, qint64 fileSize = 0)
{
    const QList<qint64> ids = downloadStore().purchase(trackIds, fileSize);
    EXPECT_EQ(ids.size(), trackIds.size());
    const QList<ZVDownloadPtr> available = availableDownloads();
    QList<ZVDownloadPtr> bought;
    for (qint64 id : ids)
        for (const ZVDownloadPtr &download : available)
            if (download->identifier() == id)
                bought.append(download);
    EXPECT_EQ(bought.size(), ids.size());
    return bought;
}

// count track identifiers of the catalogue, repeating when there are fewer (a track may be
// bought again).
inline QList<qint64> sampleTrackIds(int count = 10)
{
    QList<qint64> ids;
    const QJsonObject fixtures = downloadStore().catalogueFixtures();
    for (const char *key : {"tracksSample", "releaseTracks"})
        for (const QJsonValue &value : fixtures.value(QLatin1String(key)).toArray())
            if (!ids.contains(value.toInteger()))
                ids.append(value.toInteger());
    for (qsizetype i = 0; !ids.isEmpty() && ids.size() < count; ++i)
        ids.append(ids.at(i));
    return ids;
}

// The store's own body of a download's file.
inline QByteArray storeBody(const ZVDownloadPtr &download)
{
    const HttpResponse response = HttpClient::send(HttpRequest(
        downloadStore().url(QStringLiteral("/downloads/file/%1").arg(download->identifier()))));
    return response.body;
}

inline QString sha256sum(const QString &path)
{
    QByteArray out;
    if (runProcess(QStringLiteral("sha256sum"), {path}, &out) != 0)
        return QString();
    return QString::fromLatin1(out.left(64));
}

inline QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Every file below folder, relative to it, sorted.
inline QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// The extended attribute as Python reads it; null when the file system keeps none.
inline QString originAttribute(const QString &path)
{
    QByteArray out;
    const int code = runProcess(
        systemPython(),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import os, sys\ntry:\n    v = os.getxattr(sys.argv[1], 'user.xdg.origin.url')\n"
             "except OSError:\n    sys.exit(3)\nsys.stdout.write(v.decode('utf-8'))"),
         path},
        &out);
    return code == 0 ? QString::fromUtf8(out) : QString();
}

inline bool fileSystemKeepsUserAttributes(const QString &folder)
{
    QByteArray out;
    return runProcess(
               systemPython(),
               {QStringLiteral("-c"),
                QStringLiteral(
                    "import os, sys, tempfile\nf = tempfile.NamedTemporaryFile(dir=sys.argv[1])\n"
                    "try:\n    os.setxattr(f.name, 'user.zv.probe', b'1')\nexcept OSError:\n"
                    "    sys.exit(3)"),
                folder},
               &out)
           == 0;
}

} // namespace zv::test
