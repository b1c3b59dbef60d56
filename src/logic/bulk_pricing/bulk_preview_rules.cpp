/*
 * Holds the rules and text of the bulk pricing preview. It merges applied results back into a
 * preview, decides which items can be reverted, counts and summarises items, and turns problems,
 * refusals and write failures into translation keys with arguments. Items are matched across
 * previews by previewItemKey: the entity id when there is one, otherwise a key built from the
 * template draft's ids. Text comes back either as UserText (a key and arguments, translated later)
 * or translated at once through the caller's MessageTranslator. BulkPreviewSummaryBuilder is the
 * only stateful part: it takes items one at a time in preview order and is read once with take.
 */
#include "logic/bulk_pricing/bulk_preview_rules.h"

#include <algorithm>
#include <cmath>

#include "foundation/bidi_text.h"
#include "foundation/locale_format.h"
#include "foundation/message_format.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "logic/change_history/store_write_audit.h"
#include "logic/change_history/write_outcome.h"
#include "models/pricing_models.h"

namespace ferrolin {

namespace {

// Prices closer than this count as the same, so floating-point noise does not show up as a change.
constexpr double kSamePrice = 1e-6;

std::optional<double> priceOf(const std::optional<ApplePricePoint>& point)
{
    return point ? std::optional<double>(point->customerPrice) : std::nullopt;
}

std::string draftKey(const BulkPricingTemplateDraft& draft, bool trimmed)
{
    // Six ids in a fixed order, joined with "::". pricesFromDrafts asks for the trimmed form to
    // compare against product row keys; previewItemKey uses the raw ids.
    std::vector<std::string> parts{std::string(name(draft.platform)),
                                   draft.connectionId,
                                   draft.appId,
                                   draft.productId,
                                   draft.basePlanId,
                                   draft.purchaseOptionId};
    if (trimmed) {
        for (std::string& part : parts) {
            part = trim(part);
        }
    }
    return join(parts, "::");
}

}  // namespace

std::string previewItemKey(const BulkPricingPreviewItem& item)
{
    // Items without an entity fall back to their draft ids, so two such drafts with the same ids
    // share one key.
    return item.entity ? item.entity->id : draftKey(item.draft, false);
}

BulkAppliedItems appliedByKey(const std::vector<BulkPricingPreviewItem>& applied)
{
    BulkAppliedItems byKey;
    for (const BulkPricingPreviewItem& item : applied) {
        // A later item with the same key replaces an earlier one, so the last applied result wins.
        // The map stores pointers into `applied`, which must outlive it.
        byKey[previewItemKey(item)] = &item;
    }
    return byKey;
}

const BulkPricingPreviewItem& appliedItem(const BulkPricingPreviewItem& item, const BulkAppliedItems& applied)
{
    const auto found = applied.find(previewItemKey(item));
    // An item with no applied counterpart stays as it was previewed.
    return found == applied.end() ? item : *found->second;
}

BulkPricingPreview mergeAppliedItems(const BulkPricingPreview& preview,
                                     const std::vector<BulkPricingPreviewItem>& applied)
{
    const BulkAppliedItems byKey = appliedByKey(applied);
    // The merged preview starts empty and receives only items. It keeps the preview's order and
    // length, and applied items that the preview lacks are dropped.
    BulkPricingPreview merged;
    merged.items.reserve(preview.items.size());
    for (const BulkPricingPreviewItem& item : preview.items) {
        merged.items.push_back(appliedItem(item, byKey));
    }
    return merged;
}

std::vector<AuditLogChange> auditChangesFor(double basePrice, const PricingEntity& entity, const std::string& indexName,
                                            const std::vector<TerritoryPricing>& rows)
{
    // The audit lines come from the rows the write sends, tagged with the entity id, the index
    // name and the base price as the USD base.
    return buildStoreWriteAuditChanges(
        StoreWriteAuditSource{.entityId = entity.id, .indexName = indexName, .basePriceUsd = basePrice}, rows);
}

std::set<std::string> appleRevertTerritories(const std::vector<std::string>& scheduledTerritories,
                                             const BulkPricingPreviewItem& item)
{
    // Codes are upper-cased on both sides. Example: scheduled {"usa", "DEU"} and rows {USA} give
    // {USA}. A scheduled territory this item does not change is left out.
    std::set<std::string> changedHere;
    for (const TerritoryPricing& row : item.rows) {
        changedHere.insert(toUpperAscii(row.iso3Code));
    }
    std::set<std::string> territories;
    for (const std::string& code : scheduledTerritories) {
        if (std::string upper = toUpperAscii(code); changedHere.contains(upper)) {
            territories.insert(std::move(upper));
        }
    }
    return territories;
}

std::vector<TerritoryPricing> rowsIn(const std::vector<TerritoryPricing>& rows,
                                     const std::set<std::string>& territories)
{
    std::vector<TerritoryPricing> kept;
    // Rows are kept by their upper-case alpha-3 code, the same form appleRevertTerritories
    // returns; the input order is preserved.
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(kept),
                 [&](const TerritoryPricing& row) { return territories.contains(toUpperAscii(row.iso3Code)); });
    return kept;
}

