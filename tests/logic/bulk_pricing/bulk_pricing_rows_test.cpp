/*
 * Checks the bulk-pricing row helpers. Catalogue apps are filtered by platform and turned into
 * product rows for a scope, and the rows can be searched. Typed US base prices, keyed by row,
 * become numbered drafts or a per-product warning. The format locale is process-wide state, so the
 * tests that change it save the previous one and set it back at the end. Other cases cover row
 * keys, cached US prices, the identifier line, which ladder type the rules use and the rules
 * summary text.
 */
#include "logic/bulk_pricing/bulk_pricing_rows.h"

#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/locale_format.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "logic/strategy_coverage.h"
#include "models/custom_strategy.h"

namespace ferrolin {
namespace {

// The id is copied into both the id and the store product id, which is why it is not moved. Rows
// and drafts in these tests therefore carry the same text for both.
PricingEntity product(std::string id, std::string name, EntityType type)
{
    return {.id = id, .name = std::move(name), .type = type, .storeProductId = id};
}

// Fills only the fields the row helpers read here: app id, display name, and the owning
// connection's id and label.
AppCatalogEntry app(std::string appId, std::string displayName, std::string connectionId, std::string label)
{
    AppCatalogEntry entry;
    entry.metadata.appId = std::move(appId);
    entry.metadata.displayName = std::move(displayName);
    entry.connectionId = std::move(connectionId);
    entry.connectionLabel = std::move(label);
    return entry;
}

// Connections are connected by default. Passing false gives the kind of account that bulkAccounts
// leaves out.
AppConnection account(std::string id, std::string label, bool connected = true)
{
    AppConnection connection;
    connection.id = std::move(id);
    connection.label = std::move(label);
    connection.connected = connected;
    return connection;
}

// Two accounts ("Zeta" listed first in the catalogue, "Alpha" sorting first by label) and three
// apps, one of which has only an app price.
struct Catalogue {
    // The constructor fills this in the order habits, notes, paid. The scope tests expect that
    // catalogue order.
    std::vector<AppCatalogEntry> entries;
    // "Aaa" would sort before "Alpha" by label, but it is disconnected. The fallback to the first
    // account by label must therefore skip it.
    std::vector<AppConnection> connections{account("c-zeta", "Zeta"), account("c-alpha", "Alpha"),
                                           account("c-gone", "Aaa", false)};

    Catalogue()
    {
        // Habits holds every priced kind under Zeta. Rows come out as subscriptions, then
        // non-renewing, then in-app purchases, which is not the order they are assigned here.
        AppCatalogEntry habits = app("com.habits", "Habits", "c-zeta", "Zeta");
        habits.inAppPurchases = {product("coins", "Coins", EntityType::inAppPurchase)};
        habits.subscriptions = {product("pro.monthly", "Pro Monthly", EntityType::subscription),
                                product("pro.yearly", "Pro Yearly", EntityType::subscription)};
        habits.nonRenewingSubscriptions = {product("season", "Season Pass", EntityType::nonRenewingSubscription)};
        AppCatalogEntry notes = app("com.notes", "Notes", "c-alpha", "Alpha");
        notes.subscriptions = {product("notes.plus", "Notes Plus", EntityType::subscription)};
        // Paid has only an app price. bulkApps drops it, and rowsForScope yields no row for it
        // even when it is passed in.
        AppCatalogEntry paid = app("com.paid", "Paid", "c-alpha", "Alpha");
        paid.appPrices = {product("com.paid", "Paid", EntityType::appPrice)};
        entries = {habits, notes, paid};
    }
};

// Reduces rows to their display names, so order and membership can be checked in one assertion.
std::vector<std::string> namesOf(const std::vector<BulkProductRow>& rows)
{
    std::vector<std::string> names;
    for (const BulkProductRow& row : rows) {
        names.push_back(row.entity.name);
    }
    return names;
}

TEST(BulkPricingRows, TypedPricesBecomeDraftsOrTheInvalidPriceWarning)
{
    struct Case {
        std::string typed;
        std::optional<double> price;  // none: the warning
    };
    // Each typed text goes through draftsFromRows on its own. A price means exactly one draft and
    // no warning; none means no draft and the single warning naming the product. "0" and "-1" are
    // refused. "10,000.00" is accepted but "10,000.01" is not. Exponents, nan, infinities,
    // trailing letters and a 20-digit number are all refused. The texts are read in whatever
    // format locale is current.
    const std::vector<Case> cases{
        {"9,99", 9.99},
        {"9.99", 9.99},
        {" 12 ", 12.0},
        {"1e2", std::nullopt},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"abc", std::nullopt},
        {"1,000.00", 1000.0},
        {"1.000,50", 1000.5},
        {"1,500", 1500.0},
        {"9,000", 9000.0},
        {"1.500", 1.5},
        {"1,000,00", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"1e400", std::nullopt},
        {"9.99abc", std::nullopt},
        {"10,000.00", 10'000.0},
        {"10,000.01", std::nullopt},
        {"12345678901234567890", std::nullopt},
    };
    const Catalogue catalogue;
    // The app key is the connection id and the app id joined with "::". It selects Notes under
    // Alpha, which yields one row.
    const std::vector<BulkProductRow> rows
        = rowsForScope(catalogue.entries, BulkExportScope::app, {.appKey = "c-alpha::com.notes"});
    ASSERT_EQ(rows.size(), 1U);
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.typed);
        // The third argument is the strategy key, copied into each draft.
        const BulkDrafts result = draftsFromRows(rows, {{rows[0].key, testCase.typed}}, "bigmac");
        if (testCase.price) {
            ASSERT_EQ(result.drafts.size(), 1U);
            EXPECT_TRUE(result.warnings.empty());
            EXPECT_DOUBLE_EQ(*result.drafts[0].newUsBasePrice, *testCase.price);
        } else {
            EXPECT_TRUE(result.drafts.empty());
            EXPECT_EQ(result.warnings, std::vector<std::string>{"Notes Plus: US base price is invalid."});
        }
    }
}

