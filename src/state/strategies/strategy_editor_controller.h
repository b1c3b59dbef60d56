#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "logic/search_no_match.h"
#include "logic/strategies/strategy_editor_rules.h"
#include "models/custom_strategy.h"
#include "models/strategy_template.h"
#include "state/async_state_controller.h"

namespace ferrolin {

class AppScope;

// One source the editor can load factors from: "", a built-in index key or "custom:<id>" with
// the strategy's name.
struct StrategySourceOption {
    std::string key{};
    std::optional<std::string> customName{};

    bool operator==(const StrategySourceOption&) const = default;
};

// The editor of one custom strategy (a new one without `strategy`). Its state is the ladder's
// territories (loading, then the sorted list, or the asset's error); beside it lives the form:
// the name, the factor table, the chosen source, the search and the saving flag, announced by
// form().changed().
class StrategyEditorController : public AsyncStateController<std::vector<StrategyTerritory>> {
public:
    enum class SaveOutcome { created, updated, blankName, alreadySaving, abandoned };

    // The scope must outlive the controller.
    StrategyEditorController(AppScope& scope, std::optional<CustomStrategy> strategy, QObject* parent = nullptr);

    [[nodiscard]] QCoro::Task<> load() override;

    [[nodiscard]] Observable& form() { return form_; }
    [[nodiscard]] bool isEditing() const { return original_.has_value(); }
    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] const std::map<std::string, double>& factors() const { return factors_; }
    [[nodiscard]] const std::string& source() const { return source_; }
    [[nodiscard]] const std::string& search() const { return search_; }
    [[nodiscard]] bool isSaving() const { return saving_; }
    // Whether leaving now would lose what the user entered: a new strategy with a name or a
    // factor, or an edited one whose name (blanks around it aside) or factors differ from the
    // stored ones.
    [[nodiscard]] bool hasUnsavedWork() const;

    // The territories the search lets through, in the list's order; none before they loaded.
    [[nodiscard]] std::vector<StrategyTerritory> visibleTerritories() const;
    // What the table says in place of its rows when the search lets none of the loaded
    // territories through; none otherwise.
    [[nodiscard]] std::optional<SearchNoMatch> noMatch() const;
    // The built-in sources, then one per loaded custom strategy in the list's order.
    [[nodiscard]] std::vector<StrategySourceOption> sourceOptions() const;

    void setName(std::string name);
    void setSearch(std::string search);
    // A field's typed text, as each keystroke leaves it: a factor sets the territory's factor, an
    // empty field removes it. A text factorEntryProblem() refuses keeps nothing of itself: the
    // territory has again the factor (or none) it had when the typing into its field began, so
    // that typing "250" over 1.0 leaves 1.0, not the 25 of the keystroke before. Gives the
    // sentence that says why, none when the text was taken or may still become a factor
    // (factorTextMayGrow: its sentence waits for the end of the typing).
    std::optional<UserText> setFactorText(const std::string& code, std::string_view typed);
    // The typing into a territory's field ended (the field closed): a later refusal keeps the
    // factor it has now. Gives the sentence of a last text that was refused and waited.
    std::optional<UserText> finishFactorEdit(const std::string& code);
    // The table becomes `factors`; nothing of the earlier table stays.
    void applyFactorValues(std::map<std::string, double> factors);
    // Remembers the source and loads its factors: "" clears them, an index key takes the index
    // (an index that cannot be read changes nothing), "custom:<id>" a copy of that strategy's
    // table; an unknown key changes nothing.
    void chooseSource(const std::string& key);
    void applyTemplate(const std::string& key);

    // Writes the template of every territory through the save dialog: the path written, or none
    // when cancelled or the controller went. Throws what building or writing throws.
    [[nodiscard]] QCoro::Task<std::optional<std::string>> downloadTemplate(std::string title);
    // Reads a picked template: none when cancelled or the controller went, else what was read,
    // after the table and an empty name took it over. A file the picker found too large, text
    // that is not valid UTF-8 and a file without factors throw FormatError; nothing changes then.
    [[nodiscard]] QCoro::Task<std::optional<StrategyTemplateImportResult>> importTemplate();
    // Stores the strategy: a new one gets a new id and the clock's now as both times, an edited
    // one keeps its id and creation time and takes the clock's now as its update time. A failed
    // write throws and leaves the form as it was.
    [[nodiscard]] QCoro::Task<SaveOutcome> save();

private:
    void changedForm();

    AppScope& scope_;
    std::optional<CustomStrategy> original_;
    Observable form_;
    std::string name_;
    std::map<std::string, double> factors_;
    // By territory whose field is being typed into: its factor when the typing began.
    std::map<std::string, std::optional<double>> factorsBeforeTyping_;
    // By territory: why its field's last text, which may still become a factor, is refused.
    std::map<std::string, UserText> waitingProblems_;
    std::string source_;
    std::string search_;
    bool saving_ = false;
};

}  // namespace ferrolin
