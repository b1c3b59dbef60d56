/*
 * Exercises the change-history rules through small builders. row and entry assemble AuditLogChange
 * and AuditLogEntry values with fixed defaults, and model turns an entry into an
 * AuditEntryViewModel for en-US with a translator that returns keys and counts instead of words,
 * so expectations compare keys rather than translated text. Each test then hands those entries or
 * view models to one rule (cutoffs, filtering, index inference, export rows, previews and amount
 * texts, write outcomes, earlier-change dates, file names, lookups, saved counts, summaries,
 * territory names or entry kinds) and checks its result case by case. Tests that depend on local
 * time or language set a zone through ScopedTimeZone or a locale through setFormatLocale, and the
 * locale test sets en-US back at its end.
 */
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/core_test_support.h"
#include "foundation/locale_format.h"
#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/audit_lookup.h"
#include "logic/change_history/change_history_filters.h"
#include "logic/change_history/write_outcome.h"
#include "models/stored_user_text.h"

namespace ferrolin {
namespace {

using test::ScopedTimeZone;

// Translator stub: returns the key, a colon and the "count" argument, or the key and a bare colon
// when there is none, so a summary of two lines reads
// "feature_ux.pricing_editor.audit_price_changes:2" and shows which key and count were chosen.
std::string keyWithCount(const std::string& key, const std::map<std::string, std::string>& args)
{
    const auto count = args.find("count");
    return key + ":" + (count == args.end() ? std::string() : count->second);
}

// A change line with only the fields most tests need; the default entity id "app|1" is the one the
// lookup tests split on its last bar to get the product id "1". No outcome is set, and the export
// test expects such a line to count as written.
AuditLogChange row(std::string code, double oldPrice, double newPrice, std::string entityId = "app|1")
{
    AuditLogChange change;
    change.countryCode = std::move(code);
    change.entityId = std::move(entityId);
    change.oldPrice = oldPrice;
    change.newPrice = newPrice;
    return change;
}

// Defaults to account "acc-a", the apple platform, app "com.alpha", a fixed summary and success;
// tests that want the counted summary clear the summary themselves.
AuditLogEntry entry(std::string id, DateTime at, std::vector<AuditLogChange> changes, std::string connection = "acc-a",
                    StorePlatform platform = StorePlatform::apple, std::string appId = "com.alpha")
{
    AuditLogEntry value;
    value.id = std::move(id);
    value.platform = platform;
    value.appId = std::move(appId);
    value.timestamp = at;
    value.summary = "Updated prices";
    value.connectionId = std::move(connection);
    value.changes = std::move(changes);
    value.success = true;
    return value;
}

// Only id and label are set; the lookup shows the label as the account's name.
AppConnection connection(std::string id, std::string label)
{
    AppConnection value;
    value.id = std::move(id);
    value.label = std::move(label);
    return value;
}

// With the default empty lookup, account labels fall back to the connection id and territory names
// come from the language alone.
AuditEntryViewModel model(const AuditLogEntry& value, const AuditLookup& lookup = AuditLookup())
{
    return auditEntryViewModel(value, lookup, "en-US", &keyWithCount);
}

TEST(ChangeHistoryRules, CutoffCountsCalendarMonthsBackAndRollsPastTheMonthsEnd)
{
    // The cutoff is built from local calendar fields, so the zone is fixed for the expected local
    // times to hold.
    const ScopedTimeZone zone("Europe/Berlin");
    struct Case {
        DateTime now;
        AuditDateRange range;
        std::optional<DateTime> cutoff;
    };
    // Worked: 31 March 2025 less one month is "31 February", which rolls three days past a 28-day
    // February to 3 March; in 2024 the 29-day February makes it 2 March. Seconds are dropped, so
    // 10:15:42 gives 10:15, and allTime has no cutoff.
    const Case cases[] = {
        {DateTime::local(2025, 3, 31, 10, 15, 42), AuditDateRange::lastMonth, DateTime::local(2025, 3, 3, 10, 15)},
        {DateTime::local(2024, 3, 31, 10, 15), AuditDateRange::lastMonth, DateTime::local(2024, 3, 2, 10, 15)},
        {DateTime::local(2025, 5, 31, 8, 0), AuditDateRange::last3Months, DateTime::local(2025, 3, 3, 8, 0)},
        {DateTime::local(2025, 2, 14, 9, 30), AuditDateRange::last6Months, DateTime::local(2024, 8, 14, 9, 30)},
        {DateTime::local(2025, 1, 10, 0, 0), AuditDateRange::lastMonth, DateTime::local(2024, 12, 10, 0, 0)},
        {DateTime::local(2025, 1, 10, 0, 0), AuditDateRange::allTime, std::nullopt},
    };
    for (const Case& each : cases) {
        // The trace names the start time and range so a failing case can be told apart.
        SCOPED_TRACE(each.now.toIso8601String() + " " + std::string(name(each.range)));
        EXPECT_EQ(dateRangeCutoff(each.range, each.now), each.cutoff);
    }
}

TEST(ChangeHistoryRules, AnEntryAtTheCutoffIsInAndOneAMinuteEarlierIsOut)
{
    // A second zone checks that the local cutoff and the UTC-stored timestamps are compared as the
    // same instants.
    const ScopedTimeZone zone("America/New_York");
    const std::optional<DateTime> cutoff
        = dateRangeCutoff(AuditDateRange::lastMonth, DateTime::local(2025, 3, 31, 10, 15));
    // One entry exactly at the cutoff and one a minute before it, both stored in UTC.
    const std::vector<AuditEntryViewModel> listed{
        model(entry("at", DateTime::local(2025, 3, 3, 10, 15).toUtc(), {row("USA", 1, 2)})),
        model(entry("before", DateTime::local(2025, 3, 3, 10, 14).toUtc(), {row("USA", 1, 2)})),
    };
    // No filters and no chosen entry id, so only the cutoff decides; the bound is inclusive.
    const std::vector<AuditEntryViewModel> shown = filterEntries(listed, {}, std::nullopt, cutoff);
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown.front().entry.id, "at");
}

TEST(ChangeHistoryRules, FallbackRecognisesIndexPricesWithinTheirTolerance)
{
    struct Case {
        std::string code;
        std::optional<double> base;
        std::optional<double> multiplier;
        double newPrice;
        bool matches;
    };
    // Worked: outside the USA the tolerance is the larger of 0.5 and 8 % of base times multiplier,
    // so 5.49 is 0.495 from 4.995 and matches, 5.50 is 0.505 away and does not; a USA row must be
    // within 0.01 of its base. A missing base, a zero base or a missing multiplier never matches.
    const Case cases[] = {
        {"DEU", 9.99, 0.5, 5.49, true},  // expected 4.995, floor 0.5
        {"DEU", 9.99, 0.5, 5.50, false},
        {"DEU", 9.99, 2.0, 21.57, true},  // expected 19.98, 8 % is 1.5984
        {"DEU", 9.99, 2.0, 21.58, false},
        {"DEU", std::nullopt, 2.0, 19.98, false},  // no USA row
        {"DEU", 0.0, 2.0, 0.0, false},             // a USA base of 0
        {"DEU", 9.99, std::nullopt, 9.99, false},  // no index entry
        {"USA", 9.99, 1.0, 10.00, true},           // a second USA row within 0.01
        {"USA", 9.99, 1.0, 10.01, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.code + " " + std::to_string(each.newPrice));
        // Every row's old price is held at 1.0, so only the new price varies between cases.
        EXPECT_EQ(matchesPppFallback(each.base, row(each.code, 1.0, each.newPrice), each.multiplier), each.matches);
    }
}

TEST(ChangeHistoryRules, ExportRowsInferTheIndexOnlyForRowsStoredWithoutIt)
{
    AuditLookupSources sources;
    // The index is keyed by two-letter codes while rows carry three-letter ones, so the export
    // must map between them.
    sources.pppIndex = {{"US", {.ppp = 1.0, .year = 2024}}, {"DE", {.ppp = 0.5, .year = 2024}}};
    sources.currencyByIso3 = {{"DEU", "EUR"}};
    sources.territoryNames = {{"DEU", "Germany"}};
    const AuditLookup lookup(sources);

    // A row that stored its own multiplier keeps it and is never matched against the index.
    AuditLogChange stored = row("fra", 5.0, 4.0);
    stored.multiplier = 0.8;
    AuditLogEntry withUsa
        = entry("e1", DateTime::utc(2025, 1, 2), {row("usa", 8.99, 9.99), row("deu", 5.0, 5.49), stored});
    // Set on the entry; the export expects every row of the entry to carry it.
    withUsa.preserveCurrentPrices = true;
    const AuditLogEntry withoutUsa = entry("e2", DateTime::utc(2025, 1, 3), {row("DEU", 5.0, 5.0)});
    // The later entry comes first, and the export keeps the list's order of entries.
    const std::vector<AuditEntryViewModel> listed{model(withoutUsa, lookup), model(withUsa, lookup)};

    const std::vector<AuditLogExportRow> rows = toExportRows(lookup, listed, listed);
    // Three rows from the first entry and one from the second.
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows[0].indexName, std::nullopt);  // the entry has no USA row
    // The second entry's DEU line finds the first entry's DEU line a day earlier.
    EXPECT_EQ(rows[0].previousChangeDate, DateTime::utc(2025, 1, 2));
    // An entry's rows follow its sheet: by territory name.
    EXPECT_EQ(rows[1].countryCode, "FRA");
    EXPECT_EQ(rows[1].indexName, std::nullopt);  // stored a multiplier: keeps its own values
    EXPECT_EQ(rows[1].basePriceUsd, std::nullopt);
    EXPECT_EQ(rows[1].multiplier, 0.8);
    EXPECT_EQ(rows[1].countryName, "France");  // named by the language, not only by the list
    EXPECT_EQ(rows[1].preserveCurrentPrices, true);
    EXPECT_EQ(rows[1].accountLabel, "acc-a");
    // Inferred: 9.99 from the USA row times the DE multiplier 0.5 gives 4.995, and 5.49 lies
    // within the 0.5 floor of it.
    EXPECT_EQ(rows[2].indexName, "PPP Global");
    EXPECT_EQ(rows[2].multiplier, 0.5);
    EXPECT_EQ(rows[2].countryName, "Germany");
    EXPECT_EQ(rows[2].currencyCode, "EUR");
    EXPECT_EQ(rows[2].previousChangeDate, std::nullopt);
    // The lower-case "usa" is exported upper-cased, and the USA row's own new price is its base.
    EXPECT_EQ(rows[3].countryCode, "USA");
    EXPECT_EQ(rows[3].indexName, "PPP Global");
    EXPECT_EQ(rows[3].basePriceUsd, 9.99);
    EXPECT_EQ(rows[3].multiplier, 1.0);
}

