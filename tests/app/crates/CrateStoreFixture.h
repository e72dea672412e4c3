#pragma once

// The crate fixture against the sample store: the store's roots point at it, the account is
// signed in (unless a test wants the log-in asked for), password prompts are answered from a
// script, and the store's cart and request record can be read and seeded.
#include "CrateFixture.h"

#include "ZVAccountAccessor.h"
#include "ZVCookieJar.h"
#include "ZVRequestBuilder.h"

#include "foundation/HttpCookieStore.h"

#include "support/SampleStore.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>

namespace zv::test {

// A cart line as the store holds it.
struct CartLine
{
    QString kind;
    qint64 itemId = 0;
    QString format;
    bool operator==(const CartLine &other) const
    {
        return kind == other.kind && itemId == other.itemId && format == other.format;
    }
};

inline std::ostream &operator<<(std::ostream &out, const CartLine &line)
{
    return out << line.kind.toStdString() << " " << line.itemId << " " << line.format.toStdString();
}

// Answers requests synchronously and forgets them.
class SyncDelegate : public QObject, public ZVAccessorDelegate
{
public:
    void requestDidFinish(ZVAccessor *, const QVariant &, const QString &) override { ++finished; }
    void requestDidFail(ZVAccessor *, const zv::Error &, const QString &) override { ++failed; }
    int finished = 0;
    int failed = 0;
};

class CrateStoreFixture : public CrateFixture
{
protected:
    static SampleStore &store() { return SampleStore::shared(); }

    void SetUp() override
    {
        CrateFixture::SetUp();
        ASSERT_TRUE(store().isRunning());
        store().reset();
        ZVCookieJar::sharedJar().deleteAllCookies();
        zv::HttpCookieStore::sharedStore().deleteAllCookies();
        for (const char *key : {"apiUrl", "defaultUrl", "secureUrl", "dataUrl", "mediaUrl"})
            defaults().setString(store().baseUrl(), QString::fromLatin1(key));
        ZVRequestBuilder::setStoreWebSiteAddress(store().baseUrl());
        // The configuration's territory, as the shell stores it at start.
        defaults().setString(QStringLiteral("42"), QStringLiteral("territoryId"));
        logIn();
        store().clearRequests();
    }

    void installEnvironment() override
    {
        CrateFixture::installEnvironment();
        application->passwordPrompt = [this](const QString &message, const QString &,
                                             bool failed) -> std::optional<QString> {
            prompts.append({message, failed});
            if (passwords.empty())
                return std::nullopt;
            std::optional<QString> answer = passwords.front();
            passwords.pop_front();
            return answer;
        };
    }

    static void logIn()
    {
        SyncDelegate delegate;
        auto accessor = std::make_shared<ZVAccountAccessor>(&delegate, false, true);
        accessor->loginWithUser(QStringLiteral("dj"), QStringLiteral("secret"));
        ASSERT_EQ(delegate.finished, 1);
    }

    static void seedCart(const QList<CartLine> &lines)
    {
        QJsonArray array;
        for (const CartLine &line : lines)
            array.append(
                QJsonObject{{"kind", line.kind}, {"itemId", line.itemId}, {"format", line.format}});
        ASSERT_FALSE(
            store().controlRoute("POST", QStringLiteral("/cart"), {{"lines", array}}).isEmpty());
    }

    static QList<CartLine> cart()
    {
        QList<CartLine> lines;
        const QJsonArray array
            = store().controlRoute("GET", QStringLiteral("/cart"))["lines"].toArray();
        for (const QJsonValue &value : array) {
            const QJsonObject line = value.toObject();
            lines.append(
                {line["kind"].toString(), line["itemId"].toInteger(), line["format"].toString()});
        }
        return lines;
    }

    // The paths of the requests the store got, in order, without the log-in's.
    static QStringList paths()
    {
        QStringList found;
        for (const RecordedRequest &request : store().requests())
            found.append(request.path);
        return found;
    }

    zv::ManagedObjectPtr crateWith(const QList<ZVItemPtr> &items,
                                   const QString &name = QStringLiteral("Upload"))
    {
        const zv::ManagedObjectPtr made = crate(name);
        for (const ZVItemPtr &held : items)
            EXPECT_TRUE(ZVCrateUtils::addToCrate(made, held));
        return made;
    }

    QList<QPair<QString, bool>> prompts;
    std::deque<std::optional<QString>> passwords;
};

} // namespace zv::test
