#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/date_time.h"

namespace ferrolin {

struct ExportedAppleLadders;

// Where the ladder files of the data folder came from: the account they were read from (none
// when a program other than the application wrote them) and when.
struct PricePointFilesSource {
    std::optional<std::string> connectionId{};
    std::optional<std::string> accountLabel{};
    DateTime readAt{};

    bool operator==(const PricePointFilesSource&) const = default;
};

// The note beside the ladder files that says where they came from.
inline constexpr const char* kPricePointSourceFileName = "price_points_source.json";

// The hidden folder beside the ladder files that holds them: one folder per pair written, and the
// link "current" to the pair in use.
inline constexpr const char* kLadderStoreFolderName = ".price_point_ladders";
inline constexpr const char* kCurrentPairLinkName = "current";

// Writes apple_subscription_price_points.json and apple_non_renewing_price_points.json into the
// folder in the shipped form, replacing both in one step: the two files are written (and synced
// to the disk) into a new pair folder of the store; the names in the folder are links through
// the store's "current" link, which is then made to name the new pair by one rename. A failure
// or a crash at any point leaves the earlier pair in use, both files of it. Files of those names
// that are no such links yet (another program's) are taken into the store first, unchanged. The
// note of where the earlier ladders came from goes: a caller that knows writes a new one after.
// Gives the names written; throws Exception (or a filesystem error) when a file cannot be
// written.
std::vector<std::filesystem::path> writeLadderFiles(const std::filesystem::path& folder,
                                                    const ExportedAppleLadders& ladders);

// Writes the note beside the ladder files, through a temporary file synced to the disk.
void writePricePointSource(const std::filesystem::path& folder, const PricePointFilesSource& source);

// Where the folder's ladder files came from: the note when it is readable, else the subscription
// ladder file's own time (ladders another program wrote); none when the folder holds no ladder
// file. Never throws.
[[nodiscard]] std::optional<PricePointFilesSource> readPricePointSource(const std::filesystem::path& folder);

}  // namespace ferrolin
