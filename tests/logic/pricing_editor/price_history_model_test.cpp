/*
 * Checks the price-history model for a single product. It covers filtering the audit log into
 * history items, the row captions, badges and titles drawn from them, and the details sheet's
 * territory labels, order, selection and rollback gate. It also checks the export rows and CSV
 * that sheet produces and the lookup of a territory's previous change date. The helpers build
 * google entries on connection c1 whose failed writes carry refused lines, a product and lookup
 * matching those entries, and a translator that exposes count arguments in its output.
 */
#include "logic/pricing_editor/price_history_model.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/scoped_time_zone.h"
#include "foundation/locale_format.h"
#include "logic/audit_log_export_service.h"
#include "logic/change_history/audit_entry_view_model.h"

namespace ferrolin {
namespace {

// The entity id every change carries by default, and the id the history is filtered by.
constexpr const char* kProduct = "google|com.example|pro";

// Leaves the outcome at its default, which the export expects to read as written.
AuditLogChange change(std::string code, double oldPrice, double newPrice, std::string entityId = kProduct)
{
    AuditLogChange made;
    made.countryCode = std::move(code);
    made.entityId = std::move(entityId);
    made.oldPrice = oldPrice;
    made.newPrice = newPrice;
    return made;
}

// The lines of a write the store refused whole.
std::vector<AuditLogChange> refusedLines(std::vector<AuditLogChange> changes)
{
    // Each line gets its own refused outcome with the same reason code. The copy is returned, so
    // the caller's changes are untouched.
    for (AuditLogChange& line : changes) {
        line.outcome = WriteLineOutcome{.state = WriteLineState::refused, .reasonCode = "store_refused"};
    }
    return changes;
}

// An entry; one that failed holds the lines the store refused.
AuditLogEntry entry(std::string id, DateTime timestamp, std::vector<AuditLogChange> changes, bool success = true)
{
    // A failed entry has its lines refused so that the success flag and the line states agree, as
    // a real refused write's would.
    if (!success) {
        changes = refusedLines(std::move(changes));
    }
    AuditLogEntry made;
    made.id = std::move(id);
    made.platform = StorePlatform::google;
    made.appId = "com.example";
    made.timestamp = timestamp;
    made.connectionId = "c1";
    made.changes = std::move(changes);
    made.success = success;
    // The export row expects this flag to carry through unchanged.
    made.preserveCurrentPrices = true;
    return made;
}

// Matches kProduct and connection c1, so the lookup can resolve the entries' product, account and
// app names.
PricingEntity product()
{
    return PricingEntity{.id = kProduct,
                         .name = "Pro Plan (Yearly)",
                         .type = EntityType::subscription,
                         .platform = StorePlatform::google,
                         .storeProductId = "pro",
                         .connectionId = "c1",
                         .connectionLabel = "Work account"};
}

// The change history's lookup as the sheet's download builds it: the product, its account and
// its app.
AuditLookup lookupOf(const PricingEntity& shown)
{
    // The account's id and label are what the export shows as the account label when the lookup
    // has them.
    AppConnection account;
    account.id = "c1";
    account.platform = StorePlatform::google;
    account.label = "Work account";
    return AuditLookup({.entities = {shown},
                        .connections = {account},
                        .appMetadata = {AppMetadata{.appId = "com.example",
                                                    .displayName = "Trail Planner",
                                                    .platform = StorePlatform::google,
                                                    .connectionId = "c1"}}});
}

// Appends the count in parentheses when one is given, so assertions can see it, as in
// territories_count(2). Any other key passes through unchanged.
std::string translateKey(const std::string& key, const std::map<std::string, std::string>& args)
{
    return args.contains("count") ? key + "(" + args.at("count") + ")" : key;
}

// The eight entries run from 10 December down to 3 December. Entry 1 touches only the lite product
// and drops out, which leaves seven; only the six newest are kept, so e7 is cut. Each item keeps
// only its kProduct change, without the lite DEU line.
TEST(PriceHistoryModelTest, ListsTheSixNewestEntriesThatTouchTheProductWithOnlyItsChanges)
{
    std::vector<AuditLogEntry> entries;
    for (int i = 0; i < 8; ++i) {
        const DateTime at = DateTime::utc(2026, 12, 10 - i);
        entries.push_back(i == 1 ? entry("other", at, {change("FRA", 1, 2, "google|com.example|lite")})
                                 : entry("e" + std::to_string(i), at,
                                         {change("USA", 1, 2), change("DEU", 1, 2, "google|com.example|lite")}));
    }

    const std::vector<PriceHistoryItem> items = priceHistoryItems(entries, kProduct);

    std::vector<std::string> ids;
    for (const PriceHistoryItem& item : items) {
        ids.push_back(item.entry.id);
        EXPECT_EQ(item.changes, std::vector<AuditLogChange>{change("USA", 1, 2)});
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"e0", "e2", "e3", "e4", "e5", "e6"}));
}

