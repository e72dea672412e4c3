// libsecret opened at run time: a library that is missing or lacks the functions is refused
// with the loader's reason, the installed one answers through every pointer it resolved.
#include "desktop/SecretLibrary.h"

#include <gtest/gtest.h>

using zv::Error;
using zv::SecretLibrary;

namespace {

TEST(SecretLibraryTest, RefusesALibraryThatIsMissingOrLacksTheFunctions)
{
    const struct
    {
        const char *fileName;
        SecretLibrary::ErrorCode code;
        const char *reasonMentions;
    } cases[] = {
        {"libzarvel-no-such-library.so.0", SecretLibrary::CannotOpen,
         "libzarvel-no-such-library.so.0"},
        // There, and without a single function of libsecret.
        {"libglib-2.0.so.0", SecretLibrary::MissingFunction, "secret_error_get_quark"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fileName);
        Error error;
        EXPECT_EQ(SecretLibrary::load(c.fileName, &error), nullptr);
        EXPECT_EQ(error.domain(), SecretLibrary::kErrorDomain);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_TRUE(error.localizedDescription().contains(QLatin1String(c.reasonMentions)))
            << error.localizedDescription().toStdString();
        // Without a place for the reason, the same refusal.
        EXPECT_EQ(SecretLibrary::load(c.fileName, nullptr), nullptr);
    }
}

TEST(SecretLibraryTest, TheInstalledLibraryAnswersThroughItsPointers)
{
    Error error;
    const std::unique_ptr<const SecretLibrary> library
        = SecretLibrary::load(SecretLibrary::kFileName, &error);
    ASSERT_NE(library, nullptr) << error.localizedDescription().toStdString();
    EXPECT_TRUE(error.isNull());

    // A value made, read and released: the pointers are the functions of their names.
    const char bytes[] = "s\0cret";
    SecretValue *value = library->secret_value_new(bytes, sizeof bytes - 1, "text/plain");
    ASSERT_NE(value, nullptr);
    gsize length = 0;
    const gchar *read = library->secret_value_get(value, &length);
    EXPECT_EQ(QByteArray(read, qsizetype(length)), QByteArray(bytes, sizeof bytes - 1));
    library->secret_value_unref(value);

    // The error domains that tell an absent service from a refusal.
    EXPECT_STREQ(g_quark_to_string(library->secret_error_get_quark()), "secret-error");
    EXPECT_STREQ(g_quark_to_string(library->g_dbus_error_quark()), "g-dbus-error-quark");
    EXPECT_STREQ(g_quark_to_string(library->g_io_error_quark()), "g-io-error-quark");
}

} // namespace
