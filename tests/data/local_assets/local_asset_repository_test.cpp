/*
 * Tests LocalAssetRepository against real fixture folders and fake bundles. A counting bundle
 * records every key requested, even ones that fail. The tests use these counts to show that each
 * asset is cached after its first successful load, that failed loads are not cached, and that a
 * missing ladder falls back to a given disk root. They also cover an exported ladder in a data
 * folder taking precedence over the shipped one, with an unusable export logged once. A disk root
 * is used only when one is passed, never the working directory.
 */
#include "data/local_assets/local_asset_repository.h"

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "../../support/core_test_support.h"
#include "foundation/asset_bundle.h"
#include "foundation/log.h"

namespace ferrolin {
namespace {

// Fixture root whose assets/data folder stands in for the shipped assets in most tests.
const std::string kFixtures = FERROLIN_FIXTURES_DIR "/pricing";

// Counts every key asked for; answers from a directory, or fails every key as missing.
class CountingBundle : public AssetBundle {
public:
    // With nullopt every key fails as missing, which lets the tests drive the repository's disk
    // fallback.
    explicit CountingBundle(std::optional<std::string> root)
        : root_(std::move(root))
    { }

    std::string loadString(const std::string& key) const override
    {
        // Counted before the possible throw, so failed requests also count; the test of failed
        // index loads depends on this to see two reads after two failures.
        ++loads[key];
        if (!root_) {
            // AssetError is the error the repository treats as a missing asset and answers by
            // trying the disk.
            throw AssetError(key);
        }
        // A fresh directory bundle on each call caches nothing, so any reuse the tests see comes
        // from the repository.
        return DirectoryAssetBundle(*root_).loadString(key);
    }