// Left-out lines are neither listed nor counted, so the title counts 1. The details name them
// instead, using the stored "Brazil" and a locale name for IND.
TEST(PriceHistoryModelTest, RegionsLeftOutOfAWriteAreNamedInItsDetailsNotListedAsChanges)
{
    AuditLogChange leftOut = change("BRA", 0, 0);
    leftOut.countryName = "Brazil";
    leftOut.outcome = WriteLineOutcome{.state = WriteLineState::leftOut};
    AuditLogChange unnamed = leftOut;
    unnamed.countryCode = "IND";
    unnamed.countryName.reset();
    const std::vector<PriceHistoryItem> items = priceHistoryItems(
        {entry("e", DateTime::utc(2026, 12, 1), {change("USA", 1, 2), leftOut, unnamed})}, kProduct);
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].changes, std::vector<AuditLogChange>{change("USA", 1, 2)});
    EXPECT_EQ(priceHistoryRow(items[0], "en-US", translateKey).title.at(0).args.at("count"), "1");

    const AuditEntryDetails details(items[0], StorePlatform::google);
    EXPECT_EQ(details.changes().size(), 1U);
    EXPECT_EQ(details.selectedChanges(), std::vector<AuditLogChange>{change("USA", 1, 2)});
    EXPECT_EQ(details.leftOutText(),
              (UserText{"feature_ux.pricing_editor.left_out_regions", {{"territories", "Brazil and India"}}}));
    // An item built from the same entry and changes alone gives no left-out text. The left-out
    // regions come from the item itself, not from its entry's lines.
    EXPECT_EQ(
        AuditEntryDetails(PriceHistoryItem{.entry = items[0].entry, .changes = items[0].changes}, StorePlatform::google)
            .leftOutText(),
        std::nullopt);
}

