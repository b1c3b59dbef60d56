#pragma once

// Small helpers shared by the core tests (header-only; no Qt).

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/crypto.h"
#include "foundation/enum_table.h"
#include "foundation/errors.h"
#include "scoped_time_zone.h"

namespace ferrolin::test {

// A translator that shows what it was asked: "T:<key>", then "(name=value,…)" when the text
// takes arguments.
inline std::string keyText(const std::string& key, const std::map<std::string, std::string>& args)
{
    std::string text = "T:" + key;
    std::string separator = "(";
    for (const auto& [name, value] : args) {
        text += separator + name + "=" + value;
        separator = ",";
    }
    return args.empty() ? text : text + ")";
}

// The whole text form of what the call throws, or "" when it returns.
inline std::string thrownText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return errorText(error);
    }
    return "";
}

// Walks an enum's name table: name() gives each row's text and fromName() its value back.
template <typename E, std::size_t N>
void expectNamesRoundTrip(const EnumTable<E, N>& table, E (*fromName)(std::string_view))
{
    for (const auto& [value, text] : table) {
        SCOPED_TRACE(text);
        EXPECT_EQ(name(value), text);
        EXPECT_EQ(fromName(text), value);
    }
}

// The id of every value, in order: compares what a load returned, and its order, at a glance.
template <typename T>
std::vector<std::string> idsOf(const std::vector<T>& values)
{
    std::vector<std::string> ids;
    for (const T& value : values) {
        ids.push_back(value.id);
    }
    return ids;
}

// A fresh directory that is removed with everything in it when the guard ends.
class TemporaryDirectory {
public:
    TemporaryDirectory()
        : path_(std::filesystem::temp_directory_path() / ("ferrolin-test-" + uuidV4()))
    {
        std::filesystem::create_directories(path_);
    }
    ~TemporaryDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace ferrolin::test
