#include "foundation/CurlLibrary.h"

#include <gtest/gtest.h>

using namespace zv;

namespace {

TEST(CurlLibraryTest, TheSystemLibraryOpensWithEveryEntryPoint)
{
    QString error;
    const CurlLibrary *curl = CurlLibrary::shared(&error);
    ASSERT_NE(curl, nullptr) << error.toStdString();
    EXPECT_EQ(CurlLibrary::shared(), curl);
    CURL *easy = curl->easyInit();
    ASSERT_NE(easy, nullptr);
    EXPECT_EQ(curl->easySetopt(easy, CURLOPT_URL, "http://127.0.0.1/"), CURLE_OK);
    curl->easyCleanup(easy);
}

TEST(CurlLibraryTest, ALibraryThatCannotServeIsRefusedWithItsReason)
{
    struct Case
    {
        const char *fileName;
        const char *reasonNames;
    };
    const Case cases[] = {
        {"libzv-no-such-transfer-library.so.0", "libzv-no-such-transfer-library.so.0"},
        // A library that loads but is not libcurl.
        {"libz.so.1", "curl_global_init"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName);
        QString error;
        EXPECT_FALSE(CurlLibrary::open(c.fileName, &error).has_value());
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.reasonNames))) << error.toStdString();
    }
}

} // namespace
