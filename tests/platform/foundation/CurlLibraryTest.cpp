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

// Deep binding, which would give libcurl the C library's allocator, is kept for where the
// program's allocator is that one: under the sanitizers malloc and free are their runtime's.
TEST(CurlLibraryTest, TheProgramsAllocatorIsToldFromTheCLibrarys)
{
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    constexpr bool sanitized = true;
#else
    constexpr bool sanitized = false;
#endif
#else
    constexpr bool sanitized = false;
#endif
    EXPECT_EQ(allocatorIsTheCLibrarys(), !sanitized);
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
