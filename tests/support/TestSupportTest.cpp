#include "support/TestSupport.h"

#include <QByteArray>
#include <QStringList>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

// A program a test runs that is not installed fails that test with a message naming the program
// and where it comes from, not only with the status -1.
TEST(RunProcess, ProgramNotInstalledFailsTheTestNamingIt)
{
    EXPECT_NONFATAL_FAILURE(
        EXPECT_EQ(zv::test::runProcess(QStringLiteral("zv-program-not-installed"), {}), -1),
        "could not start zv-program-not-installed");
}

TEST(RunProcess, InstalledProgramAnswersItsStatusAndOutput)
{
    QByteArray out;
    EXPECT_EQ(zv::test::runProcess(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), QStringLiteral("echo ran; exit 3")}, &out),
              3);
    EXPECT_EQ(out, "ran\n");
}
