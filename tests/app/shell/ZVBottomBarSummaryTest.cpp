/*
 * Checks what a label shows while a summary object drives it: the status of the bound page, an
 * error that covers it for a time, and then the status again. The fixture gives the two pages
 * different statuses, so the label's text alone tells which page is followed. The way back from an
 * error needs a running event loop, so the tests either wait on isErrorResetPending or spin the
 * loop for a fixed time.
 */
#include "ZVBottomBarSummary.h"
#include "ZVController.h"

#include "foundation/ErrorDomains.h"
#include "support/TestSupport.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The shown text comes from this user info entry: "first" appears on the label as "Error: First".
zv::Error summaryErrorWithDescription(const QString &description)
{
    return zv::Error(zv::kZarvelErrorDomain, 1, {{zv::kLocalizedDescriptionKey, description}});
}

class BottomBarSummaryTest : public ::testing::Test
{
protected:
    BottomBarSummaryTest()
        : summary(&label)
    {
        // The tests wait for real resets, so the interval is cut from 3000 ms; the 100 ms spins
        // below rely on being well above this value.
        summary.setErrorResetInterval(30ms);
        page.setStatus(QStringLiteral("40 Releases"));
        other.setStatus(QStringLiteral("3 Charts"));
    }

    // The label comes before the summary, which keeps a pointer to it from the constructor on.
    // Destruction runs in reverse, so the pages go first, while the summary may still be bound to
    // one.
    QLabel label;
    ZVBottomBarSummary summary;
    ZVController page;
    ZVController other;
};

} // namespace

TEST_F(BottomBarSummaryTest, WaitsThreeSecondsByDefault)
{
    // The fixture's own summary has its interval changed already, so the default needs a new one.
    ZVBottomBarSummary fresh(&label);
    EXPECT_EQ(fresh.errorResetInterval(), 3000ms);
}

TEST_F(BottomBarSummaryTest, ErrorIsShownThenThePagesStatusComesBack)
{
    summary.bindSummaryLabelToObject(&page, QStringLiteral("status"));
    ASSERT_EQ(label.text(), QStringLiteral("40 Releases"));

    summary.displayError(
        summaryErrorWithDescription(QStringLiteral("could not connect to the server")));
    EXPECT_EQ(label.text(), QStringLiteral("Error: Could Not Connect To The Server"));
    EXPECT_TRUE(summary.isErrorResetPending());
    // The status does not show through while the error is up.
    page.setStatus(QStringLiteral("41 Releases"));
    EXPECT_EQ(label.text(), QStringLiteral("Error: Could Not Connect To The Server"));

    ZV_WAIT_UNTIL(!summary.isErrorResetPending());
    EXPECT_EQ(label.text(), QStringLiteral("41 Releases"));
    EXPECT_EQ(summary.objectBoundToSummaryLabel(), &page);
}

TEST_F(BottomBarSummaryTest, SecondErrorWhileOneIsShownIsDropped)
{
    summary.bindSummaryLabelToObject(&page, QStringLiteral("status"));
    summary.displayError(summaryErrorWithDescription(QStringLiteral("first")));
    summary.displayError(summaryErrorWithDescription(QStringLiteral("second")));
    EXPECT_EQ(label.text(), QStringLiteral("Error: First"));
    ZV_WAIT_UNTIL(!summary.isErrorResetPending());
    // The second error is not queued either: the status follows the first error, not "Error:
    // Second".
    EXPECT_EQ(label.text(), QStringLiteral("40 Releases"));
    // Once the first is over the next error shows again.
    summary.displayError(summaryErrorWithDescription(QStringLiteral("third")));
    EXPECT_EQ(label.text(), QStringLiteral("Error: Third"));
}

