#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/message_translator.h"
#include "logic/number_entry.h"
#include "models/app_catalog_entry.h"
#include "models/app_connection.h"
#include "models/bulk_pricing_template.h"
#include "models/store_price.h"
#include "models/user_text.h"

// The bulk pricing workspace's decisions that need no widget: which products a scope holds, how a
// search narrows them, how typed US prices become template drafts, and what the rules summary says.

namespace ferrolin {

// Which catalogue entries the product rows come from, in the order the scope buttons show them.
enum class BulkExportScope { app, account, allAccounts };

// One editable product of the workspace.
struct BulkProductRow {
    AppCatalogEntry entry{};
    PricingEntity entity{};
    std::string key{};

    bool operator==(const BulkProductRow&) const = default;
};

// The app and account the scope selects; none when there is nothing to select.
struct BulkSelections {
    std::optional<std::string> appKey{};
    std::optional<std::string> connectionId{};

    bool operator==(const BulkSelections&) const = default;
};

// The identity of a product in the workspace and in a template: platform name, connection id
// (the entity's, else the entry's), app id, resolved product id, base plan id and purchase option
// id, each trimmed, joined by "::".
[[nodiscard]] std::string rowKey(const AppCatalogEntry& entry, const PricingEntity& entity);

// The stored current price under "USA", else under "US"; none without either.
[[nodiscard]] std::optional<double> cachedUsPrice(const PricingEntity& entity);

// The United States' price in US dollars among a product's store prices (under "US" or "USA");
// none without one.
[[nodiscard]] std::optional<double> usDollarPrice(const std::vector<StorePrice>& prices);

// A product's current US price as the workspace shows it: the store's US price read for it
// (`storeUsPrices` by entity id, as the catalogue holds no prices), else
// the price stored with the product (cachedUsPrice); none without either.
[[nodiscard]] std::optional<double> currentUsPrice(const PricingEntity& entity,
                                                   const std::map<std::string, double>& storeUsPrices);

// The catalogue entries of the platform that hold a subscription, a non-renewing subscription or an
// in-app purchase (app prices alone do not count), in catalogue order.
[[nodiscard]] std::vector<AppCatalogEntry> bulkApps(const std::vector<AppCatalogEntry>& catalogue,
                                                    StorePlatform platform);

// The connected accounts of the platform, sorted by label (byte order).
[[nodiscard]] std::vector<AppConnection> bulkAccounts(const std::vector<AppConnection>& connections,
                                                      StorePlatform platform);

// A selection that names no app or account any more falls back to the first one; none when there
// is none to choose.
[[nodiscard]] BulkSelections normalizeSelections(const BulkSelections& selections,
                                                 const std::vector<AppCatalogEntry>& apps,
                                                 const std::vector<AppConnection>& accounts);

// The rows of the scope: for each selected app in catalogue order, its subscriptions, then its
// non-renewing subscriptions, then its in-app purchases, each in the entry's own order.
[[nodiscard]] std::vector<BulkProductRow> rowsForScope(const std::vector<AppCatalogEntry>& apps, BulkExportScope scope,
                                                       const BulkSelections& selections);

// The rows whose product name, resolved product id, app name or account label contains the
// trimmed query, ignoring ASCII case; all rows for a blank query.
[[nodiscard]] std::vector<BulkProductRow> filterRows(const std::vector<BulkProductRow>& rows, std::string_view query);

// A typed price: a number above 0 as parseTypedNumber reads it in the format locale ("1,500" is
// 1500 in en-US, 1.5 in de-DE) within the platform's lowest and highest US price
// (bulkPriceBound()); none otherwise (blank, "abc", "nan", "inf", "1e400", 0, negatives and prices
// outside the bounds).
[[nodiscard]] std::optional<double> parseBulkPrice(std::string_view text, StorePlatform platform);

// The highest US base price the platform's store takes, as the price field states it.
[[nodiscard]] NumberEntryBound bulkPriceBound(StorePlatform platform);

// The minimum US price of the rules: read as a typed price, but 0 allowed; anything unreadable,
// negative or above the platform's highest US price (bulkMinimumBound()) counts as 0.
[[nodiscard]] double minimumBasePrice(std::string_view text, StorePlatform platform);

// The highest minimum US price, as the minimum's field states it: the platform's highest US price.
[[nodiscard]] NumberEntryBound bulkMinimumBound(StorePlatform platform);

struct BulkDrafts {
    std::vector<BulkPricingTemplateDraft> drafts{};
    // "<product name>: US base price is invalid." per row whose typed text is not a valid price.
    std::vector<std::string> warnings{};

    bool operator==(const BulkDrafts&) const = default;
};

// The drafts of the rows with a typed price (`typedPrices` by row key; a blank or missing text is
// skipped), in row order, numbered from 2 over the valid ones as the rows of a template would be.
[[nodiscard]] BulkDrafts draftsFromRows(const std::vector<BulkProductRow>& rows,
                                        const std::map<std::string, std::string>& typedPrices,
                                        const std::string& strategyKey);

// The kind whose ladder the rules show: non-renewing when any row is one, else subscription when
// any row is one, else in-app purchase when any row is one; subscription for no rows.
[[nodiscard]] EntityType rulesEntityTypeFor(const std::vector<BulkProductRow>& rows);

// The rules summary ("<ladder> · <strategy> · <minimum> · <ending>"), its arguments still texts
// to translate, except the strategy label and the minimum as typed.
struct PricingRulesSummaryText {
    UserText ladder{};
    std::string strategyLabel{};
    UserText minimum{};
    UserText ending{};

    bool operator==(const PricingRulesSummaryText&) const = default;
};

// The ladder part names the kind and the store (priceRulesLabel).
[[nodiscard]] PricingRulesSummaryText pricingRulesSummary(EntityType entityType, StorePlatform platform,
                                                          std::string strategyLabel, std::string_view minimumText,
                                                          std::optional<double> preferredEnding);

// The identifier line of a product: resolved product id, the translated name of its kind, then the
// base plan id and the purchase option id when not empty, joined by " • ".
[[nodiscard]] std::string productIdentifierLine(const PricingEntity& entity, const MessageTranslator& translate);

// "$" and the price with two decimals, "-" when unknown.
[[nodiscard]] std::string currentUsPriceText(std::optional<double> price);

}  // namespace ferrolin
