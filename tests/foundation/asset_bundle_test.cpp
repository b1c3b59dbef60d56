/*
 * Checks DirectoryAssetBundle, which reads files by a key relative to a root folder. Contents come
 * back byte for byte. A key that is missing, names a directory, is empty, leaves the root or is
 * absolute raises AssetError, and the error carries the key as given.
 */
#include "foundation/asset_bundle.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/core_test_support.h"
#include "foundation/crypto.h"
#include "foundation/errors.h"

namespace ferrolin {
namespace {

using test::TemporaryDirectory;

// Parent folders are created first, because the ofstream cannot open a file in a folder that does
// not exist. Binary mode keeps the CR LF and NUL bytes unchanged.
void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(DirectoryAssetBundle, LoadsFilesUnderRoot)
{
    const TemporaryDirectory root;
    // The explicit length of 14 keeps the embedded NUL and "tail"; the literal alone would stop at
    // the NUL.
    const std::string bytes("{\"a\":1}\r\n\0tail", 14);
    writeFile(root.path() / "assets" / "data" / "index.json", bytes);
    const DirectoryAssetBundle bundle(root.path() / "assets");
    EXPECT_EQ(bundle.loadString("data/index.json"), bytes);
    EXPECT_EQ(bundle.loadString("./data/index.json"), bytes);
}

TEST(DirectoryAssetBundle, RefusesMissingAndEscapingKeys)
{
    const TemporaryDirectory root;
    // secret.txt sits beside the root, not inside it, so loading it would prove the key escaped
    // the root.
    writeFile(root.path() / "secret.txt", "outside");
    writeFile(root.path() / "assets" / "data" / "index.json", "{}");
    const DirectoryAssetBundle bundle(root.path() / "assets");
    const std::string absolute = (root.path() / "secret.txt").string();
    for (const std::string& key :
         {std::string("data/missing.json"), std::string("data"), std::string(""), std::string("../secret.txt"),
          std::string("data/../../secret.txt"), std::string("data/../index.json"), absolute}) {
        SCOPED_TRACE(key);
        try {
            (void)bundle.loadString(key);
            FAIL() << "expected AssetError";
        } catch (const AssetError& error) {
            EXPECT_EQ(error.key(), key);
            // The message quotes the key exactly as it was passed.
            EXPECT_EQ(std::string(error.what()), "Unable to load asset: \"" + key + "\".");
        }
    }
}

}  // namespace
}  // namespace ferrolin