// Fixing the zone to UTC makes the 07:05 instant format the same on every machine. The caption
// counts rises and falls, leaving the unchanged FRA out and the date alone when nothing moved. A
// failed write counts nothing, since the store took nothing.
TEST(PriceHistoryModelTest, RowCountsMovesAndLeavesAnUnchangedPriceOut)
{
    const test::ScopedTimeZone zone("UTC");
    struct Case {
        const char* name;
        std::vector<AuditLogChange> changes;
        bool success;
        std::string caption;
    };
    const DateTime at = DateTime::utc(2026, 12, 14, 7, 5);
    const std::string dateTime = formatShortDateTime(at, "en-US");
    const std::vector<Case> cases{
        {"mixed",
         {change("USA", 1, 2), change("DEU", 3, 2), change("FRA", 2, 2)},
         true,
         dateTime + " · feature_ux.review.increases 1 · feature_ux.review.decreases 1"},
        {"only unchanged", {change("FRA", 2, 2)}, true, dateTime},
        // Nothing moved: the store refused every price.
        {"failed, only down", {change("FRA", 3, 2), change("ITA", 3, 2)}, false, dateTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AuditLogEntry value = entry("e", at, c.changes, c.success);
        const PriceHistoryRow row = priceHistoryRow({.entry = value, .changes = value.changes}, "en-US", translateKey);
        EXPECT_EQ(row.caption, c.caption);
        EXPECT_EQ(row.outcome, c.success ? WriteOutcomeKind::allWritten : WriteOutcomeKind::refused);
        EXPECT_EQ(row.badge.key, c.success ? "feature_ux.audit.status.applied" : "feature_ux.audit.status.failed");
        // A write taken whole counts its changes; any other counts each state its lines ended in.
        const UserText title = c.success
            ? UserText{"feature_ux.pricing_editor.audit_price_changes", {{"count", std::to_string(c.changes.size())}}}
            : UserText{"write_outcome.states.refused", {{"count", std::to_string(c.changes.size())}}};
        // The accessible label reads the badge, the title and the date joined by commas.
        EXPECT_EQ(row.title, std::vector<UserText>{title});
        EXPECT_EQ(row.accessibleLabel,
                  translateKey(row.badge.key, row.badge.args) + ", " + translateKey(title.key, title.args) + ", "
                      + dateTime);
    }
    EXPECT_TRUE(dateTime.ends_with(", 07:05"));

    // The line counts what the store took, not what was asked.
    const std::vector<AuditLogChange> partly{change("USA", 1, 2), refusedLines({change("DEU", 3, 2)}).front()};
    // USA was written and DEU refused. The caption counts only USA's rise, and the outcome is
    // partial although the entry's success flag is true.
    const PriceHistoryRow row
        = priceHistoryRow({.entry = entry("e", at, partly), .changes = partly}, "en-US", translateKey);
    EXPECT_EQ(row.caption, dateTime + " · feature_ux.review.increases 1");
    EXPECT_EQ(row.outcome, WriteOutcomeKind::partlyWritten);
}

// A write's entry is listed while the store is asked, and one a closed program left behind has no
// known outcome: neither reads as a failed update, whatever its success flag says.
TEST(PriceHistoryModelTest, AnEntryInProgressOrOfUnknownOutcomeIsNotShownAsFailed)
{
    // The entry status decides the badge before the success flag does. Only a done entry falls
    // back to failed or applied.
    const DateTime at = DateTime::utc(2026, 12, 14, 7, 5);
    const std::vector<AuditLogChange> changes{change("FRA", 3, 2)};
    struct Case {
        AuditEntryStatus status;
        bool success;
        const char* badge;
    };
    for (const Case& c : {Case{AuditEntryStatus::inProgress, false, "feature_ux.audit.status.in_progress"},
                          Case{AuditEntryStatus::outcomeUnknown, false, "feature_ux.audit.status.outcome_unknown"},
                          Case{AuditEntryStatus::done, false, "feature_ux.audit.status.failed"},
                          Case{AuditEntryStatus::done, true, "feature_ux.audit.status.applied"}}) {
        SCOPED_TRACE(c.badge);
        AuditLogEntry value = entry("e", at, changes, c.success);
        value.status = c.status;
        const PriceHistoryRow row = priceHistoryRow({.entry = value, .changes = value.changes}, "en-US", translateKey);
        EXPECT_EQ(row.badge.key, c.badge);
    }
}

// The difference is the new price minus the old, to two decimals, with an explicit sign. No change
// counts as an increase and shows "0.00" without a sign: 2.5 to 1 gives -1.50, and 1 to 3.25 gives
// +2.25.
TEST(PriceHistoryModelTest, SheetShowsAnUnchangedPriceAsAnIncreaseOfZero)
{
    EXPECT_EQ(priceChangeMove(change("FRA", 2, 2)), (PriceChangeMove{.isIncrease = true, .difference = "0.00"}));
    EXPECT_EQ(priceChangeMove(change("FRA", 2.5, 1)), (PriceChangeMove{.isIncrease = false, .difference = "-1.50"}));
    EXPECT_EQ(priceChangeMove(change("FRA", 1, 3.25)), (PriceChangeMove{.isIncrease = true, .difference = "+2.25"}));

    // This label is a template choosing its word by isIncrease, which the move text resolves
    // before appending ": " and the amount.
    const MessageTranslator choice = [](const std::string& key, const std::map<std::string, std::string>&) {
        return key == "pricing.price_change_indicator" ? "${isIncrease ? 'Up' : 'Down'}" : key;
    };
    EXPECT_EQ(priceChangeMoveText(change("FRA", 2, 2), choice), "Up: 0.00");
    EXPECT_EQ(priceChangeMoveText(change("FRA", 2.5, 1), choice), "Down: -1.50");
    // A label that names no direction leaves it to the amount's sign.
    const MessageTranslator plain = [](const std::string& key, const std::map<std::string, std::string>&) {
        return key == "pricing.price_change_indicator" ? std::string("Price change") : key;
    };
    EXPECT_EQ(priceChangeMoveText(change("FRA", 2.5, 1), plain), "Price change: -1.50");
    EXPECT_EQ(priceChangeMoveText(change("FRA", 1, 3.25), plain), "Price change: +2.25");
}

// The sheet tells which currency its amounts are in: the change's own, in its own decimals.
TEST(PriceHistoryModelTest, SheetAmountsCarryTheChangeCurrency)
{
    // Amounts use the change's currency symbol and decimals: yen shows none, and lower-case "usd"
    // is still recognised. In the difference, the sign precedes the symbol.
    struct Case {
        const char* code;
        double oldPrice;
        double newPrice;
        const char* prices;
        const char* difference;
    };
    for (const Case& c : {Case{"EUR", 2.5, 1, "\u20ac2.50 \u2192 \u20ac1.00", "-\u20ac1.50"},
                          Case{"JPY", 160, 200, "\u00a5160 \u2192 \u00a5200", "+\u00a540"},
                          Case{"usd", 0.99, 1.99, "$0.99 \u2192 $1.99", "+$1.00"}}) {
        SCOPED_TRACE(c.code);
        AuditLogChange moved = change("DEU", c.oldPrice, c.newPrice);
        moved.currencyCode = c.code;
        EXPECT_EQ(auditChangePricesText(moved), c.prices);
        EXPECT_EQ(priceChangeMove(moved).difference, c.difference);
    }
}

// An offer made where none was live has no old price: the sheet says "new", the caption counts
// no rise, and the download leaves the old price empty.
TEST(IntroOfferWriteHistory, ACreatedChangeReadsNewNotARiseFromZero)
{
    // A created offer shows the created key rather than a rise from 0 and lists only its new
    // price, and the rise count includes FRA alone. FRA has no currency, so its prices are plain
    // numbers. In the export USA sorts after FRA, is flagged created, is named from locale data,
    // and leaves the old price column empty.
    const test::ScopedTimeZone zone("UTC");
    AuditLogChange created = change("USA", 0, 0.99);
    created.created = true;
    created.currencyCode = "USD";
    const std::vector<AuditLogChange> changes{created, change("FRA", 1, 2)};
    const DateTime at = DateTime::utc(2026, 12, 14, 7, 5);
    const AuditLogEntry pushed = entry("e", at, changes);

    EXPECT_EQ(priceChangeMoveText(created, translateKey), "feature_ux.pricing_editor.created_change");
    EXPECT_EQ(auditChangePricesText(created), "$0.99");
    EXPECT_EQ(auditChangePricesText(change("FRA", 1, 2)), "1.00 \u2192 2.00");
    EXPECT_EQ(priceMoveCounts(changes), (PriceMoveCounts{.increases = 1, .decreases = 0}));
    EXPECT_EQ(priceHistoryRow({.entry = pushed, .changes = changes}, "en-US", translateKey).caption,
              formatShortDateTime(at, "en-US") + " · feature_ux.review.increases 1");

    const AuditEntryDetails details({.entry = pushed, .changes = changes}, StorePlatform::apple);
    const std::vector<AuditLogExportRow> rows = priceHistoryExportRows(details, lookupOf(product()), {pushed});
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_FALSE(rows[0].created);
    EXPECT_TRUE(rows[1].created);
    const std::string csv = AuditLogExportService{}.buildCsv(rows);
    EXPECT_NE(csv.find(",USA,United States,USD,,\"=\"\"0.99\"\"\",,\n"), std::string::npos) << csv;
}

// The details list is sorted by the stored code string, so "usa" comes after the upper-case codes.
// Selection holds upper-cased codes, so toggling "fra" deselects FRA. The selected changes keep
// the list's order.
TEST(PriceHistoryModelDetailsTest, SortsByStoredCodeAndSelectsByUpperCasedCode)
{
    const std::vector<AuditLogChange> changes{change("usa", 1, 2), change("DEU", 1, 2), change("FRA", 1, 2)};
    AuditEntryDetails details({.entry = entry("e", DateTime::utc(2026, 12, 1), changes), .changes = changes},
                              StorePlatform::google);

    std::vector<std::string> codes;
    for (const AuditLogChange& row : details.changes()) {
        codes.push_back(row.countryCode);
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"DEU", "FRA", "usa"}));
    EXPECT_TRUE(details.rollbackOffered());
    EXPECT_EQ(details.selection(), (std::set<std::string>{"DEU", "FRA", "USA"}));
    EXPECT_TRUE(details.allSelected());
    EXPECT_EQ(details.toggleAllLabel().key, "feature_ux.pricing_editor.clear_all");

    details.toggle(change("fra", 0, 0));
    EXPECT_FALSE(details.allSelected());
    EXPECT_EQ(details.toggleAllLabel().key, "feature_ux.pricing_editor.select_all");
    EXPECT_EQ(details.selectedChanges(), (std::vector<AuditLogChange>{change("DEU", 1, 2), change("usa", 1, 2)}));

    // Toggle-all selects everything when anything is unselected and clears everything when all are
    // selected.
    details.toggleAll();
    EXPECT_TRUE(details.allSelected());
    details.toggleAll();
    EXPECT_TRUE(details.selection().empty());
    EXPECT_TRUE(details.selectedChanges().empty());
}

