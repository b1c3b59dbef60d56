#include "logic/change_history/audit_entry_view_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "foundation/bidi_text.h"
#include "foundation/locale_format.h"
#include "foundation/message_format.h"
#include "foundation/text.h"
#include "logic/change_history/audit_lookup.h"
#include "logic/change_history/store_write_audit.h"
#include "logic/change_history/write_outcome.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "logic/territory_names.h"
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

// The labels the reverts (the editor's, bulk pricing's) and the rollbacks store as their lines'
// strategy, and the summary an App Store revert stores.
constexpr std::array<std::string_view, 2> kRevertLabelKeys{"pricing.revert_selected", "bulk_pricing.history.reverted"};
constexpr std::string_view kRollbackLabelKey = "pricing.rollback_selected";

// The keys the writers store for a line's strategy: the standard strategies', a missing
// strategy's, and the labels of a revert and a rollback. A line's strategy may also be a name the
// user typed, stored before such names were kept apart: text of that shape with any other key
// stays the words it is.
bool isStoredStrategyTextKey(std::string_view key)
{
    return std::ranges::any_of(kStandardStrategies, [key](const StandardStrategy& s) { return s.labelKey == key; })
        || key == kUnavailableStrategyKey || key == kRollbackLabelKey
        || std::ranges::find(kRevertLabelKeys, key) != kRevertLabelKeys.end();
}

AuditEntryKind lineKind(const AuditLogChange& change)
{
    const std::optional<UserText> label = change.indexName ? userTextFromStored(*change.indexName) : std::nullopt;
    if (!label) {
        return AuditEntryKind::change;
    }
    if (label->key == kRollbackLabelKey) {
        return AuditEntryKind::rollback;
    }
    return std::ranges::find(kRevertLabelKeys, label->key) != kRevertLabelKeys.end() ? AuditEntryKind::revert
                                                                                     : AuditEntryKind::change;
}

// The names of the products of the lines, each once, in line order; a product the catalogue no
// longer holds by its store id, never by the program's own key of it.
std::string productNamesOf(const AuditLogEntry& entry, const std::vector<AuditLogChange>& lines,
                           const AuditLookup& lookup)
{
    std::set<std::string> seenIds;
    std::vector<std::string> names;
    for (const AuditLogChange& change : lines) {
        if (!seenIds.insert(change.entityId).second) {
            continue;
        }
        const PricingEntity* entity = lookup.entityFor(entry, change);
        std::string product = entity != nullptr ? entity->name : lookup.productIdFor(entry, change);
        if (std::ranges::find(names, product) == names.end()) {
            names.push_back(std::move(product));
        }
    }
    return formatList(names);
}

// Territories by name in one locale, each code looked up once however many lines and entries
// name it: a page of bulk writes holds thousands of lines over a few hundred territories.
class TerritoryNamer {
public:
    TerritoryNamer(const AuditLookup& lookup, std::string_view locale)
        : lookup_(lookup)
        , locale_(locale)
    { }

    struct Name {
        std::string text;
        std::string sortKey;
    };

    const Name& of(const AuditLogChange& change)
    {
        // The stored name stands in only where nothing else names the code: it is part of the key.
        std::string key = change.countryCode + '\n' + change.countryName.value_or("");
        auto found = names_.find(key);
        if (found == names_.end()) {
            std::string text = lookup_.countryNameFor(change, locale_);
            std::string sortKey = nameSortKey(text, locale_);
            found = names_.emplace(std::move(key), Name{std::move(text), std::move(sortKey)}).first;
        }
        return found->second;
    }

private:
    const AuditLookup& lookup_;
    std::string locale_;
    std::map<std::string, Name> names_;
};

// The lines, each with its territory's name, sorted by those names as the namer's locale sorts them.
void takeLinesByName(AuditEntryViewModel& model, std::vector<AuditLogChange> lines, TerritoryNamer& namer)
{
    std::vector<const TerritoryNamer::Name*> names;
    names.reserve(lines.size());
    std::vector<std::size_t> order(lines.size());
    for (std::size_t index = 0; index < lines.size(); ++index) {
        names.push_back(&namer.of(lines[index]));
        order[index] = index;
    }
    std::ranges::stable_sort(order, {},
                             [&names](std::size_t index) -> const std::string& { return names[index]->sortKey; });
    model.entry.changes.clear();
    model.entry.changes.reserve(lines.size());
    model.territoryNames.clear();
    model.territoryNames.reserve(lines.size());
    for (const std::size_t index : order) {
        model.territoryNames.push_back(names[index]->text);
        model.entry.changes.push_back(std::move(lines[index]));
    }
}