bool isAppleItem(const BulkPricingPreviewItem& item)
{
    return item.entity && item.entity->platform == StorePlatform::apple;
}

bool isCheckingRevert(const BulkPricingPreviewItem& item, const BulkRevertAvailability& availability)
{
    // An item without an entity has nothing to look up. A failed write counts only if the store
    // took part of it.
    if (!item.entity || (item.writeFailure && !item.writeFailure->partlyWritten)) {
        return false;
    }
    // An item with an entity is keyed by its id (previewItemKey), read here without a copy: a
    // preview's every item is asked.
    return !availability.contains(item.entity->id);
}

bool canRevert(const BulkPricingPreviewItem& item, const BulkRevertAvailability& availability)
{
    // Same gate as isCheckingRevert: no entity, or a failure that wrote nothing, means nothing to
    // revert.
    if (!item.entity || (item.writeFailure && !item.writeFailure->partlyWritten)) {
        return false;
    }
    // An App Store look-up asks about the territories of the item's rows; the change history of
    // a Google Play product needs none (a preview rebuilt after the write has no rows left).
    if (isAppleItem(item) && item.rows.empty()) {
        return false;
    }
    const auto found = availability.find(item.entity->id);
    // Reverting needs an answer and a true one. A key still missing (the look-up is pending)
    // counts as not revertible.
    return found != availability.end() && found->second;
}

std::string countLabels(const std::vector<BulkCount>& counts, const MessageTranslator& translate)
{
    std::vector<std::string> labels;
    for (const BulkCount& count : counts) {
        // Each count becomes one translated label with its number as the "count" argument, and the
        // labels are joined with a middle dot.
        labels.push_back(translate(count.key, {{"count", std::to_string(count.count)}}));
    }
    return join(labels, " · ");
}

std::string builtPreviewOutcome(const BulkPreviewSummary& summary, const MessageTranslator& translate)
{
    // With no errors, only the review title shows. Otherwise the counts replace it, and the
    // product count is left out when it is zero.
    if (summary.errors == 0) {
        return translate("bulk_pricing.titles.review_changes", {});
    }
    std::vector<BulkCount> counts;
    if (summary.changedProducts > 0) {
        counts.push_back({summary.changedProducts, "bulk_pricing.counts.products_to_update"});
    }
    counts.push_back({summary.errors, "bulk_pricing.counts.rows_needing_attention"});
    return countLabels(counts, translate);
}

std::string noticeText(const BulkNotice& notice, const MessageTranslator& translate)
{
    const std::string counts = countLabels(notice.counts, translate);
    std::string text = counts;
    if (notice.title) {
        const std::string title = translate(notice.title->key, notice.title->args);
        // Title and counts share one line, separated by a colon. Each detail then goes on its own
        // line, with no leading break when nothing came before it.
        text = counts.empty() ? title : title + ": " + counts;
    }
    for (const UserText& detail : notice.details) {
        text += (text.empty() ? "" : "\n") + translate(detail.key, detail.args);
    }
    return text;
}