// A write cut off part-way: each exported line carries its own outcome, never the entry's; a
// write that has not ended knows none of its lines.
TEST(ChangeHistoryRules, ExportRowsCarryEachLinesOwnOutcome)
{
    AuditLookupSources sources;
    sources.pppIndex = {{"US", {.ppp = 1.0, .year = 2024}}};
    const AuditLookup lookup(sources);
    // Four lines of one write, each given a different outcome below except the first.
    AuditLogEntry partial
        = entry("e1", DateTime::utc(2025, 1, 2),
                {row("DEU", 5.0, 5.49), row("FRA", 5.0, 5.49), row("ITA", 5.0, 5.49), row("ESP", 5.0, 5.49)});
    // A failed entry does not fail its lines: DEU has no outcome of its own and the test expects
    // it written.
    partial.success = false;
    partial.changes[1].outcome = WriteLineOutcome{.state = WriteLineState::refused, .reasonCode = "store_refused"};
    partial.changes[2].outcome = WriteLineOutcome{.state = WriteLineState::notAttempted, .reasonCode = "timeout"};
    partial.changes[3].outcome = WriteLineOutcome{.state = WriteLineState::unknown};
    AuditLogEntry stopped = entry("e2", DateTime::utc(2025, 1, 3), {row("DEU", 5.49, 5.99)});
    // This entry's line carries no outcome, yet its entry's status makes it unknown.
    stopped.status = AuditEntryStatus::outcomeUnknown;
    const std::vector<AuditEntryViewModel> listed{model(stopped, lookup), model(partial, lookup)};

    std::map<std::string, WriteLineState> byLine;
    for (const AuditLogExportRow& exported : toExportRows(lookup, listed, listed)) {
        // Both entries have a DEU line; the new price above 5.5 marks the later entry's one (5.99)
        // apart from the partial write's (5.49).
        byLine[exported.countryCode + (exported.newPrice > 5.5 ? " later" : "")] = exported.outcome;
    }
    EXPECT_EQ(byLine,
              (std::map<std::string, WriteLineState>{{"DEU", WriteLineState::written},
                                                     {"FRA", WriteLineState::refused},
                                                     {"ITA", WriteLineState::notAttempted},
                                                     {"ESP", WriteLineState::unknown},
                                                     {"DEU later", WriteLineState::unknown}}));
}