    // Mutable because loadString is const; keys map to the number of requests.
    mutable std::map<std::string, int> loads;

private:
    std::optional<std::string> root_;
};

// Fails every key with an error that is not the bundle's asset error.
class BrokenBundle : public AssetBundle {
public:
    // A generic Exception rather than AssetError, so the repository must let it propagate instead
    // of falling back to disk.
    std::string loadString(const std::string&) const override { throw Exception("bundle broken"); }
};

TEST(LocalAssetRepository, LoadsEachAssetOnceAndKeepsIt)
{
    CountingBundle bundle(kFixtures);
    LocalAssetRepository assets(bundle);
    // GB's PPP entry holds the value 0.64 with the year 2024.
    EXPECT_EQ(assets.loadPppIndex().at("GB"), (PppIndexEntry{0.64, 2024}));
    // The generic ppp lookup reaches the same file as loadPppIndex; the count check below shows it
    // is not read a second time.
    EXPECT_EQ(assets.loadIndex(PriceIndexKind::ppp).size(), 9u);
    EXPECT_EQ(assets.loadBigMacIndex().at("GB").ppp, 0.5);
    EXPECT_EQ(assets.loadSpotifyIndex().at("GB").ppp, 0.7);
    EXPECT_EQ(assets.loadNetflixIndex().at("GB").ppp, 0.9);
    // Same address: in-app purchases are served the very subscription ladder object, not a copy.
    EXPECT_EQ(&assets.loadAppleTerritoriesFor(EntityType::inAppPurchase), &assets.loadAppleTerritories());
    EXPECT_EQ(assets.loadAppleTerritoriesFor(EntityType::appPrice).size(), 11u);
    const std::vector<AppleTerritory>& nonRenewing
        = assets.loadAppleTerritoriesFor(EntityType::nonRenewingSubscription);
    ASSERT_EQ(nonRenewing.size(), 1u);
    EXPECT_EQ(nonRenewing[0].points.front(), (ApplePricePoint{"nr-usa-4_99", 4.99}));

    // Each of the six files is read exactly once across all the calls above, including the
    // repeated ppp and subscription ladder lookups.
    const std::map<std::string, int> once{
        {"assets/data/apple_non_renewing_price_points.json", 1},
        {"assets/data/apple_subscription_price_points.json", 1},
        {"assets/data/bigmac_index.json", 1},
        {"assets/data/netflix_index.json", 1},
        {"assets/data/ppp_index_latest.json", 1},
        {"assets/data/spotify_index.json", 1},
    };
    EXPECT_EQ(bundle.loads, once);
}

TEST(LocalAssetRepository, LadderPointsKeepTheFileOrder)
{
    DirectoryAssetBundle bundle(kFixtures);
    LocalAssetRepository assets(bundle);
    const AppleTerritory& usa = assets.loadAppleTerritories().front();
    EXPECT_EQ(usa.countryCode, "USA");
    EXPECT_EQ(usa.countryName, "United States");
    std::vector<double> prices;
    for (const ApplePricePoint& point : usa.points) {
        prices.push_back(point.customerPrice);
    }
    // The prices stay in file order (1.99 before 0.99), so the repository does not sort points.
    EXPECT_EQ(prices, (std::vector<double>{1.99, 0.99, 2.99, 1.29, 1.49}));
}

TEST(LocalAssetRepository, MissingLadderFallsBackToTheSamePathOnDisk)
{
    CountingBundle empty(std::nullopt);
    // The second argument is the disk root used only when the bundle reports an asset missing.
    LocalAssetRepository fromDisk(empty, kFixtures);
    DirectoryAssetBundle bundle(kFixtures);
    LocalAssetRepository fromBundle(bundle);
    EXPECT_EQ(fromDisk.loadAppleTerritories(), fromBundle.loadAppleTerritories());
    EXPECT_EQ(fromDisk.loadAppleTerritoriesFor(EntityType::nonRenewingSubscription),
              fromBundle.loadAppleTerritoriesFor(EntityType::nonRenewingSubscription));
    (void)fromDisk.loadAppleTerritories();
    EXPECT_EQ(empty.loads.at("assets/data/apple_subscription_price_points.json"), 1);
}

TEST(LocalAssetRepository, MissingLadderIsNeverReadFromTheWorkingDirectory)
{
    // A ladder planted where the program is started must not be taken as data.
    const std::filesystem::path planted = std::filesystem::temp_directory_path() / "ferrolin-planted-assets";
    // Puts a valid ladder at the relative path the repository would use, under a temporary folder.
    std::filesystem::create_directories(planted / "assets/data");
    std::filesystem::copy_file(kFixtures + "/assets/data/apple_subscription_price_points.json",
                               planted / "assets/data/apple_subscription_price_points.json",
                               std::filesystem::copy_options::overwrite_existing);
    const std::filesystem::path started = std::filesystem::current_path();
    // Makes the planted folder the working directory, so a relative read would find the ladder.
    std::filesystem::current_path(planted);
    CountingBundle empty(std::nullopt);
    // No disk root is given, so the only way to load would be the working directory.
    LocalAssetRepository assets(empty);
    const std::string error = test::thrownText([&] { (void)assets.loadAppleTerritories(); });
    // The directory is restored and the plant removed before checking, so later tests start where
    // the program began.
    std::filesystem::current_path(started);
    std::filesystem::remove_all(planted);
    // The same missing-asset error as with no file anywhere shows the planted file was ignored.
    EXPECT_EQ(error, "Unable to load asset: \"assets/data/apple_subscription_price_points.json\".");
}

TEST(LocalAssetRepository, LadderFailuresPropagate)
{
    CountingBundle empty(std::nullopt);
    // A disk root without the file reports the bundle key, not a disk path.
    LocalAssetRepository nowhere(empty, FERROLIN_FIXTURES_DIR "/none");
    EXPECT_EQ(test::thrownText([&] { (void)nowhere.loadAppleTerritories(); }),
              "Unable to load asset: \"assets/data/apple_subscription_price_points.json\".");
    // Only the bundle's asset error leads to the disk.
    BrokenBundle broken;
    LocalAssetRepository brokenAssets(broken, kFixtures);
    // The disk root holds valid files, yet the bundle's own error comes through unchanged.
    EXPECT_EQ(test::thrownText([&] { (void)brokenAssets.loadAppleTerritories(); }), "Exception: bundle broken");
}

// The user's own export of the store's ladders, in the application's data folder.
void writeExported(const test::TemporaryDirectory& folder, const std::string& text)
{
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before any repository reads it.
    std::ofstream(folder.path() / "apple_subscription_price_points.json") << text;
}

// One German territory with a single point at 0.29, so it is easy to tell apart from the shipped
// US ladder.
const std::string kExportedLadder
    = R"({"territories":[{"countryCode":"DEU","countryName":"Germany","currencyCode":"EUR",)"
      R"("points":[{"id":"eyJzIjoiMCIsInQiOiJERVUiLCJwIjoiMTAwMDEifQ","customerPrice":0.29}]}]})";

TEST(LocalAssetRepository, ExportedLadderComesBeforeTheShippedOne)
{
    const test::TemporaryDirectory folder;
    writeExported(folder, kExportedLadder);
    CountingBundle bundle(kFixtures);
    // No disk root; the third argument is the folder searched for exported ladders.
    LocalAssetRepository assets(bundle, std::nullopt, folder.path());
    ASSERT_EQ(assets.loadAppleTerritoriesFor(EntityType::subscription).size(), 1u);
    EXPECT_EQ(assets.loadAppleTerritories().front().countryCode, "DEU");
    // The shipped subscription ladder is never requested once the export is used.
    EXPECT_FALSE(bundle.loads.contains("assets/data/apple_subscription_price_points.json"));
    // Each file stands alone: without an exported non-renewing ladder the shipped one is read.
    EXPECT_EQ(assets.loadAppleTerritoriesFor(EntityType::nonRenewingSubscription).front().countryCode, "USA");
}

TEST(LocalAssetRepository, UnusableExportedLadderIsReportedOnceAndTheShippedOneUsed)
{
    DirectoryAssetBundle bundle(kFixtures);
    const std::vector<AppleTerritory> shipped = LocalAssetRepository(bundle).loadAppleTerritories();
    // Four unusable exports: truncated JSON, an array instead of an object, points that are not a
    // list, and an empty territory list.
    for (const std::string& text : {std::string("{\"territories\":[{\"countryCode\":"), std::string("[]"),
                                    std::string(R"({"territories":[{"countryCode":"DEU","points":"none"}]})"),
                                    std::string(R"({"territories":[]})")}) {
        SCOPED_TRACE(text);
        const test::TemporaryDirectory folder;
        writeExported(folder, text);
        // Captured per case, so the single-line check counts only this repository's messages.
        ScopedLogCapture log;
        LocalAssetRepository assets(bundle, std::nullopt, folder.path());
        EXPECT_EQ(assets.loadAppleTerritories(), shipped);
        // The second lookup goes through the in-app alias and must not log the bad export again.
        EXPECT_EQ(assets.loadAppleTerritoriesFor(EntityType::inAppPurchase), shipped);
        const std::vector<std::string> lines = log.sink().messages("LocalAssets");
        ASSERT_EQ(lines.size(), 1u);
        // The log line names the export file's full path.
        EXPECT_NE(lines[0].find((folder.path() / "apple_subscription_price_points.json").string()), std::string::npos);
    }
}

TEST(LocalAssetRepository, LadderWithoutTerritoriesIsEmptyAndKept)
{
    CountingBundle bundle(kFixtures + "/edge_cases");
    LocalAssetRepository assets(bundle);
    // An empty list is a successful result; loading twice must not read the file again.
    EXPECT_TRUE(assets.loadAppleTerritories().empty());
    EXPECT_TRUE(assets.loadAppleTerritories().empty());
    // One read shows the empty ladder was cached, not treated as not yet loaded.
    EXPECT_EQ(bundle.loads.at("assets/data/apple_subscription_price_points.json"), 1);
}

TEST(LocalAssetRepository, FailedIndexLoadsKeepNothing)
{
    CountingBundle bundle(kFixtures + "/edge_cases");
    LocalAssetRepository assets(bundle);
    // Two rounds show that a failure leaves no cached value and no changed error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The edge-case PPP file has a string where an object was expected for GB.
        EXPECT_EQ(test::thrownText([&] { (void)assets.loadPppIndex(); }),
                  "Expected an object for \"GB\" but found string");
        // The edge-case folder has no Big Mac file.
        EXPECT_EQ(test::thrownText([&] { (void)assets.loadBigMacIndex(); }),
                  "Unable to load asset: \"assets/data/bigmac_index.json\".");
    }
    // Two reads each: every failed attempt goes back to the bundle.
    EXPECT_EQ(bundle.loads.at("assets/data/ppp_index_latest.json"), 2);
    EXPECT_EQ(bundle.loads.at("assets/data/bigmac_index.json"), 2);
}

TEST(LocalAssetRepository, ShippedAssetsLoad)
{
    // The real assets folder, so these numbers describe the shipped data.
    DirectoryAssetBundle bundle(FERROLIN_ASSETS_DIR "/..");
    LocalAssetRepository assets(bundle);
    for (const PriceIndexKind kind :
         {PriceIndexKind::ppp, PriceIndexKind::bigMac, PriceIndexKind::spotify, PriceIndexKind::netflix}) {
        SCOPED_TRACE(name(kind));
        // Every index sets the US entry to exactly 1.0.
        EXPECT_EQ(assets.loadIndex(kind).at("US").ppp, 1.0);
    }
    const std::vector<AppleTerritory>& ladders = assets.loadAppleTerritories();
    ASSERT_EQ(ladders.size(), 1u);
    EXPECT_EQ(ladders[0].countryCode, "USA");
    EXPECT_EQ(ladders[0].points.size(), 328u);
}

}  // namespace
}  // namespace ferrolin
