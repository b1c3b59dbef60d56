#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "models/ladder_values.h"
#include "services/apple/apple_upcoming_price_change.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ferrolin {

struct AppColorTokens;
class Localization;
class SearchablePriceSelect;
struct SearchablePriceOption;

// A rounded box in a fill of the theme, for a price or a note inside a card.
class TintedBox : public QWidget {
public:
    TintedBox(QColor AppColorTokens::*fill, QColor AppColorTokens::*edge, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor AppColorTokens::*fill_;
    QColor AppColorTokens::*edge_;
};

// The framed box of a base-price card: the territory's name above the amount on the left; the
// card adds its controls to the row.
struct BasePriceBox {
    QWidget* box;
    QHBoxLayout* row;
    QLabel* territory;
    QLabel* amount;
};

[[nodiscard]] BasePriceBox basePriceBox();

// A searchable option per ladder point: its id, its price in the currency, found by that text or
// by the plain two-decimal price.
[[nodiscard]] std::vector<SearchablePriceOption> ladderPriceOptions(const std::vector<ApplePricePoint>& ladder,
                                                                    const std::string& currency);

// What the base-price section shows; the section keeps none of it.
struct BasePriceSectionView {
    std::string territoryTitle{};  // the country's name, else its alpha-3 code
    bool territoryLoading = false;
    std::string currency{"USD"};
    std::vector<ApplePricePoint> ladder{};  // ascending
    std::optional<std::string> effectivePointId{};
    std::optional<AppleUpcomingPriceChange> scheduledChange{};
    // The read of the store's current prices failed: the section says so and offers to read again
    // instead of a price it did not read.
    bool priceUnread = false;

    bool operator==(const BasePriceSectionView&) const = default;
};

// The base territory's price: its amount, the searchable select of its ladder (a spinner while
// the ladder loads) and, when the App Store has one, the base territory's scheduled change.
class BasePriceSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSelectWidth = 160;

    BasePriceSection(const Localization& localization, std::function<void(const std::string&)> onPick,
                     QWidget* parent = nullptr);

    void present(const BasePriceSectionView& view);
    // What the read-again button does while the price is unread.
    void setReadAgain(std::function<void()> readAgain);

    [[nodiscard]] QLabel* territoryLabel() const { return territory_; }
    [[nodiscard]] QLabel* amountLabel() const { return amount_; }
    [[nodiscard]] QWidget* spinner() const { return spinner_; }
    [[nodiscard]] SearchablePriceSelect* select() const { return select_; }
    [[nodiscard]] QPushButton* readAgainButton() const { return readAgain_; }
    // The scheduled change's box; null while there is none.
    [[nodiscard]] QWidget* scheduledChange() const { return change_; }

private:
    [[nodiscard]] QWidget* buildScheduledChange(const AppleUpcomingPriceChange& change) const;
    [[nodiscard]] QString noMatchText(const std::vector<ApplePricePoint>& ladder, const std::string& currency) const;

    const Localization& localization_;
    std::function<void(const std::string&)> onPick_;
    std::optional<BasePriceSectionView> view_;
    QLabel* territory_;
    QLabel* amount_;
    QWidget* spinner_;
    SearchablePriceSelect* select_;
    QPushButton* readAgain_;
    std::function<void()> onReadAgain_;
    QVBoxLayout* changeHolder_;
    QWidget* change_ = nullptr;
};

}  // namespace ferrolin