TEST(BulkPricingRows, DraftsAreNumberedOverValidRowsOnlyAndCarryTheRowIdentity)
{
    const Catalogue catalogue;
    // The scope keeps catalogue order, so Habits' four rows come before Notes Plus, and the
    // app-price-only app adds nothing.
    const std::vector<BulkProductRow> rows = rowsForScope(catalogue.entries, BulkExportScope::allAccounts, {});
    ASSERT_EQ(namesOf(rows),
              (std::vector<std::string>{"Pro Monthly", "Pro Yearly", "Season Pass", "Coins", "Notes Plus"}));
    // A whitespace-only price gives neither a draft nor a warning. The unreadable "x" gives the
    // warning.
    const std::map<std::string, std::string> typed{
        {rows[0].key, "  "}, {rows[1].key, "4,99"}, {rows[2].key, "x"}, {rows[3].key, "1.99"}, {rows[4].key, "3"},
    };
    const BulkDrafts result = draftsFromRows(rows, typed, "ppp");
    EXPECT_EQ(result.warnings, std::vector<std::string>{"Season Pass: US base price is invalid."});
    ASSERT_EQ(result.drafts.size(), 3U);
    // Row numbers count only rows that produced a draft and start at 2. Pro Yearly is 2, Coins 3
    // and Notes Plus 4. The blank and invalid rows take no number.
    EXPECT_EQ(result.drafts[0].rowNumber, 2);
    EXPECT_EQ(result.drafts[1].rowNumber, 3);
    EXPECT_EQ(result.drafts[2].rowNumber, 4);
    // The draft takes its connection and app from the row, the product's store id and type, and
    // the strategy passed in. "4,99" reads as 4.99.
    const BulkPricingTemplateDraft expected{
        .rowNumber = 2,
        .enabled = true,
        .platform = StorePlatform::apple,
        .connectionId = "c-zeta",
        .appId = "com.habits",
        .productName = "Pro Yearly",
        .productId = "pro.yearly",
        .productType = EntityType::subscription,
        .newUsBasePrice = 4.99,
        .strategy = "ppp",
    };
    EXPECT_EQ(result.drafts[0], expected);
}

TEST(BulkPricingRows, TypedPricesAreReadInTheFormatLocale)
{
    // The format locale is saved here and restored after the loop, so later tests read the locale
    // they started with.
    const std::string previous = formatLocale();
    // The same text reads differently by locale. "1,500" is 1500 in en-US but 1.5 in de-DE, and
    // fr-FR groups thousands with a narrow no-break space.
    for (const auto& [locale, typed, price] :
         std::vector<std::tuple<std::string, std::string, double>>{{"en-US", "1,500", 1500.0},
                                                                   {"de-DE", "1.500", 1500.0},
                                                                   {"de-DE", "1,500", 1.5},
                                                                   {"hi-IN", "9,876.78", 9876.78},
                                                                   {"fr-FR", "1\u202f500,25", 1500.25}}) {
        SCOPED_TRACE(locale + " " + typed);
        setFormatLocale(locale);
        // For every in-range text here, parseBulkPrice and minimumBasePrice agree.
        EXPECT_EQ(parseBulkPrice(typed, StorePlatform::apple), price);
        EXPECT_EQ(minimumBasePrice(typed, StorePlatform::apple), price);
    }
    setFormatLocale(previous);
}

