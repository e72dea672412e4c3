/*
 * Checks the Error value type: the empty state that stands for success, where its description
 * comes from, and that it survives being carried in a QVariant.
 */
#include "foundation/Error.h"
#include "foundation/ErrorDomains.h"

#include <gtest/gtest.h>

using zv::Error;

TEST(Error, DefaultIsNoError)
{
    Error error;
    EXPECT_TRUE(error.isNull());
    EXPECT_FALSE(bool(error));
    // No error has no words (not "( error 0.)").
    EXPECT_EQ(error.localizedDescription(), QString());
}

TEST(Error, DescriptionComesFromUserInfoOrNamesDomainAndCode)
{
    const Error described = Error::withDescription(zv::kZarvelErrorDomain, 1001, "The file x does not exist");
    EXPECT_EQ(described.localizedDescription(), "The file x does not exist");
    EXPECT_EQ(described.code(), 1001);

    // With no description given, the text is made from the domain's string and the number, here
    // "NSURLErrorDomain" and -1001.
    const Error bare(zv::kURLErrorDomain, zv::URLError::TimedOut);
    EXPECT_TRUE(bare.localizedDescription().contains("NSURLErrorDomain"));
    EXPECT_TRUE(bare.localizedDescription().contains("-1001"));
}

TEST(Error, TravelsInQVariant)
{
    const Error error(zv::kZarvelErrorDomain, 404, {{"key", 1}});
    const QVariant carried = QVariant::fromValue(error);
    // The comparison is with the original, which has a user info entry besides domain and code.
    EXPECT_EQ(carried.value<Error>(), error);
}
