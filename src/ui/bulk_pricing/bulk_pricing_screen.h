#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

#include <qcoro/qcorotask.h>

class QPropertyAnimation;
class QPushButton;
class QScrollArea;

namespace ferrolin {

class AppScope;
class AsyncView;
class Localization;
class BulkHeader;
class BulkPricingScreenController;
class ExportPanel;
class InlinePricingPanel;
class StoreSwitch;
class PreviewPanel;
class PricePointsBanner;
class PricingRulesPanel;
class WarningPanel;
struct BulkPricingPreviewItem;
struct ScreenContext;

// The workflows tab's body: the store, the catalogue scope, the rules and one US price per
// product, then the preview bar. It shows what its controller holds and hands every edit to it;
// while the catalogue loads or has failed it shows only that.
class BulkPricingScreen : public QWidget {
    Q_OBJECT
public:
    explicit BulkPricingScreen(const ScreenContext& context, QWidget* parent = nullptr);
    ~BulkPricingScreen() override;

    [[nodiscard]] BulkPricingScreenController& controller() const { return *controller_; }
    [[nodiscard]] AsyncView* view() const { return view_; }
    [[nodiscard]] BulkHeader* header() const { return header_; }
    [[nodiscard]] StoreSwitch* platformTabs() const { return tabs_; }
    [[nodiscard]] ExportPanel* exportPanel() const { return exportPanel_; }
    [[nodiscard]] PricingRulesPanel* rulesPanel() const { return rules_; }
    [[nodiscard]] InlinePricingPanel* pricingPanel() const { return pricing_; }
    [[nodiscard]] WarningPanel* warningPanel() const { return warnings_; }
    [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }
    // Above the scope while the App Store prices only the United States; hidden for Google Play.
    [[nodiscard]] PricePointsBanner* pricePointsBanner() const { return pricePoints_; }
    [[nodiscard]] QPushButton* previewButton() const { return previewButton_; }
    // Where the preview's section goes, under the warnings; empty until the preview is built.
    [[nodiscard]] QWidget* previewSlot() const { return previewSlot_; }
    [[nodiscard]] PreviewPanel* previewPanel() const { return previewPanel_; }
    // What the preview button does (at first, the controller's preview); without one the button
    // stays disabled.
    void setPreviewAction(std::function<void()> action);
    // Scrolls the view until the preview's top shows near the top of the view; stops at once when
    // anyone else scrolls it.
    void bringPreviewIntoView();
    // From the call above until the preview shows where it brings it, or another scroll stopped it.
    [[nodiscard]] bool isBringingPreviewIntoView() const;
    // Opens one item's territories in a sheet; completes when it closes.
    QCoro::Task<> showPreviewItemDetails(BulkPricingPreviewItem item);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Ui;
    void buildPage();
    void render();
    void renderContent();
    void startPreviewScroll();

    BulkPricingScreenController* controller_;
    std::unique_ptr<Ui> ui_;
    const Localization& localization_;
    AppScope& scope_;
    // The shipped territory list's English names (upper-cased alpha-3 → name).
    std::map<std::string, std::string> territoryNames_;
    std::function<void()> previewAction_;
    AsyncView* view_ = nullptr;
    BulkHeader* header_ = nullptr;
    StoreSwitch* tabs_ = nullptr;
    ExportPanel* exportPanel_ = nullptr;
    PricingRulesPanel* rules_ = nullptr;
    InlinePricingPanel* pricing_ = nullptr;
    WarningPanel* warnings_ = nullptr;
    QWidget* previewSlot_ = nullptr;
    PreviewPanel* previewPanel_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    PricePointsBanner* pricePoints_ = nullptr;
    QPushButton* previewButton_ = nullptr;
    // The scroll to the preview: asked for, and running.
    bool previewScrollPending_ = false;
    QPointer<QPropertyAnimation> previewScroll_;
};

}  // namespace ferrolin
