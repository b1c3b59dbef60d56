#include "services/apple/apple_ladder_files.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "data/local_assets/asset_formats.h"
#include "foundation/asset_bundle.h"
#include "services/apple/apple_ladder_exporter.h"
#include "support/core_test_support.h"

namespace ferrolin {
namespace {

ExportedAppleLadders twoTerritories()
{
    const auto territory = [](const char* code, const char* currency, const char* id, double price) {
        return AppleTerritory{.countryCode = code,
                              .countryName = code,
                              .currencyCode = currency,
                              .points = {ApplePricePoint{.id = id, .customerPrice = price}}};
    };
    return ExportedAppleLadders{
        .subscription = {territory("USA", "USD", "u1", 0.99), territory("DEU", "EUR", "d1", 0.99)},
        .nonRenewing = {territory("USA", "USD", "u2", 1.99), territory("DEU", "EUR", "d2", 1.99)}};
}

TEST(AppleLadderFiles, BothLaddersAreWrittenInTheShippedFormWithNothingLeftBehind)
{
    const test::TemporaryDirectory folder;
    const std::filesystem::path target = folder.path() / "data";

    const std::vector<std::filesystem::path> written = writeLadderFiles(target, twoTerritories());

    ASSERT_EQ(written.size(), 2U);
    const DirectoryAssetBundle files(target);
    EXPECT_EQ(appleTerritoriesFromAssetText(files.loadString("apple_subscription_price_points.json")),
              twoTerritories().subscription);
    EXPECT_EQ(appleTerritoriesFromAssetText(files.loadString("apple_non_renewing_price_points.json")),
              twoTerritories().nonRenewing);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(target)) {
        ++entries;
    }
    EXPECT_EQ(entries, 2);
}

TEST(AppleLadderFiles, TheSourceIsTheNoteOrElseTheLadderFilesOwnTime)
{
    const test::TemporaryDirectory folder;
    EXPECT_EQ(readPricePointSource(folder.path()), std::nullopt) << "no ladder file";

    writeLadderFiles(folder.path(), twoTerritories());
    const std::optional<PricePointFilesSource> fromFile = readPricePointSource(folder.path());
    ASSERT_TRUE(fromFile.has_value());
    EXPECT_EQ(fromFile->accountLabel, std::nullopt);
    const auto age = std::chrono::microseconds(DateTime::nowUtc().microsecondsSinceEpoch()
                                               - fromFile->readAt.microsecondsSinceEpoch());
    EXPECT_LT(std::chrono::abs(age), std::chrono::minutes(5));

    const PricePointFilesSource note{.connectionId = "c-1", .accountLabel = "Studio", .readAt = DateTime::nowUtc()};
    writePricePointSource(folder.path(), note);
    const std::optional<PricePointFilesSource> fromNote = readPricePointSource(folder.path());
    ASSERT_TRUE(fromNote.has_value());
    EXPECT_EQ(fromNote->connectionId, "c-1");
    EXPECT_EQ(fromNote->accountLabel, "Studio");
    EXPECT_EQ(fromNote->readAt.microsecondsSinceEpoch() / 1000, note.readAt.microsecondsSinceEpoch() / 1000);

    // Ladders written again (by the command-line export) take the note of the earlier ones away.
    writeLadderFiles(folder.path(), twoTerritories());
    EXPECT_EQ(readPricePointSource(folder.path())->accountLabel, std::nullopt);

    // An unreadable note says nothing.
    std::ofstream(folder.path() / kPricePointSourceFileName) << "{";
    EXPECT_EQ(readPricePointSource(folder.path())->accountLabel, std::nullopt);
}

}  // namespace
}  // namespace ferrolin