// A typed or imported US base price goes no higher than the store's highest price: the 20-digit
// slip and anything just above the bound are no price, the bound itself is. Nor lower than the
// store's lowest: the App Store's lowest US point, Google Play's cent (0.001 would reach every
// region as the smallest amount of its money).
TEST(BulkPricingRows, ATypedPriceOutsideTheStoresRangeIsNoPrice)
{
    const std::string previous = formatLocale();
    // en-US makes the grouping commas below read as thousands.
    setFormatLocale("en-US");
    struct Case {
        StorePlatform platform;
        const char* typed;
        std::optional<double> price;
        double minimum;  // a minimum above the bound counts as none; below the lowest it is one
    };
    // Both stores top out at 10,000. The lowest accepted price is 0.29 on the App Store and 0.01
    // on Google Play. minimumBasePrice keeps values below the lowest (0.009, 0.28) but turns
    // values above the highest into 0.
    const Case cases[] = {
        {StorePlatform::google, "12345678901234567890", std::nullopt, 0.0},
        {StorePlatform::apple, "99999999999999999999.99", std::nullopt, 0.0},
        {StorePlatform::apple, "10,000.00", 10'000.0, 10'000.0},
        {StorePlatform::apple, "10,000.01", std::nullopt, 0.0},
        {StorePlatform::google, "10000", 10'000.0, 10'000.0},
        {StorePlatform::google, "10000.01", std::nullopt, 0.0},
        {StorePlatform::google, "0.01", 0.01, 0.01},
        {StorePlatform::google, "0.009", std::nullopt, 0.009},
        {StorePlatform::google, "0.001", std::nullopt, 0.001},
        {StorePlatform::apple, "0.29", 0.29, 0.29},
        {StorePlatform::apple, "0.28", std::nullopt, 0.28},
    };
    for (const Case& c : cases) {
        // name(platform) supplies the platform's text for the trace.
        SCOPED_TRACE(std::string(name(c.platform)) + " " + c.typed);
        EXPECT_EQ(parseBulkPrice(c.typed, c.platform), c.price);
        EXPECT_EQ(minimumBasePrice(c.typed, c.platform), c.minimum);
    }
    setFormatLocale(previous);
}

TEST(BulkPricingRows, MinimumBasePriceCountsUnreadableTextAsZero)
{
    // Blank, negative, non-numeric and nan text all give 0. "2,5" reads as 2.5, and a padded "0"
    // reads as 0.
    const std::vector<std::pair<std::string, double>> cases{
        {"", 0.0}, {"  ", 0.0}, {"-5", 0.0}, {"x", 0.0}, {"nan", 0.0}, {"2,5", 2.5}, {" 0 ", 0.0}, {"3.25", 3.25},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_DOUBLE_EQ(minimumBasePrice(text, StorePlatform::google), expected);
    }
}

TEST(BulkPricingRows, ScopesSelectTheirAppsInCatalogueOrder)
{
    const Catalogue catalogue;
    // These entries leave the platform unset. Filtering by apple keeps two of them, while google
    // keeps none.
    const std::vector<AppCatalogEntry> apps = bulkApps(catalogue.entries, StorePlatform::apple);
    ASSERT_EQ(apps.size(), 2U) << "an app with only an app price offers nothing to price in bulk";
    // The app scope reads appKey and the account scope reads connectionId, so one selection value
    // serves both calls.
    const BulkSelections selections{.appKey = "c-zeta::com.habits", .connectionId = "c-alpha"};
    EXPECT_EQ(namesOf(rowsForScope(apps, BulkExportScope::app, selections)),
              (std::vector<std::string>{"Pro Monthly", "Pro Yearly", "Season Pass", "Coins"}));
    EXPECT_EQ(namesOf(rowsForScope(apps, BulkExportScope::account, selections)),
              std::vector<std::string>{"Notes Plus"});
    // Empty selections name no app, so the app scope gives no rows rather than falling back to
    // some app.
    EXPECT_TRUE(rowsForScope(apps, BulkExportScope::app, {}).empty());
    EXPECT_TRUE(bulkApps(catalogue.entries, StorePlatform::google).empty());
}