BulkRowStats rowStats(const BulkPricingPreviewItem& item)
{
    // The territory and fixed counts come from the item. Increases and decreases are counted per
    // row with exact comparison, so equal prices add to neither. A row with a new price but no old
    // one counts as unknown, and a row with no new price is not counted.
    BulkRowStats stats{.territories = item.changedRowCount(), .fixed = item.fixedPriceCount()};
    for (const TerritoryPricing& row : item.rows) {
        const std::optional<double> oldPrice = priceOf(row.oldPricePoint);
        const std::optional<double> newPrice = priceOf(row.newPricePoint);
        if (oldPrice && newPrice) {
            stats.increases += *oldPrice < *newPrice ? 1 : 0;
            stats.decreases += *oldPrice > *newPrice ? 1 : 0;
        } else if (newPrice) {
            ++stats.unknown;
        }
    }
    return stats;
}

std::optional<UserText> fixedPriceText(const BulkPricingPreviewItem& item)
{
    const int fixed = item.fixedPriceCount();
    // No fixed prices gives no line at all, rather than a line with a count of 0.
    if (fixed == 0) {
        return std::nullopt;
    }
    return UserText{.key = "feature_ux.review.base_followers_fixed", .args = {{"count", std::to_string(fixed)}}};
}

BulkPreviewStats previewStats(const BulkPricingPreview& preview, const BulkRevertAvailability& availability)
{
    BulkPreviewStats stats;
    for (const BulkPricingPreviewItem& item : preview.items) {
        // Only ready items count. Error items are neither resolved nor counted for revert.
        if (item.status != BulkPricingPreviewStatus::ready) {
            continue;
        }
        stats.resolved += item.usedUsBasePrice ? 1 : 0;
        // Every ready item that cannot be reverted counts here, including one whose look-up is
        // still pending.
        stats.revertUnavailable += canRevert(item, availability) ? 0 : 1;
    }
    return stats;
}

BulkPreviewSummaryBuilder::BulkPreviewSummaryBuilder(std::size_t shownReady, std::size_t shownErrors)
    : shownReady_(shownReady)
    , shownErrors_(shownErrors)
{ }

void BulkPreviewSummaryBuilder::add(std::size_t index, const BulkPricingPreviewItem& item)
{
    if (item.status == BulkPricingPreviewStatus::error) {
        ++summary_.errors;
        // Only the first shownErrors_ error indices are kept; any further error sets moreErrors.
        // Ready indices are capped the same way below, but without a flag.
        if (summary_.shownErrors.size() < shownErrors_) {
            summary_.shownErrors.push_back(index);
        } else {
            summary_.moreErrors = true;
        }
        return;
    }
    ++summary_.readyCount;
    // A ready item with no rows counts as ready but not as a changed product.
    summary_.changedProducts += item.rows.empty() ? 0 : 1;
    summary_.territoryChanges += item.changedRowCount();
    summary_.resolved += item.usedUsBasePrice ? 1 : 0;
    // A ready item whose write failed also adds to errors, so errors can exceed the number of
    // error items.
    summary_.errors += item.writeFailure ? 1 : 0;
    if (summary_.shownReady.size() < shownReady_) {
        summary_.shownReady.push_back(index);
    }
    // The item adds its App Store subscription price decreases to decreases_, which gathers them
    // across every item until take.
    item.addAppleSubscriptionPriceDecreases(decreases_);
}

BulkPreviewSummary BulkPreviewSummaryBuilder::take()
{
    // take moves the summary out, so call it once, after the last add.
    summary_.decreaseCountries.assign(decreases_.begin(), decreases_.end());
    return std::move(summary_);
}

BulkPreviewSummary previewSummary(const BulkPricingPreview& preview, std::size_t shownReady, std::size_t shownErrors)
{
    BulkPreviewSummaryBuilder builder(shownReady, shownErrors);
    for (std::size_t index = 0; index < preview.items.size(); ++index) {
        builder.add(index, preview.items[index]);
    }
    return builder.take();
}

