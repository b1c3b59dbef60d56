/*
 * Records three store writes while the texts are Japanese, then switches to the fallback locale
 * and reads each entry back. The test shows that an entry keeps what happened (its change count, a
 * failure's key and arguments, the strategy) rather than finished words, so its summary and export
 * rows come out in English. It also shows that words kept as text stay as they were stored: a
 * custom strategy's name, an older entry's summary sentence, and a change line's strategy label.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/audit_lookup.h"
#include "logic/change_history/store_write_audit.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "models/custom_strategy.h"
#include "models/pricing_models.h"
#include "models/stored_user_text.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

TerritoryPricing written(std::string iso3, double oldPrice, double newPrice)
{
    TerritoryPricing row;
    row.countryCode = iso3;
    // The code is copied into countryCode before it is moved into iso3Code; in the other order
    // countryCode would get the moved-from string.
    row.iso3Code = std::move(iso3);
    row.currencyCode = "EUR";
    row.newPricePoint = ApplePricePoint{.id = "new", .customerPrice = newPrice};
    row.oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = oldPrice};
    return row;
}

// History written in Japanese and read after a switch to English: the entry stored what
// happened (its count, the failure, the strategy) and reads in English; words an older entry or
// the user stored stay as stored.
TEST(HistoryWordsAfterASwitch, AWriteRecordedInJapaneseReadsInEnglish)
{
    test::ShippedTexts texts;
    const Localization& localization = texts.localization();
    ASSERT_TRUE(texts.setLocale(QStringLiteral("ja-JP")));
    const PricingEntity product{.id = "com.acme|subscription|6450002",
                                .name = "Pro Monthly",
                                .type = EntityType::subscription,
                                .platform = StorePlatform::apple,
                                .connectionId = "c1"};
    // The custom strategy's name is text the user typed, so it is expected to come back unchanged
    // in every locale.
    const std::vector<CustomStrategy> custom{{.id = "s1", .name = "南の市場", .factors = {}}};
    // A revert's summary, stored as its key and count.
    const UserText failure{.key = "feature_ux.pricing_editor.revert_success", .args = {{"count", "2"}}};
    // Each case is one store write. A summary marks a failed write, and customName says the export
    // should show the user's name instead of a translated label.
    struct Case {
        const char* name;
        std::string strategy;  // as the writer stores it
        std::optional<std::string> summary;
        LocalizationKeys englishStrategy;  // none for a custom strategy's name
        bool customName;
    };
    const std::vector<Case> cases{
        {"count", storedStrategyLabel("ppp", custom), std::nullopt, LocalizationKeys::pppGlobal, false},
        {"failure", storedStrategyLabel("bigmac", custom), storedUserText(failure), LocalizationKeys::bigmacIndex,
         false},
        {"custom strategy", storedStrategyLabel("custom:s1", custom), std::nullopt, LocalizationKeys::pppGlobal, true},
    };
    std::vector<AuditLogEntry> entries;
    std::vector<QString> japanese;
    for (const Case& c : cases) {
        // A write succeeds exactly when it has no summary. The minute is taken from
        // entries.size(), so the three entries are stamped 12:00, 12:01 and 12:02.
        const std::optional<AuditLogEntry> entry
            = buildStoreWriteAuditEntry({.entity = product,
                                         .strategyLabel = c.strategy,
                                         .success = !c.summary,
                                         .summary = c.summary,
                                         .now = DateTime::utc(2026, 3, 1, 12, static_cast<int>(entries.size()))},
                                        {written("FRA", 1.99, 2.49), written("DEU", 1.99, 2.29)});
        ASSERT_TRUE(entry);
        entries.push_back(*entry);
        // Each entry's Japanese reading is kept so it can be compared after the switch, which
        // shows the summary is produced at read time.
        japanese.push_back(QString::fromStdString(auditEntrySummary(*entry, localization.messageTranslator())));
    }

    // The English translator is taken only after the locale changes; one taken before the switch
    // would still read Japanese.
    ASSERT_TRUE(texts.setLocale(Localization::fallbackLocale()));
    const MessageTranslator english = localization.messageTranslator();
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.name);
        const AuditLogEntry& entry = entries[index];
        const QString summary = QString::fromStdString(auditEntrySummary(entry, english));
        // The failing write should read as its stored key and count. The other two should read as
        // the price-changes text with count 2, one change for each of the two territories written.
        EXPECT_EQ(summary,
                  c.summary ? localization.trText(failure)
                            : localization.tr(LocalizationKeys::featureUxPricingAuditPriceChanges,
                                              {{QStringLiteral("count"), QStringLiteral("2")}}));
        // The English and Japanese readings must differ, so a summary frozen at write time would
        // fail here.
        EXPECT_NE(summary, japanese[index]);
        const AuditEntryViewModel shown = auditEntryViewModel(entry, AuditLookup{}, "en-US", english);
        const std::vector<AuditLogExportRow> rows
            = withStoredTextsInWords(toExportRows(AuditLookup{}, {shown}, {shown}), english);
        // Each entry holds two changed territories, FRA and DEU, so each should give two export
        // rows.
        ASSERT_EQ(rows.size(), 2U);
        for (const AuditLogExportRow& row : rows) {
            // Built-in strategies are expected under their English label, while the custom one
            // keeps "南の市場".
            EXPECT_EQ(row.indexName, c.customName ? "南の市場" : localization.tr(c.englishStrategy).toStdString());
        }
    }

    // An entry stored with its sentence and a line stored with its strategy's words keep them.
    AuditLogEntry old = entries[0];
    // A summary stored as a plain sentence has no key to translate, so it should be returned
    // exactly as stored.
    old.summary = "価格を手動で更新しました";
    old.changes[0].indexName = "PPP グローバル";
    EXPECT_EQ(auditEntrySummary(old, english), old.summary);
    const AuditEntryViewModel shownOld = auditEntryViewModel(old, AuditLookup{}, "en-US", english);
    // Its rows are listed by territory name: Germany's, stored first by code, holds the words.
    const std::vector<AuditLogExportRow> oldRows
        = withStoredTextsInWords(toExportRows(AuditLookup{}, {shownOld}, {shownOld}), english);
    // The row is looked up by code because the rows are ordered by territory name rather than by
    // the order they were stored in.
    const auto germany = std::ranges::find(oldRows, std::string("DEU"), &AuditLogExportRow::countryCode);
    ASSERT_NE(germany, oldRows.end());
    EXPECT_EQ(germany->indexName, "PPP グローバル");
}

}  // namespace
}  // namespace ferrolin
