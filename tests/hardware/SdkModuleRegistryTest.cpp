#include "hardware/SdkModuleRegistry.h"

#include <gtest/gtest.h>

namespace
{

class SdkModuleRegistryTest : public ::testing::Test
{
protected:
    void TearDown() override { CSdkModuleRegistry::GetInstance().Reset(); }
    CSdkModuleRegistry& registry = CSdkModuleRegistry::GetInstance();
};

} // namespace

TEST_F(SdkModuleRegistryTest, KeepsTheFirstImageOfaName)
{
    std::vector<uint8_t> first = {1, 2}, second = {3};
    EXPECT_TRUE(registry.AddContainerModule("m.vq64", first));
    EXPECT_TRUE(first.empty()); // the registry owns the bytes now
    EXPECT_FALSE(registry.AddContainerModule("m.vq64", second));
    EXPECT_EQ(second, (std::vector<uint8_t>{3})); // left with the caller
    ASSERT_NE(registry.FindContainerModule("m.vq64"), nullptr);
    EXPECT_EQ(*registry.FindContainerModule("m.vq64"), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(registry.FindContainerModule("other"), nullptr);
}

TEST_F(SdkModuleRegistryTest, RefusesAnEmptyName)
{
    std::vector<uint8_t> image = {1};
    EXPECT_FALSE(registry.AddContainerModule("", image));
    EXPECT_EQ(image.size(), 1u);
}

TEST_F(SdkModuleRegistryTest, KeepsTheExtractionFolder)
{
    registry.SetExtractionFolder("/tmp/x");
    EXPECT_EQ(registry.GetExtractionFolder(), "/tmp/x");
    EXPECT_EQ(&registry, &CSdkModuleRegistry::GetInstance());
}