TEST_F(BottomBarSummaryTest, NewBindingReplacesTheErrorAndCancelsTheReset)
{
    summary.bindSummaryLabelToObject(&page, QStringLiteral("status"));
    summary.displayError(summaryErrorWithDescription(QStringLiteral("oops")));
    summary.bindSummaryLabelToObject(&other, QStringLiteral("status"));
    EXPECT_EQ(label.text(), QStringLiteral("3 Charts"));
    EXPECT_FALSE(summary.isErrorResetPending());
    // Outlasts the 30 ms interval more than three times. A reset still running from the error
    // would bring back "40 Releases" here.
    zv::test::spinEventLoop(100ms);
    EXPECT_EQ(label.text(), QStringLiteral("3 Charts"));
    EXPECT_EQ(summary.objectBoundToSummaryLabel(), &other);
}

TEST_F(BottomBarSummaryTest, ThePageBoundAgainKeepsItsErrorUntilItLeavesTheScreen)
{
    summary.bindSummaryLabelToObject(&page, QStringLiteral("status"));
    summary.displayError(summaryErrorWithDescription(QStringLiteral("oops")));
    // Its view shown again, or its tab selected, while the error is up.
    summary.bindSummaryLabelToObject(&page, QStringLiteral("status"));
    EXPECT_EQ(label.text(), QStringLiteral("Error: Oops"));
    page.setStatus(QStringLiteral("42 Releases"));
    ZV_WAIT_UNTIL(!summary.isErrorResetPending());
    EXPECT_EQ(label.text(), QStringLiteral("42 Releases"));
    EXPECT_EQ(summary.objectBoundToSummaryLabel(), &page);

    // Another screen's leaving changes nothing; the page's own ends its error.
    summary.displayError(summaryErrorWithDescription(QStringLiteral("again")));
    // The summary is bound to page, so other leaving must neither clear the error nor stop its
    // reset.
    summary.objectLeftScreen(&other);
    EXPECT_EQ(label.text(), QStringLiteral("Error: Again"));
    summary.objectLeftScreen(&page);
    EXPECT_FALSE(summary.isErrorResetPending());
    EXPECT_EQ(label.text(), QString());
    summary.bindSummaryLabelToObject(&page, QStringLiteral("status"));
    EXPECT_EQ(label.text(), QStringLiteral("42 Releases"));
}

TEST_F(BottomBarSummaryTest, ErrorWithoutEarlierBindingStaysUntilABindingComes)
{
    // Nothing was bound before, so there is no status to go back to and the text outlives the
    // interval.
    summary.displayError(summaryErrorWithDescription(QStringLiteral("lost")));
    zv::test::spinEventLoop(100ms);
    EXPECT_EQ(label.text(), QStringLiteral("Error: Lost"));
    summary.unbindSummaryLabel();
    EXPECT_EQ(label.text(), QString());
}

TEST_F(BottomBarSummaryTest, BoundPageThatGoesAwayDuringTheErrorIsNotBoundAgain)
{
    auto *transient = new ZVController;
    transient->setStatus(QStringLiteral("temporary"));
    summary.bindSummaryLabelToObject(transient, QStringLiteral("status"));
    summary.displayError(summaryErrorWithDescription(QStringLiteral("gone")));
    // Deleted without telling the summary, which has to notice by itself. The reset still runs
    // out, but with nothing left to bind the error text stays.
    delete transient;
    ZV_WAIT_UNTIL(!summary.isErrorResetPending());
    EXPECT_EQ(summary.objectBoundToSummaryLabel(), nullptr);
    EXPECT_EQ(label.text(), QStringLiteral("Error: Gone"));
}

TEST(ZVBottomBarSummaryTextTest, EachWordIsCapitalised)
{
    // The rest of a word is lowered too, so "HTTP" becomes "Http". Tabs, line breaks and repeated
    // spaces separate words and are kept as they are.
    const std::pair<QString, QString> cases[] = {
        {"the request timed out.", "The Request Timed Out."},
        {"HTTP ERROR 404", "Http Error 404"},
        {"  two\tspaces\nand lines", "  Two\tSpaces\nAnd Lines"},
        {"", ""},
        {"déjà vu", "Déjà Vu"},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(ZVBottomBarSummary::capitalizedString(input), expected) << input.toStdString();
}
