#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "logic/strategy_coverage.h"
#include "models/custom_strategy.h"
#include "models/pricing_enums.h"

class QWidget;

namespace ferrolin {

class AppDetailSheet;
class Localization;

// What the strategy picker offers: the strategy chosen now, the custom strategies, and the coverage
// of the ladder (none while it loads or after a failure), in the words of the product's store.
struct StrategyPickerRequest {
    std::string selectedKey{};
    std::vector<CustomStrategy> customStrategies{};
    std::optional<StrategyCoverageSnapshot> coverage{};
    bool coverageLoading = false;
    // The sheet's title; empty reads "Select a strategy".
    QString title{};
    StorePlatform platform = StorePlatform::apple;
};

// The request of a view that shows a strategy choice for products of `platform`: its chosen key,
// custom strategies and coverage.
template <typename View>
[[nodiscard]] StrategyPickerRequest strategyPickerRequestOf(const View& view, StorePlatform platform,
                                                            QString title = {})
{
    return StrategyPickerRequest{.selectedKey = view.strategyKey,
                                 .customStrategies = view.customStrategies,
                                 .coverage = view.coverage,
                                 .coverageLoading = view.coverageLoading,
                                 .title = std::move(title),
                                 .platform = platform};
}

// The strategy picker of the editor's rules, the introductory offer and the bulk workspace: a
// detail sheet with the standard strategies, then the custom ones, each with its coverage and a
// count badge, and a close button. Yields the chosen key (also the one chosen already), or none
// when the sheet is closed or dismissed (Esc, a click beside it).
QCoro::Task<std::optional<std::string>> showStrategyPickerSheet(QWidget* context, const Localization& localization,
                                                                StrategyPickerRequest request);

// Opens the picker over `host` and hands the key chosen to `chosen`; nothing when the sheet closes
// without a choice or the host has gone by then. `errorContext` names the run in the log.
void openStrategyPickerSheet(QWidget* host, const Localization& localization, StrategyPickerRequest request,
                             std::function<void(const std::string&)> chosen, std::string errorContext);

// The picker while it is open (not closing), for tests; null otherwise. Its tiles are named
// "strategyOption:<key>", its close button "strategyPickerClose".
[[nodiscard]] AppDetailSheet* shownStrategyPickerSheet(QWidget* context);

}  // namespace ferrolin