std::optional<UserText> writeFailureText(const BulkPricingPreviewItem& item, const MessageTranslator& translate)
{
    if (!item.writeFailure) {
        return std::nullopt;
    }
    const BulkPricingWriteFailure& failure = *item.writeFailure;
    // A product the store took part of was not "not updated": its outcome says what it did.
    if (failure.partlyWritten && !failure.outcome.empty()) {
        const WriteOutcomeWords words{.title = failure.outcome.front(),
                                      .details = {failure.outcome.begin() + 1, failure.outcome.end()}};
        return UserText{.key = "bulk_pricing.messages.product_outcome",
                        .args = {{"product", item.displayName()}, {"outcome", writeOutcomeText(words, translate)}}};
    }
    return UserText{
        .key = "bulk_pricing.messages.product_not_updated",
        .args = {{"product", item.displayName()}, {"reason", translate(failure.reason.key, failure.reason.args)}}};
}

int partlyWrittenCount(const std::vector<BulkPricingPreviewItem>& failed)
{
    return static_cast<int>(std::ranges::count_if(failed, [](const BulkPricingPreviewItem& item) {
        return item.writeFailure && item.writeFailure->partlyWritten;
    }));
}

std::vector<UserText> writeFailureLines(const std::vector<BulkPricingPreviewItem>& failed, std::size_t named,
                                        const MessageTranslator& translate)
{
    std::vector<UserText> lines;
    for (const BulkPricingPreviewItem& item : failed) {
        // Once `named` lines exist, one more line gives the remainder and the loop stops. Example:
        // 5 failed with named 3 gives 3 product lines and one "more" line with count 2. With
        // exactly 3 failed, no "more" line appears.
        if (lines.size() == named) {
            lines.push_back({.key = "bulk_pricing.messages.more_not_updated",
                             .args = {{"count", std::to_string(failed.size() - named)}}});
            break;
        }
        if (std::optional<UserText> line = writeFailureText(item, translate)) {
            lines.push_back(std::move(*line));
        }
    }
    return lines;
}

std::vector<BulkPreviewMetric> previewMetrics(const BulkPreviewSummary& summary, int revertUnavailable,
                                              StorePlatform platform, bool revertShown)
{
    const bool google = platform == StorePlatform::google;
    // Four metrics always show, in this order. Google Play labels the third as US base prices, the
    // App Store as US tiers.
    std::vector<BulkPreviewMetric> metrics{
        {"bulk_pricing.labels.products", summary.changedProducts},
        {territoryChangesLabelKey(platform), summary.territoryChanges},
        {google ? "bulk_pricing.labels.resolved_us_base_prices" : "bulk_pricing.labels.resolved_us_tiers",
         summary.resolved},
        {"bulk_pricing.labels.errors", summary.errors},
    };
    // The revert metric appears when any item cannot be reverted, or at zero when the caller asks
    // for it.
    if (revertUnavailable > 0 || revertShown) {
        metrics.push_back({"bulk_pricing.labels.revert_unavailable", revertUnavailable});
    }
    return metrics;
}

std::string territoryChangesLabelKey(StorePlatform platform)
{
    // Google Play's label speaks of regions, the App Store's of territories;
    // territoryChangesCountKey below makes the same split.
    return platform == StorePlatform::google ? "bulk_pricing.labels.region_changes"
                                             : "bulk_pricing.labels.territory_changes";
}

std::string territoryChangesCountKey(StorePlatform platform)
{
    return platform == StorePlatform::google ? "bulk_pricing.counts.region_changes"
                                             : "bulk_pricing.counts.territory_changes";
}

std::optional<UserText> tierText(const BulkPricingPreviewItem& item)
{
    // Both the typed and the used price are needed. Google Play shows only the typed price; the
    // App Store also shows the tier price used.
    if (!item.requestedUsBasePrice || !item.usedUsBasePrice) {
        return std::nullopt;
    }
    const std::string typed = shownMoney(*item.requestedUsBasePrice, "USD");
    if (item.entity && item.entity->platform == StorePlatform::google) {
        return UserText{.key = "bulk_pricing.preview.us_base", .args = {{"price", typed}}};
    }
    return UserText{.key = "bulk_pricing.preview.us_base_to_tier",
                    .args = {{"price", typed}, {"tier", shownMoney(*item.usedUsBasePrice, "USD")}}};
}

