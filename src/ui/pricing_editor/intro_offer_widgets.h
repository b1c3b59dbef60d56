#pragma once

#include <QDate>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "logic/pricing_editor/intro_offer_dates.h"
#include "logic/pricing_editor/intro_offer_rules.h"
#include "logic/strategy_coverage.h"
#include "models/custom_strategy.h"
#include "models/ladder_values.h"
#include "models/pricing_edit_snapshot.h"
#include "ui/pricing_editor/intro_territory_list.h"

class QComboBox;
class QLabel;
class QPushButton;

// The widgets of the editor's introductory-offer mode. Each shows the view data it is handed and
// reports the user's choices by signals; none of them keeps or changes the editor's state.

namespace ferrolin {

class AppSurface;
class Localization;
class PriceEndingSelect;
class SearchablePriceSelect;
class StrategySummaryField;

// ---- Mode card ----------------------------------------------------------------------------------

struct PricingEditorModeCardView {
    PricingEditorMode mode = PricingEditorMode::standard;
    IntroOfferSeed seed{};

    bool operator==(const PricingEditorModeCardView&) const = default;
};

// Two tiles side by side, standard prices and introductory offers; the current mode's tile is
// highlighted with a check mark. A tap on a tile asks for its mode.
class PricingEditorModeCard : public QWidget {
    Q_OBJECT
public:
    PricingEditorModeCard(const Localization& localization, QWidget* parent = nullptr);

    void present(const PricingEditorModeCardView& view);

    [[nodiscard]] AppSurface* tile(PricingEditorMode mode) const;
    // Whether the tile shows its check mark.
    [[nodiscard]] bool isChecked(PricingEditorMode mode) const;
    [[nodiscard]] QString introSubtitle() const;

signals:
    void modeChosen(ferrolin::PricingEditorMode mode);

private:
    const Localization& localization_;
    AppSurface* standard_;
    AppSurface* intro_;
    QWidget* standardCheck_;
    QWidget* introCheck_;
    QLabel* introSubtitle_;
};

// ---- Summary card -------------------------------------------------------------------------------

struct IntroOfferSummaryView {
    IntroOffersState state = IntroOffersState::loading;
    std::string errorCode{};
    IntroSummaryTexts texts{};
    AppleIntroductoryOfferConfiguration configuration{};
    bool computingSuggestions = false;

    bool operator==(const IntroOfferSummaryView&) const = default;
};

// The live offers: a spinner while they load, the failure, or the live configuration's pill, the
// number of territories with an offer and what the next update will apply.
class IntroOfferSummaryCard : public QWidget {
    Q_OBJECT
public:
    IntroOfferSummaryCard(const Localization& localization, QWidget* parent = nullptr);

    void present(const IntroOfferSummaryView& view);

    [[nodiscard]] QWidget* spinner() const { return spinner_; }
    [[nodiscard]] QLabel* failure() const { return failure_; }
    // The pill's text; empty while there is no data.
    [[nodiscard]] QString pillText() const;
    [[nodiscard]] QLabel* territoriesLine() const { return territories_; }
    [[nodiscard]] QLabel* summaryLine() const { return summary_; }
    [[nodiscard]] QLabel* windowLine() const { return window_; }
    [[nodiscard]] QLabel* suggestionsLine() const { return suggestions_; }
    [[nodiscard]] QWidget* computingRow() const { return computing_; }

private:
    const Localization& localization_;
    QWidget* spinner_;
    QLabel* failure_;
    QWidget* data_;
    QWidget* pillHolder_;
    QString pill_;
    QLabel* territories_;
    QLabel* summary_;
    QLabel* window_;
    QLabel* suggestions_;
    QWidget* computing_;
};

// ---- Base price ---------------------------------------------------------------------------------

struct IntroOfferBasePriceView {
    std::string territoryName{};  // empty when the base territory is unknown
    std::string currency{"USD"};
    std::vector<ApplePricePoint> ladder{};  // ascending
    std::string pointId{};                  // the offer's base point; may name no ladder point

    bool operator==(const IntroOfferBasePriceView&) const = default;
};

// The offer's base price: the territory, the chosen point's amount and, when the ladder has
// points, a searchable select on that point (the first point while none is chosen).
class IntroOfferBasePriceSection : public QWidget {
    Q_OBJECT
public:
    IntroOfferBasePriceSection(const Localization& localization, QWidget* parent = nullptr);

