/*
 * Tests writing the two App Store price-point ladder files into a folder, and the note that
 * records where they came from. writeLadderFiles must leave only the two shipped JSON names plus a
 * store folder holding the pair in use and a link to it. A file-size limit, and a directory
 * sitting on one of the names, force failures part-way through a write; afterwards the earlier
 * pair must still be what readers load, and the next write must go through. readPricePointSource
 * falls back to the ladder files' own time when there is no readable note, and a fresh write of
 * the ladders drops an earlier note.
 */
#include "services/apple/apple_ladder_files.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "data/local_assets/asset_formats.h"
#include "foundation/asset_bundle.h"
#include "services/apple/apple_ladder_exporter.h"
#include "support/core_test_support.h"

#include <sys/resource.h>

namespace ferrolin {
namespace {

// Lists the bare names directly inside the folder, without descending; the set drops order so
// comparisons do not depend on iteration order. directory_iterator throws if the folder does not
// exist.
std::set<std::string> namesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// USA and DEU in both ladders, one point each, with different ids and prices per ladder. A swapped
// or mixed pair of files would therefore fail the equality checks.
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
    // The "data" subfolder is never created by the test, so the writer has to create the target
    // folder itself.
    const std::filesystem::path target = folder.path() / "data";

    const std::vector<std::filesystem::path> written = writeLadderFiles(target, twoTerritories());