// The sheet names each territory in the user's language with its alpha-2 code beneath, whatever
// code the entry stored, and lists them in that language's alphabetical order.
TEST(PriceHistoryModelDetailsTest, TerritoriesShowNamesAndAlpha2CodesInTheUsersOrder)
{
    // Names follow the locale, whether the stored code is alpha-3 or alpha-2 (stored "fr" gives
    // Frankreich, FR). Without an alpha-2 code the stored name and the alpha-3 code are used. When
    // the stored name is just the code, the code field is left empty so the code does not appear
    // twice.
    AuditLogChange austria = change("AUT", 1, 2);
    austria.countryName = "Austria";
    AuditLogChange elsewhere = change("ZZY", 1, 2);
    elsewhere.countryName = "Elsewhere";
    AuditLogChange unnamed = change("ZZZ", 1, 2);
    unnamed.countryName = "ZZZ";
    struct Case {
        AuditLogChange change;
        std::string locale;
        TerritoryLabel label;
    };
    const std::vector<Case> cases{
        {austria, "en-US", {.name = "Austria", .code = "AT"}},
        {austria, "de-DE", {.name = "\u00D6sterreich", .code = "AT"}},
        {change("fr", 1, 2), "de-DE", {.name = "Frankreich", .code = "FR"}},
        {change("DEU", 1, 2), "ar-SA", {.name = "\u0623\u0644\u0645\u0627\u0646\u064A\u0627", .code = "DE"}},
        // No alpha-2 code: the name stored with the change, over its alpha-3 code.
        {elsewhere, "de-DE", {.name = "Elsewhere", .code = "ZZY"}},
        // Nothing names it: the stored code, once.
        {unnamed, "en-US", {.name = "ZZZ", .code = ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change.countryCode + " " + c.locale);
        EXPECT_EQ(priceHistoryTerritory(c.change, c.locale), c.label);
    }

    // Stored in code order: AUT, DEU, FRA. German sorts Österreich with "O", after Frankreich.
    AuditLogChange germany = change("DEU", 1, 2);
    germany.countryName = "Germany";
    AuditLogChange france = change("FRA", 1, 2);
    france.countryName = "France";
    const std::vector<AuditLogChange> changes{austria, germany, france};
    // The results are indices into the input. In English, Austria (0), France (2), Germany (1); in
    // German, Deutschland (1), Frankreich (2), Österreich (0).
    EXPECT_EQ(priceHistoryListOrder(changes, "en-US"), (std::vector<std::size_t>{0, 2, 1}));
    EXPECT_EQ(priceHistoryListOrder(changes, "de-DE"), (std::vector<std::size_t>{1, 2, 0}));
    // The Arabic order is checked against the sort keys rather than fixed indices.
    const std::vector<std::size_t> arabic = priceHistoryListOrder(changes, "ar-SA");
    ASSERT_EQ(arabic.size(), 3U);
    for (std::size_t i = 1; i < arabic.size(); ++i) {
        EXPECT_LT(nameSortKey(priceHistoryTerritory(changes[arabic[i - 1]], "ar-SA").name, "ar-SA"),
                  nameSortKey(priceHistoryTerritory(changes[arabic[i]], "ar-SA").name, "ar-SA"));
    }
}

// Rollback is offered only for a successful Google write; anything else gates as not offered. For
// an offered entry, a false first flag means store prices are missing. A true second flag means an
// operation is running, and an empty selection gates too. Only the missing prices case is shown to
// carry a message.
TEST(PriceHistoryModelDetailsTest, RollbackIsOfferedForASuccessfulGooglePushOnlyAndGated)
{
    const std::vector<AuditLogChange> changes{change("DEU", 1, 2)};
    struct Offer {
        StorePlatform platform;
        bool success;
        bool offered;
    };
    for (const Offer& o : std::vector<Offer>{{StorePlatform::google, true, true},
                                             {StorePlatform::google, false, false},
                                             {StorePlatform::apple, true, false}}) {
        const AuditLogEntry value = entry("e", DateTime::utc(2026, 12, 1), changes, o.success);
        const AuditEntryDetails details({.entry = value, .changes = value.changes}, o.platform);
        EXPECT_EQ(details.rollbackOffered(), o.offered);
        if (!o.offered) {
            EXPECT_EQ(details.rollbackGate(true, false), PriceRollbackGate::notOffered);
        }
    }

    AuditEntryDetails details({.entry = entry("e", DateTime::utc(2026, 12, 1), changes), .changes = changes},
                              StorePlatform::google);
    EXPECT_EQ(details.rollbackGate(true, false), PriceRollbackGate::ready);
    EXPECT_EQ(details.rollbackGate(false, false), PriceRollbackGate::storePricesMissing);
    EXPECT_EQ(priceRollbackGateMessage(details.rollbackGate(false, false)),
              (UserText{"pricing.store_prices_loading", {}}));
    EXPECT_EQ(priceRollbackGateMessage(details.rollbackGate(true, false)), std::nullopt);
    EXPECT_EQ(details.rollbackGate(true, true), PriceRollbackGate::operationRunning);
    details.toggleAll();
    EXPECT_EQ(details.rollbackGate(true, false), PriceRollbackGate::nothingSelected);
}

// A failed Google entry takes the platform's failed title. The subtitle joins the date and the
// territory count with a bullet.
TEST(PriceHistoryModelDetailsTest, SubtitleAndTitleFollowTheEntry)
{
    const test::ScopedTimeZone zone("UTC");
    const std::vector<AuditLogChange> changes{change("DEU", 1, 2), change("FRA", 1, 2)};
    const DateTime at = DateTime::utc(2026, 12, 1, 7, 5);
    const AuditLogEntry value = entry("e", at, changes, false);
    const AuditEntryDetails details({.entry = value, .changes = value.changes}, StorePlatform::google);
    EXPECT_EQ(details.title().key, "write_outcome.google_play.failed");
    EXPECT_EQ(details.subtitle("en-US", translateKey),
              formatShortDateTime(at, "en-US") + " • feature_ux.pricing_editor.territories_count(2)");
}

// The export takes every change whatever is selected; here only DEU stays selected. Rows come out
// in code order with "usa" upper-cased, and USA gets its locale name though none was stored.
TEST(PriceHistoryModelExportTest, ExportsEveryChangeWhateverIsSelectedEachColumnHoldingWhatItsNameSays)
{
    const std::vector<AuditLogChange> changes{change("usa", 1, 2), change("DEU", 3, 2), change("FRA", 2, 2)};
    AuditLogEntry pushed = entry("e", DateTime::utc(2026, 12, 5), changes);
    pushed.changes[1].countryName = "Germany";
    pushed.changes[1].currencyCode = "EUR";
    AuditEntryDetails details({.entry = pushed, .changes = pushed.changes}, StorePlatform::google);
    details.toggleAll();
    details.toggle(change("DEU", 0, 0));

    const std::vector<AuditLogExportRow> rows = priceHistoryExportRows(details, lookupOf(product()), {pushed});

    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0],
              (AuditLogExportRow{.platformName = "google",
                                 .timestamp = DateTime::utc(2026, 12, 5),
                                 .outcome = WriteLineState::written,
                                 .appId = "com.example",
                                 .appName = "Trail Planner",
                                 .productId = "pro",
                                 .productName = "Pro Plan (Yearly)",
                                 .accountLabel = "Work account",
                                 .countryCode = "DEU",
                                 .countryName = "Germany",
                                 .oldPrice = 3,
                                 .newPrice = 2,
                                 .currencyCode = "EUR",
                                 .preserveCurrentPrices = true}));
    EXPECT_EQ(rows[2].countryCode, "USA");
    // Named as the sheet names it, though the entry stored no name.
    EXPECT_EQ(rows[2].countryName, "United States");
    EXPECT_NE(AuditLogExportService{}.buildCsv(rows).find("Germany"), std::string::npos);

    // As the change history's export writes the entry, column for column.
    const AuditEntryViewModel listed = auditEntryViewModel(pushed, lookupOf(product()), "en-US", translateKey);
    // Both row lists are sorted by code first, since only their contents are compared, not their
    // order.
    const auto byCode = [](std::vector<AuditLogExportRow> exported) {
        std::ranges::sort(exported, {}, &AuditLogExportRow::countryCode);
        return exported;
    };
    EXPECT_EQ(byCode(rows), byCode(toExportRows(lookupOf(product()), {listed}, {listed})));

    // Without the account or the app at hand, their ids, as the change history's export writes them.
    const std::vector<AuditLogExportRow> bare
        = priceHistoryExportRows(details, AuditLookup({.entities = {product()}}), {});
    // Without the account or app in the lookup, their ids stand in for the names. The product name
    // still resolves from the entity.
    EXPECT_EQ(bare.front().accountLabel, "c1");
    EXPECT_EQ(bare.front().appName, "com.example");
    EXPECT_EQ(bare.front().productName, "Pro Plan (Yearly)");
    // Each run of characters other than letters and digits becomes one underscore, so " (" and ")"
    // each turn into a single "_".
    EXPECT_EQ(priceHistoryFileName(product()), "Pro_Plan_Yearly_.csv");
}

