#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "data/local_db/database_record_issue.h"

namespace ferrolin {

// The in-memory list of rows that loads skipped, oldest first. A row met again on every load is
// listed once, and the list keeps only the newest kCapacity issues, so it stays small however
// often a bad row is read.
class ReadIssueList {
public:
    static constexpr std::size_t kCapacity = 100;

    // Records one unreadable row; an absent record id is recorded as "unknown". Never throws.
    void record(const std::string& table, const std::optional<std::string>& recordId, const std::string& code) noexcept;

    [[nodiscard]] const std::vector<DatabaseRecordIssue>& issues() const { return issues_; }

private:
    std::vector<DatabaseRecordIssue> issues_;
};

}  // namespace ferrolin
