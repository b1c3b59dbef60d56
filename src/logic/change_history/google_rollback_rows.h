#pragma once

#include <string>
#include <vector>

#include "models/audit_log_entry.h"
#include "models/pricing_models.h"
#include "models/store_price.h"

// What a Google Play rollback sends: the recorded old prices of history lines, back where the
// store still sells the region in the recorded currency. The editor's rollback, the change
// history's and the bulk page's revert all send these rows.

namespace ferrolin {

// The regions (upper-case alpha-3, in the changes' order) whose recorded currency is not the one
// Google Play sells them in now: their recorded amount cannot be sent back, so a rollback that
// names one is not written.
[[nodiscard]] std::vector<std::string> googleRollbackCurrencyChanges(const std::vector<AuditLogChange>& changes,
                                                                     const std::vector<StorePrice>& storePrices);

// One row per history change whose territory still has a store price in the recorded currency,
// from that price back to the change's old price as the write sends it, reduced to the
// territories where that is a change. A created change has no old price and gives no row.
[[nodiscard]] std::vector<TerritoryPricing> buildGoogleRollbackRows(const std::vector<AuditLogChange>& changes,
                                                                    const std::vector<StorePrice>& storePrices);

}  // namespace ferrolin
