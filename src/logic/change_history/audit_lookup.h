#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/local_assets/asset_formats.h"
#include "models/app_connection.h"
#include "models/app_metadata.h"
#include "models/audit_log_entry.h"
#include "models/ladder_values.h"
#include "models/pricing_entity.h"

namespace ferrolin {

// What the change history knows about the accounts, apps, products and territories that its
// entries name. Each source may be empty (not loaded yet, or failed to load): every answer then
// falls back to the ids and codes the entry itself holds. Nothing here fails.
struct AuditLookupSources {
    std::vector<PricingEntity> entities{};
    std::vector<AppConnection> connections{};
    std::vector<AppMetadata> appMetadata{};               // in the catalogue's order
    std::map<std::string, std::string> territoryNames{};  // upper-case code → name
    PppIndex pppIndex{};                                  // alpha-2 code → entry
    std::map<std::string, std::string> currencyByIso3{};  // upper-case code → currency code
    // The label of entries whose account cannot be told.
    std::string unknownAccountLabel = "Unknown account";
};

class AuditLookup {
public:
    explicit AuditLookup(AuditLookupSources sources = {});

    // The entry's own connection id, else (given a row) that of the row's product; "" when
    // neither is known.
    [[nodiscard]] std::string accountIdFor(const AuditLogEntry& entry, const AuditLogChange* change) const;
    [[nodiscard]] std::string accountLabelFor(const AuditLogEntry& entry, const AuditLogChange* change) const;
    // The row's product, preferring the one of the entry's account.
    [[nodiscard]] const PricingEntity* entityFor(const AuditLogEntry& entry, const AuditLogChange& change) const;
    // The product of the id, preferring the one of the account; none where the catalogue holds none.
    [[nodiscard]] const PricingEntity* entityOf(std::string_view entityId,
                                                const std::optional<std::string>& connectionId) const;
    [[nodiscard]] std::string productIdFor(const AuditLogEntry& entry, const AuditLogChange& change) const;
    [[nodiscard]] std::string productNameFor(const AuditLogEntry& entry, const AuditLogChange& change) const;
    [[nodiscard]] const AppMetadata* metadataFor(const AuditLogEntry& entry, std::string_view accountId) const;
    [[nodiscard]] std::string appNameFor(const AuditLogEntry& entry, std::string_view accountId) const;
    // The row's territory as the user reads it in `locale` (territoryNameOfCode), by default in
    // the format locale.
    [[nodiscard]] std::string countryNameFor(const AuditLogChange& change) const;
    [[nodiscard]] std::string countryNameFor(const AuditLogChange& change, std::string_view locale) const;
    [[nodiscard]] std::optional<std::string> currencyCodeFor(const AuditLogChange& change) const;
    // The territory's purchasing-power index value; none without a mapping or an index entry.
    [[nodiscard]] std::optional<double> pppMultiplierFor(const AuditLogChange& change) const;

private:
    AuditLookupSources sources_;
    // The catalogue's products by id, as places in sources_.entities: found at once, however many
    // the catalogue holds and however often it is asked.
    std::unordered_multimap<std::string, std::size_t> entitiesById_;
};

// The names of the territories file ("territories": [{"code", "name"}, …]) by upper-cased code;
// elements without a text code and name are skipped, and a file that cannot be read gives none.
[[nodiscard]] std::map<std::string, std::string> auditTerritoryNames(std::string_view json);
// Each territory's currency by upper-cased code; the non-renewing ladder's territories win for a
// code present in both.
[[nodiscard]] std::map<std::string, std::string> auditCurrencyByIso3(const std::vector<AppleTerritory>& subscription,
                                                                     const std::vector<AppleTerritory>& nonRenewing);

}  // namespace ferrolin