TEST(BulkPricingRows, SelectionsThatNameNothingFallBackToTheFirstAppAndTheFirstAccountByLabel)
{
    const Catalogue catalogue;
    const std::vector<AppCatalogEntry> apps = bulkApps(catalogue.entries, StorePlatform::apple);
    // bulkAccounts drops disconnected accounts and orders the rest by label. Alpha therefore comes
    // first although Zeta is listed first.
    const std::vector<AppConnection> accounts = bulkAccounts(catalogue.connections, StorePlatform::apple);
    ASSERT_EQ(accounts.size(), 2U) << "a disconnected account is not offered";
    EXPECT_EQ(accounts.front().id, "c-alpha");

    // Selections that name no current app or account fall back to the first app in catalogue order
    // and the first account by label.
    const BulkSelections vanished{.appKey = "c-zeta::com.deleted", .connectionId = "c-deleted"};
    EXPECT_EQ(normalizeSelections(vanished, apps, accounts),
              (BulkSelections{.appKey = "c-zeta::com.habits", .connectionId = "c-alpha"}));
    const BulkSelections kept{.appKey = "c-alpha::com.notes", .connectionId = "c-zeta"};
    EXPECT_EQ(normalizeSelections(kept, apps, accounts), kept);
    // Each part is normalised on its own. An empty app list clears the app key but keeps a valid
    // account. An empty account list clears the connection but keeps a valid app.
    EXPECT_EQ(normalizeSelections(kept, {}, accounts), (BulkSelections{.connectionId = "c-zeta"}))
        << "without apps to price the app selection is none; the account still follows the accounts";
    EXPECT_EQ(normalizeSelections(kept, apps, {}), (BulkSelections{.appKey = "c-alpha::com.notes"}));
}

TEST(BulkPricingRows, SearchMatchesNameProductIdAppAndAccountIgnoringCase)
{
    const Catalogue catalogue;
    const std::vector<BulkProductRow> rows
        = rowsForScope(bulkApps(catalogue.entries, StorePlatform::apple), BulkExportScope::allAccounts, {});
    // Queries are trimmed and compared without regard to case against the product name, product
    // id, app name and account label. A blank query keeps every row in order. "alpha" matches only
    // through the account label.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"  ", {"Pro Monthly", "Pro Yearly", "Season Pass", "Coins", "Notes Plus"}},
        {" YEARLY ", {"Pro Yearly"}},
        {"pro.month", {"Pro Monthly"}},
        {"notes", {"Notes Plus"}},
        {"alpha", {"Notes Plus"}},
        {"nothing", {}},
    };
    for (const auto& [query, expected] : cases) {
        SCOPED_TRACE(query);
        EXPECT_EQ(namesOf(filterRows(rows, query)), expected);
    }
}

TEST(BulkPricingRows, RowKeyJoinsSixTrimmedPartsAndCachedUsPriceReadsUsaThenUs)
{
    AppCatalogEntry entry = app(" com.app ", "App", " c-entry ", "Label");
    PricingEntity entity = product(" plan ", "Plan", EntityType::subscription);
    entity.platform = StorePlatform::google;
    entity.basePlanId = " monthly ";
    // The key is platform, connection, app id, product id, base plan and purchase option, each
    // trimmed and joined with "::". With no purchase option the key ends in "::". The entity has
    // no connection id yet, so the entry's is used.
    EXPECT_EQ(rowKey(entry, entity), "google::c-entry::com.app::plan::monthly::");
    // Once set, the entity's own connection id takes the place of the entry's.
    entity.connectionId = "c-own";
    entity.purchaseOptionId = "buy";
    EXPECT_EQ(rowKey(entry, entity), "google::c-own::com.app::plan::monthly::buy");

    // cachedUsPrice reads historicalPrices. No map gives no price, "US" is used while "USA" is
    // absent, and "USA" wins once both exist.
    EXPECT_EQ(cachedUsPrice(entity), std::nullopt);
    entity.historicalPrices = std::map<std::string, double>{{"US", 2.99}, {"FRA", 3.49}};
    EXPECT_EQ(cachedUsPrice(entity), 2.99);
    (*entity.historicalPrices)["USA"] = 4.99;
    EXPECT_EQ(cachedUsPrice(entity), 4.99);
    // The price is shown in dollars; no price shows as "-".
    EXPECT_EQ(currentUsPriceText(cachedUsPrice(entity)), "$4.99");
    EXPECT_EQ(currentUsPriceText(std::nullopt), "-");
}

