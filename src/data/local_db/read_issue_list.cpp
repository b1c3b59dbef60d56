/*
 * Formats read issues for logs and keeps the list of skipped rows: each distinct table, id and
 * code triple is logged and stored once, and the oldest entry is evicted beyond kCapacity.
 */
#include "data/local_db/read_issue_list.h"

#include <algorithm>

#include "foundation/log.h"
#include "foundation/text_form.h"

namespace ferrolin {

std::string describe(const DatabaseRecordIssue& issue)
{
    return TextForm("DatabaseRecordIssue")
        .field("table", issue.table)
        .field("recordId", issue.recordId)
        .field("code", issue.code)
        .str();
}

void ReadIssueList::record(const std::string& table, const std::optional<std::string>& recordId,
                           const std::string& code) noexcept
{
    try {
        DatabaseRecordIssue issue{table, recordId.value_or("unknown"), code};
        // The duplicate check compares table, id and code together, so the same row under a
        // different code is listed again.
        if (std::find(issues_.begin(), issues_.end(), issue) != issues_.end()) {
            return;
        }
        logWarning("LocalDatabase",
                   "Skipped unreadable row " + issue.recordId + " of " + issue.table + " (" + issue.code + ")");
        issues_.push_back(std::move(issue));
        // At most one entry is over the limit at a time; the 101st distinct issue evicts the
        // oldest.
        if (issues_.size() > kCapacity) {
            issues_.erase(issues_.begin());
        }
    } catch (...) {
        // Only an allocation can fail here; losing one diagnostic entry must not fail the load.
    }
}

}  // namespace ferrolin