UserText previewRowErrorText(const BulkPricingPreviewItem& item)
{
    // A missing message becomes an empty argument, so the key always gets all three arguments.
    return UserText{.key = "bulk_pricing.preview.row_error",
                    .args = {{"row", formatCount(item.draft.rowNumber)},
                             {"product", item.draft.productId},
                             {"message", item.message.value_or("")}}};
}

UserText templateProblemText(const BulkPricingTemplateRowProblem& problem)
{
    using Kind = BulkPricingTemplateRowProblem::Kind;
    // Every problem names its row, and each case adds the column and any limit its text needs.
    std::map<std::string, std::string> args{{"row", formatCount(problem.rowNumber)}};
    switch (problem.kind) {
    case Kind::unreadableText:
        return UserText{.key = "bulk_pricing.import_problems.unreadable_text", .args = std::move(args)};
    case Kind::invalidValue:
        args["column"] = problem.column;
        return UserText{.key = "bulk_pricing.import_problems.invalid_value", .args = std::move(args)};
    case Kind::missingPrice:
        args["column"] = problem.column;
        return UserText{.key = "bulk_pricing.import_problems.missing_price", .args = std::move(args)};
    case Kind::missingIds:
        args["column"] = problem.column;
        args["other_column"] = problem.otherColumn;
        return UserText{.key = "bulk_pricing.import_problems.missing_ids", .args = std::move(args)};
    case Kind::priceTooHigh:
        args["column"] = problem.column;
        args["highest"] = shownMoney(problem.highest, "USD");
        return UserText{.key = "bulk_pricing.import_problems.price_too_high", .args = std::move(args)};
    case Kind::priceTooLow:
        args["column"] = problem.column;
        args["lowest"] = formatMoney(problem.lowest, "USD");
        return UserText{.key = "bulk_pricing.import_problems.price_too_low", .args = std::move(args)};
    }
    // Reached only for a kind outside the enum.
    return UserText{.key = "bulk_pricing.import_problems.unreadable_text", .args = std::move(args)};
}

UserText templateRefusalText(const BulkPricingTemplateRefusal& refusal)
{
    using Reason = BulkPricingTemplateRefusal::Reason;
    // Builds a UserText from a key and optional arguments, so each refusal case stays one line.
    const auto text = [](const char* key, std::map<std::string, std::string> args = {}) {
        return UserText{.key = key, .args = std::move(args)};
    };
    switch (refusal.reason) {
    case Reason::tooLarge:
        return text("bulk_pricing.import_refusals.too_large", {{"limit", formatCount(refusal.limit)}});
    case Reason::tooManyRows:
        return text("bulk_pricing.import_refusals.too_many_rows", {{"limit", formatCount(refusal.limit)}});
    case Reason::tooManyColumns:
        return text("bulk_pricing.import_refusals.too_many_columns",
                    {{"row", formatCount(refusal.row)}, {"limit", formatCount(refusal.limit)}});
    case Reason::unterminatedQuote:
        return text("bulk_pricing.import_refusals.unterminated_quote");
    case Reason::empty:
        return text("bulk_pricing.import_refusals.empty");
    case Reason::unreadableHeader:
        return text("bulk_pricing.import_refusals.unreadable_header");
    case Reason::missingColumns:
        return text("bulk_pricing.import_refusals.missing_columns", {{"columns", formatList(refusal.columns)}});
    case Reason::noProductRows:
        return text("bulk_pricing.import_refusals.no_product_rows");
    case Reason::noKnownProducts:
        return text("bulk_pricing.import_refusals.no_known_products", {{"count", std::to_string(refusal.count)}});
    }
    // Reached only for a reason outside the enum.
    return text("bulk_pricing.import_refusals.empty");
}

