#pragma once

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "logic/pricing_editor/editor_rules_model.h"
#include "logic/strategy_coverage.h"
#include "models/custom_strategy.h"
#include "models/pricing_enums.h"
#include "ui/design_system/app_icon.h"
#include "ui/widgets/config_row.h"
#include "ui/widgets/price_ending_select.h"
#include "ui/widgets/rounded_panel.h"
#include "ui/widgets/start_date_picker.h"
#include "ui/widgets/strategy_icon.h"

class QCalendarWidget;
class QComboBox;
class QLabel;
class QPainter;
class QPushButton;
class QVBoxLayout;

namespace ferrolin {

class AppSurface;
class AppSwitch;
class Localization;

// How a rules value reads: an amount in the currency, a plain label or a translated text.
[[nodiscard]] QString rulesValueText(const RulesValue& value, const std::string& currency,
                                     const Localization& localization);

// A pill over the rules: an icon, "label: value" with the value semi-bold, cut with an ellipsis
// and never wider than the card.
class RulesSummaryChip : public QWidget {
    Q_OBJECT
public:
    RulesSummaryChip(AppIconRole icon, QWidget* parent = nullptr);

    void setTexts(const QString& label, const QString& value);
    [[nodiscard]] QString label() const { return label_; }
    [[nodiscard]] QString value() const { return value_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIconRole icon_;
    QString label_;
    QString value_;
};

// What the rules card shows; the card keeps none of it.
struct PricingRulesCardView {
    StorePlatform platform = StorePlatform::apple;
    // The preserve switch is a subscription's: only App Store subscriptions have subscribers to keep.
    EntityType entityType = EntityType::subscription;
    std::string strategyKey{"ppp"};
    std::vector<CustomStrategy> customStrategies{};
    std::optional<StrategyCoverageSnapshot> coverage{};
    bool coverageLoading = false;
    double minimumPrice = 0.0;
    std::optional<double> preferredEnding{};
    std::string baseCurrency{"USD"};
    std::vector<ApplePricePoint> baseLadder{};
    bool preserveCurrentPrices = true;
    DateTime startDate{};
    StartDateBounds startDateBounds{};
};

// The chosen strategy with its icon and coverage; a tap opens the picker.
class StrategySummaryField : public QWidget {
    Q_OBJECT
public:
    StrategySummaryField(std::function<void()> onTap, QWidget* parent = nullptr);

    void present(const std::string& key, const QString& label, const std::optional<QString>& coverage);
    [[nodiscard]] QString labelText() const;
    // The coverage line; empty when there is none.
    [[nodiscard]] QString coverageText() const;
    [[nodiscard]] AppSurface* surface() const { return surface_; }

private:
    AppSurface* surface_;
    QVBoxLayout* iconHolder_;
    QLabel* label_;
    QLabel* coverage_;
};

// The days the start-date picker offers for the bounds, in the local calendar.
[[nodiscard]] DatePickerRange datePickerRange(const StartDateBounds& bounds);

// The editor's ending select: 240 px wide, the first row reading "none".
[[nodiscard]] PriceEndingSelect* editorEndingSelect(const Localization& localization,
                                                    std::function<void(std::optional<double>)> onChanged);

// The editor's rules: the summary chips, strategy, minimum and ending, and on the App Store
// whether existing subscribers keep their price and the start date. Every choice goes straight
// to its action; the card shows what it is handed next.
class PricingRulesCard : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const std::string&)> chooseStrategy;
        std::function<void(double)> setMinimum;
        std::function<void(std::optional<double>)> setEnding;
        std::function<void(bool)> setPreserve;
        std::function<void(int year, int month, int day)> setStartDate;
        std::function<void()> openStrategies;
    };

    static constexpr int kMinimumWidth = 240;

    PricingRulesCard(const Localization& localization, Actions actions, QWidget* parent = nullptr);

    void present(const PricingRulesCardView& view);

    // Opens the picker sheet; a returned key reaches the action while the card lives.
    void openStrategyPicker();
    void openStartDatePicker();

    [[nodiscard]] const std::vector<RulesSummaryChip*>& chips() const { return chips_; }
    [[nodiscard]] StrategySummaryField* strategyField() const { return strategy_; }
    [[nodiscard]] QComboBox* minimumSelect() const { return minimum_; }
    [[nodiscard]] PriceEndingSelect* endingSelect() const { return ending_; }
    // The App Store's group (preserve switch and start date); hidden for Google Play.
    [[nodiscard]] QWidget* appleGroup() const { return appleGroup_; }
    [[nodiscard]] AppSwitch* preserveSwitch() const { return preserve_; }
    // The switch's row with its texts; shown for subscriptions only.
    [[nodiscard]] QWidget* preserveRow() const { return preserveRow_; }
    [[nodiscard]] QPushButton* startDateButton() const { return startDate_; }

private:
    QCoro::Task<> pickStartDate();
    void presentMinimum();

    const Localization& localization_;
    Actions actions_;
    PricingRulesCardView view_;
    std::vector<RulesSummaryChip*> chips_;
    StrategySummaryField* strategy_;
    QComboBox* minimum_;
    PriceEndingSelect* ending_;
    QWidget* appleGroup_;
    AppSwitch* preserve_;
    QWidget* preserveRow_ = nullptr;
    QPushButton* startDate_;
};

}  // namespace ferrolin