    ASSERT_EQ(written.size(), 2U);
    // Reads back through the same bundle the app's readers use, so the round trip checks the
    // shipped format rather than the writer's own view.
    const DirectoryAssetBundle files(target);
    EXPECT_EQ(appleTerritoriesFromAssetText(files.loadString("apple_subscription_price_points.json")),
              twoTerritories().subscription);
    EXPECT_EQ(appleTerritoriesFromAssetText(files.loadString("apple_non_renewing_price_points.json")),
              twoTerritories().nonRenewing);
    // Beside the two names, only the store: the pair in use and the link to it.
    EXPECT_EQ(namesIn(target),
              (std::set<std::string>{"apple_non_renewing_price_points.json", "apple_subscription_price_points.json",
                                     kLadderStoreFolderName}));
    // The store holds exactly two entries: the link, and by elimination the folder of the pair it
    // points to; listing through the link must show both files.
    const std::set<std::string> stored = namesIn(target / kLadderStoreFolderName);
    ASSERT_EQ(stored.size(), 2U);
    EXPECT_TRUE(stored.contains(kCurrentPairLinkName));
    EXPECT_EQ(namesIn(target / kLadderStoreFolderName / kCurrentPairLinkName),
              (std::set<std::string>{"apple_non_renewing_price_points.json", "apple_subscription_price_points.json"}));
}

// Both ladders as the readers read them.
ExportedAppleLadders laddersIn(const std::filesystem::path& folder)
{
    // Loads each file by its shipped name, so a test compares exactly what a reader would get.
    const DirectoryAssetBundle files(folder);
    return ExportedAppleLadders{
        .subscription = appleTerritoriesFromAssetText(files.loadString("apple_subscription_price_points.json")),
        .nonRenewing = appleTerritoriesFromAssetText(files.loadString("apple_non_renewing_price_points.json"))};
}

// Ladders whose non-renewing file is far longer than its subscription file.
ExportedAppleLadders lopsided(const char* id)
{
    const auto territory = [](const char* code, const char* currency) {
        return AppleTerritory{.countryCode = code, .countryName = code, .currencyCode = currency, .points = {}};
    };
    // The subscription ladder gets one point; the non-renewing one gets 2,000 points, with ids
    // id+"0" to id+"1999" and prices 0.99 to 1999.99. The fault test relies on this ratio to find
    // a size limit that admits the first file but not the second.
    ExportedAppleLadders ladders{.subscription = {territory("USA", "USD")}, .nonRenewing = {territory("USA", "USD")}};
    ladders.subscription[0].points.push_back(ApplePricePoint{.id = id, .customerPrice = 0.49});
    for (int point = 0; point < 2'000; ++point) {
        ladders.nonRenewing[0].points.push_back(
            ApplePricePoint{.id = id + std::to_string(point), .customerPrice = point + 0.99});
    }
    return ladders;
}

// The process may write files no longer than `bytes` while it lives: a write beyond fails as
// on a full disk.
class FileSizeLimit {
public:
    // Only the soft limit is lowered and the hard one is kept. SIGXFSZ is ignored first, so an
    // oversized write fails with an error instead of ending the process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Lifts the limit before restoring the previous handler, so the default SIGXFSZ action, which
    // ends the process, is never in place while the low limit holds.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    // Both soft and hard limits as found, written back whole on destruction.
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(AppleLadderFilesFault, AFailureBetweenTheTwoFilesLeavesTheEarlierPairInUse)
{
    const ExportedAppleLadders next = lopsided("next");
    const std::size_t subscriptionBytes = appleTerritoriesToAssetText(next.subscription).size();
    const std::size_t nonRenewingBytes = appleTerritoriesToAssetText(next.nonRenewing).size();
    // Guards the premise: with the second text over four times the first, a limit of twice the
    // first lies strictly between them. For example, with 200 bytes of subscription text the limit
    // is 400, and the non-renewing text is over 800.
    ASSERT_LT(subscriptionBytes * 4, nonRenewingBytes);
    const auto limit = static_cast<rlim_t>(subscriptionBytes * 2);
    struct Case {
        const char* name;
        bool earlierFilesWereWrittenByAnotherProgram;
    };
    // The second case writes the earlier files directly with no store folder. The writer must
    // still treat them as the pair in use and keep them through a failed write.
    for (const Case& c : {Case{"earlier pair written here", false}, Case{"earlier files of another program", true}}) {
        SCOPED_TRACE(c.name);
        const test::TemporaryDirectory folder;
        if (c.earlierFilesWereWrittenByAnotherProgram) {
            // Each temporary stream is flushed and closed at the end of its statement, before the
            // write under test starts.
            std::ofstream(folder.path() / "apple_subscription_price_points.json")
                << appleTerritoriesToAssetText(twoTerritories().subscription);
            std::ofstream(folder.path() / "apple_non_renewing_price_points.json")
                << appleTerritoriesToAssetText(twoTerritories().nonRenewing);
        } else {
            writeLadderFiles(folder.path(), twoTerritories());
        }
        {
            // The first file of the new pair is written whole, the second fails.
            const FileSizeLimit full(limit);
            // The limit applies to every file the writer creates in this block, so the throw comes
            // from the non-renewing file.
            EXPECT_THROW(writeLadderFiles(folder.path(), next), std::exception);
        }
        // The failed write changed neither shipped file, so readers still see the earlier pair
        // together.
        EXPECT_EQ(laddersIn(folder.path()), twoTerritories());
        // Nothing of the failed pair is left (the earlier files are the pair in use, whoever
        // wrote them); the next write goes through.
        EXPECT_EQ(namesIn(folder.path() / kLadderStoreFolderName).size(), 2U);
        // With the limit lifted at the end of the block above, the same ladders now go through.
        // The store still has two entries, so the replaced pair is not kept beside the new one.
        writeLadderFiles(folder.path(), next);
        EXPECT_EQ(laddersIn(folder.path()), next);
        EXPECT_EQ(namesIn(folder.path() / kLadderStoreFolderName).size(), 2U);
    }
}

TEST(AppleLadderFiles, TheSourceIsTheNoteOrElseTheLadderFilesOwnTime)
{
    const test::TemporaryDirectory folder;
    // Nothing has been written to the empty folder, so there is no source to report.
    EXPECT_EQ(readPricePointSource(folder.path()), std::nullopt) << "no ladder file";

    writeLadderFiles(folder.path(), twoTerritories());
    const std::optional<PricePointFilesSource> fromFile = readPricePointSource(folder.path());
    ASSERT_TRUE(fromFile.has_value());
    EXPECT_EQ(fromFile->accountLabel, std::nullopt);
    // Without a note, readAt comes from the files' own time. The absolute difference allows either
    // sign; five minutes covers a slow test run.
    const auto age = std::chrono::microseconds(DateTime::nowUtc().microsecondsSinceEpoch()
                                               - fromFile->readAt.microsecondsSinceEpoch());
    EXPECT_LT(std::chrono::abs(age), std::chrono::minutes(5));

    const PricePointFilesSource note{.connectionId = "c-1", .accountLabel = "Studio", .readAt = DateTime::nowUtc()};
    writePricePointSource(folder.path(), note);
    const std::optional<PricePointFilesSource> fromNote = readPricePointSource(folder.path());
    ASSERT_TRUE(fromNote.has_value());
    EXPECT_EQ(fromNote->connectionId, "c-1");
    EXPECT_EQ(fromNote->accountLabel, "Studio");
    // Compared in whole milliseconds (microseconds divided by 1000), so the note need not keep
    // sub-millisecond precision.
    EXPECT_EQ(fromNote->readAt.microsecondsSinceEpoch() / 1000, note.readAt.microsecondsSinceEpoch() / 1000);

    // Ladders written again (by the command-line export) take the note of the earlier ones away.
    writeLadderFiles(folder.path(), twoTerritories());
    // The note is gone, so the source again comes from the files' time, with no account label.
    EXPECT_EQ(readPricePointSource(folder.path())->accountLabel, std::nullopt);

    // An unreadable note says nothing.
    std::ofstream(folder.path() / kPricePointSourceFileName) << "{";
    // A malformed note is treated as absent: a source is still returned, from the files, with no
    // account label.
    EXPECT_EQ(readPricePointSource(folder.path())->accountLabel, std::nullopt);
}

TEST(AppleLadderFilesFault, ANameThatCannotBeReplacedLeavesTheEarlierFileInUse)
{
    const test::TemporaryDirectory folder;
    // Only the subscription file exists beforehand, written directly as another program would.
    std::ofstream(folder.path() / "apple_subscription_price_points.json")
        << appleTerritoriesToAssetText(twoTerritories().subscription);
    // The second name cannot take a file: replacing the first would have mixed two exports.
    std::filesystem::create_directories(folder.path() / "apple_non_renewing_price_points.json" / "in-the-way");

    // The write fails because of the second name, and the subscription file must not have been
    // replaced before that failure.
    EXPECT_THROW(writeLadderFiles(folder.path(), lopsided("next")), std::exception);
    const DirectoryAssetBundle files(folder.path());
    EXPECT_EQ(appleTerritoriesFromAssetText(files.loadString("apple_subscription_price_points.json")),
              twoTerritories().subscription);

    // Once the obstruction is removed, the same ladders are written in full.
    std::filesystem::remove_all(folder.path() / "apple_non_renewing_price_points.json");
    writeLadderFiles(folder.path(), lopsided("next"));
    EXPECT_EQ(laddersIn(folder.path()), lopsided("next"));
}

}  // namespace
}  // namespace ferrolin
