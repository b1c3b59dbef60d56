#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"
#include "models/audit_log_entry.h"
#include "models/pricing_models.h"
#include "models/store_price.h"

// What a Google Play product's revert in the bulk workspace puts back, read from the change
// history that the database keeps: the newest recorded write of the product, as long as no newer
// write of it is recorded. Google Play keeps no schedule to cancel, so the history is the only
// record of the prices a write replaced; it outlives the preview, the page and the program.

namespace ferrolin {

// The newest recorded write of one product that a revert can put back.
struct BulkGoogleRevert {
    std::string entryId{};
    DateTime writtenAt{};
    // The product's lines the store took, each from its old price to its new one.
    std::vector<AuditLogChange> changes{};

    bool operator==(const BulkGoogleRevert&) const = default;
};

// The newest entry of each of the products (entity ids), from pages of the history read newest
// first.
class NewestProductEntries {
public:
    explicit NewestProductEntries(std::set<std::string> products);

    // Reads the next page, older than the ones before; an entry names the products of its lines.
    void take(const std::vector<AuditLogEntry>& page);
    // Every product has its entry: older pages change nothing.
    [[nodiscard]] bool complete() const { return wanted_.empty(); }
    [[nodiscard]] const std::map<std::string, AuditLogEntry>& found() const { return found_; }

private:
    std::set<std::string> wanted_;
    std::map<std::string, AuditLogEntry> found_;
};

// The revert the product's newest entry offers: none unless it is a completed Google Play write
// (not a bulk revert or a change-history rollback, which undo a write themselves) whose store
// took at least one line of the product that changed its price. A write still running, or one
// whose outcome the program never learned, offers none.
[[nodiscard]] std::optional<BulkGoogleRevert> googleRevertOf(const AuditLogEntry& newest, const std::string& entityId);

// The rows a revert sends, in the order of the lines: the region's current store price back to
// the line's old price, in the store's currency. A region the store no longer sells, or sells in
// another currency than the one recorded (the recorded amount means nothing there), is left out,
// and so is one whose current price is the old one already.
[[nodiscard]] std::vector<TerritoryPricing> googleRevertRows(const BulkGoogleRevert& revert,
                                                             const std::vector<StorePrice>& storePrices);

}  // namespace ferrolin