// Translator stub that ignores arguments, so a created row's difference equals the created key
// itself.
std::string keyOnly(const std::string& key, const std::map<std::string, std::string>&)
{
    return key;
}

// The stored old price of 0 is the placeholder that the created flag marks.
AuditLogChange createdRow(std::string code, double newPrice)
{
    AuditLogChange change = row(std::move(code), 0, newPrice);
    change.created = true;
    return change;
}

TEST(ChangeHistoryRules, PreviewsShowEachRowsSignedMovement)
{
    struct Case {
        double newPrice;
        std::string preview;
    };
    // Worked: 12.49 − 9.99 gives +2.50 and 7.99 − 9.99 gives −2.00; no change still carries a plus
    // sign. The lower-case code is named, and without a currency the amounts stay bare.
    for (const Case& each :
         {Case{12.49, "United States +2.50"}, Case{7.99, "United States -2.00"}, Case{9.99, "United States +0.00"}}) {
        EXPECT_EQ(auditChangesPreview(model(entry("e", {}, {row("usa", 9.99, each.newPrice)})), &keyOnly),
                  each.preview);
    }
    // The first three by name, as the sheet lists them.
    const AuditLogEntry four = entry("e", {}, {row("USA", 1, 2), row("DEU", 3, 1), row("FRA", 1, 1), row("GBR", 1, 5)});
    // The United States sorts last of the four names and is left out of the three shown; parts are
    // joined by two spaces.
    EXPECT_EQ(auditChangesPreview(model(four), &keyOnly), "France +0.00  Germany -2.00  United Kingdom +4.00");

    // Of a partial write only the lines the store took: Algeria was not written, so it moved nothing.
    AuditLogEntry partial
        = entry("e", {}, {row("DZA", 5, 2), row("AUT", 3, 4), row("BEL", 2, 1), row("DEU", 3, 1), row("FRA", 1, 2)});
    // Every outcome here gets a reason code, which does not change which lines count.
    const auto state = [](WriteLineState value) { return WriteLineOutcome{.state = value, .reasonCode = "x"}; };
    partial.changes[0].outcome = state(WriteLineState::refused);
    partial.changes[1].outcome = state(WriteLineState::notAttempted);
    partial.changes[2].outcome = state(WriteLineState::unknown);
    // A line written but not confirmed still counts as taken, so Germany stays in the preview next
    // to France, which has no outcome.
    partial.changes[3].outcome = WriteLineOutcome{.state = WriteLineState::writtenNotConfirmed};
    // Worked: France 1 → 2 is +1.00 and Germany 3 → 1 is −2.00; Algeria, Austria and Belgium are
    // refused, not attempted or unknown.
    EXPECT_EQ(auditChangesPreview(model(partial), &keyOnly), "France +1.00  Germany -2.00");
}

// A created row's stored old price of 0 is a placeholder: it shows as new, not as a rise from 0.00.
TEST(ChangeHistoryRules, ACreatedRowShowsNewWithoutAnOldPriceOrDifference)
{
    struct Case {
        AuditLogChange change;
        std::string prices;
        std::string difference;
    };
    // Compared through keyOnly, the created row's difference text is exactly this key.
    const std::string created(kAuditCreatedChangeKey);
    // An ordinary row with an old price of 0 still shows the arrow and a difference; only the
    // created flag drops them.
    const std::vector<Case> cases{
        {row("USA", 9.99, 12.49), "9.99 \u2192 12.49", "+2.50"},
        {row("USA", 0, 0.99), "0.00 \u2192 0.99", "+0.99"},  // a price that really was 0
        {createdRow("USA", 0.99), "0.99", created},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(auditChangePricesText(each.change), each.prices);
        EXPECT_EQ(auditChangeDifferenceText(each.change, &keyOnly), each.difference);
    }
    // The created row sorts by its name like any other, even with a lower-case code.
    EXPECT_EQ(auditChangesPreview(model(entry("e", {}, {row("DEU", 3, 1), createdRow("fra", 0.99)})), &keyOnly),
              "France " + created + "  Germany -2.00");
}

// Sets only the currency on top of row; std::nullopt means none was stored.
AuditLogChange rowIn(std::string code, double oldPrice, double newPrice, std::optional<std::string> currency)
{
    AuditLogChange change = row(std::move(code), oldPrice, newPrice);
    change.currencyCode = std::move(currency);
    return change;
}

// A bare "9.99" does not tell dollars from euros: a row's amounts carry its currency, in the
// currency's own decimals; only a row stored without one keeps the bare number.
TEST(ChangeHistoryRules, RowAmountsCarryTheirCurrency)
{
    struct Case {
        AuditLogChange change;
        std::string prices;
        std::string difference;
    };
    // The code is trimmed and read in any case, so " eur " gives the euro sign; the yen has no
    // decimals and groups thousands. The sign comes before the symbol, as in "+$2.50".
    const std::vector<Case> cases{
        {rowIn("USA", 9.99, 12.49, "USD"), "$9.99 \u2192 $12.49", "+$2.50"},
        {rowIn("DEU", 3, 1, " eur "), "\u20ac3.00 \u2192 \u20ac1.00", "-\u20ac2.00"},
        {rowIn("JPN", 1200, 1500, "JPY"), "\u00a51,200 \u2192 \u00a51,500", "+\u00a5300"},
        {rowIn("GBR", 1, 1, ""), "1.00 \u2192 1.00", "+0.00"},  // blank is unknown, not dollars
        {rowIn("FRA", 1, 2, std::nullopt), "1.00 \u2192 2.00", "+1.00"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.change.countryCode);
        EXPECT_EQ(auditChangePricesText(each.change), each.prices);
        EXPECT_EQ(auditChangeDifferenceText(each.change, &keyOnly), each.difference);
    }
}

