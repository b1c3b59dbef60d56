/*
 * Tests that the flavour text picks the distribution and that the default build is configured as a
 * direct download. The cases show that letter case is ignored but surrounding spaces or extra
 * characters are not, and that any other text, including an empty one, means store.
 */
#include "services/app_distribution.h"

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(AppDistributionTest, FlavourTextDecidesTheDistribution)
{
    const struct {
        std::string_view flavour;
        AppDistribution expected;
    } cases[] = {
        {"direct", AppDistribution::direct}, {"Direct", AppDistribution::direct}, {"DIRECT", AppDistribution::direct},
        {"store", AppDistribution::store},   {"", AppDistribution::store},        {" direct", AppDistribution::store},
        {"directx", AppDistribution::store},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.flavour));
        EXPECT_EQ(appDistributionFromFlavour(c.flavour), c.expected);
    }
}

TEST(AppDistributionTest, DefaultBuildIsADirectDownload)
{
    // The test build is configured without FERROLIN_DISTRIBUTION, so it has the default.
    EXPECT_EQ(AppDistributionConfig::flavour, "direct");
    EXPECT_EQ(AppDistributionConfig::current, AppDistribution::direct);
    EXPECT_TRUE(AppDistributionConfig::isDirectDownloadBuild);
#ifdef __APPLE__
    // The macOS flag needs both a direct build and an Apple platform, so the expectation follows
    // the preprocessor branch.
    EXPECT_TRUE(AppDistributionConfig::isDirectDownloadMacOS);
#else
    EXPECT_FALSE(AppDistributionConfig::isDirectDownloadMacOS);
#endif
    EXPECT_EQ(name(AppDistribution::store), "store");
}

}  // namespace
}  // namespace ferrolin
