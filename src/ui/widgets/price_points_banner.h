#pragma once

#include <QWidget>
#include <memory>

class QPushButton;

namespace ferrolin {

class AppInlineBanner;
class Localization;
class PricePointLaddersController;
struct PricePointsBannerTexts;

// The banner at the top of the pricing pages while the App Store ladders in use price the United
// States alone: it says where the other territories' price points come from and, while they can be
// read from an App Store account, offers the read. A user of Google Play alone gets a plain note
// instead, which never asks for an App Store account. It follows the price-point controller, a running
// read included, and hides itself once every territory is priced. It shows and hides itself inside
// its parent, so it is given one when it is made.
class PricePointsBanner : public QWidget {
    Q_OBJECT
public:
    // Neither the controller nor the localization is owned; both must outlive the banner.
    PricePointsBanner(PricePointLaddersController& ladders, const Localization& localization, QWidget* parent);
    ~PricePointsBanner() override;

    // A page that shows Google Play prices says so: their prices come from no App Store ladder.
    void setAppliesToPage(bool applies);

    // The banner shown, and its read button; null while there is none.
    [[nodiscard]] AppInlineBanner* banner() const { return banner_; }
    [[nodiscard]] QPushButton* readButton() const { return read_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    void build(const PricePointsBannerTexts& texts);
    void drop();

    PricePointLaddersController& ladders_;
    const Localization& localization_;
    bool applies_ = true;
    AppInlineBanner* banner_ = nullptr;
    QPushButton* read_ = nullptr;
    // What the banner shown was built from.
    std::unique_ptr<PricePointsBannerTexts> shown_;
};

}  // namespace ferrolin
