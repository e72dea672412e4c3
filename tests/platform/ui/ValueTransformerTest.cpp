/*
 * Checks that value transformers are registered, found and removed by name, using one that doubles
 * integers.
 */
#include "ui/ValueTransformer.h"

#include <gtest/gtest.h>

using namespace zv;

namespace {
class Doubler : public ValueTransformer
{
public:
    QVariant transformedValue(const QVariant &value) const override { return value.toInt() * 2; }
};
} // namespace

TEST(ValueTransformer, RegisteredByNameAndReplaced)
{
    ValueTransformer::setValueTransformer(std::make_shared<Doubler>(), "Doubler");
    auto transformer = ValueTransformer::valueTransformerForName("Doubler");
    ASSERT_TRUE(transformer);
    EXPECT_EQ(transformer->transformedValue(21).toInt(), 42);
    // Doubler overrides only the forward direction, so this is the base class's answer.
    EXPECT_FALSE(transformer->allowsReverseTransformation());
    EXPECT_FALSE(ValueTransformer::valueTransformerForName("Missing"));
    // Registering null removes the name, which also leaves the shared registry without this test's
    // entry.
    ValueTransformer::setValueTransformer(nullptr, "Doubler");
    EXPECT_FALSE(ValueTransformer::valueTransformerForName("Doubler"));
}
