#pragma once

#include <string>

namespace ferrolin {

// One stored row that a load could not read and skipped.
struct DatabaseRecordIssue {
    std::string table;
    // The row's id column as text, or "unknown" when the row has none.
    std::string recordId;
    // "unsupported_schema", "invalid_record" or "fingerprint_mismatch".
    std::string code;

    bool operator==(const DatabaseRecordIssue&) const = default;
};

[[nodiscard]] std::string describe(const DatabaseRecordIssue& issue);

}  // namespace ferrolin
