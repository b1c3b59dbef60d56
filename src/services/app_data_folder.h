#pragma once

#include <filesystem>

namespace ferrolin {

// The names under which the application keeps its settings and data; every program of the
// application sets them, so that all of them find the same folders.
inline constexpr const char* kApplicationName = "Ferrolin";
inline constexpr const char* kOrganizationName = "Ferrolin";

// The folder of the data files the user adds to the application (exported price-point ladders):
// QStandardPaths::AppDataLocation followed by "/data". Call after the names above are set.
[[nodiscard]] std::filesystem::path applicationDataFolder();

}  // namespace ferrolin