// Rows written before their currency was stored take their territory's from the lookup.
TEST(ChangeHistoryRules, ViewModelFillsAMissingCurrencyFromTheTerritory)
{
    // A lookup that knows only currencies by three-letter code.
    const AuditLookup lookup(AuditLookupSources{.currencyByIso3 = {{"DEU", "EUR"}, {"USA", "USD"}}});
    // Lower-case "deu" without a currency, USA with its own CAD, and an unknown code with a blank
    // currency.
    const AuditEntryViewModel shown = model(
        entry("e", {}, {rowIn("deu", 1, 2, std::nullopt), rowIn("USA", 1, 2, "CAD"), rowIn("XKX", 1, 2, "")}), lookup);
    ASSERT_EQ(shown.entry.changes.size(), 3u);
    EXPECT_EQ(shown.entry.changes[0].currencyCode, "EUR");
    EXPECT_EQ(shown.entry.changes[1].currencyCode, "CAD");  // the row's own currency wins
    // A blank stored currency with nothing in the lookup ends up as no currency at all.
    EXPECT_EQ(shown.entry.changes[2].currencyCode, std::nullopt);
    // The filled-in currency then drives the formatting like a stored one.
    EXPECT_EQ(auditChangePricesText(shown.entry.changes[0]), "\u20ac1.00 \u2192 \u20ac2.00");
}

TEST(ChangeHistoryRules, OutcomeIsPartialWhenRowsBothSucceededAndFailed)
{
    struct Case {
        std::vector<WriteLineState> statuses;
        bool success;
        WriteOutcomeKind outcome;
        // Status defaults to done, so only the last three cases test a write that had not ended.
        AuditEntryStatus status = AuditEntryStatus::done;
    };
    using S = WriteLineState;
    using K = WriteOutcomeKind;
    // Worked: written with refused is partly written whatever the success flag says; refused with
    // not attempted is refused even with success true. An entry status of in progress or outcome
    // unknown overrides every line's state.
    const Case cases[] = {
        {{S::written, S::refused}, true, K::partlyWritten},
        {{S::written, S::refused}, false, K::partlyWritten},
        // A line the write did not reach is no refusal, and a write of which one line was taken is
        // partly written.
        {{S::written, S::notAttempted}, false, K::partlyWritten},
        {{S::notAttempted, S::notAttempted}, false, K::notAttempted},
        {{S::refused, S::notAttempted}, true, K::refused},
        // A line the store may hold: nothing is known to be taken, and nothing known to be refused.
        {{S::refused, S::unknown}, false, K::unknown},
        {{S::written, S::unknown}, false, K::partlyWritten},
        // The rows of a write that did not end say what was sent, not what the store kept.
        {{S::unknown}, false, K::inProgress, AuditEntryStatus::inProgress},
        {{S::unknown}, false, K::unknown, AuditEntryStatus::outcomeUnknown},
        {{S::written, S::refused}, true, K::unknown, AuditEntryStatus::outcomeUnknown},
    };
    for (const Case& each : cases) {
        // Starts with no rows so each case's states alone make up the lines.
        AuditLogEntry value = entry("e", {}, {});
        value.success = each.success;
        value.status = each.status;
        for (const S status : each.statuses) {
            AuditLogChange change = row("USA", 1, 2);
            change.outcome = WriteLineOutcome{.state = status};
            value.changes.push_back(change);
        }
        EXPECT_EQ(writeOutcome(value).kind, each.outcome);
    }
}

TEST(ChangeHistoryRules, PreviousChangeDateLooksOnlyAtTheSameTerritoryOfTheSameProductAppAndAccount)
{
    const DateTime now = DateTime::utc(2025, 6, 1);
    // Each entry of the others differs from this one in exactly one respect, or lies later.
    const AuditLogEntry current = entry("now", now, {row("DEU", 1, 2)});
    const std::vector<AuditLogEntry> others{
        entry("other-account", now.addDays(-1), {row("DEU", 1, 2)}, "acc-b"),
        entry("other-app", now.addDays(-2), {row("DEU", 1, 2)}, "acc-a", StorePlatform::apple, "com.beta"),
        entry("other-platform", now.addDays(-3), {row("DEU", 1, 2)}, "acc-a", StorePlatform::google),
        entry("other-country", now.addDays(-4), {row("FRA", 1, 2)}),
        entry("other-product", now.addDays(-5), {row("DEU", 1, 2, "app|2")}),
        entry("later", now.addDays(1), {row("DEU", 1, 2)}),
    };
    std::vector<AuditEntryViewModel> listed{model(current)};
    for (const AuditLogEntry& other : others) {
        listed.push_back(model(other));
    }
    // Nothing earlier matches on account, app, platform, territory and product all at once.
    EXPECT_EQ(previousChangeDateFor(current.changes.front(), listed.front(), listed), std::nullopt);

    // The same territory, lower-cased, on a page loaded later.
    listed.push_back(model(entry("match", now.addDays(-9), {row("deu", 1, 2)})));
    listed.push_back(model(entry("older", now.addDays(-20), {row("DEU", 1, 2)})));
    // Both added entries match; the result is the nearer one, nine days back, not the older one.
    EXPECT_EQ(previousChangeDateFor(current.changes.front(), listed.front(), listed), now.addDays(-9));
}

TEST(ChangeHistoryRules, ExportFileNamesComeFromTheOneAppExported)
{
    AuditLookupSources sources;
    sources.appMetadata = {{.appId = "com.alpha", .displayName = "Alpha"},
                           {.appId = "com.pro", .displayName = "My App: Pro"},
                           {.appId = "com.blank", .displayName = "  "}};
    const AuditLookup lookup(sources);
    // Each entry is named after its app, with an empty connection and one USA row.
    const auto of = [&lookup](const std::string& appId) {
        return model(entry(appId, {}, {row("USA", 1, 2)}, "", StorePlatform::apple, appId), lookup);
    };
    // Two different apps fall back to the general name, as does an empty list below.
    EXPECT_EQ(exportFileNameFor({of("com.alpha"), of("com.pro")}), "price_changes.csv");
    // The same app twice still counts as one, and the app whose display name is only spaces does
    // not make a second.
    EXPECT_EQ(exportFileNameFor({of("com.alpha"), of("com.alpha"), of("com.blank")}), "Alpha.csv");
    // "My App: Pro" becomes "My_App_Pro": the colon is dropped and each run of separators becomes
    // one underscore.
    EXPECT_EQ(exportFileNameFor({of("com.pro")}), "My_App_Pro.csv");
    EXPECT_EQ(exportFileNameFor({}), "price_changes.csv");
    EXPECT_EQ(entryExportFileName(of("com.pro")), "My_App_Pro.csv");
}

