/*
 * Publishes the ladder's territories as the async state and keeps the form (name, factor table,
 * source, search, saving flag) in plain fields, each change to which emits form_.changed() through
 * changedForm(). Keystrokes go through setFactorText and finishFactorEdit, which keep, per open
 * field, the factor from when typing began and a problem held back until the field closes.
 * Choosing a source, importing a template and applyTemplate all replace the whole table through
 * applyFactorValues, which also drops both per-field maps. The coroutines take a liveness token
 * before their first await and touch no field once the controller is gone.
 */
#include "state/strategies/strategy_editor_controller.h"

#include <set>

#include "data/local_assets/local_asset_repository.h"
#include "foundation/clock.h"
#include "foundation/crypto.h"
#include "foundation/locale_format.h"
#include "foundation/text.h"
#include "logic/strategy_selection_key.h"
#include "logic/strategy_template_service.h"
#include "services/platform/file_picker.h"
#include "services/platform/save_file_dialog.h"
#include "services/support/off_thread.h"
#include "state/app_scope.h"
#include "state/custom_strategies_controller.h"

namespace ferrolin {

namespace {

// Read only for display names; the territories themselves come from the repository's ladder.
constexpr const char* kTerritoryNamesAsset = "assets/data/apple_territories.json";

using TerritoriesValue = AsyncValue<std::vector<StrategyTerritory>>;

// The territory list's names; a list that cannot be read names nothing, and the ladder's names
// are shown instead.
std::vector<AppStoreTerritory> territoryNames(const AssetBundle& assets)
{
    // Any std::exception from loading or parsing the names asset is swallowed, so a bad names file
    // does not fail load().
    try {
        return appStoreTerritoriesFromAssetText(assets.loadString(kTerritoryNamesAsset));
    } catch (const std::exception&) {
        return {};
    }
}

// Only keys StrategySelectionKey accepts as built-in indices are converted; any other key gives
// nullopt, and applyTemplate goes on to the custom branch.
std::optional<PriceIndexKind> indexOfSource(const std::string& key)
{
    if (!StrategySelectionKey::isBuiltInIndex(key)) {
        return std::nullopt;
    }
    return priceIndexKindFromName(key);
}

}  // namespace

StrategyEditorController::StrategyEditorController(AppScope& scope, std::optional<CustomStrategy> strategy,
                                                   QObject* parent)
    : AsyncStateController("StrategyEditorController", parent)
    , scope_(scope)
    , original_(std::move(strategy))
{
    // An edited strategy starts from its stored name and factors, the same values hasUnsavedWork()
    // compares against.
    if (original_) {
        name_ = original_->name;
        factors_ = original_->factors;
    }
    // Each change of the custom strategies list also notifies form listeners, since
    // sourceOptions() and the custom branch of applyTemplate read that list.
    connect(&scope_.customStrategiesProvider(), &Observable::changed, &form_, &Observable::changed);
}

QCoro::Task<> StrategyEditorController::load()
{
    // The state shows loading until publishRead delivers the territories or the read's error.
    setState(TerritoriesValue::loading());
    publishRead([this] {
        return strategyTerritories(scope_.assetRepositoryProvider().loadAppleTerritories(),
                                   territoryNames(scope_.assets()));
    });
    // Form listeners are told as well, so a page watching only form() redraws after load starts.
    changedForm();
    co_return;
}

std::vector<StrategyTerritory> StrategyEditorController::visibleTerritories() const
{
    std::vector<StrategyTerritory> visible;
    // Before the territories load, or after their read failed, valueOrNull() is null and the
    // result is empty.
    if (const std::vector<StrategyTerritory>* territories = state().valueOrNull()) {
        // Named and ordered in the language of the moment, so a language switch redraws them too.
        for (const StrategyTerritory& territory : localizedStrategyTerritories(*territories, formatLocale())) {
            if (territoryMatchesSearch(territory, search_)) {
                visible.push_back(territory);
            }
        }
    }
    return visible;
}

std::optional<SearchNoMatch> StrategyEditorController::noMatch() const
{
    const std::vector<StrategyTerritory>* territories = state().valueOrNull();
    // With nothing loaded, both the visible count and the total passed are 0.
    return searchNoMatch(search_, visibleTerritories().size(), territories == nullptr ? 0 : territories->size(),
                         "strategies.no_territory_matches", "strategies.no_territory_matches_hint");
}

std::vector<StrategySourceOption> StrategyEditorController::sourceOptions() const
{
    std::vector<StrategySourceOption> options;
    for (const std::string& key : builtInStrategySources()) {
        // Built-in entries carry no customName; custom entries carry the strategy's name for
        // display.
        options.push_back({.key = key});
    }
    if (const std::vector<CustomStrategy>* strategies = scope_.customStrategiesProvider().state().valueOrNull()) {
        for (const CustomStrategy& strategy : *strategies) {
            options.push_back({.key = StrategySelectionKey::custom(strategy.id), .customName = strategy.name});
        }
    }
    return options;
}

void StrategyEditorController::setName(std::string name)
{
    if (name != name_) {
        name_ = std::move(name);
        changedForm();
    }
}

void StrategyEditorController::setSearch(std::string search)
{
    if (search != search_) {
        search_ = std::move(search);
        changedForm();
    }
}

std::optional<UserText> StrategyEditorController::setFactorText(const std::string& code, std::string_view typed)
{
    // The snapshot is taken only on a field's first keystroke and kept until finishFactorEdit or
    // applyFactorValues drops it; a territory without a factor records nullopt. Typing "2", "25",
    // "250" over 1.0 keeps the snapshot 1.0 throughout.
    if (!factorsBeforeTyping_.contains(code)) {
        const auto found = factors_.find(code);
        factorsBeforeTyping_.emplace(code, found == factors_.end() ? std::nullopt : std::optional(found->second));
    }
    const std::optional<UserText> problem = factorEntryProblem(typed);
    // A refused text restores the snapshot; an accepted text gives factorOfField's value, and none
    // there removes the territory's factor.
    const std::optional<double> factor = problem ? factorsBeforeTyping_.at(code) : factorOfField(typed);
    std::map<std::string, double> factors = factors_;
    if (factor) {
        factors[code] = *factor;
    } else {
        factors.erase(code);
    }
    // The signal fires only when this keystroke actually changed the table.
    if (factors != factors_) {
        factors_ = std::move(factors);
        changedForm();
    }
    // An earlier waiting problem of this field is dropped first, so only the latest text's problem
    // can wait.
    waitingProblems_.erase(code);
    // A refused text that may still become a factor shows nothing now; its problem is handed out
    // later by finishFactorEdit.
    if (problem && factorTextMayGrow(typed)) {
        waitingProblems_.emplace(code, *problem);
        return std::nullopt;
    }
    return problem;
}

std::optional<UserText> StrategyEditorController::finishFactorEdit(const std::string& code)
{
    // The next typing into this field takes a fresh snapshot from the factor it has now.
    factorsBeforeTyping_.erase(code);
    // extract() removes the entry and gives an empty node when nothing waited.
    auto waiting = waitingProblems_.extract(code);
    return waiting ? std::optional<UserText>(std::move(waiting.mapped())) : std::nullopt;
}

void StrategyEditorController::applyFactorValues(std::map<std::string, double> factors)
{
    factors_ = std::move(factors);
    // Both maps are cleared, or a field still open would, on its next refused keystroke, bring
    // back a factor from the replaced table.
    factorsBeforeTyping_.clear();
    waitingProblems_.clear();
    changedForm();
}

void StrategyEditorController::chooseSource(const std::string& key)
{
    // The key is stored even when applyTemplate changes nothing: an unknown key, territories not
    // yet loaded or an unreadable index.
    source_ = key;
    applyTemplate(key);
    changedForm();
}

void StrategyEditorController::applyTemplate(const std::string& key)
{
    if (key.empty()) {
        applyFactorValues({});
        return;
    }
    if (const std::optional<PriceIndexKind> kind = indexOfSource(key)) {
        const std::vector<StrategyTerritory>* territories = state().valueOrNull();
        // The index cannot be mapped onto territories that have not loaded, so the table stays.
        if (territories == nullptr) {
            return;
        }
        try {
            applyFactorValues(factorsFromIndex(scope_.assetRepositoryProvider().loadIndex(*kind), *territories));
        } catch (const std::exception&) {
            // An index that cannot be read leaves the table as it is.
        }
        return;
    }
    const std::optional<std::string> id = StrategySelectionKey::customIdOf(key);
    const std::vector<CustomStrategy>* strategies = scope_.customStrategiesProvider().state().valueOrNull();
    if (!id || strategies == nullptr) {
        return;
    }
    // An id no longer in the list leaves the table as it is.
    for (const CustomStrategy& strategy : *strategies) {
        if (strategy.id == *id) {
            applyFactorValues(strategy.factors);
            return;
        }
    }
}

QCoro::Task<std::optional<std::string>> StrategyEditorController::downloadTemplate(std::string title)
{
    const Liveness::Token alive = liveness().token();
    std::vector<StrategyTemplateTerritory> rows;
    // Rows come from every loaded territory in state order, not only the search's visible ones;
    // there are none before load.
    if (const std::vector<StrategyTerritory>* territories = state().valueOrNull()) {
        for (const StrategyTerritory& territory : *territories) {
            rows.push_back({.iso3Code = territory.code, .countryName = territory.name});
        }
    }
    SaveFileRequest request{.title = std::move(title),
                            .suggestedName = "strategy_template.csv",
                            .extension = "csv",
                            .bytes = StrategyTemplateService().buildCsv(factors_, trim(name_), rows)};
    std::optional<std::string> path = co_await scope_.saveFileDialogProvider().save(std::move(request));
    // A controller gone during the dialog yields none, even when the dialog wrote a file.
    if (!alive.alive()) {
        co_return std::nullopt;
    }
    co_return path;
}

QCoro::Task<std::optional<StrategyTemplateImportResult>> StrategyEditorController::importTemplate()
{
    const Liveness::Token alive = liveness().token();
    const StrategyTemplateService service;
    FilePickRequest request{.extension = "csv", .maxBytes = StrategyTemplateService::kMaxFileBytes};
    std::optional<PickedFile> file = co_await scope_.filePickerProvider().pickFile(std::move(request));
    if (!alive.alive() || !file) {
        co_return std::nullopt;
    }
    // A file the picker flagged as too large is passed as one byte over the limit, so
    // checkFileSize judges it oversized; this happens before any field changes.
    service.checkFileSize(file->tooLarge ? StrategyTemplateService::kMaxFileBytes + 1 : file->size);
    // The codes of the loaded territories, empty before load, are handed to parseCsv.
    std::set<std::string> known;
    if (const std::vector<StrategyTerritory>* territories = state().valueOrNull()) {
        for (const StrategyTerritory& territory : *territories) {
            known.insert(territory.code);
        }
    }
    // The reader refuses text that is not valid UTF-8 and names its row; nothing is read lossily.
    // A file of up to 20 MB is read on a worker thread, so the window keeps answering.
    QCoro::Task<StrategyTemplateImportResult> reading
        = offThread<StrategyTemplateImportResult>([bytes = std::move(file->bytes), known = std::move(known)] {
              // The bytes and codes are moved into the worker's lambda, which builds its own
              // service and touches nothing of the controller.
              return StrategyTemplateService().parseCsv(bytes, known);
          });
    StrategyTemplateImportResult result = co_await std::move(reading);
    if (!alive.alive()) {
        co_return std::nullopt;
    }
    // An imported name fills only a blank name; a name the user already typed wins.
    if (trim(name_).empty() && result.strategyName && !trim(*result.strategyName).empty()) {
        name_ = trim(*result.strategyName);
    }
    applyFactorValues(result.factors);
    co_return result;
}

QCoro::Task<StrategyEditorController::SaveOutcome> StrategyEditorController::save()
{
    // A second save while one is awaiting returns at once and writes nothing.
    if (saving_) {
        co_return SaveOutcome::alreadySaving;
    }
    // A blank name ends the save before saving_ is set, so nothing is announced.
    const std::string name = trim(name_);
    if (name.empty()) {
        co_return SaveOutcome::blankName;
    }
    const Liveness::Token alive = liveness().token();
    // saving_ is set and announced before the await, so isSaving() is true for the whole write.
    saving_ = true;
    changedForm();
    const Clock& clock = scope_.clock();
    // A new strategy takes its id and times from create() with the clock and uuidV4; an edited one
    // starts from a copy of original_.
    CustomStrategy strategy = original_ ? *original_ : CustomStrategy::create(name, {}, clock, [] { return uuidV4(); });
    strategy.name = name;
    strategy.factors = factors_;
    if (original_) {
        // The list shows when a strategy last changed; the id and creation time stay, so keys
        // that name the strategy keep pointing to it.
        strategy.updatedAt = clock.now().toLocal();
    }
    try {
        co_await scope_.customStrategiesProvider().upsert(strategy);
    } catch (...) {
        // saving_ is reset only while the controller lives; the exception is rethrown for the
        // caller.
        if (alive.alive()) {
            saving_ = false;
            changedForm();
        }
        throw;
    }
    if (!alive.alive()) {
        // The write succeeded, but no field is touched after the controller went.
        co_return SaveOutcome::abandoned;
    }
    saving_ = false;
    const bool created = !original_.has_value();
    // The saved strategy becomes the baseline, so hasUnsavedWork() turns false and the next save
    // is an update.
    original_ = strategy;
    changedForm();
    co_return created ? SaveOutcome::created : SaveOutcome::updated;
}

bool StrategyEditorController::hasUnsavedWork() const
{
    if (!original_) {
        // For a new strategy, a blank name and an empty table count as nothing entered.
        return !trim(name_).empty() || !factors_.empty();
    }
    return trim(name_) != original_->name || factors_ != original_->factors;
}

void StrategyEditorController::changedForm()
{
    emit form_.changed();
}

}  // namespace ferrolin
