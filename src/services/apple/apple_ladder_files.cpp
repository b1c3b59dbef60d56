#include "services/apple/apple_ladder_files.h"

#include <cerrno>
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

#include <fcntl.h>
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

// Closes the descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int descriptor)
        : descriptor_(descriptor)
    { }
    ~Descriptor()
    {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    [[nodiscard]] int get() const { return descriptor_; }
    // Closes it now, so that a failing close is seen.
    [[nodiscard]] bool close()
    {
        const int descriptor = std::exchange(descriptor_, -1);
        return ::close(descriptor) == 0;
    }

private:
    int descriptor_;
};

// The text in the file, on the disk when this returns (a crash after it cannot leave the file
// empty or short).
void writeText(const std::filesystem::path& file, const std::string& text)
{
    Descriptor descriptor(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (descriptor.get() < 0) {
        throw Exception("Cannot write " + file.string() + ".");
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor.get(), text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            throw Exception("Cannot write " + file.string() + ".");
        }
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(descriptor.get()) != 0 || !descriptor.close()) {
        throw Exception("Cannot write " + file.string() + ".");
    }
}

// The folder's entries (names made, renamed or removed in it) on the disk.
void syncFolder(const std::filesystem::path& folder)
{
    Descriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Some file systems cannot sync a folder (EINVAL); their renames are as durable as they get.
    if (descriptor.get() < 0 || (::fsync(descriptor.get()) != 0 && errno != EINVAL)) {
        throw Exception("Cannot write " + folder.string() + ".");
    }
}

std::string readText(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (!stream.good() && !stream.eof()) {
        throw Exception("Cannot read " + file.string() + ".");
    }
    return text;
}

// A new, empty folder for one pair of ladder files in the store.
std::filesystem::path newPairFolder(const std::filesystem::path& store)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::string stamp = std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) + "-"
        + std::to_string(::getpid());
    for (int attempt = 0;; ++attempt) {
        const std::filesystem::path folder = store / ("pair-" + stamp + "-" + std::to_string(attempt));
        if (std::filesystem::create_directory(folder)) {
            return folder;
        }
    }
}

// Makes `link` name `target` in one step: a new link is renamed over whatever was there.
void pointLink(const std::filesystem::path& link, const std::filesystem::path& target)
{
    const std::filesystem::path temporary = temporaryFor(link.parent_path(), link.filename().string());
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    std::filesystem::create_symlink(target, temporary);
    try {
        std::filesystem::rename(temporary, link);
    } catch (...) {
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

// The link a ladder file's name in the folder is: to the file of the pair in use.
std::filesystem::path linkTargetFor(const std::string& name)
{
    return std::filesystem::path(kLadderStoreFolderName) / kCurrentPairLinkName / name;
}

bool isLinkedThroughCurrentPair(const std::filesystem::path& folder, const std::string& name)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(folder / name, error);
    return !error && target == linkTargetFor(name);
}

// Makes each ladder file's name in the folder a link through the store's current pair. Files
// there that are not such links yet (the first write, or files another program wrote) become a
// pair of the store first, as they are, and `current` names it; then their names are replaced by
// links one at a time, each showing the same text as before. So the ladders in use stay one
// whole pair at every step, until the single step that names the new pair.
void linkThroughCurrentPair(const std::filesystem::path& folder, const std::filesystem::path& store,
                            const std::vector<std::string>& names)
{
    std::vector<std::string> unlinked;
    for (const std::string& name : names) {
        if (!isLinkedThroughCurrentPair(folder, name)) {
            unlinked.push_back(name);
        }
    }
    if (unlinked.empty()) {
        return;
    }
    const std::filesystem::path earlier = newPairFolder(store);
    try {
        for (const std::string& name : names) {
            // What a reader of the name reads now, through a link of ours or not.
            std::error_code error;
            if (std::filesystem::is_regular_file(folder / name, error)) {
                writeText(earlier / name, readText(folder / name));
            }
        }
        syncFolder(earlier);
        pointLink(store / kCurrentPairLinkName, earlier.filename());
        syncFolder(store);
    } catch (...) {
        std::error_code ignored;
        if (!std::filesystem::equivalent(store / kCurrentPairLinkName, earlier, ignored)) {
            std::filesystem::remove_all(earlier, ignored);
        }
        throw;
    }
    for (const std::string& name : unlinked) {
        pointLink(folder / name, linkTargetFor(name));
    }
    syncFolder(folder);
}

// Removes the store's pairs but the current one (and one being written by another process,
// which is newer than the current pair).
void removeEarlierPairs(const std::filesystem::path& store, const std::filesystem::path& current)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(store, error)) {
        const std::string name = entry.path().filename().string();
        if (name == kCurrentPairLinkName || entry.path() == current || !name.starts_with("pair-")
            || entry.path().filename().string() > current.filename().string()) {
            continue;
        }
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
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
    std::vector<std::string> names;
    for (const auto& [name, territories] : files) {
        names.push_back(name);
    }
    const std::filesystem::path store = folder / kLadderStoreFolderName;
    std::filesystem::create_directories(store);
    linkThroughCurrentPair(folder, store, names);
    // The new pair, whole and on the disk, in a folder of its own before anything in use changes.
    const std::filesystem::path pair = newPairFolder(store);
    try {
        for (const auto& [name, territories] : files) {
            writeText(pair / name, appleTerritoriesToAssetText(*territories));
        }
        syncFolder(pair);
        // The note speaks of the ladders it was written with; whoever writes new ones writes
        // a new note after them, or leaves none.
        std::filesystem::remove(folder / kPricePointSourceFileName);
        syncFolder(folder);
        // The one step that puts both new files in use.
        pointLink(store / kCurrentPairLinkName, pair.filename());
        syncFolder(store);
    } catch (...) {
        std::error_code ignored;
        if (!std::filesystem::equivalent(store / kCurrentPairLinkName, pair, ignored)) {
            std::filesystem::remove_all(pair, ignored);
        }
        throw;
    }
    removeEarlierPairs(store, pair);
    std::vector<std::filesystem::path> written;
    for (const std::string& name : names) {
        written.push_back(folder / name);
    }
    return written;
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
        syncFolder(folder);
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
