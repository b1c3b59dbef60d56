/*
 * Reads assets as raw bytes from a directory tree. loadString vets the key with staysUnderRoot
 * before touching the disk, joins it to the root, requires a regular file and reads it whole; any
 * failure throws AssetError carrying the key.
 */
#include "foundation/asset_bundle.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "foundation/errors.h"

namespace ferrolin {
namespace {

// A key names a file below the root: relative, and never stepping up out of it.
bool staysUnderRoot(const std::filesystem::path& key)
{
    // With a root name or root directory, root_ / key would discard root_ and yield the key
    // itself.
    if (key.empty() || key.has_root_name() || key.has_root_directory()) {
        return false;
    }
    for (const auto& part : key) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

}  // namespace

DirectoryAssetBundle::DirectoryAssetBundle(std::filesystem::path root)
    : root_(std::move(root))
{ }

std::string DirectoryAssetBundle::loadString(const std::string& key) const
{
    const std::filesystem::path relative(key);
    if (!staysUnderRoot(relative)) {
        throw AssetError(key);
    }
    const std::filesystem::path file = root_ / relative;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        throw AssetError(key);
    }
    std::ifstream stream(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // Reading to the end sets eof, which is expected; only other failure states count as errors.
    if (!stream.good() && !stream.eof()) {
        throw AssetError(key);
    }
    return bytes;
}

}  // namespace ferrolin
