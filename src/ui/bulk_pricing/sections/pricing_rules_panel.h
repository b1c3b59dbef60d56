#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "logic/strategy_coverage.h"
#include "models/custom_strategy.h"
#include "models/pricing_enums.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace ferrolin {

class AppSurface;
class Localization;
class PriceEndingSelect;

// What the rules panel shows and hands to the strategy picker; the panel keeps none of it.
struct PricingRulesView {
    EntityType entityType = EntityType::subscription;
    StorePlatform platform = StorePlatform::apple;
    std::string strategyKey{"ppp"};
    std::vector<CustomStrategy> customStrategies{};
    // The coverage of the rules' ladder: none while it loads or after a failure.
    std::optional<StrategyCoverageSnapshot> coverage{};
    bool coverageLoading = false;
    std::string minimumText{};
    std::optional<double> preferredEnding{};
};

// The strategy, minimum US price and ending of the run, with a summary line under them. The
// fields stand in one row from 980 px, two per line from 640 px, else one per line.
class PricingRulesPanel : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const std::string&)> strategyChanged;
        std::function<void(const std::string&)> minimumChanged;
        std::function<void(std::optional<double>)> endingChanged;
    };

    PricingRulesPanel(const Localization& localization, Actions actions, QWidget* parent = nullptr);

    void present(const PricingRulesView& view);

    // Opens the strategy picker; a choice, also of the key already chosen, reaches the action.
    void openStrategyPicker();

    [[nodiscard]] int fieldsPerLine() const { return fieldsPerLine_; }
    [[nodiscard]] QLineEdit* minimumInput() const { return minimum_; }
    // What is wrong with the typed minimum price, under its field; hidden while nothing is.
    [[nodiscard]] QLabel* minimumProblem() const { return minimumProblem_; }
    [[nodiscard]] PriceEndingSelect* endingDropdown() const { return ending_; }
    [[nodiscard]] AppSurface* strategyField() const { return strategyField_; }
    [[nodiscard]] QString summaryText() const { return summaryText_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);
    void showMinimumProblem(const QString& typed);

    const Localization& localization_;
    Actions actions_;
    PricingRulesView view_;
    QWidget* fieldsHost_;
    QGridLayout* fields_;
    std::vector<QWidget*> fieldWidgets_;
    AppSurface* strategyField_;
    QLabel* strategyLabel_;
    QLabel* coverageLabel_;
    QLineEdit* minimum_;
    QLabel* minimumProblem_;
    PriceEndingSelect* ending_;
    QVBoxLayout* summaryHolder_;
    QPointer<QWidget> summary_;
    QString summaryText_;
    int fieldsPerLine_ = 0;
};

}  // namespace ferrolin