TEST(ChangeHistoryRules, LookupFallsBackToIdsAndCodes)
{
    AuditLookupSources sources;
    sources.connections = {connection("acc-a", "Main account")};
    // Two entities share an id but differ by account; only the first has a store product id,
    // padded with spaces.
    sources.entities = {{.id = "app|1", .name = "Pro", .storeProductId = " pro.yearly ", .connectionId = "acc-b"},
                        {.id = "app|1", .name = "Pro (A)", .connectionId = "acc-a"}};
    const AuditLookup lookup(sources);

    const AuditLogEntry ofA = entry("e", {}, {row("DEU", 1, 2)});
    // The entry's account "acc-a" picks the second entity, not the first listed one.
    EXPECT_EQ(lookup.productNameFor(ofA, ofA.changes.front()), "Pro (A)");
    // The acc-a entity has no store product id, so the id's last part after the bar is used.
    EXPECT_EQ(lookup.productIdFor(ofA, ofA.changes.front()), "1");
    // The label comes from the connection even without a change line.
    EXPECT_EQ(lookup.accountLabelFor(ofA, nullptr), "Main account");

    // A blank connection and an entity id that no catalogue entry has.
    const AuditLogEntry unknown = entry("e", {}, {row("deu", 1, 2, "x|y|sku")}, "  ");
    // Nothing supplies an account: neither the blank connection nor an unknown entity.
    EXPECT_EQ(lookup.accountIdFor(unknown, &unknown.changes.front()), "");
    EXPECT_EQ(lookup.accountLabelFor(unknown, &unknown.changes.front()), "Unknown account");
    EXPECT_EQ(lookup.productIdFor(unknown, unknown.changes.front()), "sku");
    // The language names a territory without the list; nothing names a code it does not know.
    EXPECT_EQ(lookup.countryNameFor(unknown.changes.front()), "Germany");
    // An unknown code is shown upper-cased.
    EXPECT_EQ(lookup.countryNameFor(row("xqz", 1, 2)), "XQZ");
    EXPECT_EQ(lookup.currencyCodeFor(unknown.changes.front()), std::nullopt);
    EXPECT_EQ(lookup.pppMultiplierFor(unknown.changes.front()), std::nullopt);

    // Without its own account, the entry takes the account of its product.
    const AuditLogEntry viaProduct = entry("e", {}, {row("DEU", 1, 2)}, "");
    // The blank connection takes the first entity with the row's id, which is on "acc-b".
    EXPECT_EQ(lookup.accountIdFor(viaProduct, &viaProduct.changes.front()), "acc-b");

    // Codes are upper-cased; an entry whose code is not a string, or that is not an object, is
    // skipped.
    EXPECT_EQ(auditTerritoryNames(R"({"territories":[{"code":"deu","name":"Germany"},{"code":1,"name":"x"},7]})"),
              (std::map<std::string, std::string>{{"DEU", "Germany"}}));
    // Text that is not JSON gives an empty map.
    EXPECT_TRUE(auditTerritoryNames("not json").empty());
}

TEST(ChangeHistoryRules, FiltersDropdownsAndTheShownValue)
{
    AuditLookupSources sources;
    sources.connections = {connection("acc-a", "Zeta"), connection("acc-g", "Alpha")};
    const AuditLookup lookup(sources);
    const std::vector<AuditEntryViewModel> listed{
        model(entry("a1", {}, {row("USA", 1, 2)}, "acc-a"), lookup),
        model(entry("g1", {}, {row("USA", 1, 2)}, "acc-g", StorePlatform::google, "com.beta"), lookup),
        model(entry("a2", {}, {row("DEU", 1, 2)}, "acc-a"), lookup),
    };
    // The caller supplies each store's label; apple is listed before google.
    EXPECT_EQ(platformOptions(listed, "Apple", "Google Play"),
              (std::vector<AuditFilterOption>{{"apple", "Apple"}, {"google", "Google Play"}}));
    // Accounts sort by their labels, so "Alpha" on acc-g comes before "Zeta" on acc-a.
    EXPECT_EQ(accountOptions(listed, kAuditFilterAll),
              (std::vector<AuditFilterOption>{{"acc-g", "Alpha"}, {"acc-a", "Zeta"}}));
    // An app's value joins platform, account and app id with "::"; with no metadata the label is
    // the app id.
    EXPECT_EQ(appOptions(listed, "apple", "acc-a"),
              (std::vector<AuditFilterOption>{{"apple::acc-a::com.alpha", "com.alpha"}}));

    AuditFilters filters;
    // Padded search text; only the entry with a DEU line matches.
    filters.searchText = "  DEU ";
    EXPECT_EQ(filterEntries(listed, filters, std::nullopt, std::nullopt).size(), 1U);
    // A chosen entry id narrows the list to that one entry.
    EXPECT_EQ(filterEntries(listed, {}, std::string("g1"), std::nullopt).front().entry.id, "g1");

    // An account of the other store would match nothing while its dropdown says all accounts.
    EXPECT_EQ(accountFilterForPlatform(listed, "google", "acc-a"), "__all__");
    EXPECT_EQ(accountFilterForPlatform(listed, "apple", "acc-a"), "acc-a");
    // With the flag set, a value missing from the options shows as "__all__".
    EXPECT_EQ(shownFilterValue("acc-a", accountOptions(listed, "google"), true), "__all__");
    // Without the flag, a missing value shows as the first option.
    EXPECT_EQ(shownFilterValue("nope", {{"allTime", "All"}, {"lastMonth", "Last"}}, false), "allTime");
}

