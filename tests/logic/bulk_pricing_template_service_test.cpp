/*
 * Tests the template service, which writes products to CSV text with buildCsv and reads such text
 * back with parseCsv into drafts and per-row problems. A whole-file failure is thrown as
 * BulkPricingTemplateError, whose refusal names the reason and, where relevant, the row and limit.
 * Row-level faults are collected, and the other rows are still read. The helpers build the header
 * from kColumns and data lines keyed by column name, so each case changes only the cells that
 * matter. Cases cover round trips, header variants, size, row and column limits, malformed text
 * and formula-like cells.
 */
#include "logic/bulk_pricing_template_service.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/core_test_support.h"
#include "foundation/text.h"

namespace ferrolin {

// These PrintTo overloads sit in the types' namespace so gtest can show a draft or problem through
// describe when an equality check fails.
void PrintTo(const BulkPricingTemplateDraft& draft, std::ostream* out)
{
    *out << describe(draft);
}

void PrintTo(const BulkPricingTemplateRowProblem& problem, std::ostream* out)
{
    *out << describe(problem);
}

namespace {

using test::thrownText;

// One shared service, used through a const object by every test.
const BulkPricingTemplateService kService;
using Reason = BulkPricingTemplateRefusal::Reason;

// The refusal `read` throws, none when it throws nothing.
template <typename Read>
std::optional<BulkPricingTemplateRefusal> refusalOf(const Read& read)
{
    // Only BulkPricingTemplateError is caught. Any other exception escapes and fails the test.
    try {
        read();
    } catch (const BulkPricingTemplateError& error) {
        return error.refusal();
    }
    return std::nullopt;
}

// A data line with every column in header order; `cells` replaces the defaults by column name.
std::string templateLine(const std::map<std::string, std::string>& cells = {})
{
    // The defaults make a line that reads as defaultDraft(): an enabled apple subscription priced
    // at 4.99 with strategy bigmac.
    const std::map<std::string, std::string> defaults{
        {"enabled", "true"},
        {"platform", "apple"},
        {"connection_id", "conn-1"},
        {"app_name", "Example"},
        {"app_id", "com.example"},
        {"product_name", "Pro"},
        {"product_id", "com.example.pro"},
        {"product_type", "subscription"},
        {"current_us_price", "9.99"},
        {"new_us_base_price", "4.99"},
        {"strategy", "bigmac"},
        {"preserve_existing_subscribers", "false"},
    };
    std::vector<std::string> values;
    // Columns with neither an override nor a default, such as account_label, are written empty.
    // Cells are joined without quoting, so a cell holding a comma or a quote must already be
    // quoted by the caller.
    for (const std::string_view column : BulkPricingTemplateService::kColumns) {
        const std::string key(column);
        values.push_back(cells.contains(key) ? cells.at(key) : defaults.contains(key) ? defaults.at(key) : "");
    }
    return join(values, ",") + "\n";
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to)
{
    // The search resumes after the inserted text, so a replacement that itself contains from is
    // not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string headerLine()
{
    // Every column of kColumns in its order, comma-joined and ended with a line feed.
    return join(std::vector<std::string>(BulkPricingTemplateService::kColumns.begin(),
                                         BulkPricingTemplateService::kColumns.end()),
                ",")
        + "\n";
}

// Row 2 is the first data line after the header.
BulkPricingTemplateDraft defaultDraft(int rowNumber = 2)
{
    return BulkPricingTemplateDraft{
        .rowNumber = rowNumber,
        .enabled = true,
        .platform = StorePlatform::apple,
        .connectionId = "conn-1",
        .appId = "com.example",
        .productName = "Pro",
        .productId = "com.example.pro",
        .productType = EntityType::subscription,
        .newUsBasePrice = 4.99,
        .strategy = "bigmac",
    };
}

TEST(BulkPricingTemplate, WrittenProductsReadBackAsMatchingDrafts)
{
    const AppCatalogEntry appleApp{
        .metadata = {.appId = "com.example.app", .displayName = "Example", .platform = StorePlatform::apple},
        .platform = StorePlatform::apple,
        .connectionId = "apple-conn",
        .connectionLabel = "Main account",
    };
    // The comma and quotes in this name force CSV quoting when it is written.
    const AppCatalogEntry googleApp{
        .metadata = {.appId = "com.example.game", .displayName = "Game, \"Deluxe\"", .platform = StorePlatform::google},
        .platform = StorePlatform::google,
        .connectionId = "google-conn",
    };
    // The first product is an apple subscription with a two-line name, a padded store id and a
    // current price. The second is a google subscription with a base plan and no store id. The
    // third is a google in-app purchase with a purchase option.
    const std::vector<BulkPricingTemplateProduct> products{
        {.catalogEntry = appleApp,
         .entity = {.id = "com.example.app|subscription|com.example.pro",
                    .name = "Pro, \"Yearly\"\nplan",
                    .type = EntityType::subscription,
                    .platform = StorePlatform::apple,
                    .storeProductId = " com.example.pro "},
         .currentUsPrice = StorePrice{.territoryCode = "USA", .currencyCode = "USD", .amount = 9.99},
         .newUsBasePrice = 10.0,
         .strategyKey = "ppp"},
        {.catalogEntry = googleApp,
         .entity = {.id = "com.example.game|subscription|vip|monthly",
                    .name = "VIP monthly",
                    .type = EntityType::subscription,
                    .platform = StorePlatform::google,
                    .basePlanId = "monthly",
                    .connectionId = "google-conn"},
         .newUsBasePrice = 4.994,
         .strategyKey = "custom:0b6f"},
        {.catalogEntry = googleApp,
         .entity = {.id = "com.example.game|inAppPurchase|coins|buy-1",
                    .name = "Coins",
                    .type = EntityType::inAppPurchase,
                    .platform = StorePlatform::google,
                    .purchaseOptionId = "buy-1",
                    .purchaseOptionType = "buy",
                    .purchaseOptionState = "active"},
         .newUsBasePrice = 1.5,
         .strategyKey = "netflix"},
    };

    const std::string text = kService.buildCsv(products);

    // No byte-order mark is written, although reading accepts one.
    EXPECT_FALSE(text.starts_with("\xEF\xBB\xBF"));
    EXPECT_TRUE(text.ends_with("\n"));
    EXPECT_TRUE(text.starts_with(headerLine()));
    // Cells with commas, quotes or line breaks are quoted, with inner quotes doubled, so splitting
    // at "\n" cuts the first record inside its name. The account label follows the platform.
    EXPECT_EQ(split(text, "\n")[1], "true,apple,Main account,apple-conn,Example,com.example.app,\"Pro, \"\"Yearly\"\"");
    // Prices are written with two decimals: 10.0 becomes "10.00" and 4.994 becomes "4.99". The
    // apple row writes false for preserve_existing_subscribers, while the google subscription
    // leaves it blank.
    EXPECT_TRUE(contains(text, ",9.99,10.00,ppp,,false\n"));
    EXPECT_TRUE(contains(text, ",,4.99,custom:0b6f,,\n"));

    const BulkPricingTemplateParseResult result = kService.parseCsv(text);
    EXPECT_EQ(result.problems, std::vector<BulkPricingTemplateRowProblem>{});
    // Product ids come back as the trimmed store id or, failing that, the third "|" part of the
    // id. 4.994 returns as 4.99 because the written text is what gets read.
    const std::vector<BulkPricingTemplateDraft> expected{
        {.rowNumber = 2,
         .platform = StorePlatform::apple,
         .connectionId = "apple-conn",
         .appId = "com.example.app",
         .productName = "Pro, \"Yearly\"\nplan",
         .productId = "com.example.pro",
         .productType = EntityType::subscription,
         .newUsBasePrice = 10.0,
         .strategy = "ppp"},
        // The quoted line break makes the first product two lines, but one record.
        {.rowNumber = 3,
         .platform = StorePlatform::google,
         .connectionId = "google-conn",
         .appId = "com.example.game",
         .productName = "VIP monthly",
         .productId = "vip",
         .productType = EntityType::subscription,
         .basePlanId = "monthly",
         .newUsBasePrice = 4.99,
         .strategy = "custom:0b6f"},
        {.rowNumber = 4,
         .platform = StorePlatform::google,
         .connectionId = "google-conn",
         .appId = "com.example.game",
         .productName = "Coins",
         .productId = "coins",
         .productType = EntityType::inAppPurchase,
         .purchaseOptionId = "buy-1",
         .newUsBasePrice = 1.5,
         .strategy = "netflix"},
    };
    EXPECT_EQ(result.drafts, expected);
}

TEST(BulkPricingTemplate, HeaderVariantsAreAccepted)
{
    // A header without the purchase option columns, to show they may be absent.
    std::string withoutPurchaseOptions;
    for (const std::string_view column : BulkPricingTemplateService::kColumns) {
        if (!column.starts_with("purchase_option")) {
            withoutPurchaseOptions += (withoutPurchaseOptions.empty() ? "" : ",") + std::string(column);
        }
    }
    struct Case {
        std::string name;
        std::string text;
    };
    // Each variant must read to one draft. Header names are matched after trimming and without
    // regard to case. A leading byte-order mark is skipped and columns are found by name, not
    // position. A missing final line feed, CRLF endings and blank or whitespace-only records are
    // accepted. The line under the reduced header is written by hand to match its columns.
    const std::vector<Case> cases{
        {"capitals and blanks", replaceAll(headerLine(), "new_us_base_price", " New US Base Price ") + templateLine()},
        {"leading byte-order mark", "\xEF\xBB\xBF" + headerLine() + templateLine()},
        {"no purchase option columns",
         withoutPurchaseOptions + "\n" + "true,apple,,conn-1,Example,com.example,Pro,com.example.pro,subscription,,"
             + "9.99,4.99,bigmac,,false\n"},
        {"columns in another order",
         replaceAll(headerLine(), "enabled,platform", "platform,enabled")
             + replaceAll(templateLine(), "true,apple", "apple,true")},
        {"no final line feed", headerLine() + templateLine().substr(0, templateLine().size() - 1)},
        {"carriage-return line ends and blank lines",
         replaceAll(headerLine() + "\n" + templateLine(), "\n", "\r\n") + ",  ,\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BulkPricingTemplateParseResult result = kService.parseCsv(c.text);
        EXPECT_EQ(result.problems, std::vector<BulkPricingTemplateRowProblem>{});
        ASSERT_EQ(result.drafts.size(), 1U);
        EXPECT_EQ(result.drafts[0].productId, "com.example.pro");
        EXPECT_EQ(result.drafts[0].newUsBasePrice, 4.99);
    }
}

TEST(BulkPricingTemplate, UnusableFilesAreRefusedWithTheirReason)
{
    struct Case {
        std::string name;
        std::string text;
        BulkPricingTemplateRefusal refusal;
    };
    // Missing columns are listed in the template's column order, not the header's. An unreadable
    // header is refused at row 1. A header with no data, or with only blank records, has no
    // product rows.
    const std::vector<Case> cases{
        {"empty text", "", {.reason = Reason::empty}},
        {"missing current_us_price",
         replaceAll(headerLine(), "current_us_price,", "") + templateLine(),
         {.reason = Reason::missingColumns, .columns = {"current_us_price"}}},
        {"missing several, in table order",
         "new_us_base_price,enabled,platform\n4.99,true,apple\n",
         {.reason = Reason::missingColumns,
          .columns
          = {"account_label", "connection_id", "app_name", "app_id", "product_name", "product_id", "product_type",
             "base_plan_id", "current_us_price", "strategy", "effective_date", "preserve_existing_subscribers"}}},
        {"unterminated quote",
         headerLine() + replaceAll(templateLine(), "Pro", "\"Pro"),
         {.reason = Reason::unterminatedQuote}},
        {"header only", headerLine(), {.reason = Reason::noProductRows}},
        {"only blank records", headerLine() + "\n , ,\n", {.reason = Reason::noProductRows}},
        {"header not UTF-8",
         replaceAll(headerLine(), "\n", ",\xFF\n") + templateLine(),
         {.reason = Reason::unreadableHeader, .row = 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOf([&] { (void)kService.parseCsv(c.text); }), c.refusal);
    }
    // The English message stays for logs.
    EXPECT_EQ(thrownText([] { (void)kService.parseCsv("new_us_base_price,enabled,platform,app_id\n"); }),
              "FormatException: Missing required template column(s): account_label, connection_id, app_name, "
              "product_name, product_id, product_type, base_plan_id, current_us_price, strategy, effective_date, "
              "preserve_existing_subscribers.");
}

TEST(BulkPricingTemplate, RowCellsAreReadOrReportedAsRowErrors)
{
    struct Case {
        std::string name;
        std::map<std::string, std::string> cells;
        std::optional<BulkPricingTemplateDraft> draft;
        std::optional<BulkPricingTemplateRowProblem> problem;
    };
    using Kind = BulkPricingTemplateRowProblem::Kind;
    // A problem carries its kind, its row number and the column or columns at fault. These helpers
    // build the usual ones for row 2.
    const BulkPricingTemplateRowProblem noPrice{Kind::missingPrice, 2, "new_us_base_price"};
    const auto invalid = [](std::string column) {
        return BulkPricingTemplateRowProblem{Kind::invalidValue, 2, std::move(column)};
    };
    const auto draftWith = [](auto change) {
        BulkPricingTemplateDraft draft = defaultDraft();
        change(draft);
        return std::optional<BulkPricingTemplateDraft>(draft);
    };
    // The store's bound travels in the problem. The highest price is 10,000 on both stores; the
    // lowest is 0.29 on the App Store and 0.01 on Google Play.
    BulkPricingTemplateRowProblem tooHigh{Kind::priceTooHigh, 2, "new_us_base_price"};
    tooHigh.highest = 10'000.0;
    BulkPricingTemplateRowProblem belowAppStore{Kind::priceTooLow, 2, "new_us_base_price"};
    belowAppStore.lowest = 0.29;
    BulkPricingTemplateRowProblem belowGoogle{Kind::priceTooLow, 2, "new_us_base_price"};
    belowGoogle.lowest = 0.01;
    // Each case is one data line on row 2, giving either one draft or one problem. A 22-digit
    // price is too high, not unreadable. A decimal comma reads as 4.99, but a thousands comma with
    // a decimal point, like nan, counts as no price. Bidi control characters are removed from
    // names. Product type is case-sensitive. A date alone becomes a local date and a Z-suffixed
    // time becomes UTC. An invalid effective date is a problem even on a disabled row.
    const std::vector<Case> cases{
        {"just below the App Store's lowest point", {{"new_us_base_price", "0.28"}}, std::nullopt, belowAppStore},
        {"a cent on the App Store", {{"new_us_base_price", "0.01"}}, std::nullopt, belowAppStore},
        {"the App Store's lowest point",
         {{"new_us_base_price", "0.29"}},
         draftWith([](auto& d) { d.newUsBasePrice = 0.29; }),
         std::nullopt},
        {"below Google Play's cent",
         {{"platform", "google"}, {"new_us_base_price", "0.001"}},
         std::nullopt,
         belowGoogle},
        {"Google Play's cent",
         {{"platform", "google"}, {"new_us_base_price", "0.01"}},
         draftWith([](auto& d) {
             d.platform = StorePlatform::google;
             d.newUsBasePrice = 0.01;
         }),
         std::nullopt},
        {"decimal comma", {{"new_us_base_price", "\"4,99\""}}, defaultDraft(), std::nullopt},
        {"a 22-digit price", {{"new_us_base_price", "99999999999999999999.99"}}, std::nullopt, tooHigh},
        {"just above the highest price", {{"new_us_base_price", "10000.01"}}, std::nullopt, tooHigh},
        {"above Google Play's bound",
         {{"platform", "google"}, {"new_us_base_price", "12345678901234567890"}},
         std::nullopt,
         tooHigh},
        {"a name's bidi controls go",
         {{"product_name", "Pro\u2069\u202e Monthly\u200f"}},
         draftWith([](auto& d) { d.productName = "Pro Monthly"; }),
         std::nullopt},
        {"the highest price",
         {{"new_us_base_price", "10000.00"}},
         draftWith([](auto& d) { d.newUsBasePrice = 10'000.0; }),
         std::nullopt},
        {"thousands comma with a decimal point", {{"new_us_base_price", "\"1,234.50\""}}, std::nullopt, noPrice},
        {"not a number", {{"new_us_base_price", "nan"}}, std::nullopt, noPrice},
        {"enabled no, no price",
         {{"enabled", "no"}, {"new_us_base_price", ""}},
         draftWith([](auto& d) {
             // A disabled row needs no price; its draft keeps enabled false and carries no price.
             d.enabled = false;
             d.newUsBasePrice = std::nullopt;
         }),
         std::nullopt},
        {"enabled, blank price: left as it is, no fault",
         {{"enabled", "true"}, {"new_us_base_price", " "}},
         draftWith([](auto& d) {
             // An enabled row with a blank price is read as disabled with no price, and no problem
             // is reported.
             d.enabled = false;
             d.newUsBasePrice = std::nullopt;
         }),
         std::nullopt},
        {"blank enabled is enabled", {{"enabled", " "}}, defaultDraft(), std::nullopt},
        {"Y is enabled", {{"enabled", "Y"}}, defaultDraft(), std::nullopt},
        {"upper-case platform, blank strategy, preserve yes",
         {{"platform", " GOOGLE "}, {"strategy", ""}, {"preserve_existing_subscribers", "yes"}},
         draftWith([](auto& d) {
             // Platform text is trimmed and read without regard to case. A blank strategy becomes
             // "ppp", and "yes" turns on preserving existing subscribers.
             d.platform = StorePlatform::google;
             d.strategy = "ppp";
             d.preserveExistingSubscribers = true;
         }),
         std::nullopt},
        {"unknown platform", {{"platform", "steam"}}, std::nullopt, invalid("platform")},
        {"product type is case-sensitive", {{"product_type", "Subscription"}}, std::nullopt, invalid("product_type")},
        {"no app id",
         {{"app_id", " "}},
         std::nullopt,
         BulkPricingTemplateRowProblem{Kind::missingIds, 2, "app_id", "product_id"}},
        {"effective date",
         {{"effective_date", "2025-03-01"}},
         draftWith([](auto& d) { d.effectiveDate = DateTime::local(2025, 3, 1); }),
         std::nullopt},
        {"effective date and time",
         {{"effective_date", "2025-03-01T10:30:00Z"}},
         draftWith([](auto& d) { d.effectiveDate = DateTime::utc(2025, 3, 1, 10, 30); }),
         std::nullopt},
        {"invalid effective date", {{"effective_date", "2025-13-40"}}, std::nullopt, invalid("effective_date")},
        {"invalid effective date on a disabled row",
         {{"enabled", "false"}, {"effective_date", "soon"}},
         std::nullopt,
         invalid("effective_date")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BulkPricingTemplateParseResult result = kService.parseCsv(headerLine() + templateLine(c.cells));
        // Both vectors are compared whole, so any extra draft or problem fails the case.
        EXPECT_EQ(result.drafts, c.draft ? std::vector{*c.draft} : std::vector<BulkPricingTemplateDraft>{});
        EXPECT_EQ(result.problems, c.problem ? std::vector{*c.problem} : std::vector<BulkPricingTemplateRowProblem>{});
    }
}

TEST(BulkPricingTemplate, OneBadRowDoesNotStopTheOthers)
{
    const std::string text
        = headerLine() + templateLine({{"platform", "x"}}) + "\n" + templateLine() + templateLine({{"app_id", ""}});
    const BulkPricingTemplateParseResult result = kService.parseCsv(text);
    EXPECT_EQ(result.drafts, std::vector{defaultDraft(4)});
    using Kind = BulkPricingTemplateRowProblem::Kind;
    const std::vector<BulkPricingTemplateRowProblem> expected{{Kind::invalidValue, 2, "platform"},
                                                              {Kind::missingIds, 5, "app_id", "product_id"}};
    EXPECT_EQ(result.problems, expected);
}

TEST(BulkPricingTemplate, FormulaLikeTextIsNeutralizedAndReadBackAsItWas)
{
    // Each text starts with a character that spreadsheets can read as a formula. Some are plain
    // signed numbers, to show which ones are left alone.
    const std::vector<std::string> names{"=HYPERLINK(\"http://x\")", "@SUM(A1)", "+cmd", "-x", "+44 20",
                                         "-2+3+cmd|' /C calc'!A0",   "-5.00",    "+3"};
    std::vector<BulkPricingTemplateProduct> products;
    for (const std::string& name : names) {
        products.push_back({.catalogEntry = {.metadata = {.appId = "com.example", .displayName = name}},
                            .entity = {.id = "com.example|inAppPurchase|coins", .name = name, .storeProductId = name},
                            .newUsBasePrice = -5.0,
                            .strategyKey = "ppp"});
    }
    const std::string text = kService.buildCsv(products);

    const std::vector<std::string> lines = split(text, "\n");
    const std::string quotedHyperlink = "\"'=HYPERLINK(\"\"http://x\"\")\"";
    // The hyperlink text gains a leading apostrophe and is quoted because it holds quotes. The
    // same happens in the app name, product name and product id. An entity with no type set is
    // written as appPrice.
    EXPECT_EQ(lines[1],
              "true,apple,,," + quotedHyperlink + ",com.example," + quotedHyperlink + "," + quotedHyperlink
                  + ",appPrice,,,,,,-5.00,ppp,,false");
    // "+cmd" gains an apostrophe, while the numbers "-5.00" and "+3" are written as they are.
    EXPECT_TRUE(lines[3].starts_with("true,apple,,,'+cmd,"));
    EXPECT_TRUE(lines[7].starts_with("true,apple,,,-5.00,"));
    EXPECT_TRUE(lines[8].starts_with("true,apple,,,+3,"));

    // Reading removes the added apostrophe, so every name and id returns exactly as given. The
    // -5.00 price reads back as -5.0 with no problem.
    const BulkPricingTemplateParseResult result = kService.parseCsv(text);
    ASSERT_EQ(result.drafts.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(result.drafts[i].productName, names[i]);
        EXPECT_EQ(result.drafts[i].productId, names[i]);
        EXPECT_EQ(result.drafts[i].newUsBasePrice, -5.0);
    }
}

TEST(BulkPricingTemplateFault, FilesOverTheLimitsAreRefusedBeforeTheyAreRead)
{
    // The byte limit is 20 MiB, and refusals report it as 20.
    constexpr std::uint64_t kMaxBytes = BulkPricingTemplateService::kMaxFileBytes;
    const BulkPricingTemplateRefusal tooLarge{.reason = Reason::tooLarge, .limit = 20};
    EXPECT_EQ(kMaxBytes, 20U * 1024 * 1024);
    // thrownText gives empty text when nothing is thrown, so a file of exactly the limit passes.
    EXPECT_EQ(thrownText([] { kService.checkFileSize(kMaxBytes); }), "");
    EXPECT_EQ(refusalOf([] { kService.checkFileSize(kMaxBytes + 1); }), tooLarge);
    // parseCsv checks the size before reading, so one byte over is refused even when the text is
    // only spaces.
    EXPECT_EQ(refusalOf([] { (void)kService.parseCsv(std::string(kMaxBytes + 1, ' ')); }), tooLarge);
    EXPECT_EQ(thrownText([] { kService.checkFileSize(kMaxBytes + 1); }),
              "FormatException: Template is larger than 20 MB.");

    // Blank rows count, so that a file cannot hold millions of them.
    const std::string blankRows(BulkPricingTemplateService::kMaxRows - 1, '\n');
    // This file is accepted. One more blank line, in the next call, is refused with a limit of
    // 50,000 rows.
    EXPECT_EQ(kService.parseCsv(headerLine() + blankRows + templateLine()).drafts.size(), 1U);
    EXPECT_EQ(refusalOf([&] { (void)kService.parseCsv(headerLine() + blankRows + "\n" + templateLine()); }),
              (BulkPricingTemplateRefusal{.reason = Reason::tooManyRows, .limit = 50'000}));
}

TEST(BulkPricingTemplateFault, ARowOfMoreColumnsThanAnyTemplateStopsTheRead)
{
    // 20 MB of commas once took seconds and a gigabyte; the read now stops at the row's 101st cell.
    const std::string commas(BulkPricingTemplateService::kMaxFileBytes - 1000, ',');
    // The refusal names the row where the 101st cell appeared: row 2 after a header, row 1 when
    // the commas are the header.
    EXPECT_EQ(refusalOf([&] { (void)kService.parseCsv(headerLine() + commas); }),
              (BulkPricingTemplateRefusal{.reason = Reason::tooManyColumns, .row = 2, .limit = 100}));
    EXPECT_EQ(refusalOf([&] { (void)kService.parseCsv(commas + "\n" + templateLine()); }),
              (BulkPricingTemplateRefusal{.reason = Reason::tooManyColumns, .row = 1, .limit = 100}));
    // Empty columns a spreadsheet adds after the template's own stay readable.
    const std::string padding(BulkPricingTemplateService::kMaxColumns - BulkPricingTemplateService::kColumns.size(),
                              ',');
    const std::string row = templateLine();
    EXPECT_EQ(kService.parseCsv(headerLine() + row.substr(0, row.size() - 1) + padding + "\n").drafts.size(), 1U);
}

TEST(BulkPricingTemplateFault, RowsWithNulOrMalformedTextAreRefusedByNumber)
{
    struct Case {
        std::string name;
        std::map<std::string, std::string> cells;
    };
    // Each case puts bad text into one cell of the second data line, row 3. The first data line
    // still gives its draft, and the problem names only the row, even for a column no draft uses.
    const std::vector<Case> cases{
        {"NUL in the product name", {{"product_name", std::string("Pro\0x", 5)}}},
        {"lone continuation byte", {{"product_name", "Pro\x80"}}},
        {"sequence cut short", {{"app_name", "Caf\xC3"}}},
        {"surrogate", {{"product_id", "com.example.\xED\xA0\x80"}}},
        {"a column nobody reads", {{"account_label", "\xFF"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BulkPricingTemplateParseResult result
            = kService.parseCsv(headerLine() + templateLine() + templateLine(c.cells));
        EXPECT_EQ(result.drafts, std::vector{defaultDraft()});
        const BulkPricingTemplateRowProblem unreadable{BulkPricingTemplateRowProblem::Kind::unreadableText, 3};
        EXPECT_EQ(result.problems, std::vector{unreadable});
    }
    // The same fault in the header refuses the whole file and names row 1 in the message.
    EXPECT_EQ(thrownText([] { (void)kService.parseCsv(replaceAll(headerLine(), "\n", ",\xFF\n") + templateLine()); }),
              "FormatException: Row 1 has a NUL character or text that is not valid UTF-8.");
}

TEST(BulkPricingTemplateFault, ApostrophesInNamesReadBackAsWritten)
{
    // Names that already begin with an apostrophe, some followed by formula-like text.
    const std::vector<std::string> names{"'=x", "''@SUM(A1)", "'-5", "'+3", "'quoted'"};
    std::vector<BulkPricingTemplateProduct> products;
    for (const std::string& name : names) {
        products.push_back(
            {.catalogEntry = {.metadata = {.appId = "com.example", .displayName = name}},
             .entity = {.id = "com.example|inAppPurchase|coins", .name = name, .storeProductId = "coins"},
             .newUsBasePrice = 1.0,
             .strategyKey = "ppp"});
    }
    // Each name reads back exactly as given, so an apostrophe that belongs to the name is kept
    // apart from one added when writing.
    const BulkPricingTemplateParseResult result = kService.parseCsv(kService.buildCsv(products));
    ASSERT_EQ(result.drafts.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(result.drafts[i].productName, names[i]);
    }
}

TEST(BulkPricingTemplate, ResolvedProductId)
{
    struct Case {
        std::string id;
        std::optional<std::string> storeProductId;
        std::string expected;
    };
    // The trimmed store product id wins when it is not blank. Otherwise the third "|" part of the
    // id is used, trimmed. If that part is blank or missing, the whole id is returned unchanged.
    const std::vector<Case> cases{
        {"app|subscription|prod|plan", " stored.id ", "stored.id"},
        {"app|subscription| prod ", " ", "prod"},
        {"app|subscription| |plan", std::nullopt, "app|subscription| |plan"},
        {"app|inAppPurchase", std::nullopt, "app|inAppPurchase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(kService.resolvedProductId({.id = c.id, .storeProductId = c.storeProductId}), c.expected);
    }
}

}  // namespace
}  // namespace ferrolin