// The kind is named in words ("In-app purchase"), never by its stored name "inAppPurchase".
TEST(BulkPricingRows, IdentifierLineSkipsEmptyPlanAndOptionAndNamesTheKind)
{
    // Returns each key in angle brackets, so the test sees which message key was asked for and
    // ignores the arguments.
    const MessageTranslator keys
        = [](const std::string& key, const std::map<std::string, std::string>&) { return "<" + key + ">"; };
    PricingEntity entity = product("sku", "Sku", EntityType::inAppPurchase);
    // An empty base plan is left out rather than leaving an empty segment. The parts are joined
    // with " • ".
    entity.basePlanId = "";
    EXPECT_EQ(productIdentifierLine(entity, keys), "sku • <entity_types.in_app_purchase>");
    entity.basePlanId = "annual";
    entity.purchaseOptionId = "rent";
    EXPECT_EQ(productIdentifierLine(entity, keys), "sku • <entity_types.in_app_purchase> • annual • rent");
    entity.type = EntityType::nonRenewingSubscription;
    EXPECT_EQ(productIdentifierLine(entity, keys), "sku • <entity_types.non_renewing_subscription> • annual • rent");
}

TEST(BulkPricingRows, RulesUseTheNonRenewingLadderWhenAnyRowIsNonRenewing)
{
    const Catalogue catalogue;
    const std::vector<AppCatalogEntry> apps = bulkApps(catalogue.entries, StorePlatform::apple);
    // No rows means the subscription ladder. Any non-renewing row switches to the non-renewing
    // ladder, and allAccounts includes Season Pass.
    EXPECT_EQ(rulesEntityTypeFor({}), EntityType::subscription);
    EXPECT_EQ(rulesEntityTypeFor(rowsForScope(apps, BulkExportScope::account, {.connectionId = "c-alpha"})),
              EntityType::subscription);
    EXPECT_EQ(rulesEntityTypeFor(rowsForScope(apps, BulkExportScope::allAccounts, {})),
              EntityType::nonRenewingSubscription);
    // In-app purchases alone are not described by the subscription ladder.
    BulkProductRow purchase;
    purchase.entity.type = EntityType::inAppPurchase;
    // A row set made only of in-app purchases keeps its own type. Once a subscription is mixed in,
    // the subscription ladder is used.
    EXPECT_EQ(rulesEntityTypeFor({purchase}), EntityType::inAppPurchase);
    BulkProductRow subscription;
    subscription.entity.type = EntityType::subscription;
    EXPECT_EQ(rulesEntityTypeFor({purchase, subscription}), EntityType::subscription);
}

TEST(BulkPricingRows, SummaryShowsTheMinimumAsTypedAndTheEndingLabel)
{
    // With an apple subscription, the App Store subscription ladder key is chosen. A blank minimum
    // text gives the no-minimum message, and no ending value gives the any-tier-ending message.
    const PricingRulesSummaryText blank
        = pricingRulesSummary(EntityType::subscription, StorePlatform::apple, "PPP", "   ", std::nullopt);
    EXPECT_EQ(blank.ladder.key, "price_rules.app_store_subscription");
    EXPECT_EQ(blank.minimum, (UserText{"feature_ux.pricing_editor.no_minimum_base"}));
    EXPECT_EQ(blank.ending, (UserText{"feature_ux.pricing_editor.any_tier_ending"}));

    const PricingRulesSummaryText typed
        = pricingRulesSummary(EntityType::nonRenewingSubscription, StorePlatform::apple, "Big Mac", " 2,5 ", 0.0);
    EXPECT_EQ(typed.ladder.key, "price_rules.app_store_non_renewing_subscription");
    EXPECT_EQ(typed.strategyLabel, "Big Mac");
    // The minimum is shown as typed after trimming, "2,5", and is not reformatted.
    EXPECT_EQ(typed.minimum, (UserText{"feature_ux.pricing_editor.minimum_us_price", {{"price", "2,5"}}}));
    // The ending shows the cents after the point: 0.0 gives ".00" and 0.5 gives ".50".
    EXPECT_EQ(typed.ending, (UserText{"feature_ux.pricing_editor.ending", {{"value", ".00"}}}));

    EXPECT_EQ(pricingRulesSummary(EntityType::subscription, StorePlatform::apple, "", "", 0.5).ending.args.at("value"),
              ".50");
}

}  // namespace
}  // namespace ferrolin
