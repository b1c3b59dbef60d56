/*
 * Holds the LocalizationKeys table, the English translation file and the program's sources to one
 * another. expectedKeys joins the dotted key of every enum value with the literal keys and the
 * code-text keys, each with the named arguments it takes. The tests require that those keys are
 * unique and that none is both a text and a group. The English file must hold exactly those keys,
 * with non-blank texts and exactly those placeholders, and every enum key must be named somewhere
 * in the sources. The static tables are built once on first use and shared by all tests.
 */
#include "utils/localization_keys.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "foundation/text.h"
#include "logic/code_texts.h"
#include "logic/pricing_strategies/store_product_words.h"
#include "translation_texts.h"

namespace ferrolin {
namespace {

// Keys that screens and services translate by their literal text, with their arguments.
const std::map<std::string, std::set<std::string>>& literalKeys()
{
    // Each entry maps a dotted key to the placeholder names its English text must use, and an
    // empty set means the text takes none. None of these may also be an enum key, since
    // expectedKeys flags such an overlap as a duplicate.
    static const std::map<std::string, std::set<std::string>> keys{
        {"feature_ux.dashboard.sync_failure.title", {"account"}},
        {"feature_ux.dashboard.sync_failure.description", {}},
        {"feature_ux.dashboard.never_synced.title", {"account"}},
        {"feature_ux.dashboard.never_synced.description", {}},
        {"feature_ux.dashboard.stale_sync.title", {"hours"}},
        {"feature_ux.dashboard.stale_sync.description", {}},
        {"feature_ux.dashboard.partial_sync.title", {}},
        {"feature_ux.dashboard.partial_sync.description", {"count"}},
        {"feature_ux.dashboard.draft.title", {}},
        {"feature_ux.dashboard.draft.description", {}},
        {"feature_ux.dashboard.orphan_draft.title", {"product"}},
        {"feature_ux.dashboard.orphan_draft.description", {}},
        {"feature_ux.dashboard.upcoming.title", {"product"}},
        {"feature_ux.dashboard.upcoming.description", {"count"}},
        {"feature_ux.dashboard.operations.title", {}},
        {"feature_ux.dashboard.operations.description", {"count"}},
        {"feature_ux.dashboard.competitor_change.title", {}},
        {"feature_ux.dashboard.competitor_change.description", {}},
        {"feature_ux.dashboard.competitor_stale.title", {}},
        {"feature_ux.dashboard.competitor_stale.description", {}},
        {"feature_ux.dashboard.competitor_health.title", {}},
        {"feature_ux.dashboard.competitor_health.description", {}},
        {"feature_ux.preview.hero_title", {}},
        {"feature_ux.preview.recalculation", {}},
        {"feature_ux.preview.us_base_price", {}},
        {"feature_ux.preview.official_points", {}},
        {"feature_ux.preview.pricing_rules", {}},
        {"feature_ux.preview.strategy", {}},
        {"feature_ux.preview.price_ending", {}},
        {"feature_ux.preview.previous_price", {}},
        {"feature_ux.preview.next_price", {}},
        {"feature_ux.pricing_editor.pricing_change", {}},
        {"feature_ux.pricing_editor.apply_completed", {}},
        {"feature_ux.settings_updates.current_version", {"version"}},
        {"feature_ux.settings_updates.available", {"version"}},
        {"draft.restored", {}},
        {"bulk_pricing.errors.product_not_matched", {}},
        {"bulk_pricing.errors.base_price_not_positive", {}},
        {"bulk_pricing.errors.us_ladder_unavailable", {}},
        {"bulk_pricing.errors.no_matching_price_point", {}},
        {"bulk_pricing.errors.custom_strategy_not_found", {}},
        {"bulk_pricing.progress.preview_ready", {}},
        {"bulk_pricing.progress.updating", {"name"}},
        {"bulk_pricing.progress.queued", {"count"}},
        {"bulk_pricing.progress.updated", {"count"}},
        {"bulk_pricing.progress.partly_failed", {"updated", "failed"}},
        {"bulk_pricing.progress.history_not_saved", {"count"}},
        {"bulk_pricing.preview.us_base", {"price"}},
        {"bulk_pricing.preview.us_base_to_tier", {"price", "tier"}},
        {"bulk_pricing.preview.row_error", {"row", "product", "message"}},
        {"connections.import_several_primaries", {}},
        {"strategies.unavailable_strategy", {}},
        {"bulk_pricing.dialogs.revert_title", {"product"}},
        {"bulk_pricing.dialogs.revert_body", {}},
        {"bulk_pricing.dialogs.revert_body_google", {}},
        {"bulk_pricing.subtitles.earlier_prices_restorable", {}},
        {"bulk_pricing.dialogs.revert_confirm", {}},
        {"bulk_pricing.dialogs.revert_keep", {}},
        {"feature_ux.pricing_editor.updating_territory", {"territory"}},
        {"pricing.rollback_confirm_title", {"count"}},
        {"pricing.rollback_confirm_body", {"regions"}},
        {"pricing.rollback_region_done", {}},
        {"pricing.rollback_region_failed", {}},
        {"pricing.search_price_points", {}},
        {"common.primary", {}},
        {"connections.set_primary", {}},
        {"disconnect", {}},
        {"custom_strategy", {"name"}},
        // The price computation's row messages.
        {"missing_iso_mapping", {}},
        {"ppp_index_missing", {}},
        {"no_custom_factor_set", {"iso3"}},
        {"official_ladder_missing", {}},
        {"exchange_rate_missing", {"targetCurrency"}},
    };
    return keys;
}

// The same, with the texts of the codes that screens are handed (logic/code_texts.h).
const std::map<std::string, std::set<std::string>>& literalAndCodeKeys()
{
    // Built once, on first use, by an immediately called lambda.
    static const std::map<std::string, std::set<std::string>> keys = [] {
        std::map<std::string, std::set<std::string>> all = literalKeys();
        // Holds the dotted keys of every enum value, so a code text that already has a
        // LocalizationKeys value is not added a second time as a literal key.
        std::set<std::string_view> valueKeys;
        for (const LocalizationKeys key : allLocalizationKeys()) {
            valueKeys.insert(dottedKey(key));
        }
        // Only keys without an enum value are added, each with no arguments; emplace leaves a key
        // already present from literalKeys as it was.
        const auto add = [&](std::string_view key) {
            if (!valueKeys.contains(key)) {
                all.emplace(std::string(key), std::set<std::string>{});
            }
        };
        for (const CodeText& error : kErrorCodeTexts) {
            add(error.textKey);
        }
        add(kUnknownErrorTextKey);
        for (const auto& [code, name] : kPricingRiskCodeNames) {
            add(riskCodeTitleKey(code));
        }
        for (const auto& [type, name] : kEntityTypeNames) {
            // Each entity type has a product-kind label for each store, so both platforms are
            // added.
            for (const StorePlatform platform : {StorePlatform::apple, StorePlatform::google}) {
                add(productKindLabelKey(type, platform));
            }
        }
        return all;
    }();
    return keys;
}

// The named arguments each value's text takes; every other value takes none.
const std::map<LocalizationKeys, std::set<std::string>>& valueArguments()
{
    // UseExactlyTheNamedArguments compares each English text's placeholders with the set given
    // here, so a placeholder added to a text must also be added here.
    static const std::map<LocalizationKeys, std::set<std::string>> arguments{
        {LocalizationKeys::appDetailVisibleProducts, {"count"}},
        {LocalizationKeys::strategiesCountriesCount, {"count"}},
        {LocalizationKeys::strategiesStrategiesCount, {"count"}},
        {LocalizationKeys::legalEffectiveDate, {"date"}},
        {LocalizationKeys::featureUxCompetitorStrategyCreatedSkipped, {"count"}},
        {LocalizationKeys::strategiesImportedFactors, {"imported", "skipped"}},
        {LocalizationKeys::strategiesSaveFailed, {"error"}},
        {LocalizationKeys::strategiesTemplateImportFailed, {"error"}},
        {LocalizationKeys::strategiesTemplateInvalidRow, {"row"}},
        {LocalizationKeys::strategiesTemplateNameTooLong, {"row"}},
        {LocalizationKeys::strategiesTemplateTooManyColumns, {"row"}},
        {LocalizationKeys::connectionsImportLabelTooLong, {"row"}},
        {LocalizationKeys::strategiesTemplateSaveFailed, {"error"}},
        {LocalizationKeys::strategiesTemplateSavedTo, {"path"}},
        {LocalizationKeys::appListAppsCount, {"count"}},
        {LocalizationKeys::appListErrorItem, {"error"}},
        {LocalizationKeys::appListGooglePlayApiDisabled, {"account", "project"}},
        {LocalizationKeys::appListMoreErrors, {"count"}},
        {LocalizationKeys::appListProductsCount, {"count"}},
        {LocalizationKeys::appListRefreshFailed, {"platform"}},
        {LocalizationKeys::bulkPricingErrorsFailedToLoadCatalog, {"error"}},
        {LocalizationKeys::bulkPricingMessagesMoreProducts, {"count"}},
        {LocalizationKeys::bulkPricingMessagesUnrecordedProducts, {"count"}},
        {LocalizationKeys::bulkPricingMessagesOtherStoreRows, {"count", "store"}},
        {LocalizationKeys::bulkPricingDialogsOutsideScopeProducts, {"store", "account", "count"}},
        {LocalizationKeys::bulkPricingMessagesMoreWarnings, {"count"}},
        {LocalizationKeys::bulkPricingCountsErrors, {"count"}},
        {LocalizationKeys::bulkPricingCountsProducts, {"count"}},
        {LocalizationKeys::bulkPricingCountsProductsToUpdate, {"count"}},
        {LocalizationKeys::bulkPricingCountsRowsNeedingAttention, {"count"}},
        {LocalizationKeys::bulkPricingCountsTerritoryChanges, {"count"}},
        {LocalizationKeys::bulkPricingCountsRegionChanges, {"count"}},
        {LocalizationKeys::bulkPricingImportProblemsInvalidValue, {"row", "column"}},
        {LocalizationKeys::bulkPricingImportProblemsMissingIds, {"row", "column", "other_column"}},
        {LocalizationKeys::bulkPricingImportProblemsMissingPrice, {"row", "column"}},
        {LocalizationKeys::bulkPricingImportProblemsPriceTooHigh, {"row", "column", "highest"}},
        {LocalizationKeys::bulkPricingImportProblemsPriceTooLow, {"row", "column", "lowest"}},
        {LocalizationKeys::bulkPricingImportProblemsUnreadableText, {"row"}},
        {LocalizationKeys::bulkPricingImportRefusalsMissingColumns, {"columns"}},
        {LocalizationKeys::bulkPricingImportRefusalsNoKnownProducts, {"count"}},
        {LocalizationKeys::bulkPricingImportRefusalsTooLarge, {"limit"}},
        {LocalizationKeys::bulkPricingImportRefusalsTooManyColumns, {"row", "limit"}},
        {LocalizationKeys::bulkPricingImportRefusalsTooManyRows, {"limit"}},
        {LocalizationKeys::bulkPricingMessagesProductCounts, {"total", "priced"}},
        {LocalizationKeys::commonNumberEntryFactorTooHigh, {"highest"}},
        {LocalizationKeys::commonNumberEntryMinimumPriceTooHigh, {"highest"}},
        {LocalizationKeys::commonNumberEntryNewPriceTooHigh, {"highest"}},
        {LocalizationKeys::commonNumberEntryNewPriceTooLow, {"lowest"}},
        {LocalizationKeys::featureUxPreviewNoPricePointMatches, {"lowest", "highest"}},
        {LocalizationKeys::commonNumberEntryNotANumber, {"example"}},
        {LocalizationKeys::commonNumberEntryUsBasePriceTooHigh, {"highest"}},
        {LocalizationKeys::commonNumberEntryUsBasePriceTooLow, {"lowest"}},
        {LocalizationKeys::commonNumberEntryReadAs, {"value"}},
        {LocalizationKeys::commonNumberEntryWholeUnits, {"example"}},
        {LocalizationKeys::bulkPricingDescriptionsLadderTerritories, {"count"}},
        {LocalizationKeys::bulkPricingDescriptionsRegionsTotal, {"count"}},
        {LocalizationKeys::commonErrorLaunchingEmail, {"error"}},
        {LocalizationKeys::commonMoreOperations, {"count"}},
        {LocalizationKeys::connectionsAccountsTitle, {"platform"}},
        {LocalizationKeys::connectionsBulkDescription, {"platform"}},
        {LocalizationKeys::connectionsConnectedCount, {"count"}},
        {LocalizationKeys::clearLocalDataPartlyFailed, {"error"}},
        {LocalizationKeys::featureUxSettingsFailed, {"error"}},
        {LocalizationKeys::featureUxDashboardLoadFailed, {"error"}},
        {LocalizationKeys::featureUxDashboardRefreshFailed, {"error"}},
        {LocalizationKeys::connectionsActionFailed, {"error"}},
        {LocalizationKeys::connectionsTestFailed, {"error"}},
        {LocalizationKeys::connectionsFileNotText, {"file"}},
        {LocalizationKeys::connectionsFileTooLarge, {"file"}},
        {LocalizationKeys::connectionsImportInvalidFile, {"message"}},
        {LocalizationKeys::connectionsTemplateSavedTo, {"path"}},
        {LocalizationKeys::connectionsPackagesCaptionCollapsed, {"count"}},
        {LocalizationKeys::connectionsPackagesSummary, {"count"}},
        {LocalizationKeys::connectionsPackagesReady, {"count"}},
        {LocalizationKeys::connectionsPackagesInvalid, {"name"}},
        {LocalizationKeys::connectionsPackagesFound, {"count"}},
        {LocalizationKeys::connectionsPackagesFindFailed, {"error"}},
        {LocalizationKeys::connectionsPackagesSaveFailed, {"error"}},
        {LocalizationKeys::connectionsPackagesLoadFailed, {"error"}},
        {LocalizationKeys::connectionsDefaultAccountLabel, {"platform", "count"}},
        {LocalizationKeys::connectionsImportFailed, {"platform", "error"}},
        {LocalizationKeys::connectionsImportRowFailed, {"row"}},
        {LocalizationKeys::connectionsImportLabelTooLong, {"row"}},
        {LocalizationKeys::connectionsImportedCount, {"count", "platform", "warning"}},
        {LocalizationKeys::connectionsSaveTemplateTitle, {"platform"}},
        {LocalizationKeys::connectionsTemplateSaveFailed, {"error"}},
        {LocalizationKeys::currentPrice, {"price"}},
        {LocalizationKeys::deleteStrategyConfirm, {"name"}},
        {LocalizationKeys::failedToLoad, {"error"}},
        {LocalizationKeys::failedToLoadApp, {"error"}},
        {LocalizationKeys::failedToLoadAuditLog, {"error"}},
        {LocalizationKeys::failedToLoadScheduledPrices, {"error"}},
        {LocalizationKeys::failedToLoadCurrentPrices, {"error"}},
        {LocalizationKeys::failedToLoadProduct, {"error"}},
        {LocalizationKeys::featureUxAuditChangesShown, {"count"}},
        {LocalizationKeys::featureUxAuditDownloadFailed, {"error"}},
        {LocalizationKeys::featureUxAuditDownloadedTo, {"path"}},
        {LocalizationKeys::featureUxAuditLoadFailed, {"error"}},
        {LocalizationKeys::featureUxAuditSavedPriceChanges, {"count"}},
        {LocalizationKeys::featureUxAuditKindsRevert, {"summary"}},
        {LocalizationKeys::featureUxAuditKindsRollback, {"summary"}},
        {LocalizationKeys::featureUxCompetitorChangeSummary, {"country", "product", "oldPrice", "newPrice", "percent"}},
        {LocalizationKeys::featureUxCompetitorFailedCountries, {"countries"}},
        {LocalizationKeys::featureUxCompetitorLastChecked, {"time", "status"}},
        {LocalizationKeys::featureUxDashboardCachedAt, {"time"}},
        {LocalizationKeys::featureUxDashboardConnectionSummary, {"healthy", "total"}},
        {LocalizationKeys::featureUxDashboardRecentChange, {"product", "summary"}},
        {LocalizationKeys::featureUxExplanationDataYear, {"year"}},
        {LocalizationKeys::featureUxExplanationEndingNotNear, {"ending"}},
        {LocalizationKeys::featureUxExplanationSummary, {"old", "new", "completeness"}},
        {LocalizationKeys::featureUxPricingAuditPriceChanges, {"count"}},
        {LocalizationKeys::featureUxPricingBulkRulesSummary, {"ladder", "strategy", "minimum", "ending"}},
        {LocalizationKeys::featureUxPricingConfiguredTerritories, {"count"}},
        {LocalizationKeys::featureUxPricingCoverageSupported, {"count"}},
        {LocalizationKeys::featureUxPricingCoverageSupportedRegions, {"count"}},
        {LocalizationKeys::featureUxPricingCoverageCount, {"count"}},
        {LocalizationKeys::featureUxPricingCoverageCountRegions, {"count"}},
        {LocalizationKeys::featureUxPricingCurrentValue, {"price"}},
        {LocalizationKeys::featureUxPricingDraftSummary, {"time", "strategy", "count", "country"}},
        {LocalizationKeys::featureUxPricingDiscardDraftFailed, {"error"}},
        {LocalizationKeys::featureUxPricingEnding, {"value"}},
        {LocalizationKeys::featureUxPricingGoogleRevertSuccess, {"count"}},
        {LocalizationKeys::featureUxPricingIntroLoadFailed, {"error"}},
        {LocalizationKeys::featureUxPricingIntroOfferTerritories, {"count"}},
        {LocalizationKeys::featureUxPricingIntroScheduled, {"date"}},
        {LocalizationKeys::featureUxPricingIntroSuggestionsReady, {"count"}},
        {LocalizationKeys::featureUxPricingLeftOutRegions, {"territories"}},
        {LocalizationKeys::featureUxPricingMinimumUsPrice, {"price"}},
        {LocalizationKeys::featureUxPricingOrphanOverrideWarning, {"countries"}},
        {LocalizationKeys::featureUxPricingPeriods, {"count"}},
        {LocalizationKeys::featureUxPricingRevertPartial, {"reverted", "skipped"}},
        {LocalizationKeys::featureUxPricingRevertSkipped, {"count"}},
        {LocalizationKeys::featureUxPricingRevertSuccess, {"count"}},
        {LocalizationKeys::featureUxPricingRevertCovers, {"count"}},
        {LocalizationKeys::featureUxReviewScheduledPricesReplaced, {"count", "prices"}},
        {LocalizationKeys::featureUxReviewScheduledPricesOfPlan, {"plan", "prices"}},
        {LocalizationKeys::pricingWaitingForStore, {"count"}},
        {LocalizationKeys::featureUxPricingTerritoriesCount, {"count"}},
        {LocalizationKeys::featureUxPricingTerritoryProgress, {"territory"}},
        {LocalizationKeys::featureUxReviewApplePriceDecreaseDescription, {"countries"}},
        {LocalizationKeys::featureUxReviewCannotKeepCurrentPrice, {"territories"}},
        {LocalizationKeys::featureUxReviewRisksMissingCurrentPriceDescription, {"territories"}},
        {LocalizationKeys::featureUxReviewRisksCurrentPricesUnreadDescription, {"territories"}},
        {LocalizationKeys::featureUxReviewRisksMissingNewPriceDescription, {"territories"}},
        {LocalizationKeys::featureUxReviewRisksMissingCurrencyDescription, {"territories"}},
        {LocalizationKeys::featureUxReviewRisksMissingTerritoryMappingDescription, {"territories"}},
        {LocalizationKeys::featureUxReviewRisksMissingTerritoryMappingDescriptionGoogle, {"territories"}},
        {LocalizationKeys::featureUxReviewRisksDuplicateTerritoryDescription, {"territories"}},
        {LocalizationKeys::featureUxReviewRisksPriceBelowMinimumDescription, {"territories"}},
        {LocalizationKeys::featureUxReviewRisksInvalidPriceDescription, {"territories"}},
        {LocalizationKeys::featureUxReviewRisksPriceOutOfRangeDescription, {"territories"}},
        {LocalizationKeys::featureUxReviewRisksZeroOldPriceDescription, {"territories"}},
        {LocalizationKeys::featureUxReviewRisksOrphanOverrideDescription, {"territories"}},
        {LocalizationKeys::featureUxReviewRisksMaxDeltaExceededDescription, {"territories"}},
        {LocalizationKeys::featureUxReviewRisksMaxTerritoryCountExceededDescription, {"count", "maximum"}},
        {LocalizationKeys::featureUxReviewTerritoriesAndMore, {"names", "count"}},
        {LocalizationKeys::featureUxReviewApplyChanges, {"count"}},
        {LocalizationKeys::featureUxReviewBaseFollowersFixed, {"count"}},
        {LocalizationKeys::featureUxReviewRowSemantics, {"country", "old", "new", "percent", "status"}},
        {LocalizationKeys::featureUxStepsCurrent, {"current", "total", "label"}},
        {LocalizationKeys::pricesUpdatedNotificationBody, {"date"}},
        {LocalizationKeys::pricePointsBannerReading, {"done", "total"}},
        {LocalizationKeys::pricePointsOperationDone, {"count"}},
        {LocalizationKeys::pricePointsOperationFailed, {"reason"}},
        {LocalizationKeys::pricePointsSettingsAccount, {"account", "date", "count"}},
        {LocalizationKeys::pricePointsSettingsAccountUnnamed, {"date", "count"}},
        {LocalizationKeys::pricePointsSettingsReading, {"done", "total"}},
        {LocalizationKeys::pricingFailedToRevertGooglePlayPrices, {"error"}},
        {LocalizationKeys::pricingRollbackCurrencyChanged, {"regions"}},
        {LocalizationKeys::pricingFailedToUpdateIntroOffers, {"error"}},
        {LocalizationKeys::refreshedApps, {"platform"}},
        {LocalizationKeys::suggestedPpp, {"price"}},
        {LocalizationKeys::syncingSelectedAccount, {"account"}},
        {LocalizationKeys::languageSelectionNoResults, {"query"}},
        {LocalizationKeys::helpNoResults, {"query"}},
        {LocalizationKeys::strategiesNoTerritoryMatches, {"query"}},
        {LocalizationKeys::bulkPricingDialogsApplyUpdatesConfirmation, {"store"}},
        {LocalizationKeys::bulkPricingDialogsRevertBodyGoogleRecorded, {"date"}},
        {LocalizationKeys::bulkPricingMessagesMoreNotUpdated, {"count"}},
        {LocalizationKeys::bulkPricingMessagesProductNotUpdated, {"product", "reason"}},
        {LocalizationKeys::bulkPricingMessagesProductOutcome, {"product", "outcome"}},
        {LocalizationKeys::upcomingChangesDescription, {"date"}},
        {LocalizationKeys::writeOutcomeCountsNotHeld, {"count"}},
        {LocalizationKeys::writeOutcomeStatesWritten, {"count"}},
        {LocalizationKeys::writeOutcomeStatesNotConfirmed, {"count"}},
        {LocalizationKeys::writeOutcomeStatesUnknown, {"count"}},
        {LocalizationKeys::writeOutcomeStatesNotHeld, {"count"}},
        {LocalizationKeys::writeOutcomeStatesRefused, {"count"}},
        {LocalizationKeys::writeOutcomeStatesNotSent, {"count"}},
        {LocalizationKeys::writeOutcomeCountsNotConfirmed, {"count"}},
        {LocalizationKeys::writeOutcomeCountsUnknown, {"count"}},
        {LocalizationKeys::writeOutcomeNotesScheduledPriceKeptAt, {"price", "date"}},
        {LocalizationKeys::writeOutcomeCountsRefused, {"count"}},
        {LocalizationKeys::writeOutcomeCountsNotSent, {"count"}},
        {LocalizationKeys::writeOutcomeCountsConfirmed, {"count"}},
        {LocalizationKeys::writeOutcomeCountsScheduledKept, {"count"}},
        {LocalizationKeys::writeOutcomeCountsMonthlyRefused, {"count"}},
    };
    return arguments;
}

// Reads the shipped en-US file afresh on each call.
TranslationTexts englishTexts()
{
    return readTranslations(std::filesystem::path(FERROLIN_ASSETS_DIR) / "translations" / "en-US.json");
}

// Copies the key's dotted form into a string for map lookups and failure messages.
std::string keyText(LocalizationKeys key)
{
    return std::string(dottedKey(key));
}

TEST(LocalizationKeys, CarryTheirDottedKeys)
{
    // The key count is pinned, so adding or removing a key in the table needs this number changed.
    EXPECT_EQ(localizationKeyCount, 937u);
    struct Case {
        LocalizationKeys key;
        const char* dotted;
    };
    // Among the samples, apps maps to apps.title, delete_ to delete, and featureUxAuditLast3Months
    // to a key under feature_ux.audit.ranges.
    for (const Case& c :
         {Case{LocalizationKeys::featureUxCompetitorAddWatchlist, "feature_ux.competitor.add_watchlist"},
          Case{LocalizationKeys::helpAndSupport, "help_and_support"}, Case{LocalizationKeys::apps, "apps.title"},
          Case{LocalizationKeys::featureUxDashboardUpcoming, "feature_ux.dashboard.upcoming_changes"},
          Case{LocalizationKeys::featureUxAuditLast3Months, "feature_ux.audit.ranges.last_3_months"},
          Case{LocalizationKeys::appDarvessa, "app.darvessa"},
          Case{LocalizationKeys::appListAppsCount, "app_list.apps_count"},
          Case{LocalizationKeys::featureUxSettingsUpdatesTitle, "feature_ux.settings_updates.title"},
          Case{LocalizationKeys::delete_, "delete"},
          Case{LocalizationKeys::strategiesStrategyNameExample, "strategies.strategy_name_example"}}) {
        SCOPED_TRACE(c.dotted);
        EXPECT_EQ(dottedKey(c.key), c.dotted);
    }
}

// Every key the English file must hold, value keys and literal keys, with the arguments of each.
std::map<std::string, std::set<std::string>> expectedKeys()
{
    // Starts from the literal and code keys, then adds the dotted key of every enum value with its
    // arguments from valueArguments, or an empty set.
    std::map<std::string, std::set<std::string>> keys = literalAndCodeKeys();
    for (const LocalizationKeys key : allLocalizationKeys()) {
        const auto arguments = valueArguments().find(key);
        // emplace reports false when the key is already present, whether from another enum value
        // or from the literal and code keys; the duplicate is then named in the failure.
        const bool added
            = keys.emplace(keyText(key),
                           arguments == valueArguments().end() ? std::set<std::string>{} : arguments->second)
                  .second;
        EXPECT_TRUE(added) << "Duplicate key " << keyText(key);
    }
    return keys;
}

TEST(LocalizationKeys, AreUniqueAndNoneIsAlsoAGroup)
{
    // Building the map here already fails this test, through the EXPECT_TRUE inside expectedKeys,
    // for every duplicate found.
    const std::map<std::string, std::set<std::string>> keys = expectedKeys();
    // The size matches only when no enum key collided with another key, since a collision keeps
    // one entry for two sources.
    EXPECT_EQ(keys.size(), localizationKeyCount + literalAndCodeKeys().size());
    // A text cannot sit where the translation file needs an object of further texts.
    for (const auto& [key, arguments] : keys) {
        // upper_bound finds the first entry after key followed by a dot, and in sorted order every
        // key beginning with that prefix comes right after it. Testing that single entry therefore
        // finds any such key: for "save", an entry "save.title" would be found and reported.
        const auto next = keys.upper_bound(key + ".");
        EXPECT_TRUE(next == keys.end() || !next->first.starts_with(key + ".")) << key << " and " << next->first;
    }
}

// The program's sources, the key table itself left out.
std::string programSources()
{
    // The assets folder sits at the top of the source tree, beside src/ and runner/.
    const std::filesystem::path root = std::filesystem::path(FERROLIN_ASSETS_DIR).parent_path();
    std::string sources;
    // Only src and runner are scanned, so a key used only by a test still counts as unused.
    for (const char* folder : {"src", "runner"}) {
        for (const auto& file : std::filesystem::recursive_directory_iterator(root / folder)) {
            // extension() includes the dot, hence the comparisons with ".h", ".cpp" and ".mm".
            const std::string extension = file.path().extension().string();
            // Directories, files of other kinds and the key table itself are skipped; every entry
            // in the key table would otherwise count as a use.
            if (!file.is_regular_file() || file.path().filename() == "localization_keys.h"
                || (extension != ".h" && extension != ".cpp" && extension != ".mm")) {
                continue;
            }
            // Read in binary so the bytes are appended unchanged; the newline after each file
            // keeps the end of one file from joining the start of the next into one identifier.
            std::ifstream in(file.path(), std::ios::binary);
            sources.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            sources.push_back('\n');
        }
    }
    return sources;
}

// Whether `text` holds `name` as a whole identifier, not as the start of a longer one.
bool holdsIdentifier(const std::string& text, const std::string& name)
{
    // Tries each occurrence in turn, moving on by one character so overlapping matches are not
    // missed; only the character after a match is checked, not the one before it.
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        // end is the index just past this occurrence.
        const std::size_t end = at + name.size();
        // For the name LocalizationKeys::apply, the text LocalizationKeys::applyAll is passed over
        // because a letter follows, while "LocalizationKeys::apply)" matches. Casting to unsigned
        // char keeps std::isalnum defined for bytes above 127, as in UTF-8 text.
        if (end == text.size() || (std::isalnum(static_cast<unsigned char>(text[end])) == 0 && text[end] != '_')) {
            return true;
        }
    }
    // No occurrence was followed by the end of the text or by a character outside identifiers.
    return false;
}

TEST(LocalizationKeys, EveryKeyIsUsedByTheProgram)
{
    // Texts the code names by a prefix and a code it is handed at run time.
    constexpr std::array kBuiltPrefixes{std::string_view("price_points.reasons.")};
    // Expands the key table macro into pairs of each enum name, stringized, and its dotted key, so
    // the search uses the identifier as written in the sources.
    constexpr std::pair<std::string_view, std::string_view> kKeys[] = {
#define FERROLIN_KEY_NAME(name, key) {#name, key},
        FERROLIN_LOCALIZATION_KEYS(FERROLIN_KEY_NAME)
#undef FERROLIN_KEY_NAME
    };
    // All sources are read into one string once, and each key is then searched in it.
    const std::string sources = programSources();
    // A scan that found no sources stops here instead of reporting every key as unused.
    ASSERT_NE(sources.find("LocalizationKeys::apply"), std::string::npos);
    for (const auto& [name, dotted] : kKeys) {
        // A key counts as used when its enum name appears as a whole identifier, when its dotted
        // form appears in double quotes, or when it starts with a prefix built at run time.
        const bool named = holdsIdentifier(sources, "LocalizationKeys::" + std::string(name))
            || sources.find('"' + std::string(dotted) + '"') != std::string::npos
            || std::any_of(kBuiltPrefixes.begin(), kBuiltPrefixes.end(),
                           [&](std::string_view prefix) { return dotted.starts_with(prefix); });
        EXPECT_TRUE(named) << dotted << " is translated but nothing shows it";
    }
}

TEST(EnglishTranslations, HoldATextForEveryKeyAndNothingElse)
{
    // A copy, so each expected key can be erased once it is found; whatever remains afterwards is
    // a key nobody expects.
    TranslationTexts texts = englishTexts();
    for (const auto& [key, arguments] : expectedKeys()) {
        SCOPED_TRACE(key);
        const auto found = texts.find(key);
        // ASSERT stops this test at the first missing key, and the trace names it.
        ASSERT_NE(found, texts.end());
        EXPECT_FALSE(trim(found->second).empty());
        texts.erase(found);
    }
    // Each key left is held by the English file but expected by nothing.
    for (const auto& [key, text] : texts) {
        ADD_FAILURE() << "Unknown key " << key;
    }
}

TEST(EnglishTranslations, UseExactlyTheNamedArguments)
{
    const TranslationTexts texts = englishTexts();
    // placeholderNames is checked on two known texts before the full comparison, one of them with
    // five arguments.
    EXPECT_EQ(placeholderNames(texts.at("app_list.google_play_api_disabled")),
              (std::set<std::string>{"account", "project"}));
    EXPECT_EQ(placeholderNames(texts.at("feature_ux.competitor.change_summary")),
              (std::set<std::string>{"country", "product", "oldPrice", "newPrice", "percent"}));
    for (const auto& [key, arguments] : expectedKeys()) {
        SCOPED_TRACE(key);
        // at() throws for a key missing from the file, which fails this test;
        // HoldATextForEveryKeyAndNothingElse reports such keys one by one.
        EXPECT_EQ(placeholderNames(texts.at(key)), arguments);
    }
}

}  // namespace
}  // namespace ferrolin
