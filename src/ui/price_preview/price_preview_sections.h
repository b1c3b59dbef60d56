#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "logic/price_preview/price_preview.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QPushButton;

namespace ferrolin {

class PriceEndingSelect;

class AppIconButton;
class Localization;
class SearchablePriceSelect;

// A 48 × 48 badge with the flag of an alpha-2 code; a code that is not two letters A to Z shows in
// the flag's place. The code itself is the row's secondary line, not the badge's.
class CountryBadge : public QWidget {
    Q_OBJECT
public:
    explicit CountryBadge(const std::string& iso2, QWidget* parent = nullptr);

    [[nodiscard]] const CountryBadgeContent& content() const { return content_; }

private:
    CountryBadgeContent content_;
};

// One territory's result: the badge, the name with its caption, the price and the base price.
class PreviewRowTile : public QWidget {
    Q_OBJECT
public:
    explicit PreviewRowTile(const PricePreviewRow& row, QWidget* parent = nullptr);

    // "FR · EUR · PPP 0.85x", the line beneath the name: the alpha-2 code, the currency and the
    // factor; it says PPP whatever the strategy.
    [[nodiscard]] static QString caption(const PricePreviewRow& row);
};

// The United States base price: its position on the ladder, the step buttons and the select.
class BasePriceSelector : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> previous;
        std::function<void()> next;
        std::function<void(double)> choose;
    };

    BasePriceSelector(const Localization& localization, Actions actions, QWidget* parent = nullptr);

    // The options and chosen point of the shown data.
    void present(const PricePreviewData& preview);

    [[nodiscard]] QLabel* position() const { return position_; }
    [[nodiscard]] AppIconButton* previousButton() const { return previous_; }
    [[nodiscard]] AppIconButton* nextButton() const { return next_; }
    [[nodiscard]] SearchablePriceSelect* select() const { return select_; }

private:
    Actions actions_;
    QLabel* position_;
    AppIconButton* previous_;
    AppIconButton* next_;
    SearchablePriceSelect* select_;
    std::vector<double> shownOptions_;
};

// The strategy and ending selects, side by side from 680 px, stacked below.
class PreviewRulesSelector : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySideWidth = 680;

    struct Actions {
        std::function<void(const std::string&)> chooseStrategy;
        std::function<void(std::optional<double>)> chooseEnding;
    };

    PreviewRulesSelector(const Localization& localization, Actions actions, QWidget* parent = nullptr);

    // `strategies` are the offered options; a key that none of them has is added with its label.
    void present(const std::vector<StrategyOption>& strategies, const std::string& strategyKey,
                 const QString& strategyLabel, const std::optional<double>& ending);

    [[nodiscard]] QComboBox* strategySelect() const { return strategy_; }
    [[nodiscard]] QComboBox* endingSelect() const;
    [[nodiscard]] bool isSideBySide() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);

    Actions actions_;
    QComboBox* strategy_;
    PriceEndingSelect* ending_;
    QBoxLayout* fields_;
};

}  // namespace ferrolin
