/*
 * Tests for the bulk pricing preview rules: the per-product key, merging applied items back into a
 * preview, audit lines and entries, the revert checks for each store, counts, notices and failure
 * texts, row and preview statistics, template problems, price texts, draft prices, export, the
 * current US price, store-worded metrics and products outside the scope. The fixtures build
 * territory rows, entities and preview items with only the fields each rule reads. The fake
 * translator turns a key and its arguments into "T:key name=value" text, so each expected string
 * shows which key the code chose and which arguments it passed.
 */
#include "logic/bulk_pricing/bulk_preview_rules.h"

#include <gtest/gtest.h>

#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/store_write_audit.h"
#include "models/pricing_models.h"

namespace ferrolin {
namespace {

// A row whose old or new price is left empty has no price point on that side. The lowercase "eur"
// lets the audit test show that the currency comes out upper-cased.
TerritoryPricing row(const std::string& iso3, std::optional<double> oldPrice, std::optional<double> newPrice,
                     std::optional<double> applied = std::nullopt, double index = 1.0)
{
    TerritoryPricing pricing{.iso3Code = iso3, .currencyCode = "eur", .pppFactor = index};
    if (oldPrice) {
        // The point ids only tell old from new. The rules under test read the customer price.
        pricing.oldPricePoint = ApplePricePoint{.id = "old-" + iso3, .customerPrice = *oldPrice};
    }
    if (newPrice) {
        pricing.newPricePoint = ApplePricePoint{.id = "new-" + iso3, .customerPrice = *newPrice};
    }
    pricing.factorApplied = applied;
    return pricing;
}

PricingEntity entity(StorePlatform platform, const std::string& id)
{
    return PricingEntity{
        .id = id, .name = "Pro", .type = EntityType::subscription, .platform = platform, .connectionId = "c1"};
}

// An item without an entity stands for a template row that matched no product.
BulkPricingPreviewItem item(std::optional<PricingEntity> matched, std::vector<TerritoryPricing> rows = {})
{
    BulkPricingPreviewItem made;
    // The connection id keeps its leading space, so the key test can show that the fallback key is
    // not trimmed.
    made.draft = {.rowNumber = 2,
                  .platform = StorePlatform::apple,
                  .connectionId = " c1",
                  .appId = "app",
                  .productId = "pro",
                  .basePlanId = "",
                  .purchaseOptionId = ""};
    made.entity = std::move(matched);
    made.rows = std::move(rows);
    return made;
}

// Arguments come from a std::map, so they always follow in key order, which keeps the expected
// strings stable.
std::string translated(const std::string& key, const std::map<std::string, std::string>& args)
{
    std::string text = "T:" + key;
    for (const auto& [name, value] : args) {
        text += " " + name + "=" + value;
    }
    return text;
}

TEST(BulkPreviewRules, ItemKeyIsTheEntityIdElseTheUntrimmedDraftIdentity)
{
    EXPECT_EQ(previewItemKey(item(entity(StorePlatform::apple, "app|subscription|pro"))), "app|subscription|pro");
    // With no entity, the key joins platform, connection, app, product, base plan and purchase
    // option with "::" as they stand. The two empty ids give the trailing "::::", and " c1" keeps
    // its space.
    EXPECT_EQ(previewItemKey(item(std::nullopt)), "apple:: c1::app::pro::::");
}

// "earlier" and "later" both carry entity "b". Each one in turn replaces the item of that key at
// its place in the preview, so "later" ends up in the second slot and "first" is untouched.
TEST(BulkPreviewRules, MergeReplacesItemsOfTheSameKeyInPreviewOrderTheLaterAppliedWinning)
{
    const BulkPricingPreviewItem first = item(entity(StorePlatform::apple, "a"), {row("FRA", 1, 2)});
    const BulkPricingPreviewItem second = item(entity(StorePlatform::apple, "b"), {row("FRA", 1, 2)});
    BulkPricingPreviewItem earlier = second;
    earlier.rows = {row("DEU", 1, 3)};
    BulkPricingPreviewItem later = second;
    later.rows = {row("GBR", 1, 4)};

    const BulkPricingPreview merged = mergeAppliedItems({.items = {first, second}}, {earlier, later});

    ASSERT_EQ(merged.items.size(), 2U);
    EXPECT_EQ(merged.items[0], first);
    EXPECT_EQ(merged.items[1], later);
}

// Trace: "gbr" 5→6 and "GBR" 5→7 share a code once upper-cased, and the later one is kept. FRA
// 1→1.0000005 is too small a change. ESP has no old price. That leaves DEU and GBR, sorted by
// code.
TEST(BulkPreviewRules, AuditChangesSkipTinyDifferencesKeepTheLaterRowOfACodeAndSortByCode)
{
    const PricingEntity apple = entity(StorePlatform::apple, "app|subscription|pro");
    const std::vector<AuditLogChange> changes
        = auditChangesFor(9.99, apple, "PPP",
                          {row("gbr", 5, 6, 1.2), row("FRA", 1.0, 1.0000005), row("DEU", 4, 5, std::nullopt, 0.7),
                           row("GBR", 5, 7), row("ESP", std::nullopt, 3)});

    ASSERT_EQ(changes.size(), 2U);
    EXPECT_EQ(changes[0].countryCode, "DEU");
    EXPECT_EQ(changes[0].countryName, "DEU");
    // DEU sets no applied factor, so its multiplier is the row's index of 0.7.
    EXPECT_EQ(changes[0].multiplier, 0.7);
    EXPECT_EQ(changes[0].currencyCode, "EUR");
    EXPECT_EQ(changes[0].indexName, "PPP");
    EXPECT_EQ(changes[0].basePriceUsd, 9.99);
    EXPECT_EQ(changes[1].countryCode, "GBR");
    EXPECT_EQ(changes[1].newPrice, 7.0);
}

// A bulk write's lines go into the entry every product write makes: one id rule for all writers.
TEST(BulkPreviewRules, AuditEntryNamesTheWholeEntityIdAndIsNoneWithoutChanges)
{
    const PricingEntity apple = entity(StorePlatform::apple, "app|subscription|pro");
    // The timestamp's microseconds make the last part of the entry id.
    const DateTime now = DateTime::fromMicrosecondsSinceEpoch(1'750'000'000'123'456);
    const StoreWriteAuditInput input{.entity = apple, .strategyLabel = "PPP", .success = true, .now = now};
    // No changes means no entry at all, not an empty one.
    EXPECT_FALSE(buildStoreWriteAuditEntryOfChanges(input, {}));

    const std::optional<AuditLogEntry> entry
        = buildStoreWriteAuditEntryOfChanges(input, auditChangesFor(1, apple, "PPP", {row("FRA", 1, 2)}));
    ASSERT_TRUE(entry);
    // The id is platform, whole entity id and microseconds joined by "_", even though the entity
    // id has "|" in it.
    EXPECT_EQ(entry->id, "apple_app|subscription|pro_1750000000123456");
    EXPECT_EQ(entry->appId, "app");
    // The entry stores no sentence: the count is put in words when it is shown.
    EXPECT_EQ(entry->summary, "");
    EXPECT_EQ(auditEntrySummary(*entry, translated), "T:feature_ux.pricing_editor.audit_price_changes count=1");
    EXPECT_EQ(entry->connectionId, "c1");
    EXPECT_TRUE(entry->success);
}

// Scheduled codes and row codes match in any case, and the result comes out upper-cased. USA is
// scheduled but this item has no row for it, so it is left out.
TEST(BulkPreviewRules, AppleRevertTouchesOnlyScheduledTerritoriesThisItemChanged)
{
    const BulkPricingPreviewItem apple = item(entity(StorePlatform::apple, "a"), {row("fra", 1, 2), row("DEU", 1, 2)});
    EXPECT_EQ(appleRevertTerritories({"FRA", "usa", "deu"}, apple), (std::set<std::string>{"DEU", "FRA"}));
    EXPECT_TRUE(appleRevertTerritories({"USA", "JPN"}, apple).empty());
    // rowsIn matches the row stored as "fra" against "FRA".
    EXPECT_EQ(rowsIn(apple.rows, {"FRA"}).size(), 1U);
}

// Both stores wait for their look-up: the App Store's scheduled changes, Google Play's change
// history. A Google Play product revertible from its history needs no rows (a preview rebuilt
// after the write has none); a product the last apply wrote nothing of offers no revert.
TEST(BulkPreviewRules, RevertPredicates)
{
    const BulkPricingPreviewItem apple = item(entity(StorePlatform::apple, "a"), {row("FRA", 1, 2)});
    const BulkPricingPreviewItem appleNoRows = item(entity(StorePlatform::apple, "a"));
    const BulkPricingPreviewItem google = item(entity(StorePlatform::google, "g"), {row("FRA", 1, 2)});
    const BulkPricingPreviewItem googleNoRows = item(entity(StorePlatform::google, "g"));
    const BulkPricingPreviewItem noEntity = item(std::nullopt, {row("FRA", 1, 2)});
    // A refusal without partlyWritten means the store took nothing, so there is nothing to revert.
    BulkPricingPreviewItem refused = google;
    refused.writeFailure = BulkPricingWriteFailure{.reason = {.key = "errors.store_refused", .args = {}}};
    BulkPricingPreviewItem partly = refused;
    partly.writeFailure->partlyWritten = true;

    struct Case {
        const char* name;
        const BulkPricingPreviewItem* item;
        BulkRevertAvailability availability;
        bool checking;
        bool revertible;
    };
    // The availability map is keyed by entity id. While a product's id is missing from it, the
    // product is still being checked and cannot be reverted yet. An item without an entity is
    // never checked.
    const std::vector<Case> cases{
        {"apple, not looked up", &apple, {}, true, false},
        {"apple, scheduled", &apple, {{"a", true}}, false, true},
        {"apple, nothing scheduled", &apple, {{"a", false}}, false, false},
        {"apple without rows", &appleNoRows, {{"a", true}}, false, false},
        {"google, not looked up", &google, {}, true, false},
        {"google, recorded", &google, {{"g", true}}, false, true},
        {"google, nothing recorded", &google, {{"g", false}}, false, false},
        {"google without rows, recorded", &googleNoRows, {{"g", true}}, false, true},
        {"no entity", &noEntity, {}, false, false},
        {"refused", &refused, {{"g", true}}, false, false},
        {"partly written", &partly, {{"g", true}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isCheckingRevert(*c.item, c.availability), c.checking);
        EXPECT_EQ(canRevert(*c.item, c.availability), c.revertible);
    }
}

// Labels are joined by " · ".
TEST(BulkPreviewRules, CountLabelsAndNotices)
{
    // The count goes into the key's plural message rather than before its text.
    EXPECT_EQ(countLabels({{3, "a"}, {1, "b"}}, translated), "T:a count=3 · T:b count=1");
    // With a title, the counts follow after ": ". A zero count is still shown.
    EXPECT_EQ(
        noticeText({.kind = BulkNotice::Kind::success, .title = UserText{"t", {}}, .counts = {{0, "p"}}}, translated),
        "T:t: T:p count=0");
    // Without counts, only the title is shown.
    EXPECT_EQ(noticeText({.title = UserText{"t", {}}}, translated), "T:t");
    // Details follow on lines of their own.
    EXPECT_EQ(noticeText({.counts = {{1, "p"}}, .details = {{"d", {{"n", "1"}}}, {"e", {}}}}, translated),
              "T:p count=1\nT:d n=1\nT:e");
}

// Outcome: every product ready gives the review title. Any errors give count labels instead, and a
// products-to-update label only when some product changed.
TEST(BulkPreviewRules, ABuiltPreviewTellsWhatItFoundNeverAFailure)
{
    struct Case {
        const char* name;
        BulkPreviewSummary summary;
        std::string told;
    };
    const std::vector<Case> cases{
        {"all ready", {.changedProducts = 2, .readyCount = 2}, "T:bulk_pricing.titles.review_changes"},
        {"some blocked",
         {.changedProducts = 1, .errors = 1, .readyCount = 1},
         "T:bulk_pricing.counts.products_to_update count=1 · T:bulk_pricing.counts.rows_needing_attention count=1"},
        {"all blocked", {.errors = 2}, "T:bulk_pricing.counts.rows_needing_attention count=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(builtPreviewOutcome(c.summary, translated), c.told);
    }
}

// The products an apply did not write are named with the reason in words; beyond the named ones
// they are counted.
TEST(BulkPreviewRules, WriteFailuresAreNamedWithTheirReasonThenCounted)
{
    // Five refused Google Play products, named "Plan a" to "Plan e", with nothing written of any
    // of them.
    std::vector<BulkPricingPreviewItem> failed;
    for (const char* id : {"a", "b", "c", "d", "e"}) {
        BulkPricingPreviewItem refused = item(entity(StorePlatform::google, id));
        refused.entity->name = std::string("Plan ") + id;
        refused.writeFailure = BulkPricingWriteFailure{.reason = {.key = "errors.store_refused", .args = {}}};
        failed.push_back(refused);
    }
    // A product with no write failure has no failure text.
    EXPECT_EQ(writeFailureText(item(entity(StorePlatform::google, "x")), translated), std::nullopt);
    const UserText named{.key = "bulk_pricing.messages.product_not_updated",
                         .args = {{"product", "Plan a"}, {"reason", "T:errors.store_refused"}}};
    EXPECT_EQ(writeFailureText(failed[0], translated), named);
    // With a limit of 3, the first three failures are named and one more line counts the other 5 −
    // 3 = 2.
    const std::vector<UserText> lines = writeFailureLines(failed, 3, translated);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0], named);
    EXPECT_EQ(lines[2].args.at("product"), "Plan c");
    EXPECT_EQ(lines[3], (UserText{.key = "bulk_pricing.messages.more_not_updated", .args = {{"count", "2"}}}));
    // One failure under the limit gives no count line.
    EXPECT_EQ(writeFailureLines({failed[0]}, 3, translated), std::vector<UserText>{named});

    // A product the store took part of says what the write did, in the outcome table's words,
    // and is not counted among those it took nothing of.
    BulkPricingPreviewItem partly = failed[1];
    partly.writeFailure->partlyWritten = true;
    // Each outcome line is translated, and the lines are joined by "\n" into the outcome argument.
    partly.writeFailure->outcome = {{"write_outcome.app_store.partly_written", {}}, {"errors.store_refused", {}}};
    EXPECT_EQ(writeFailureText(partly, translated),
              (UserText{.key = "bulk_pricing.messages.product_outcome",
                        .args = {{"product", "Plan b"},
                                 {"outcome", "T:write_outcome.app_store.partly_written\nT:errors.store_refused"}}}));
    // Only the partly written item is counted. The two that were refused outright are not.
    EXPECT_EQ(partlyWrittenCount({failed[0], partly, failed[2]}), 1);
}

TEST(BulkPreviewRules, TemplateProblemsNameTheirRowAndColumns)
{
    using Kind = BulkPricingTemplateRowProblem::Kind;
    struct Case {
        BulkPricingTemplateRowProblem problem;
        UserText text;
    };
    // The row number is passed as text. Each kind adds only the columns it names: none, one, or a
    // second one as "other_column".
    const std::vector<Case> cases{
        {{Kind::unreadableText, 3}, {"bulk_pricing.import_problems.unreadable_text", {{"row", "3"}}}},
        {{Kind::invalidValue, 4, "platform"},
         {"bulk_pricing.import_problems.invalid_value", {{"row", "4"}, {"column", "platform"}}}},
        {{Kind::missingPrice, 5, "new_us_base_price"},
         {"bulk_pricing.import_problems.missing_price", {{"row", "5"}, {"column", "new_us_base_price"}}}},
        {{Kind::missingIds, 6, "app_id", "product_id"},
         {"bulk_pricing.import_problems.missing_ids",
          {{"row", "6"}, {"column", "app_id"}, {"other_column", "product_id"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.problem));
        EXPECT_EQ(templateProblemText(c.problem), c.text);
    }
}

TEST(BulkPreviewRules, RowAndPreviewStats)
{
    // FRA goes up, DEU goes down, ESP keeps its price, GBR has no old price, and ITA has no new
    // price. All five count as territories.
    BulkPricingPreviewItem apple = item(entity(StorePlatform::apple, "a"),
                                        {row("FRA", 1, 2), row("DEU", 3, 2), row("GBR", std::nullopt, 2),
                                         row("ESP", 2, 2), row("ITA", 2, std::nullopt)});
    EXPECT_EQ(rowStats(apple), (BulkRowStats{.territories = 5, .increases = 1, .decreases = 1, .unknown = 1}));

    apple.usedUsBasePrice = 9.99;
    BulkPricingPreviewItem google = item(entity(StorePlatform::google, "g"), {row("FRA", 1, 2)});
    BulkPricingPreviewItem failed = item(std::nullopt);
    failed.status = BulkPricingPreviewStatus::error;
    const BulkPricingPreview preview{.items = {apple, google, failed}};
    // Only the Apple item has a used US base price, so resolved is 1. Without look-ups, both
    // matched items count as unavailable to revert. The item without an entity does not count.
    EXPECT_EQ(previewStats(preview, {}), (BulkPreviewStats{.resolved = 1, .revertUnavailable = 2}));
    EXPECT_EQ(previewStats(preview, {{"a", true}, {"g", true}}),
              (BulkPreviewStats{.resolved = 1, .revertUnavailable = 0}));
}

// An in-app purchase's new base price sends its followers at the prices they hold, as fixed
// prices: no change of price, so not counted among the changes; the preview says so in the
// review's words, with their count.
TEST(BulkPreviewRules, TerritoriesKeptAtFixedPricesAreSaidAndNotCountedAsChanges)
{
    // A held territory keeps its price with the unchanged status. This is how a follower sent at
    // its fixed price appears.
    const auto held = [](const std::string& iso3, double price) {
        TerritoryPricing pricing = row(iso3, price, price);
        pricing.status = PricingStatus::unchanged;
        return pricing;
    };
    const BulkPricingPreviewItem tokens = item(
        entity(StorePlatform::apple, "tokens"),
        {row("USA", 0.99, 1.49), row("FRA", 1.09, 1.19), held("ITA", 0.89), held("JPN", 160), row("DEU", 1.09, 1.09)});
    // The two held rows count as fixed, not as territories. USA and FRA go up. DEU keeps its price
    // but still counts as a territory.
    EXPECT_EQ(rowStats(tokens), (BulkRowStats{.territories = 3, .increases = 2, .decreases = 0, .fixed = 2}));
    EXPECT_EQ(fixedPriceText(tokens),
              (UserText{.key = "feature_ux.review.base_followers_fixed", .args = {{"count", "2"}}}));
    const BulkPricingPreview preview{.items
                                     = {tokens, item(entity(StorePlatform::apple, "other"), {row("FRA", 1, 2)})}};
    // 4 is the three territories of "tokens" plus the one of "other". The held rows are not
    // counted.
    EXPECT_EQ(preview.changedTerritoryCount(), 4);
    EXPECT_EQ(previewSummary(preview).territoryChanges, 4);
    // A product whose rows all change a price keeps nothing fixed: no sentence.
    EXPECT_FALSE(fixedPriceText(preview.items[1]));
}

// The panel's counts in one walk: a product the apply refused counts as an error beside the rows
// that could not be priced, and only the first items of each kind are listed.
TEST(BulkPreviewRules, ThePreviewSummaryCountsOnceAndListsTheFirstItems)
{
    BulkPricingPreview preview;
    // Matched items land at the even indices 0 to 8 and unmatched errors at the odd ones. Items 0,
    // 4 and 8 get a used US base price.
    for (int i = 0; i < 5; ++i) {
        BulkPricingPreviewItem ready
            = item(entity(StorePlatform::apple, "a" + std::to_string(i)), {row("FRA", 1, 2), row("DEU", 3, 2)});
        ready.usedUsBasePrice = i % 2 == 0 ? std::optional<double>(9.99) : std::nullopt;
        preview.items.push_back(ready);
        BulkPricingPreviewItem unmatched = item(std::nullopt);
        unmatched.status = BulkPricingPreviewStatus::error;
        preview.items.push_back(unmatched);
    }
    // Item 2 loses its rows and item 4 is refused.
    preview.items[2].rows.clear();
    preview.items[4].writeFailure = BulkPricingWriteFailure{.reason = {.key = "errors.store_refused", .args = {}}};

    // The 2 and 3 limit how many ready items and error items are listed.
    const BulkPreviewSummary summary = previewSummary(preview, 2, 3);
    // Five ready items minus the one without rows give 4. The refused item still counts as
    // changed, and its 2 rows are among the 4 × 2 = 8.
    EXPECT_EQ(summary.changedProducts, 4);
    EXPECT_EQ(summary.territoryChanges, 8);
    // Six errors: five unmatched items plus the refused one. The listed errors 1, 3 and 5 skip the
    // refused item at index 4.
    EXPECT_EQ(summary.errors, 6);
    EXPECT_EQ(summary.resolved, 3);
    // All five matched items are ready, including the one without rows and the refused one.
    EXPECT_EQ(summary.readyCount, 5U);
    EXPECT_EQ(summary.shownReady, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(summary.shownErrors, (std::vector<std::size_t>{1, 3, 5}));
    EXPECT_TRUE(summary.moreErrors);
    EXPECT_EQ(summary.decreaseCountries, preview.appleSubscriptionPriceDecreaseCountries());
    EXPECT_EQ(preview.writeFailureCount(), 1);
    EXPECT_EQ(preview.changedProductCount(), summary.changedProducts);
    EXPECT_EQ(preview.changedTerritoryCount(), summary.territoryChanges);
    // The ready items are the preview's own, not copies.
    ASSERT_EQ(preview.readyItems().size(), 5U);
    // Only the same address proves that readyItems points into the preview's own items.
    EXPECT_EQ(&preview.readyItems()[1].get(), &preview.items[2]);
}

TEST(BulkPreviewRules, TierTextAndPriceTexts)
{
    BulkPricingPreviewItem apple = item(entity(StorePlatform::apple, "a"));
    // With no US prices set, there is no tier text.
    EXPECT_FALSE(tierText(apple));
    apple.requestedUsBasePrice = 9.5;
    apple.usedUsBasePrice = 9.99;
    // The Apple text names the requested price and the tier it was raised to. The Google Play text
    // names only the requested price.
    EXPECT_EQ(
        tierText(apple),
        (UserText{.key = "bulk_pricing.preview.us_base_to_tier", .args = {{"price", "$9.50"}, {"tier", "$9.99"}}}));
    BulkPricingPreviewItem google = apple;
    google.entity = entity(StorePlatform::google, "g");
    EXPECT_EQ(tierText(google), (UserText{.key = "bulk_pricing.preview.us_base", .args = {{"price", "$9.50"}}}));

    // No price shows as an em dash. Euros get two decimals, and yen get none but do get a
    // thousands separator.
    EXPECT_EQ(previewPriceText(std::nullopt, "EUR"), "\u2014");
    EXPECT_EQ(previewPriceText(3, "EUR"), "\u20ac3.00");
    EXPECT_EQ(previewPriceText(1200, "JPY"), "\u00a51,200");
    // The direction compares old with new. An unknown old price gives unknown.
    EXPECT_EQ(priceDirection(std::nullopt, 2), PriceDirection::unknown);
    EXPECT_EQ(priceDirection(1, 2), PriceDirection::up);
    EXPECT_EQ(priceDirection(2, 2), PriceDirection::same);
    EXPECT_EQ(priceDirection(3, 2), PriceDirection::down);
}

// The row key is also the entity id, so scope tests can match by either. The price is stored under
// "USA".
BulkProductRow productRow(const std::string& key, std::optional<double> usPrice = std::nullopt)
{
    BulkProductRow made{.key = key};
    made.entity.id = key;
    if (usPrice) {
        made.entity.historicalPrices = std::map<std::string, double>{{"USA", *usPrice}};
    }
    return made;
}

TEST(BulkPreviewRules, DraftsFillRowsByTrimmedKeyWithTwoDecimals)
{
    BulkPricingTemplateDraft draft{.platform = StorePlatform::apple,
                                   .connectionId = " c1 ",
                                   .appId = "app",
                                   .productId = " id ",
                                   .newUsBasePrice = 12};
    BulkPricingTemplateDraft unmatched = draft;
    unmatched.appId = "other";
    BulkPricingTemplateDraft withoutPrice = draft;
    withoutPrice.newUsBasePrice = std::nullopt;

    // Connection and product ids are trimmed when the key is built, and the price is written with
    // two decimals. "unmatched" has no row. "withoutPrice" shares draft's key but adds nothing and
    // does not clear its price.
    EXPECT_EQ(pricesFromDrafts({draft, unmatched, withoutPrice}, {productRow("apple::c1::app::id::::")}),
              (std::map<std::string, std::string>{{"apple::c1::app::id::::", "12.00"}}));
}

TEST(BulkPreviewRules, ExportWritesEveryRowAndOnlyValidTypedPrices)
{
    // "c" is a product whose US price was read from the store (a Google Play product's).
    const std::vector<BulkPricingTemplateProduct> products = exportProducts(
        {productRow("a", 4.99), productRow("b"), productRow("c")}, {{"a", " 9,5 "}, {"b", "0"}}, "ppp", {{"c", 39.99}});
    ASSERT_EQ(products.size(), 3U);
    EXPECT_EQ(products[0].currentUsPrice, (StorePrice{.territoryCode = "USA", .currencyCode = "USD", .amount = 4.99}));
    EXPECT_EQ(products[0].newUsBasePrice, 9.5);
    EXPECT_EQ(products[0].strategyKey, "ppp");
    EXPECT_FALSE(products[1].currentUsPrice);
    EXPECT_FALSE(products[1].newUsBasePrice);
    EXPECT_EQ(products[2].currentUsPrice, (StorePrice{.territoryCode = "USA", .currencyCode = "USD", .amount = 39.99}));
    EXPECT_FALSE(products[2].newUsBasePrice);
}

// A Google Play product's catalogue holds no prices: its current US price is the store's, the
// United States' price in US dollars; a product with a stored price shows it until one is read.
TEST(BulkPreviewRules, TheCurrentUsPriceIsTheStoresUsDollarPriceElseTheStoredOne)
{
    const auto price = [](std::string territory, std::string currency, double amount) {
        return StorePrice{.territoryCode = std::move(territory), .currencyCode = std::move(currency), .amount = amount};
    };
    struct Case {
        std::string label;
        std::vector<StorePrice> prices;
        std::optional<double> us;
    };
    // The US is matched by "US" or a trimmed "usa" in any case, and the currency must be US
    // dollars in any case. Anything else gives no price.
    const std::vector<Case> cases{
        {"Google Play's US region", {price("FR", "EUR", 4.49), price("US", "USD", 4.99)}, 4.99},
        {"an alpha-3 code, any case", {price(" usa ", "usd", 39.99)}, 39.99},
        {"not in US dollars", {price("US", "EUR", 2.99)}, std::nullopt},
        {"no US price", {price("JP", "JPY", 480)}, std::nullopt},
        {"no prices", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(usDollarPrice(c.prices), c.us);
    }
    const std::map<std::string, double> read{{"b", 2.99}};
    // "a" has no price read, so its stored 4.99 is used. For "b", the 2.99 that was read wins over
    // the stored 1.99.
    EXPECT_EQ(currentUsPrice(productRow("a", 4.99).entity, read), 4.99);
    EXPECT_EQ(currentUsPrice(productRow("b", 1.99).entity, read), 2.99);
    EXPECT_EQ(currentUsPrice(productRow("c").entity, read), std::nullopt);
    EXPECT_EQ(currentUsPriceText(currentUsPrice(productRow("b").entity, read)), "$2.99");
}

// The preview's figures and the apply's counts in each store's words: Google Play has regions and
// no price tiers.
TEST(BulkPreviewRules, ThePreviewCountsInTheWordsOfTheProductsStore)
{
    // The second argument of previewMetrics is the count of products that cannot be reverted.
    const BulkPreviewSummary summary{.changedProducts = 2, .territoryChanges = 340, .errors = 1, .resolved = 2};
    using Metrics = std::vector<BulkPreviewMetric>;
    // Apple with a count of 0 shows no revert tile.
    EXPECT_EQ(previewMetrics(summary, 0, StorePlatform::apple),
              (Metrics{{"bulk_pricing.labels.products", 2},
                       {"bulk_pricing.labels.territory_changes", 340},
                       {"bulk_pricing.labels.resolved_us_tiers", 2},
                       {"bulk_pricing.labels.errors", 1}}));
    EXPECT_EQ(previewMetrics(summary, 3, StorePlatform::google),
              (Metrics{{"bulk_pricing.labels.products", 2},
                       {"bulk_pricing.labels.region_changes", 340},
                       {"bulk_pricing.labels.resolved_us_base_prices", 2},
                       {"bulk_pricing.labels.errors", 1},
                       {"bulk_pricing.labels.revert_unavailable", 3}}));
    // A figure of products that cannot be reverted that drops to 0 keeps its tile.
    EXPECT_EQ(previewMetrics(summary, 0, StorePlatform::google, true),
              (Metrics{{"bulk_pricing.labels.products", 2},
                       {"bulk_pricing.labels.region_changes", 340},
                       {"bulk_pricing.labels.resolved_us_base_prices", 2},
                       {"bulk_pricing.labels.errors", 1},
                       {"bulk_pricing.labels.revert_unavailable", 0}}));
    EXPECT_EQ(territoryChangesLabelKey(StorePlatform::apple), "bulk_pricing.labels.territory_changes");
    EXPECT_EQ(territoryChangesLabelKey(StorePlatform::google), "bulk_pricing.labels.region_changes");
    EXPECT_EQ(territoryChangesCountKey(StorePlatform::apple), "bulk_pricing.counts.territory_changes");
    EXPECT_EQ(territoryChangesCountKey(StorePlatform::google), "bulk_pricing.counts.region_changes");
}

// Products in scope are matched by key. Outside it, only items with rows are counted, grouped by
// platform and connection: g1 and g2 share "play", giving 2, and "no-rows" is left out.
TEST(BulkPreviewRules, OutsideScopeCountsReadyProductsWithRowsByStoreAndAccount)
{
    PricingEntity google = entity(StorePlatform::google, "g1");
    google.connectionId = "play";
    BulkPricingPreviewItem otherGoogle = item(entity(StorePlatform::google, "g2"), {row("FRA", 1, 2)});
    otherGoogle.entity->connectionId = "play";
    const BulkPricingPreview preview{.items = {
                                         item(entity(StorePlatform::apple, "inside"), {row("FRA", 1, 2)}),
                                         item(google, {row("FRA", 1, 2)}),
                                         otherGoogle,
                                         item(entity(StorePlatform::apple, "no-rows")),
                                     }};
    EXPECT_EQ(outsideScope(preview, {productRow("inside")}),
              (std::vector<BulkOutsideScope>{{.platform = StorePlatform::google, .connectionId = "play", .count = 2}}));
}

}  // namespace
}  // namespace ferrolin