std::string previewPriceText(std::optional<double> price, std::string_view currencyCode)
{
    // A missing price shows a fixed placeholder instead of an amount.
    return price ? shownMoney(*price, currencyCode) : std::string("\u2014");
}

PriceDirection priceDirection(std::optional<double> oldPrice, std::optional<double> newPrice)
{
    if (!oldPrice || !newPrice) {
        return PriceDirection::unknown;
    }
    // A difference within kSamePrice counts as the same, so 1.99 against 1.9900001 gives same, not
    // up.
    if (std::abs(*newPrice - *oldPrice) <= kSamePrice) {
        return PriceDirection::same;
    }
    return *oldPrice < *newPrice ? PriceDirection::up : PriceDirection::down;
}

std::map<std::string, std::string> pricesFromDrafts(const std::vector<BulkPricingTemplateDraft>& drafts,
                                                    const std::vector<BulkProductRow>& rows)
{
    // Only drafts that have a typed price and whose trimmed key matches a listed row give a price.
    // A later draft with the same key overwrites an earlier one.
    std::set<std::string> rowKeys;
    for (const BulkProductRow& row : rows) {
        rowKeys.insert(row.key);
    }
    std::map<std::string, std::string> prices;
    for (const BulkPricingTemplateDraft& draft : drafts) {
        if (!draft.newUsBasePrice) {
            continue;
        }
        if (std::string key = draftKey(draft, true); rowKeys.contains(key)) {
            // The price is kept as text with two decimals, so 4.5 is stored as text with two
            // decimals rather than as a number; exportProducts parses it again.
            prices[key] = formatNumber(*draft.newUsBasePrice, 2);
        }
    }
    return prices;
}

std::vector<BulkPricingTemplateProduct> exportProducts(const std::vector<BulkProductRow>& rows,
                                                       const std::map<std::string, std::string>& typedPrices,
                                                       const std::string& strategyKey,
                                                       const std::map<std::string, double>& storeUsPrices)
{
    std::vector<BulkPricingTemplateProduct> products;
    for (const BulkProductRow& row : rows) {
        std::optional<StorePrice> current;
        // A known current US price becomes a USA/USD store price; otherwise the product carries no
        // current price.
        if (const std::optional<double> us = currentUsPrice(row.entity, storeUsPrices)) {
            current = StorePrice{.territoryCode = "USA", .currencyCode = "USD", .amount = *us};
        }
        const auto typed = typedPrices.find(row.key);
        // A typed price is parsed again according to the product's platform, and the parse's
        // result decides whether a new price is set.
        products.push_back({.catalogEntry = row.entry,
                            .entity = row.entity,
                            .currentUsPrice = current,
                            .newUsBasePrice = typed == typedPrices.end()
                                ? std::nullopt
                                : parseBulkPrice(typed->second, row.entity.platform),
                            .strategyKey = strategyKey});
    }
    return products;
}

std::vector<BulkOutsideScope> outsideScope(const BulkPricingPreview& preview, const std::vector<BulkProductRow>& rows)
{
    std::set<std::string> inScope;
    for (const BulkProductRow& row : rows) {
        inScope.insert(row.entity.id);
    }
    std::vector<BulkOutsideScope> groups;
    for (const BulkPricingPreviewItem& item : preview.items) {
        // Only ready items that have rows and an entity, and whose entity no listed row shows, are
        // grouped.
        if (item.status != BulkPricingPreviewStatus::ready || item.rows.empty() || !item.entity
            || inScope.contains(item.entity->id)) {
            continue;
        }
        // The entity's connection wins; the draft's connection fills in when the entity has none.
        const std::string connection = item.entity->connectionId.value_or(item.draft.connectionId);
        const auto group = std::find_if(groups.begin(), groups.end(), [&](const BulkOutsideScope& known) {
            return known.platform == item.entity->platform && known.connectionId == connection;
        });
        // Groups are keyed by platform and connection in first-seen order, and each counts its
        // items.
        if (group == groups.end()) {
            groups.push_back({.platform = item.entity->platform, .connectionId = connection, .count = 1});
        } else {
            ++group->count;
        }
    }
    return groups;
}

}  // namespace ferrolin