    void present(const IntroOfferBasePriceView& view);

    [[nodiscard]] QLabel* territoryLabel() const { return territory_; }
    [[nodiscard]] QLabel* amountLabel() const { return amount_; }
    [[nodiscard]] SearchablePriceSelect* select() const { return select_; }

signals:
    void basePointChosen(const QString& pointId);

private:
    const Localization& localization_;
    std::optional<IntroOfferBasePriceView> view_;
    QLabel* territory_;
    QLabel* amount_;
    SearchablePriceSelect* select_;
};

// ---- Date chip ----------------------------------------------------------------------------------

// A rounded chip with a date's text that asks for the picker, and a clear button beside it while
// a date is set.
class DateChip : public QWidget {
    Q_OBJECT
public:
    DateChip(const QString& clearText, QWidget* parent = nullptr);

    void present(const QString& text, bool clearable);

    [[nodiscard]] QPushButton* chip() const { return chip_; }
    [[nodiscard]] QPushButton* clearButton() const { return clear_; }

signals:
    void tapped();
    void cleared();

private:
    QPushButton* chip_;
    QPushButton* clear_;
};

// ---- Offer settings -----------------------------------------------------------------------------

struct IntroOfferSettingsView {
    std::string strategyKey{"ppp"};
    std::vector<CustomStrategy> customStrategies{};
    std::optional<StrategyCoverageSnapshot> coverage{};
    bool coverageLoading = false;
    double minimumPrice = 0.0;
    std::optional<double> preferredEnding{};
    std::string baseCurrency{"USD"};
    std::vector<ApplePricePoint> baseLadder{};
    std::string offerMode{"FREE_TRIAL"};
    std::string duration{"ONE_WEEK"};
    int periods = 1;
    std::string targetPlanType{"UPFRONT"};
    std::vector<std::string> availablePlanTypes{"UPFRONT"};
    std::optional<DateTime> startDate{};
    std::optional<DateTime> endDate{};
    // The pricing clock's now: the pickers offer days from its local calendar day on.
    DateTime today{};
};

// The offer's own strategy, minimum and ending, then its plan, mode, duration, periods and dates.
// The strategy is the offer's alone: a choice is reported and nothing global is touched.
class IntroOfferSettingsSection : public QWidget {
    Q_OBJECT
public:
    IntroOfferSettingsSection(const Localization& localization, QWidget* parent = nullptr);

    void present(const IntroOfferSettingsView& view);

    // Open the strategy sheet or a date picker; a result reaches the signals while the section lives.
    void openStrategyPicker();
    void openStartDatePicker();
    void openEndDatePicker();

    [[nodiscard]] StrategySummaryField* strategyField() const { return strategy_; }
    [[nodiscard]] QComboBox* minimumSelect() const { return minimum_; }
    [[nodiscard]] PriceEndingSelect* endingSelect() const { return ending_; }
    [[nodiscard]] QComboBox* planSelect() const { return plan_; }
    [[nodiscard]] QComboBox* modeSelect() const { return mode_; }
    [[nodiscard]] QComboBox* durationSelect() const { return duration_; }
    [[nodiscard]] QComboBox* periodsSelect() const { return periods_; }
    [[nodiscard]] DateChip* startChip() const { return start_; }
    [[nodiscard]] DateChip* endChip() const { return end_; }

signals:
    void strategyChosen(const QString& key);
    void minimumChosen(double minimum);
    void endingChosen(std::optional<double> ending);
    void targetPlanChosen(const QString& planType);
    void offerModeChosen(const QString& mode);
    void durationChosen(const QString& duration);
    void periodsChosen(int periods);
    void startDatePicked(QDate day);
    void endDatePicked(QDate day);
    void startDateCleared();
    void endDateCleared();

private:
    QCoro::Task<> pickDate(IntroOfferDateField field);

    const Localization& localization_;
    IntroOfferSettingsView view_;
    StrategySummaryField* strategy_;
    QComboBox* minimum_;
    PriceEndingSelect* ending_;
    QComboBox* plan_;
    QComboBox* mode_;
    QComboBox* duration_;
    QComboBox* periods_;
    DateChip* start_;
    DateChip* end_;
    // The rows only a priced offer takes, and those only an offer of several periods takes.
    std::vector<QWidget*> pricedRows_;
    std::vector<QWidget*> periodsRows_;
};

}  // namespace ferrolin