std::vector<std::string> leftOutNamesOf(const std::vector<AuditLogChange>& changes, TerritoryNamer& namer)
{
    std::vector<const TerritoryNamer::Name*> names;
    for (const AuditLogChange& change : changes) {
        if (isLeftOutChange(change)) {
            names.push_back(&namer.of(change));
        }
    }
    std::ranges::stable_sort(names, {}, &TerritoryNamer::Name::sortKey);
    std::vector<std::string> texts;
    texts.reserve(names.size());
    for (const TerritoryNamer::Name* name : names) {
        texts.push_back(name->text);
    }
    return texts;
}

std::string searchTextOf(const AuditEntryViewModel& model, const AuditLookup& lookup)
{
    const AuditLogEntry& entry = model.entry;
    std::vector<std::string> parts{model.summary, std::string(name(entry.platform)), entry.appId, model.appName,
                                   model.accountLabel};
    // Products are looked up once each: an entry's lines mostly share one.
    std::set<std::string> seenIds;
    std::set<std::string> seenProducts;
    for (const AuditLogChange& change : entry.changes) {
        if (!seenIds.insert(change.entityId).second) {
            continue;
        }
        std::string product = lookup.productNameFor(entry, change);
        if (seenProducts.insert(product).second) {
            parts.push_back(std::move(product));
        }
    }
    for (const AuditLogChange& change : entry.changes) {
        parts.push_back(change.countryCode);
    }
    parts.insert(parts.end(), model.territoryNames.begin(), model.territoryNames.end());
    return toLowerAscii(join(parts, " "));
}

}  // namespace

std::string AuditEntryViewModel::appKey() const
{
    return std::string(name(entry.platform)) + "::" + accountId + "::" + entry.appId;
}

namespace {

AuditEntryViewModel viewModelOf(const AuditLogEntry& entry, const AuditLookup& lookup, std::string_view locale,
                                const MessageTranslator& translate, TerritoryNamer& namer)
{
    const AuditLogChange* first = entry.changes.empty() ? nullptr : &entry.changes.front();
    // Left-out lines changed nothing: the entry lists its written lines and names the others.
    AuditEntryViewModel model{.entry = entry};
    std::vector<AuditLogChange> lines = withoutLeftOutChanges(entry.changes);
    // Rows stored before the currency was recorded show their territory's, so that no amount
    // is shown without one where the territory's currency is known.
    for (AuditLogChange& change : lines) {
        if (!knownCurrency(change.currencyCode)) {
            change.currencyCode = lookup.currencyCodeFor(change);
        }
    }
    model.productName = productNamesOf(entry, lines, lookup);
    takeLinesByName(model, std::move(lines), namer);
    model.leftOutNames = leftOutNamesOf(entry.changes, namer);
    model.kind = auditEntryKind(entry);
    model.accountId = lookup.accountIdFor(entry, first);
    model.accountLabel = lookup.accountLabelFor(entry, first);
    model.appName = lookup.appNameFor(entry, model.accountId);
    model.summary = auditEntrySummary(entry, translate);
    model.dateText = formatLocalDateTime(entry.timestamp, locale);
    model.searchText = searchTextOf(model, lookup);
    return model;
}

}  // namespace

AuditEntryViewModel auditEntryViewModel(const AuditLogEntry& entry, const AuditLookup& lookup, std::string_view locale,
                                        const MessageTranslator& translate)
{
    TerritoryNamer namer(lookup, locale);
    return viewModelOf(entry, lookup, locale, translate, namer);
}

