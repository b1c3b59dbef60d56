#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logic/change_history/audit_entry_view_model.h"
#include "logic/message_translator.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "models/custom_strategy.h"
#include "models/stored_user_text.h"

namespace ferrolin {
namespace {

std::optional<std::string> strategyInWords(const std::string& stored)
{
    AuditLogExportRow row;
    row.indexName = stored;
    return withStoredTextsInWords({row}, &untranslatedMessage).at(0).indexName;
}

// A custom strategy named like a stored text shows its name in the history, whether the line was
// written now or by an older version that stored every name as typed; the labels the program
// stores for a line still read in the words of the moment.
TEST(AuditStrategyText, TypedNamesShowAsTypedAndTheProgramsLabelsTranslate)
{
    const std::string diskFull = R"({"key":"app.start_failed_disk_full"})";
    const std::string likePpp = R"({"key":"ppp_global"})";
    const std::vector<CustomStrategy> custom{{.id = "s1", .name = diskFull, .factors = {}},
                                             {.id = "s2", .name = likePpp, .factors = {}},
                                             {.id = "s3", .name = "Southern markets", .factors = {}}};
    struct Case {
        const char* name;
        std::string stored;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"typed name like another text", storedStrategyLabel("custom:s1", custom), diskFull},
        {"typed name like a strategy's label", storedStrategyLabel("custom:s2", custom), likePpp},
        {"typed name", storedStrategyLabel("custom:s3", custom), "Southern markets"},
        {"older line with a typed name like another text", diskFull, diskFull},
        {"older line with a typed name and arguments", R"({"key":"ppp_global","args":{"n":"1"}})",
         R"({"key":"ppp_global","args":{"n":"1"}})"},
        {"older line in words", "PPP グローバル", "PPP グローバル"},
        {"standard strategy", storedStrategyLabel("bigmac", custom), "bigmac_index"},
        {"deleted strategy", storedStrategyLabel("custom:gone", custom), "strategies.unavailable_strategy"},
        // Older reverts and rollbacks stored the labels of the buttons that started them: no
        // strategy made their prices, and no button label stands for one.
        {"older revert", storedUserText({.key = "pricing.revert_selected", .args = {}}), ""},
        {"older bulk revert", storedUserText({.key = "bulk_pricing.history.reverted", .args = {}}), ""},
        {"older rollback", storedUserText({.key = "pricing.rollback_selected", .args = {}}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(strategyInWords(c.stored), c.shown);
    }
}

// Summaries are the program's own: every stored key of one still reads in words where the store
// took every line; a revert's names the entry's kind, and its title comes from its lines.
TEST(AuditStrategyText, StoredSummariesStillTranslate)
{
    AuditLogEntry entry;
    entry.success = true;
    entry.changes.resize(2);
    entry.changes[0].countryCode = "FRA";
    entry.changes[1].countryCode = "DEU";
    entry.summary = storedUserText({.key = "feature_ux.pricing_editor.revert_success", .args = {{"count", "2"}}});
    EXPECT_EQ(auditEntrySummary(entry, &untranslatedMessage), "feature_ux.pricing_editor.revert_success");
    entry.summary = "Updated prices";
    EXPECT_EQ(auditEntrySummary(entry, &untranslatedMessage), "Updated prices");
    // A stored sentence never stands for an outcome it does not tell.
    entry.changes[1].outcome = WriteLineOutcome{.state = WriteLineState::unknown};
    EXPECT_EQ(auditEntrySummary(entry, &untranslatedMessage),
              "write_outcome.states.written \u00b7 write_outcome.states.unknown");
}

}  // namespace
}  // namespace ferrolin
