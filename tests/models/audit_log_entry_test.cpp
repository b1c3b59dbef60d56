/*
 * Pins the stored forms of audit log models: the AuditEntryStatus name table and its lenient
 * reader, the JSON of AuditLogEntry and AuditLogChange, and the text form of an entry. The JSON
 * writers emit every key in a fixed order and write absent optionals as null instead of leaving
 * them out, so stored documents always keep one shape. fullChange supplies a change with its
 * optionals filled, and tests blank out what they need.
 */
#include "models/audit_log_entry.h"

#include <gtest/gtest.h>

#include "../support/core_test_support.h"
#include "foundation/json.h"
#include "models/audit_log_change_json.h"
#include "models/audit_log_entry_json.h"

namespace ferrolin {
namespace {

// The outcome is a refused write with a reason code; the JSON flattens it into separate outcome
// and reasonCode keys.
AuditLogChange fullChange()
{
    return {.countryCode = "FRA",
            .entityId = "com.a|subscription|1",
            .oldPrice = 4.99,
            .newPrice = 5.0,
            .countryName = "France",
            .currencyCode = "EUR",
            .indexName = "ppp",
            .basePriceUsd = 4.99,
            .multiplier = 0.8,
            .outcome = WriteLineOutcome{.state = WriteLineState::refused, .reasonCode = "price_point_missing"},
            .created = true,
            .planType = "MONTHLY"};
}

TEST(AuditEntryStatus, NamesRoundTripAndUnknownStoredNamesReadDone)
{
    for (const auto& [value, text] : kAuditEntryStatusNames) {
        SCOPED_TRACE(text);
        EXPECT_EQ(name(value), text);
        // Reading back each stored name gives the same value, so the table and the reader agree.
        EXPECT_EQ(auditEntryStatusFromStored(std::string(text)), value);
    }
    // An absent stored status, or one not in the table such as running, reads as done instead of
    // failing.
    EXPECT_EQ(auditEntryStatusFromStored(std::nullopt), AuditEntryStatus::done);
    EXPECT_EQ(auditEntryStatusFromStored("running"), AuditEntryStatus::done);
}

TEST(AuditLogEntry, JsonWritesAbsentValuesAsNullAndTimeAsHeld)
{
    const AuditLogEntry entry{.id = "a1",
                              .platform = StorePlatform::google,
                              .appId = "com.g",
                              .timestamp = DateTime::local(2025, 3, 1, 10, 15, 30, 123),
                              .summary = "Updated",
                              .connectionId = std::nullopt,
                              .changes = {},
                              .success = true,
                              .preserveCurrentPrices = std::nullopt,
                              .automationRuleId = std::nullopt,
                              .automationRunId = std::nullopt,
                              .changeSetId = std::nullopt};

    // status and introductoryOffers are not set in the initialiser yet are still written, as done
    // and false, which fixes their defaults.
    EXPECT_EQ(compactText(auditLogEntryToJson(entry)),
              R"({"id":"a1","platform":"google","appId":"com.g",)"
              R"("timestamp":"2025-03-01T10:15:30.123","summary":"Updated","connectionId":null,)"
              R"("changes":[],"success":true,"preserveCurrentPrices":null,)"
              R"("automationRuleId":null,"automationRunId":null,"changeSetId":null,"status":"done",)"
              R"("introductoryOffers":false})");
}

TEST(AuditLogChange, JsonWritesEveryKeyInOrder)
{
    AuditLogChange sparse = fullChange();
    sparse.countryName = std::nullopt;
    sparse.multiplier = std::nullopt;

    // note and settledAt are never set in fullChange, yet both still appear as null. newPrice 5.0
    // keeps its decimal point in the output.
    EXPECT_EQ(compactText(auditLogChangeToJson(sparse)),
              R"({"countryCode":"FRA","entityId":"com.a|subscription|1","oldPrice":4.99,)"
              R"("newPrice":5.0,"countryName":null,"currencyCode":"EUR","indexName":"ppp",)"
              R"("basePriceUsd":4.99,"multiplier":null,"outcome":"refused",)"
              R"("reasonCode":"price_point_missing","note":null,"created":true,"planType":"MONTHLY",)"
              R"("settledAt":null})");
}

TEST(AuditLogEntry, TextFormNamesEveryField)
{
    const AuditLogEntry entry{.id = "a1",
                              .platform = StorePlatform::apple,
                              .appId = "com.a",
                              .timestamp = DateTime::utc(2025, 1, 2),
                              .summary = "s",
                              .connectionId = "acc1",
                              .changes = {},
                              .success = false,
                              .preserveCurrentPrices = true,
                              .automationRuleId = std::nullopt,
                              .automationRunId = std::nullopt,
                              .changeSetId = "set",
                              .status = AuditEntryStatus::outcomeUnknown};

    // The UTC timestamp prints with milliseconds and a Z. outcomeUnknown prints by its stored
    // name, outcome_unknown, after the type prefix.
    EXPECT_EQ(describe(entry),
              "AuditLogEntry(id: a1, platform: StorePlatform.apple, appId: com.a, "
              "timestamp: 2025-01-02T00:00:00.000Z, summary: s, connectionId: acc1, changes: [], "
              "success: false, preserveCurrentPrices: true, automationRuleId: null, "
              "automationRunId: null, changeSetId: set, status: AuditEntryStatus.outcome_unknown, "
              "introductoryOffers: false)");
}

}  // namespace
}  // namespace ferrolin
