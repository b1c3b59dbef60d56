#include "services/apple/apple_ladder_files.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "data/local_assets/asset_formats.h"
#include "data/local_assets/local_asset_repository.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "services/apple/apple_ladder_exporter.h"

#include <unistd.h>

namespace ferrolin {
namespace {

std::string fileNameOf(const char* asset)
{
    return std::filesystem::path(asset).filename().string();
}

std::filesystem::path temporaryFor(const std::filesystem::path& folder, const std::string& name)
{
    return folder / ("." + name + "." + std::to_string(::getpid()) + ".partial");
}

void writeText(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream << text;
    stream.close();
    if (!stream) {
        throw Exception("Cannot write " + file.string() + ".");
    }
}

std::optional<DateTime> fileTime(const std::filesystem::path& file)
{
    std::error_code error;
    const auto written = std::filesystem::last_write_time(file, error);
    if (error) {
        return std::nullopt;
    }
    const auto system = std::chrono::file_clock::to_sys(written);
    return DateTime::fromMicrosecondsSinceEpoch(
        std::chrono::duration_cast<std::chrono::microseconds>(system.time_since_epoch()).count());
}

}  // namespace

std::vector<std::filesystem::path> writeLadderFiles(const std::filesystem::path& folder,
                                                    const ExportedAppleLadders& ladders)
{
    const std::vector<std::pair<std::string, const std::vector<AppleTerritory>*>> files{
        {fileNameOf(LocalAssetRepository::kSubscriptionLadderAsset), &ladders.subscription},
        {fileNameOf(LocalAssetRepository::kNonRenewingLadderAsset), &ladders.nonRenewing},
    };
    std::filesystem::create_directories(folder);
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> staged;
    try {
        for (const auto& [name, territories] : files) {
            const std::filesystem::path temporary = temporaryFor(folder, name);
            staged.emplace_back(temporary, folder / name);
            writeText(temporary, appleTerritoriesToAssetText(*territories));
        }
        // The note speaks of the ladders it was written with; whoever writes new ones writes
        // a new note after them, or leaves none.
        std::filesystem::remove(folder / kPricePointSourceFileName);
        std::vector<std::filesystem::path> written;
        for (const auto& [temporary, target] : staged) {
            std::filesystem::rename(temporary, target);
            written.push_back(target);
        }
        return written;
    } catch (...) {
        for (const auto& [temporary, target] : staged) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
        }
        throw;
    }
}

void writePricePointSource(const std::filesystem::path& folder, const PricePointFilesSource& source)
{
    Json note{{"schemaVersion", 1}};
    if (source.connectionId) {
        note["connectionId"] = *source.connectionId;
    }
    if (source.accountLabel) {
        note["accountLabel"] = *source.accountLabel;
    }
    note["readAt"] = source.readAt.toUtc().toIso8601String();
    std::filesystem::create_directories(folder);
    const std::filesystem::path temporary = temporaryFor(folder, kPricePointSourceFileName);
    try {
        writeText(temporary, note.dump(1) + "\n");
        std::filesystem::rename(temporary, folder / kPricePointSourceFileName);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

std::optional<PricePointFilesSource> readPricePointSource(const std::filesystem::path& folder)
{
    const std::filesystem::path ladder = folder / fileNameOf(LocalAssetRepository::kSubscriptionLadderAsset);
    std::error_code error;
    if (!std::filesystem::exists(ladder, error)) {
        return std::nullopt;
    }
    try {
        std::ifstream stream(folder / kPricePointSourceFileName, std::ios::binary);
        if (stream) {
            const Json note = parseJson(std::string(std::istreambuf_iterator<char>(stream), {}));
            const std::optional<DateTime> readAt = DateTime::parse(note.at("readAt").get<std::string>());
            if (readAt) {
                PricePointFilesSource source{.readAt = *readAt};
                if (note.contains("connectionId") && note.at("connectionId").is_string()) {
                    source.connectionId = note.at("connectionId").get<std::string>();
                }
                if (note.contains("accountLabel") && note.at("accountLabel").is_string()) {
                    source.accountLabel = note.at("accountLabel").get<std::string>();
                }
                return source;
            }
        }
    } catch (const std::exception&) {
        // An unreadable note says nothing; the file's own time still does.
    }
    const std::optional<DateTime> ladderTime = fileTime(ladder);
    if (!ladderTime) {
        return std::nullopt;
    }
    return PricePointFilesSource{.readAt = *ladderTime};
}

}  // namespace ferrolin