std::string auditEntryProductName(const AuditLogEntry& entry, const AuditLookup& lookup)
{
    return productNamesOf(entry, withoutLeftOutChanges(entry.changes), lookup);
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
        if (text->key == kRollbackLabelKey
            || std::ranges::find(kRevertLabelKeys, text->key) != kRevertLabelKeys.end()) {
            // The label of the button that started an older revert or rollback: not a strategy.
            return {};
        }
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

WriteLineState lineStateOf(const AuditLogEntry& entry, const AuditLogChange& change)
{
    if (entry.status != AuditEntryStatus::done && change.outcome.state != WriteLineState::leftOut) {
        return WriteLineState::unknown;
    }
    return change.outcome.state;
}

WriteAction writeActionOf(const AuditLogEntry& entry)
{
    switch (auditEntryKind(entry)) {
    case AuditEntryKind::revert:
        return entry.platform == StorePlatform::google ? WriteAction::rollback : WriteAction::revert;
    case AuditEntryKind::rollback:
        return WriteAction::rollback;
    case AuditEntryKind::change:
        break;
    }
    return entry.introductoryOffers ? WriteAction::introductoryOffers : WriteAction::prices;
}

AuditEntryKind auditEntryKind(const AuditLogEntry& entry)
{
    if (const std::optional<UserText> stored = userTextFromStored(entry.summary)) {
        if (stored->key == kRevertSummaryKey) {
            return AuditEntryKind::revert;
        }
        if (stored->key == kRollbackSummaryKey) {
            return AuditEntryKind::rollback;
        }
    }
    std::optional<AuditEntryKind> kind;
    for (const AuditLogChange& change : entry.changes) {
        if (isLeftOutChange(change)) {
            continue;
        }
        const AuditEntryKind line = lineKind(change);
        if (line == AuditEntryKind::change || (kind && *kind != line)) {
            return AuditEntryKind::change;
        }
        kind = line;
    }
    return kind.value_or(AuditEntryKind::change);
}

std::string auditEntrySummary(const AuditLogEntry& entry, const MessageTranslator& translate)
{
    const WriteOutcome outcome = writeOutcome(entry);
    const std::optional<UserText> stored = userTextFromStored(entry.summary);
    // A stored summary tells a write as its writer saw it end; only where the store took every
    // line can it stand for the outcome. A revert's marks the entry's kind and says nothing more.
    const bool saysFailed
        = stored && std::ranges::find(kStoredFailureSummaryKeys, stored->key) != kStoredFailureSummaryKeys.end();
    const bool marksKind = stored && (stored->key == kRevertSummaryKey || stored->key == kRollbackSummaryKey);
    const bool allTaken
        = outcome.kind == WriteOutcomeKind::allWritten || outcome.kind == WriteOutcomeKind::writtenNotConfirmed;
    if (!entry.summary.empty() && !saysFailed && !marksKind && allTaken) {
        return auditStoredText(entry.summary, translate);
    }
    if (marksKind && allTaken) {
        // A revert the store took whole says so in the one table's words; Google Play's, which
        // puts recorded prices back, in a rollback's.
        const UserText title = writeOutcomeWords(outcome, entry.platform, std::nullopt, writeActionOf(entry)).title;
        return translate(title.key, title.args);
    }
    std::string count = writeOutcomeCountLine(outcome, translate);
    // Counted alone, a rollback would read as one more change of the prices.
    switch (auditEntryKind(entry)) {
    case AuditEntryKind::revert:
        return translate(std::string(kAuditRevertSummaryKey), {{"summary", std::move(count)}});
    case AuditEntryKind::rollback:
        return translate(std::string(kAuditRollbackSummaryKey), {{"summary", std::move(count)}});
    case AuditEntryKind::change:
        break;
    }
    return count;
}

std::vector<AuditEntryViewModel> auditEntryViewModels(const std::vector<AuditLogEntry>& entries,
                                                      const AuditLookup& lookup, std::string_view locale,
                                                      const MessageTranslator& translate)
{
    std::vector<AuditEntryViewModel> models;
    models.reserve(entries.size());
    TerritoryNamer namer(lookup, locale);
    for (const AuditLogEntry& entry : entries) {
        if (!entry.changes.empty()) {
            models.push_back(viewModelOf(entry, lookup, locale, translate, namer));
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

std::vector<AuditPreviewRow> auditPreviewRows(const AuditEntryViewModel& model)
{
    constexpr std::size_t kPreviewRows = 3;
    const std::vector<AuditLogChange>& changes = model.entry.changes;
    std::vector<AuditPreviewRow> rows;
    for (std::size_t index = 0; index < changes.size() && rows.size() < kPreviewRows; ++index) {
        const AuditLogChange& change = changes[index];
        if (!change.outcome.isWritten() || isLeftOutChange(change)) {
            continue;
        }
        rows.push_back({.name = index < model.territoryNames.size() ? model.territoryNames[index]
                                                                    : toUpperAscii(change.countryCode),
                        .change = &change});
    }
    return rows;
}

std::string auditChangesPreview(const AuditEntryViewModel& model, const MessageTranslator& translate)
{
    std::vector<std::string> rows;
    for (const AuditPreviewRow& row : auditPreviewRows(model)) {
        rows.push_back(row.name + " " + auditChangeDifferenceText(*row.change, translate));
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
    const std::string next = isolatedAmount(auditPriceText(change.newPrice, change.currencyCode));
    if (change.created) {
        return next;
    }
    return fromToText(isolatedAmount(auditPriceText(change.oldPrice, change.currencyCode)), next);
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
                .outcome = lineStateOf(entry, change),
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
                .noPrice = holdsNoPrice(change),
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
