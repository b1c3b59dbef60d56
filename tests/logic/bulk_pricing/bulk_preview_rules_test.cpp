#include "logic/bulk_pricing/bulk_preview_rules.h"

#include <gtest/gtest.h>

#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/store_write_audit.h"
#include "models/pricing_models.h"

namespace ferrolin {
namespace {

TerritoryPricing row(const std::string& iso3, std::optional<double> oldPrice, std::optional<double> newPrice,
                     std::optional<double> applied = std::nullopt, double index = 1.0)
{
    TerritoryPricing pricing{.iso3Code = iso3, .currencyCode = "eur", .pppFactor = index};
    if (oldPrice) {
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

BulkPricingPreviewItem item(std::optional<PricingEntity> matched, std::vector<TerritoryPricing> rows = {})
{
    BulkPricingPreviewItem made;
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
    EXPECT_EQ(previewItemKey(item(std::nullopt)), "apple:: c1::app::pro::::");
}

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
    const DateTime now = DateTime::fromMicrosecondsSinceEpoch(1'750'000'000'123'456);
    const StoreWriteAuditInput input{.entity = apple, .strategyLabel = "PPP", .success = true, .now = now};
    EXPECT_FALSE(buildStoreWriteAuditEntryOfChanges(input, {}));

    const std::optional<AuditLogEntry> entry
        = buildStoreWriteAuditEntryOfChanges(input, auditChangesFor(1, apple, "PPP", {row("FRA", 1, 2)}));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, "apple_app|subscription|pro_1750000000123456");
    EXPECT_EQ(entry->appId, "app");
    // The entry stores no sentence: the count is put in words when it is shown.
    EXPECT_EQ(entry->summary, "");
    EXPECT_EQ(auditEntrySummary(*entry, translated), "T:feature_ux.pricing_editor.audit_price_changes count=1");
    EXPECT_EQ(entry->connectionId, "c1");
    EXPECT_TRUE(entry->success);
}

TEST(BulkPreviewRules, RevertRowsExchangeOldAndNewOfRowsWithBoth)
{
    const std::vector<TerritoryPricing> swapped
        = swappedPriceRows({row("FRA", 1, 2), row("DEU", std::nullopt, 3), row("GBR", 4, std::nullopt)});
    ASSERT_EQ(swapped.size(), 1U);
    EXPECT_EQ(swapped[0].oldPricePoint->customerPrice, 2.0);
    EXPECT_EQ(swapped[0].newPricePoint->customerPrice, 1.0);
    EXPECT_EQ(swapped[0].iso3Code, "FRA");
}

TEST(BulkPreviewRules, AppleRevertTouchesOnlyScheduledTerritoriesThisItemChanged)
{
    const BulkPricingPreviewItem apple = item(entity(StorePlatform::apple, "a"), {row("fra", 1, 2), row("DEU", 1, 2)});
    EXPECT_EQ(appleRevertTerritories({"FRA", "usa", "deu"}, apple), (std::set<std::string>{"DEU", "FRA"}));
    EXPECT_TRUE(appleRevertTerritories({"USA", "JPN"}, apple).empty());
    EXPECT_EQ(rowsIn(apple.rows, {"FRA"}).size(), 1U);
}

TEST(BulkPreviewRules, TheRevertDialogSpeaksOfTheProductsOwnStore)
{
    // An App Store revert cancels a scheduled change; Google Play schedules nothing, its earlier
    // prices are written back.
    EXPECT_EQ(revertBodyKey(item(entity(StorePlatform::apple, "a"), {row("FRA", 1, 2)})),
              "bulk_pricing.dialogs.revert_body");
    EXPECT_EQ(revertBodyKey(item(entity(StorePlatform::google, "g"), {row("FRA", 1, 2)})),
              "bulk_pricing.dialogs.revert_body_google");
}

TEST(BulkPreviewRules, RevertPredicates)
{
    const BulkPricingPreviewItem apple = item(entity(StorePlatform::apple, "a"), {row("FRA", 1, 2)});
    const BulkPricingPreviewItem google = item(entity(StorePlatform::google, "g"), {row("FRA", 1, 2)});
    const BulkPricingPreviewItem googleWithoutOld
        = item(entity(StorePlatform::google, "g2"), {row("FRA", std::nullopt, 2)});
    const BulkPricingPreviewItem noRows = item(entity(StorePlatform::google, "g3"));
    const BulkPricingPreviewItem noEntity = item(std::nullopt, {row("FRA", 1, 2)});

    struct Case {
        const BulkPricingPreviewItem* item;
        AppleRevertAvailability availability;
        bool checking;
        bool revertible;
    };
    const std::vector<Case> cases{
        {&apple, {}, true, false},     {&apple, {{"a", true}}, false, true},  {&apple, {{"a", false}}, false, false},
        {&google, {}, false, true},    {&googleWithoutOld, {}, false, false}, {&noRows, {}, false, false},
        {&noEntity, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(previewItemKey(*c.item));
        EXPECT_EQ(isCheckingRevert(*c.item, c.availability), c.checking);
        EXPECT_EQ(canRevert(*c.item, c.availability), c.revertible);
    }
}

TEST(BulkPreviewRules, CountLabelsAndNotices)
{
    // The count goes into the key's plural message rather than before its text.
    EXPECT_EQ(countLabels({{3, "a"}, {1, "b"}}, translated), "T:a count=3 · T:b count=1");
    EXPECT_EQ(
        noticeText({.kind = BulkNotice::Kind::success, .title = UserText{"t", {}}, .counts = {{0, "p"}}}, translated),
        "T:t: T:p count=0");
    EXPECT_EQ(noticeText({.title = UserText{"t", {}}}, translated), "T:t");
}

TEST(BulkPreviewRules, TemplateProblemsNameTheirRowAndColumns)
{
    using Kind = BulkPricingTemplateRowProblem::Kind;
    struct Case {
        BulkPricingTemplateRowProblem problem;
        UserText text;
    };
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
    BulkPricingPreviewItem apple = item(entity(StorePlatform::apple, "a"),
                                        {row("FRA", 1, 2), row("DEU", 3, 2), row("GBR", std::nullopt, 2),
                                         row("ESP", 2, 2), row("ITA", 2, std::nullopt)});
    EXPECT_EQ(rowStats(apple), (BulkRowStats{.territories = 5, .increases = 1, .decreases = 1, .unknown = 1}));

    apple.usedUsBasePrice = 9.99;
    BulkPricingPreviewItem google = item(entity(StorePlatform::google, "g"), {row("FRA", 1, 2)});
    BulkPricingPreviewItem failed = item(std::nullopt);
    failed.status = BulkPricingPreviewStatus::error;
    const BulkPricingPreview preview{.items = {apple, google, failed}};
    EXPECT_EQ(previewStats(preview, {}), (BulkPreviewStats{.resolved = 1, .revertUnavailable = 1}));
    EXPECT_EQ(previewStats(preview, {{"a", true}}), (BulkPreviewStats{.resolved = 1, .revertUnavailable = 0}));
}

TEST(BulkPreviewRules, TierTextAndPriceTexts)
{
    BulkPricingPreviewItem apple = item(entity(StorePlatform::apple, "a"));
    EXPECT_FALSE(tierText(apple));
    apple.requestedUsBasePrice = 9.5;
    apple.usedUsBasePrice = 9.99;
    EXPECT_EQ(
        tierText(apple),
        (UserText{.key = "bulk_pricing.preview.us_base_to_tier", .args = {{"price", "$9.50"}, {"tier", "$9.99"}}}));
    BulkPricingPreviewItem google = apple;
    google.entity = entity(StorePlatform::google, "g");
    EXPECT_EQ(tierText(google), (UserText{.key = "bulk_pricing.preview.us_base", .args = {{"price", "$9.50"}}}));

    EXPECT_EQ(previewPriceText(std::nullopt, "EUR"), "\u2014");
    EXPECT_EQ(previewPriceText(3, "EUR"), "\u20ac3.00");
    EXPECT_EQ(previewPriceText(1200, "JPY"), "\u00a51,200");
    EXPECT_EQ(priceDirection(std::nullopt, 2), PriceDirection::unknown);
    EXPECT_EQ(priceDirection(1, 2), PriceDirection::up);
    EXPECT_EQ(priceDirection(2, 2), PriceDirection::same);
    EXPECT_EQ(priceDirection(3, 2), PriceDirection::down);
    EXPECT_EQ(sortedRows(item(std::nullopt, {row("GBR", 1, 2), row("DEU", 1, 2)}))[0].iso3Code, "DEU");
}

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

    EXPECT_EQ(pricesFromDrafts({draft, unmatched, withoutPrice}, {productRow("apple::c1::app::id::::")}),
              (std::map<std::string, std::string>{{"apple::c1::app::id::::", "12.00"}}));
}

TEST(BulkPreviewRules, ExportWritesEveryRowAndOnlyValidTypedPrices)
{
    const std::vector<BulkPricingTemplateProduct> products = exportProducts(
        {productRow("a", 4.99), productRow("b"), productRow("c")}, {{"a", " 9,5 "}, {"b", "0"}}, "ppp");
    ASSERT_EQ(products.size(), 3U);
    EXPECT_EQ(products[0].currentUsPrice, (StorePrice{.territoryCode = "USA", .currencyCode = "USD", .amount = 4.99}));
    EXPECT_EQ(products[0].newUsBasePrice, 9.5);
    EXPECT_EQ(products[0].strategyKey, "ppp");
    EXPECT_FALSE(products[1].currentUsPrice);
    EXPECT_FALSE(products[1].newUsBasePrice);
    EXPECT_FALSE(products[2].newUsBasePrice);
}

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