TEST(ChangeHistoryRules, TheSavedCountAsksTheDatabaseForTheFiltersButTheSearch)
{
    const DateTime cutoff = DateTime::utc(2025, 4, 1);
    // Every case searches for "Pro", and no expected request carries it.
    const auto filtered = [](std::string platform, std::string account, std::string app) {
        AuditFilters filters;
        filters.platform = std::move(platform);
        filters.account = std::move(account);
        filters.app = std::move(app);
        filters.searchText = "Pro";
        return filters;
    };
    struct Case {
        std::string label;
        AuditFilters filters;
        std::optional<AuditSavedCountRequest> expected;
    };
    const std::string all(kAuditFilterAll);
    // An empty account string asks for the unknown account, which differs from no account filter
    // at all. An app value is split so its account may hold "::" itself, as "acc::a" does. A store
    // or account that conflicts with the app, an unknown store or an app value without its parts
    // gives no request.
    const std::vector<Case> cases{
        {"no filter", filtered(all, all, all), AuditSavedCountRequest{.query = {.since = cutoff}}},
        {"a store and an account", filtered("google", "acc-g", all),
         AuditSavedCountRequest{.query = {.platform = StorePlatform::google, .since = cutoff}, .accountId = "acc-g"}},
        {"the unknown account", filtered(all, "", all),
         AuditSavedCountRequest{.query = {.since = cutoff}, .accountId = ""}},
        {"an app names its store and account", filtered(all, all, "apple::acc::a::com.alpha"),
         AuditSavedCountRequest{.query = {.platform = StorePlatform::apple, .appId = "com.alpha", .since = cutoff},
                                .accountId = "acc::a"}},
        {"an app of the chosen store and account", filtered("apple", "acc-a", "apple::acc-a::com.alpha"),
         AuditSavedCountRequest{.query = {.platform = StorePlatform::apple, .appId = "com.alpha", .since = cutoff},
                                .accountId = "acc-a"}},
        {"an app of the other store", filtered("google", all, "apple::acc-a::com.alpha"), std::nullopt},
        {"an app of another account", filtered(all, "acc-b", "apple::acc-a::com.alpha"), std::nullopt},
        {"a store that does not exist", filtered("windows", all, all), std::nullopt},
        {"an app value without its parts", filtered(all, all, "com.alpha"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(savedCountRequest(c.filters, cutoff), c.expected);
    }
}

TEST(ChangeHistoryRules, TalliedEntriesCountForTheAccountTheListWouldShowThemUnder)
{
    AuditLookupSources sources;
    // The first entity's account is padded with spaces; the second entity is never reached.
    sources.entities = {{.id = "app|1", .connectionId = " acc-b "}, {.id = "app|1", .connectionId = "acc-c"}};
    const AuditLookup lookup(sources);
    const std::vector<AuditLogTally> tallies{
        {.connectionId = "acc-a", .firstEntityId = "app|1", .count = 5},
        {.connectionId = " acc-a ", .firstEntityId = "other", .count = 1},
        {.connectionId = std::nullopt, .firstEntityId = "app|1", .count = 7},
        {.connectionId = "  ", .firstEntityId = "gone", .count = 2},
    };
    // Its own account first, trimmed; else the first catalogue product of its first row's id.
    EXPECT_EQ(savedEntryCount(tallies, std::nullopt, lookup), 15U);
    // Worked: 5 + 1, the second tally's padded " acc-a " trimmed to match.
    EXPECT_EQ(savedEntryCount(tallies, std::string("acc-a"), lookup), 6U);
    // The tally without an account goes to the first entity of "app|1", trimmed to "acc-b"; the
    // acc-a tally of "app|1" keeps its own account.
    EXPECT_EQ(savedEntryCount(tallies, std::string("acc-b"), lookup), 7U);
    EXPECT_EQ(savedEntryCount(tallies, std::string("acc-c"), lookup), 0U);
    // The blank account over the unknown entity "gone" counts for the unknown account.
    EXPECT_EQ(savedEntryCount(tallies, std::string(""), lookup), 2U);
}

TEST(ChangeHistoryRules, EntriesWithoutRowsAreNotListedAndEmptySummariesCountTheirRows)
{
    // Tokyo is nine hours ahead of UTC, so 01:15 UTC reads as 10:15 local on the same day.
    const ScopedTimeZone zone("Asia/Tokyo");
    AuditLogEntry unnamed = entry("e", DateTime::utc(2025, 3, 31, 1, 15), {row("USA", 1, 2), row("DEU", 1, 2)});
    unnamed.summary.clear();
    const std::vector<AuditEntryViewModel> models
        = auditEntryViewModels({entry("empty", {}, {}), unnamed}, AuditLookup(), "en-US", &keyWithCount);
    ASSERT_EQ(models.size(), 1U);
    // The cleared summary becomes the count of the entry's two lines.
    EXPECT_EQ(models.front().summary, "feature_ux.pricing_editor.audit_price_changes:2");
    // The empty lookup has no connection label, so the id is shown.
    EXPECT_EQ(models.front().accountLabel, "acc-a");
    EXPECT_EQ(models.front().dateText, "Mar 31, 2025, 10:15");  // local time, in the locale's order
    // Its lines by name: a search finds them by code and by name.
    EXPECT_NE(models.front().searchText.find("apple com.alpha com.alpha acc-a app|1 deu usa germany united states"),
              std::string::npos);
}

// The dashboard lists entries by the same line as the history, without building their view.
TEST(ChangeHistoryRules, AnEntrysLineIsItsSummaryElseTheCountOfItsWrittenLines)
{
    // A left-out line with zero prices; the unnamed case shows it is not counted.
    AuditLogChange leftOut = row("BRA", 0, 0);
    leftOut.outcome = WriteLineOutcome{.state = WriteLineState::leftOut};
    struct Case {
        const char* name;
        std::string summary;
        std::vector<AuditLogChange> changes;
        std::string line;
    };
    // Summary text wins; without it the written lines are counted, and an entry without lines
    // still gets a count of 0 here.
    for (const Case& c : {Case{"named", "Updated prices", {row("USA", 1, 2)}, "Updated prices"},
                          Case{"unnamed",
                               "",
                               {row("USA", 1, 2), row("DEU", 1, 2), leftOut},
                               "feature_ux.pricing_editor.audit_price_changes:2"},
                          Case{"without lines", "", {}, "feature_ux.pricing_editor.audit_price_changes:0"}}) {
        SCOPED_TRACE(c.name);
        AuditLogEntry value = entry("e", DateTime::utc(2025, 3, 31), c.changes);
        value.summary = c.summary;
        EXPECT_EQ(auditEntrySummary(value, &keyWithCount), c.line);
    }
}

TEST(ChangeHistoryRules, ARowsTerritoryIsNamedInTheUsersLanguageByItsCode)
{
    AuditLookupSources sources;
    // The lookup's English names are present, yet the expected names follow the locale.
    sources.territoryNames = {{"ITA", "Italy"}, {"USA", "United States"}};
    const AuditLookup lookup(sources);
    const auto named = [](std::string code, std::optional<std::string> stored) {
        AuditLogChange change = row(code, 1, 2);
        change.countryName = std::move(stored);
        return change;
    };
    struct Case {
        AuditLogChange change;
        std::string locale;
        std::string name;
    };
    // Codes are read in any case and in two or three letters. A stored name is used only when the
    // language names nothing, and a code is shown as is when neither names it.
    const std::vector<Case> cases{
        // Google Play rows carry alpha-2 codes.
        {named("IT", std::nullopt), "en-US", "Italy"},
        {named("IT", std::nullopt), "de-DE", "Italien"},
        {named("it", std::nullopt), "ja-JP", "イタリア"},
        // The store's English name stored with the row does not outrank the language.
        {named("USA", "United States"), "de-DE", "Vereinigte Staaten"},
        {named("ZZZ", "Nowhere"), "de-DE", "Nowhere"},
        {named("ZZZ", std::nullopt), "en-US", "ZZZ"},
    };
    for (const Case& c : cases) {
        // Sets the shared format locale that countryNameFor reads.
        setFormatLocale(c.locale);
        EXPECT_EQ(lookup.countryNameFor(c.change), c.name) << c.change.countryCode << " " << c.locale;
    }
    // Put back so later tests see the en-US locale they expect.
    setFormatLocale("en-US");
}

TEST(ChangeHistoryRules, RegionsLeftOutOfAWriteAreNamedNotListedAsChanges)
{
    AuditLogChange leftOut = row("BRA", 0, 0);
    leftOut.countryName = "Brazil";
    leftOut.outcome = WriteLineOutcome{.state = WriteLineState::leftOut};
    // One written line and one region left out, with the summary cleared to count lines.
    AuditLogEntry written = entry("e", DateTime::utc(2025, 3, 31, 1, 15), {row("USA", 1, 2), leftOut});
    written.summary.clear();
    const AuditEntryViewModel shown = model(written);
    // The left-out line is gone from the view's changes.
    EXPECT_EQ(shown.entry.changes, std::vector<AuditLogChange>{row("USA", 1, 2)});
    EXPECT_EQ(shown.leftOutNames, std::vector<std::string>{"Brazil"});
    // Counted from the one written line only.
    EXPECT_EQ(shown.summary, "feature_ux.pricing_editor.audit_price_changes:1");

    // Brazil's price did not change in that write: a later change of Brazil has no earlier one.
    const AuditEntryViewModel later = model(entry("f", DateTime::utc(2025, 4, 2), {row("BRA", 1, 2)}));
    // The list holds the raw entry with its left-out BRA line and shares the later entry's
    // account, so only the left-out state can keep it from matching.
    EXPECT_EQ(previousChangeDateFor(later.entry.changes.front(), later,
                                    {AuditEntryViewModel{.entry = written, .accountId = later.accountId}}),
              std::nullopt);
}

// Prices of 0 and the left-out state; the lines' kind and count tests expect it to be ignored.
AuditLogChange leftOutRow(std::string code)
{
    AuditLogChange change = row(std::move(code), 0, 0);
    change.outcome = WriteLineOutcome{.state = WriteLineState::leftOut};
    return change;
}

// A list reads as the user reads: each territory by its name in the user's language (the English
// one from the same source as every other language's), the lines and the regions left out in
// that language's alphabetical order, and the product the entry wrote by its name.
TEST(ChangeHistoryRules, AnEntryNamesItsProductAndItsTerritoriesInTheUsersLanguageAndOrder)
{
    // Entity id matches row's default "app|1", so the entry finds its product's name.
    PricingEntity pro;
    pro.id = "app|1";
    pro.name = "Pro yearly";
    AuditLookupSources sources;
    sources.entities = {pro};
    // The list's own English names lose to the language's.
    sources.territoryNames = {{"ATG", "Antigua and Barbuda"}, {"KOR", "Republic of Korea"}};
    const AuditLookup lookup(sources);
    const AuditLogEntry value = entry("e", DateTime::utc(2025, 3, 31),
                                      {row("USA", 1, 2), row("DEU", 1, 2), row("AUT", 1, 2), row("ATG", 1, 2),
                                       row("KOR", 1, 2), leftOutRow("ITA"), leftOutRow("BRA")});
    struct Case {
        std::string locale;
        std::vector<std::string> names;
        std::vector<std::string> codes;
        std::vector<std::string> leftOut;
    };
    // Codes follow the names' order in each locale: German sorts "Ö" with "O" between
    // "Deutschland" and "Südkorea", Swedish puts "Österrike" last.
    const std::vector<Case> cases{
        {"en-US",
         {"Antigua & Barbuda", "Austria", "Germany", "South Korea", "United States"},
         {"ATG", "AUT", "DEU", "KOR", "USA"},
         {"Brazil", "Italy"}},
        {"de-DE",
         {"Antigua und Barbuda", "Deutschland", "\u00D6sterreich", "S\u00FCdkorea", "Vereinigte Staaten"},
         {"ATG", "DEU", "AUT", "KOR", "USA"},
         {"Brasilien", "Italien"}},
        // Swedish sorts "Ö" after "Z".
        {"sv-SE",
         {"Antigua och Barbuda", "Sydkorea", "Tyskland", "USA", "\u00D6sterrike"},
         {"ATG", "KOR", "DEU", "USA", "AUT"},
         {"Brasilien", "Italien"}},
        // Arabic reads "أ" as "ا": ألمانيا, النمسا, الولايات المتحدة, أنتيغوا وبربودا, كوريا الجنوبية.
        {"ar-SA",
         {"\u0623\u0644\u0645\u0627\u0646\u064A\u0627", "\u0627\u0644\u0646\u0645\u0633\u0627",
          "\u0627\u0644\u0648\u0644\u0627\u064A\u0627\u062A \u0627\u0644\u0645\u062A\u062D\u062F\u0629",
          "\u0623\u0646\u062A\u064A\u063A\u0648\u0627 \u0648\u0628\u0631\u0628\u0648\u062F\u0627",
          "\u0643\u0648\u0631\u064A\u0627 \u0627\u0644\u062C\u0646\u0648\u0628\u064A\u0629"},
         {"DEU", "AUT", "USA", "ATG", "KOR"},
         {"\u0627\u0644\u0628\u0631\u0627\u0632\u064A\u0644", "\u0625\u064A\u0637\u0627\u0644\u064A\u0627"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // The locale goes to the call directly; the shared format locale is not changed.
        const AuditEntryViewModel shown = auditEntryViewModel(value, lookup, c.locale, &keyWithCount);
        EXPECT_EQ(shown.territoryNames, c.names);
        std::vector<std::string> codes;
        for (const AuditLogChange& change : shown.entry.changes) {
            codes.push_back(change.countryCode);
        }
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(shown.leftOutNames, c.leftOut);
        EXPECT_EQ(shown.productName, "Pro yearly");
    }
}

// Translator stub that appends " name=value" for each argument in the map's sorted order, so
// nested summaries show their parts.
std::string keyWithArguments(const std::string& key, const std::map<std::string, std::string>& args)
{
    std::string text = key;
    for (const auto& [name, value] : args) {
        text += " " + name + "=" + value;
    }
    return text;
}

// A write that put earlier prices back says so wherever it is listed, not only in its lines'
// strategy: it would otherwise read as one more applied change.
TEST(ChangeHistoryRules, ARevertOrARollbackSaysSoWhereItIsListed)
{
    // A row whose index name is the stored text of a key, as a revert or rollback stores its
    // button's label.
    const auto labelled = [](std::string code, const char* key) {
        AuditLogChange change = row(std::move(code), 1, 2);
        change.indexName = storedUserText({.key = key, .args = {}});
        return change;
    };
    // What two counted lines read as through keyWithArguments.
    const std::string count = "feature_ux.pricing_editor.audit_price_changes count=2";
    const std::string revertSummary
        = storedUserText({.key = "feature_ux.pricing_editor.revert_success", .args = {{"count", "2"}}});
    struct Case {
        const char* name;
        std::vector<AuditLogChange> lines;
        std::string summary;
        AuditEntryKind kind;
        std::string line;
    };
    // Lines all labelled rollback or revert make that kind, and its summary wraps the line count;
    // a left-out line changes neither kind nor count. A stored revert summary names the kind
    // itself, and a mix of rollback and plain lines is a change.
    const std::vector<Case> cases{
        {"a computed change", {labelled("USA", "ppp_global"), row("DEU", 1, 2)}, "", AuditEntryKind::change, count},
        {"a rollback",
         {labelled("USA", "pricing.rollback_selected"), labelled("DEU", "pricing.rollback_selected")},
         "",
         AuditEntryKind::rollback,
         "feature_ux.audit.kinds.rollback summary=" + count},
        {"a rollback with a region left out",
         {labelled("USA", "pricing.rollback_selected"), labelled("DEU", "pricing.rollback_selected"),
          leftOutRow("BRA")},
         "",
         AuditEntryKind::rollback,
         "feature_ux.audit.kinds.rollback summary=" + count},
        {"the editor's revert",
         {labelled("USA", "pricing.revert_selected"), labelled("DEU", "pricing.revert_selected")},
         "",
         AuditEntryKind::revert,
         "feature_ux.audit.kinds.revert summary=" + count},
        {"bulk pricing's revert",
         {labelled("USA", "bulk_pricing.history.reverted"), labelled("DEU", "bulk_pricing.history.reverted")},
         "",
         AuditEntryKind::revert,
         "feature_ux.audit.kinds.revert summary=" + count},
        {"an App Store revert, which names itself",
         {row("USA", 2, 1), row("DEU", 2, 1)},
         revertSummary,
         AuditEntryKind::revert,
         "feature_ux.pricing_editor.revert_success count=2"},
        {"lines of a rollback and of a change",
         {labelled("USA", "pricing.rollback_selected"), row("DEU", 1, 2)},
         "",
         AuditEntryKind::change,
         count},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AuditLogEntry value = entry("e", DateTime::utc(2025, 3, 31), c.lines);
        value.summary = c.summary;
        EXPECT_EQ(auditEntryKind(value), c.kind);
        EXPECT_EQ(auditEntrySummary(value, &keyWithArguments), c.line);
        // The view model's kind agrees with auditEntryKind.
        EXPECT_EQ(auditEntryViewModel(value, AuditLookup(), "en-US", &keyWithArguments).kind, c.kind);
    }
    // Google Play's rollback and bulk revert name their kind in their summary too, their lines no
    // strategy; taken whole, they say so in a rollback's words.
    for (const auto& [key, kind] :
         {std::pair("feature_ux.pricing_editor.google_revert_success", AuditEntryKind::rollback),
          std::pair("feature_ux.pricing_editor.revert_success", AuditEntryKind::revert)}) {
        SCOPED_TRACE(key);
        // Plain lines with no strategy label; only the summary names the kind.
        AuditLogEntry value = entry("e", DateTime::utc(2025, 3, 31), {row("USA", 2, 1), row("DEU", 2, 1)});
        // On this platform the revert summary key still makes a revert, as the loop's second pair
        // expects.
        value.platform = StorePlatform::google;
        // Stored without arguments; the expected count of 2 comes from the entry's two lines.
        value.summary = storedUserText({.key = key, .args = {}});
        EXPECT_EQ(auditEntryKind(value), kind);
        EXPECT_EQ(auditEntrySummary(value, &keyWithArguments),
                  "feature_ux.pricing_editor.google_revert_success count=2");
    }
}

}  // namespace
}  // namespace ferrolin
