#pragma once

#include "app/browser/ListsTestSupport.h"
#include "app/shell/ShellTestSupport.h"

#include "ZVCatalogueSourceItem.h"
#include "ZVChartDetailController.h"
#include "ZVGenre.h"
#include "ZVUsersBoughtController.h"
#include "ZVView.h"
#include "ZVTableView.h"
#include "ui/ArrayController.h"
#include "ZVSectionController.h"

#include <QDate>
#include <QJsonArray>

namespace catalogue_test {

// The sample store's catalogue day; the pages' clock is set to noon of it.
inline const QDate kToday(2026, 3, 15);

inline zv::test::SampleStore &store()
{
    static zv::test::SampleStore instance(
        {QStringLiteral("--date"), kToday.toString(Qt::ISODate)});
    if (!instance.isRunning()) {
        QString error;
        if (!instance.start(&error))
            qWarning("sample store: %s", qPrintable(error));
    }
    return instance;
}

// A store answer of count results (perPage a page), holding the given elements.
inline zv::test::SampleStoreSwitch answer(const QString &path, int count, int perPage, int page,
                                          const QString &elements, double delay = 0,
                                          bool document = true)
{
    zv::test::SampleStoreSwitch sw;
    sw.path = path;
    sw.count = 1;
    sw.delay = delay;
    sw.body = QStringLiteral("<?xml version=\"1.0\"?><response><msg type=\"success\"/>"
                             "<result count=\"%1\" perPage=\"%2\" page=\"%3\">%4"
                             "</result></response>")
                  .arg(count)
                  .arg(perPage)
                  .arg(page)
                  .arg(document ? QStringLiteral("<document>%1</document>").arg(elements)
                                : elements)
                  .toUtf8();
    return sw;
}

inline QString trackElements(int first, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("<track id=\"%1\"><name>Track %1</name></track>").arg(first + i);
    return text;
}

// The lists' fixture with the pages' store, clock and defaults set; rows built from stored
// genres.
class CatalogueTest : public lists_test::ListsTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store().isRunning());
        ListsTest::SetUp();
        store().reset();
        auto &defaults = zv::UserDefaults::standard();
        for (const char *key : {"apiUrl", "defaultUrl", "secureUrl", "dataUrl", "mediaUrl"})
            defaults.setString(store().baseUrl(), QString::fromLatin1(key));
        ZVRequestBuilder::setStoreWebSiteAddress(store().baseUrl());
        // The factory values the pages read.
        defaults.registerDefaults({{QStringLiteral("topDownloadsPerPage"), 100},
                                   {QStringLiteral("newReleasesPerPage"), 50},
                                   {QStringLiteral("itemsPerPage"), 50},
                                   {QStringLiteral("topDownloadsSection"), 1001},
                                   {QStringLiteral("featuredSection"), 1001},
                                   {QStringLiteral("newReleasesDateRange"), 1001},
                                   {QStringLiteral("chartsDateRange"), 1001}});
        for (const char *key : {"topDownloadsSection", "featuredSection", "newReleasesDateRange",
                                "chartsDateRange", "NSTableView Hidden Columns Top Downloads",
                                "genres", "itemsPerPage"})
            defaults.removeObjectForKey(QString::fromLatin1(key));
        setNow(QDateTime(kToday, QTime(12, 0)));
        catalogueFixtures = store().catalogue();
        const QJsonArray genres = catalogueFixtures.value(QStringLiteral("genres")).toArray();
        for (const QJsonValue &entry : genres) {
            auto genre = std::make_shared<ZVGenre>();
            genre->setIdentifier(entry[QStringLiteral("id")].toInteger());
            genre->setName(entry[QStringLiteral("name")].toString());
            storeGenres.append(genre);
        }
    }
    // The time the fixture's clock tells from now on.
    void setNow(const QDateTime &now) { fixedNow = now; }
    // The fixture's clock, for a page to read.
    std::function<QDateTime()> clock()
    {
        return [this] { return fixedNow; };
    }

    // A catalogue row making pages of class Page on the fixture's clock, with one genre row per
    // stored genre.
    template<class Page>
    std::shared_ptr<ZVCatalogueSourceItem> makeRow()
    {
        ZVCatalogueSourceItem::storeGenres(storeGenres.mid(0, 3));
        return std::make_shared<ZVCatalogueSourceItem>(
            QStringLiteral("Row"), [this](const ZVGenrePtr &) -> ZVController * {
                auto *page = new Page;
                page->setClock(clock());
                return page;
            });
    }

    // Requests on the path (all when empty) since the last reset.
    static QList<zv::test::RecordedRequest> requestsOn(const QString &path)
    {
        QList<zv::test::RecordedRequest> found;
        for (const zv::test::RecordedRequest &request : store().requests()) {
            if (path.isEmpty() || request.path == path || request.path.startsWith(path + '/'))
                found.append(request);
        }
        return found;
    }

    TestAppController *fixtureApplication() override { return &app; }

    TestAppController app;
    QJsonObject catalogueFixtures;
    QList<ZVGenrePtr> storeGenres;
    QDateTime fixedNow;
};

} // namespace catalogue_test
