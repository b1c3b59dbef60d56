/*
 * Turns catalogue entries into the bulk pricing workspace's product rows and from there into
 * template drafts. bulkApps and bulkAccounts pick the platform's candidates, normalizeSelections
 * keeps the chosen app and account among them, and rowsForScope then filterRows yield the rows
 * shown. Typed prices are keyed by rowKey, checked by parseBulkPrice and turned into drafts by
 * draftsFromRows. Product ids everywhere come from BulkPricingTemplateService::resolvedProductId,
 * so keys, search and drafts agree with the exported template.
 */
#include "logic/bulk_pricing/bulk_pricing_rows.h"

#include <algorithm>
#include <cmath>

#include "foundation/bidi_text.h"
#include "foundation/locale_format.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "logic/bulk_pricing_template_service.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "logic/pricing_strategies/store_product_words.h"
#include "logic/store_price_range.h"
#include "models/custom_strategy.h"

namespace ferrolin {

namespace {

// The entity's own connection id wins over the entry's; with neither the result is empty, which
// rowKey and the drafts then carry as an empty part.
std::string connectionIdOf(const AppCatalogEntry& entry, const PricingEntity& entity)
{
    return entity.connectionId.value_or(entry.connectionId.value_or(std::string{}));
}

// Typed in the format locale's way: "1,500" is 1500 in en-US and 1.5 in de-DE; "9,99" and
// "9.99" are 9.99 everywhere, "1.234,50" and "1,234.50" 1234.5.
std::optional<double> readDecimal(std::string_view text)
{
    return parseTypedNumber(text);
}

void appendRows(std::vector<BulkProductRow>& rows, const AppCatalogEntry& entry,
                const std::vector<PricingEntity>& entities)
{
    for (const PricingEntity& entity : entities) {
        rows.push_back({.entry = entry, .entity = entity, .key = rowKey(entry, entity)});
    }
}

}  // namespace

// Absent optional parts stay as empty strings, so separators still line up: an entity with no
// connection id, entry connection "c1", app "123", product "pro" and no plan or option gives
// "<platform>::c1::123::pro::::".
std::string rowKey(const AppCatalogEntry& entry, const PricingEntity& entity)
{
    const BulkPricingTemplateService templates;
    return join(
        {
            trim(name(entity.platform)),
            trim(connectionIdOf(entry, entity)),
            trim(entry.metadata.appId),
            trim(templates.resolvedProductId(entity)),
            trim(entity.basePlanId.value_or(std::string{})),
            trim(entity.purchaseOptionId.value_or(std::string{})),
        },
        "::");
}

std::optional<double> cachedUsPrice(const PricingEntity& entity)
{
    if (!entity.historicalPrices) {
        return std::nullopt;
    }
    // "USA" is looked up first, so when both codes are stored the "USA" price is the one returned.
    for (const char* code : {"USA", "US"}) {
        if (const auto found = entity.historicalPrices->find(code); found != entity.historicalPrices->end()) {
            return found->second;
        }
    }
    return std::nullopt;
}

std::optional<double> usDollarPrice(const std::vector<StorePrice>& prices)
{
    // The first matching price in vector order is returned; codes are compared trimmed and
    // upper-cased, so " us " with "usd" matches, while a US price in another currency is passed
    // over.
    for (const StorePrice& price : prices) {
        const std::string territory = upperTrimmed(price.territoryCode);
        if ((territory == "US" || territory == "USA") && upperTrimmed(price.currencyCode) == "USD") {
            return price.amount;
        }
    }
    return std::nullopt;
}

std::optional<double> currentUsPrice(const PricingEntity& entity, const std::map<std::string, double>& storeUsPrices)
{
    // A price read from the store for this entity id always wins over the one stored with the
    // product, even when both exist.
    if (const auto read = storeUsPrices.find(entity.id); read != storeUsPrices.end()) {
        return read->second;
    }
    return cachedUsPrice(entity);
}

std::vector<AppCatalogEntry> bulkApps(const std::vector<AppCatalogEntry>& catalogue, StorePlatform platform)
{
    std::vector<AppCatalogEntry> apps;
    for (const AppCatalogEntry& entry : catalogue) {
        // Entries are copied whole; an entry of the right platform with no products of any of the
        // three kinds is left out.
        if (entry.platform == platform
            && (!entry.subscriptions.empty() || !entry.nonRenewingSubscriptions.empty()
                || !entry.inAppPurchases.empty())) {
            apps.push_back(entry);
        }
    }
    return apps;
}

std::vector<AppConnection> bulkAccounts(const std::vector<AppConnection>& connections, StorePlatform platform)
{
    std::vector<AppConnection> accounts;
    std::copy_if(connections.begin(), connections.end(), std::back_inserter(accounts),
                 [platform](const AppConnection& connection) {
                     return connection.platform == platform && connection.connected;
                 });
    // stable_sort keeps accounts with equal labels in their order in `connections`.
    std::stable_sort(accounts.begin(), accounts.end(),
                     [](const AppConnection& left, const AppConnection& right) { return left.label < right.label; });
    return accounts;
}

BulkSelections normalizeSelections(const BulkSelections& selections, const std::vector<AppCatalogEntry>& apps,
                                   const std::vector<AppConnection>& accounts)
{
    BulkSelections normalised = selections;
    // An empty list clears the selection rather than leaving a key that names nothing.
    if (apps.empty()) {
        normalised.appKey.reset();
    } else if (!normalised.appKey || std::none_of(apps.begin(), apps.end(), [&](const AppCatalogEntry& app) {
                   return app.key() == *normalised.appKey;
               })) {
        // The fallback is whatever entry is first in `apps`, so its order decides which app gets
        // chosen.
        normalised.appKey = apps.front().key();
    }
    if (accounts.empty()) {
        normalised.connectionId.reset();
    } else if (!normalised.connectionId
               || std::none_of(accounts.begin(), accounts.end(),
                               [&](const AppConnection& account) { return account.id == *normalised.connectionId; })) {
        // Likewise the first account of `accounts`, which bulkAccounts returns sorted by label.
        normalised.connectionId = accounts.front().id;
    }
    return normalised;
}

std::vector<BulkProductRow> rowsForScope(const std::vector<AppCatalogEntry>& apps, BulkExportScope scope,
                                         const BulkSelections& selections)
{
    std::vector<BulkProductRow> rows;
    for (const AppCatalogEntry& app : apps) {
        bool selected = true;
        switch (scope) {
        case BulkExportScope::app:
            selected = selections.appKey && app.key() == *selections.appKey;
            break;
        case BulkExportScope::account:
            // Compares the entry's connection id, not the entity's; an entry without one never
            // matches, and with no selected account nothing is selected.
            selected = selections.connectionId && app.connectionId == selections.connectionId;
            break;
        // Every app is taken regardless of the selections.
        case BulkExportScope::allAccounts:
            break;
        }
        if (selected) {
            appendRows(rows, app, app.subscriptions);
            appendRows(rows, app, app.nonRenewingSubscriptions);
            appendRows(rows, app, app.inAppPurchases);
        }
    }
    return rows;
}

std::vector<BulkProductRow> filterRows(const std::vector<BulkProductRow>& rows, std::string_view query)
{
    // Lower-casing is ASCII only, so non-ASCII letters must match in the same case.
    const std::string needle = toLowerAscii(trim(query));
    if (needle.empty()) {
        // A blank query returns a copy of every row, unfiltered.
        return rows;
    }
    const BulkPricingTemplateService templates;
    std::vector<BulkProductRow> kept;
    for (const BulkProductRow& row : rows) {
        // Each row's fields are lower-cased anew per query; any one field containing the needle
        // keeps the row.
        const std::string fields[] = {
            row.entity.name,
            templates.resolvedProductId(row.entity),
            row.entry.metadata.displayName,
            row.entry.connectionLabel.value_or(std::string{}),
        };
        if (std::any_of(std::begin(fields), std::end(fields),
                        [&](const std::string& field) { return contains(toLowerAscii(field), needle); })) {
            kept.push_back(row);
        }
    }
    return kept;
}

std::optional<double> parseBulkPrice(std::string_view text, StorePlatform platform)
{
    const std::optional<double> value = readDecimal(text);
    const NumberEntryBound bound = bulkPriceBound(platform);
    // Written as !(*value > 0.0) so a NaN, for which every comparison is false, is refused along
    // with 0 and negatives.
    if (!value || !(*value > 0.0) || *value < bound.lowest || *value > bound.highest) {
        return std::nullopt;
    }
    return value;
}

NumberEntryBound bulkPriceBound(StorePlatform platform)
{
    // Unlike the minimum's bound, this one sets a lowest price as well.
    return {.field = NumberEntryField::usBasePrice,
            .highest = highestPrice(platform, "USD"),
            .currencyCode = "USD",
            .lowest = lowestUsPrice(platform)};
}

double minimumBasePrice(std::string_view text, StorePlatform platform)
{
    const std::optional<double> value = readDecimal(text);
    // A NaN fails the >= test and so becomes 0; "-5" gives 0 and "0" stays 0.
    return value && *value >= 0.0 && *value <= bulkMinimumBound(platform).highest ? *value : 0.0;
}

NumberEntryBound bulkMinimumBound(StorePlatform platform)
{
    // No lowest is set here, since 0 is an allowed minimum.
    return {.field = NumberEntryField::minimumPrice, .highest = highestPrice(platform, "USD"), .currencyCode = "USD"};
}

BulkDrafts draftsFromRows(const std::vector<BulkProductRow>& rows,
                          const std::map<std::string, std::string>& typedPrices, const std::string& strategyKey)
{
    const BulkPricingTemplateService templates;
    BulkDrafts result;
    for (const BulkProductRow& row : rows) {
        const auto typed = typedPrices.find(row.key);
        // A row with no typed text, or only blanks, yields neither a draft nor a warning.
        if (typed == typedPrices.end() || isBlank(typed->second)) {
            continue;
        }
        // Each row is checked against its own entity's platform bounds, not one shared platform.
        const std::optional<double> price = parseBulkPrice(typed->second, row.entity.platform);
        if (!price) {
            result.warnings.push_back(row.entity.name + ": US base price is invalid.");
            continue;
        }
        result.drafts.push_back({
            .rowNumber = static_cast<int>(result.drafts.size()) + 2,
            .enabled = true,
            .platform = row.entity.platform,
            .connectionId = connectionIdOf(row.entry, row.entity),
            .appId = row.entry.metadata.appId,
            .productName = row.entity.name,
            .productId = templates.resolvedProductId(row.entity),
            .productType = row.entity.type,
            .basePlanId = row.entity.basePlanId.value_or(std::string{}),
            .purchaseOptionId = row.entity.purchaseOptionId.value_or(std::string{}),
            .newUsBasePrice = price,
            .strategy = strategyKey,
            .effectiveDate = std::nullopt,
            .preserveExistingSubscribers = false,
        });
    }
    return result;
}

EntityType rulesEntityTypeFor(const std::vector<BulkProductRow>& rows)
{
    const auto any = [&rows](EntityType type) {
        return std::any_of(rows.begin(), rows.end(),
                           [type](const BulkProductRow& row) { return row.entity.type == type; });
    };
    // The first kind present, in the order of the ladders that set the most rows apart.
    for (const EntityType type :
         {EntityType::nonRenewingSubscription, EntityType::subscription, EntityType::inAppPurchase}) {
        if (any(type)) {
            return type;
        }
    }
    // Only reached for an empty row list, since every row has one of the three kinds.
    return EntityType::subscription;
}

PricingRulesSummaryText pricingRulesSummary(EntityType entityType, StorePlatform platform, std::string strategyLabel,
                                            std::string_view minimumText, std::optional<double> preferredEnding)
{
    // The minimum is shown as typed (trimmed), not as minimumBasePrice would read it, so "abc"
    // still shows as a minimum.
    const std::string minimum = trim(minimumText);
    return {
        .ladder = priceRulesLabel(entityType, platform),
        .strategyLabel = std::move(strategyLabel),
        .minimum = minimum.empty() ? UserText{"feature_ux.pricing_editor.no_minimum_base", {}}
                                   : UserText{"feature_ux.pricing_editor.minimum_us_price", {{"price", minimum}}},
        .ending = preferredEnding
            ? UserText{"feature_ux.pricing_editor.ending", {{"value", endingLabel(*preferredEnding)}}}
            // Google Play's prices have no tiers whose endings there would be.
            : UserText{platform == StorePlatform::google ? "feature_ux.pricing_editor.any_price_ending"
                                                         : "feature_ux.pricing_editor.any_tier_ending",
                       {}},
    };
}

std::string productIdentifierLine(const PricingEntity& entity, const MessageTranslator& translate)
{
    // The kind label is translated at once, while the ids are shown as they are.
    std::vector<std::string> parts{BulkPricingTemplateService{}.resolvedProductId(entity),
                                   translate(std::string(productKindLabelKey(entity.type, entity.platform)), {})};
    for (const std::optional<std::string>& extra : {entity.basePlanId, entity.purchaseOptionId}) {
        // Empty ids are skipped along with absent ones: "pro • <kind> • monthly" with no purchase
        // option.
        if (extra && !extra->empty()) {
            parts.push_back(*extra);
        }
    }
    return join(parts, " • ");
}

std::string currentUsPriceText(std::optional<double> price)
{
    // No price gives "-" rather than an empty text.
    return price ? shownMoney(*price, "USD") : "-";
}

}  // namespace ferrolin
