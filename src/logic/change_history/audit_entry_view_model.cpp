#include "logic/change_history/audit_entry_view_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "foundation/locale_format.h"
#include "foundation/text.h"
#include "logic/change_history/audit_lookup.h"
#include "logic/change_history/store_write_audit.h"
#include "logic/change_history/write_outcome.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "models/stored_user_text.h"

namespace ferrolin {

namespace {

constexpr std::string_view kUsa = "USA";
// What editor writes stored as the summary of a write the store did not wholly take, a partly
// taken one too.
constexpr std::array<std::string_view, 2> kStoredFailureSummaryKeys{"pricing.app_store_update_failed_title",
                                                                    "connection_failed"};

// The row's currency, upper-cased; none for a row stored without one.
std::optional<std::string> knownCurrency(const std::optional<std::string>& currencyCode)
{
    if (!currencyCode) {
        return std::nullopt;
    }
    std::string code = toUpperAscii(trim(*currencyCode));
    return code.empty() ? std::nullopt : std::optional<std::string>(std::move(code));
}

// The keys the writers store for a line's strategy: the standard strategies', a missing
// strategy's, and the labels of a revert and a rollback. A line's strategy may also be a name the
// user typed, stored before such names were kept apart: text of that shape with any other key
// stays the words it is.
bool isStoredStrategyTextKey(std::string_view key)
{
    static constexpr std::array<std::string_view, 3> kOtherKeys{kUnavailableStrategyKey, "pricing.revert_selected",
                                                                "pricing.rollback_selected"};
    return std::ranges::any_of(kStandardStrategies, [key](const StandardStrategy& s) { return s.labelKey == key; })
        || std::ranges::find(kOtherKeys, key) != kOtherKeys.end();
}

std::string searchTextOf(const AuditEntryViewModel& model, const AuditLookup& lookup)
{
    const AuditLogEntry& entry = model.entry;
    std::vector<std::string> parts{model.summary, std::string(name(entry.platform)), entry.appId, model.appName,
                                   model.accountLabel};
    std::set<std::string> seenProducts;
    for (const AuditLogChange& change : entry.changes) {
        std::string product = lookup.productNameFor(entry, change);
        if (seenProducts.insert(product).second) {
            parts.push_back(std::move(product));
        }
    }
    for (const AuditLogChange& change : entry.changes) {
        parts.push_back(change.countryCode);
    }
    return toLowerAscii(join(parts, " "));
}

}  // namespace

std::string AuditEntryViewModel::appKey() const
{
    return std::string(name(entry.platform)) + "::" + accountId + "::" + entry.appId;
}

AuditEntryViewModel auditEntryViewModel(const AuditLogEntry& entry, const AuditLookup& lookup, std::string_view locale,
                                        const MessageTranslator& translate)
{
    const AuditLogChange* first = entry.changes.empty() ? nullptr : &entry.changes.front();
    // Left-out lines changed nothing: the entry lists its written lines and names the others.
    AuditEntryViewModel model{.entry = entry};
    model.entry.changes = withoutLeftOutChanges(entry.changes);
    // Rows stored before the currency was recorded show their territory's, so that no amount
    // is shown without one where the territory's currency is known.
    for (AuditLogChange& change : model.entry.changes) {
        if (!knownCurrency(change.currencyCode)) {
            change.currencyCode = lookup.currencyCodeFor(change);
        }
    }
    model.leftOutNames = leftOutNames(entry.changes);
    model.accountId = lookup.accountIdFor(entry, first);
    model.accountLabel = lookup.accountLabelFor(entry, first);
    model.appName = lookup.appNameFor(entry, model.accountId);
    model.summary = auditEntrySummary(entry, translate);
    model.dateText = formatLocalDateTime(entry.timestamp, locale);
    model.searchText = searchTextOf(model, lookup);
    return model;
}

std::string auditStoredText(const std::string& stored, const MessageTranslator& translate)
{
    if (const std::optional<UserText> text = userTextFromStored(stored)) {
        return translate(text->key, text->args);
    }
    return stored;
}

std::string auditStrategyText(const std::string& stored, const MessageTranslator& translate)
{
    if (std::optional<std::string> typed = typedTextFromStored(stored)) {
        return std::move(*typed);
    }
    if (const std::optional<UserText> text = userTextFromStored(stored);
        text && text->args.empty() && isStoredStrategyTextKey(text->key)) {
        return translate(text->key, {});
    }
    return stored;
}

std::vector<AuditLogExportRow> withStoredTextsInWords(std::vector<AuditLogExportRow> rows,
                                                      const MessageTranslator& translate)
{
    for (AuditLogExportRow& row : rows) {
        if (row.indexName) {
            row.indexName = auditStrategyText(*row.indexName, translate);
        }
    }
    return rows;
}

std::string auditEntrySummary(const AuditLogEntry& entry, const MessageTranslator& translate)
{
    const std::optional<UserText> stored = userTextFromStored(entry.summary);
    const bool saysFailed
        = stored && std::ranges::find(kStoredFailureSummaryKeys, stored->key) != kStoredFailureSummaryKeys.end();
    if (!entry.summary.empty() && !saysFailed) {
        return auditStoredText(entry.summary, translate);
    }
    const UserText counted = writeOutcomeCountText(writeOutcome(entry));
    return translate(counted.key, counted.args);
}

std::vector<AuditEntryViewModel> auditEntryViewModels(const std::vector<AuditLogEntry>& entries,
                                                      const AuditLookup& lookup, std::string_view locale,
                                                      const MessageTranslator& translate)
{
    std::vector<AuditEntryViewModel> models;
    models.reserve(entries.size());
    for (const AuditLogEntry& entry : entries) {
        if (!entry.changes.empty()) {
            models.push_back(auditEntryViewModel(entry, lookup, locale, translate));
        }
    }
    return models;
}

std::string auditChangeDifferenceText(const AuditLogChange& change, const MessageTranslator& translate)
{
    if (change.created) {
        return translate(std::string(kAuditCreatedChangeKey), {});
    }
    const double difference = change.newPrice - change.oldPrice;
    return (difference >= 0 ? "+" : "-") + auditPriceText(std::abs(difference), change.currencyCode);
}

std::string auditChangesPreview(const AuditLogEntry& entry, const MessageTranslator& translate)
{
    std::vector<std::string> rows;
    for (std::size_t index = 0; index < entry.changes.size() && index < 3; ++index) {
        const AuditLogChange& change = entry.changes[index];
        rows.push_back(toUpperAscii(change.countryCode) + " " + auditChangeDifferenceText(change, translate));
    }
    return join(rows, "  ");
}

std::string auditPriceText(double price, const std::optional<std::string>& currencyCode)
{
    const std::optional<std::string> currency = knownCurrency(currencyCode);
    // A blank code would read as US dollars in formatMoney: an unknown currency shows no symbol
    // rather than a wrong one.
    return currency ? formatMoney(price, *currency) : formatNumber(price, 2);
}

std::string auditChangePricesText(const AuditLogChange& change)
{
    if (change.created) {
        return auditPriceText(change.newPrice, change.currencyCode);
    }
    return auditPriceText(change.oldPrice, change.currencyCode) + " \u2192 "
        + auditPriceText(change.newPrice, change.currencyCode);
}

std::optional<DateTime> previousChangeDateFor(const AuditLogChange& change, const AuditEntryViewModel& owner,
                                              const std::vector<AuditEntryViewModel>& listed)
{
    const std::string code = toUpperAscii(change.countryCode);
    const AuditLogEntry& entry = owner.entry;
    std::optional<DateTime> newest;
    for (const AuditEntryViewModel& other : listed) {
        const AuditLogEntry& earlier = other.entry;
        if (!earlier.timestamp.isBefore(entry.timestamp) || earlier.platform != entry.platform
            || earlier.appId != entry.appId || other.accountId != owner.accountId) {
            continue;
        }
        const bool sameRow
            = std::any_of(earlier.changes.begin(), earlier.changes.end(), [&change, &code](const AuditLogChange& row) {
                  return row.entityId == change.entityId && toUpperAscii(row.countryCode) == code
                      && !isLeftOutChange(row);
              });
        if (sameRow && (!newest || earlier.timestamp.isAfter(*newest))) {
            newest = earlier.timestamp;
        }
    }
    return newest;
}

std::optional<double> inferredBasePriceUsd(const AuditLogEntry& entry)
{
    const auto usa = std::find_if(entry.changes.begin(), entry.changes.end(), [](const AuditLogChange& change) {
        return toUpperAscii(change.countryCode) == kUsa;
    });
    if (usa == entry.changes.end()) {
        return std::nullopt;
    }
    return usa->newPrice;
}

bool matchesPppFallback(std::optional<double> basePriceUsd, const AuditLogChange& change,
                        std::optional<double> multiplier)
{
    if (!basePriceUsd || !multiplier || *basePriceUsd <= 0) {
        return false;
    }
    if (toUpperAscii(change.countryCode) == kUsa) {
        return std::abs(change.newPrice - *basePriceUsd) <= 0.01;
    }
    const double expected = *basePriceUsd * *multiplier;
    const double tolerance = std::max(0.08 * std::abs(expected), expected >= 10 ? 1.0 : 0.5);
    return std::abs(change.newPrice - expected) <= tolerance;
}

std::vector<AuditLogExportRow> toExportRows(const AuditLookup& lookup, const std::vector<AuditEntryViewModel>& exported,
                                            const std::vector<AuditEntryViewModel>& listed)
{
    std::vector<AuditLogExportRow> rows;
    for (const AuditEntryViewModel& model : exported) {
        const AuditLogEntry& entry = model.entry;
        const std::optional<double> basePrice = inferredBasePriceUsd(entry);
        for (const AuditLogChange& change : entry.changes) {
            AuditLogExportRow row{
                .platformName = std::string(name(entry.platform)),
                .timestamp = entry.timestamp,
                .previousChangeDate = previousChangeDateFor(change, model, listed),
                .success = entry.success,
                .appId = entry.appId,
                .appName = lookup.appNameFor(entry, lookup.accountIdFor(entry, &change)),
                .productId = lookup.productIdFor(entry, change),
                .productName = lookup.productNameFor(entry, change),
                .accountLabel = lookup.accountLabelFor(entry, &change),
                .countryCode = toUpperAscii(change.countryCode),
                .countryName = lookup.countryNameFor(change),
                .oldPrice = change.oldPrice,
                .newPrice = change.newPrice,
                .currencyCode = lookup.currencyCodeFor(change),
                .indexName = change.indexName,
                .basePriceUsd = change.basePriceUsd,
                .multiplier = change.multiplier,
                .preserveCurrentPrices = entry.preserveCurrentPrices,
                .created = change.created,
            };
            // Older rows were stored without their index; a row that stored any of the three
            // keeps what it stored.
            if (!change.indexName && !change.basePriceUsd && !change.multiplier) {
                const std::optional<double> multiplier = lookup.pppMultiplierFor(change);
                if (matchesPppFallback(basePrice, change, multiplier)) {
                    row.indexName = std::string(kPppFallbackIndexName);
                    row.basePriceUsd = basePrice;
                    row.multiplier = multiplier;
                }
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::string exportFileNameFor(const std::vector<AuditEntryViewModel>& exported)
{
    std::set<std::string> names;
    for (const AuditEntryViewModel& model : exported) {
        std::string appName = trim(model.appName);
        if (!appName.empty()) {
            names.insert(std::move(appName));
        }
    }
    return names.size() == 1 ? safeFileNamePart(*names.begin()) + ".csv" : "price_changes.csv";
}

std::string entryExportFileName(const AuditEntryViewModel& entry)
{
    return safeFileNamePart(entry.appName) + ".csv";
}

}  // namespace ferrolin