// The previous date comes from the latest earlier entry that changed the same territory ("fra"
// matches FRA) on the same connection. The later, other-connection, unconnected and DEU-only
// entries are all passed over, leaving 3 December. The c2 entry has no earlier c2 entry, so it
// gets nullopt.
TEST(PriceHistoryModelExportTest, PreviousChangeDateComesOnlyThroughTheSameConnection)
{
    const AuditLogChange fra = change("FRA", 1, 2);
    AuditLogEntry current = entry("now", DateTime::utc(2026, 12, 10), {fra});
    AuditLogEntry sameConnection = entry("same", DateTime::utc(2026, 12, 3), {change("fra", 0, 1)});
    AuditLogEntry otherConnection = entry("other", DateTime::utc(2026, 12, 8), {fra});
    otherConnection.connectionId = "c2";
    AuditLogEntry noConnection = entry("none", DateTime::utc(2026, 12, 9), {fra});
    noConnection.connectionId.reset();
    const AuditLogEntry otherTerritory = entry("deu", DateTime::utc(2026, 12, 7), {change("DEU", 1, 2)});
    const AuditLogEntry later = entry("later", DateTime::utc(2026, 12, 11), {fra});
    const std::vector<AuditLogEntry> loaded{later,           current,        noConnection,
                                            otherConnection, otherTerritory, sameConnection};

    EXPECT_EQ(priceHistoryPreviousChangeDate(fra, current, loaded), DateTime::utc(2026, 12, 3));
    EXPECT_EQ(priceHistoryPreviousChangeDate(fra, otherConnection, loaded), std::nullopt);

    AuditLogEntry unconnected = current;
    unconnected.connectionId.reset();
    // Without a connection, the unconnected 9 December entry is the one found.
    EXPECT_EQ(priceHistoryPreviousChangeDate(fra, unconnected, loaded), DateTime::utc(2026, 12, 9));
}

}  // namespace
}  // namespace ferrolin
