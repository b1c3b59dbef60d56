#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "models/bulk_pricing_preview.h"
#include "ui/bulk_pricing/sections/pricing_rules_panel.h"

class QBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ferrolin {

class AppInlineBanner;
class Localization;

enum class RevertStatus { checking, available, none };

// What the preview panel shows; it keeps none of it.
struct PreviewPanelView {
    BulkPricingPreview preview{};
    bool busy = false;
    PricingRulesView rules{};
    std::function<bool(const BulkPricingPreviewItem&)> canRevert{};
    std::function<bool(const BulkPricingPreviewItem&)> isCheckingRevert{};
    std::function<bool(const BulkPricingPreviewItem&)> isPreparingRevert{};
    // The apply action; none when no ready item has a territory row.
    std::function<void()> onApply{};
};

// One ready product: its summary, counts, revert state and buttons. From 760 px of its own width
// in one line, else stacked.
class PreviewRow : public QWidget {
    Q_OBJECT
public:
    PreviewRow(const Localization& localization, const BulkPricingPreviewItem& item, RevertStatus status,
               bool isPreparing, std::function<void()> onDetails, std::function<void()> onRevert,
               QWidget* parent = nullptr);

    [[nodiscard]] bool isStacked() const { return stacked_; }
    [[nodiscard]] QPushButton* detailsButton() const { return details_; }
    [[nodiscard]] QPushButton* revertButton() const { return revert_; }
    [[nodiscard]] RevertStatus status() const { return status_; }
    // Never wider than the width below which the row stacks, so that the page lays it out at the
    // width it has and the row can stack (side by side it would hold the page at its own width).
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void arrange(int width);

    std::function<void()> onDetails_;
    QBoxLayout* layout_;
    QBoxLayout* buttons_;
    QWidget* chip_;
    QPushButton* details_;
    QPushButton* revert_;
    int buttonsWidth_ = 0;
    RevertStatus status_;
    bool stacked_ = false;
    bool arranged_ = false;
};

// The preview under the workspace: its title and apply button (one row from a window width of
// 720 px), the preview's own rules, the metrics, a warning about App Store subscription decreases,
// the first 12 ready products and the first 8 failed ones.
class PreviewPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShownRows = 12;
    static constexpr int kShownErrors = 8;

    struct Actions {
        PricingRulesPanel::Actions rules;
        std::function<void(const BulkPricingPreviewItem&)> showDetails;
        std::function<void(const BulkPricingPreviewItem&)> revert;
    };

    PreviewPanel(const Localization& localization, Actions actions, QWidget* parent = nullptr);

    void present(const PreviewPanelView& view);

    [[nodiscard]] QPushButton* applyButton() const { return apply_; }
    [[nodiscard]] PricingRulesPanel* rulesPanel() const { return rules_; }
    [[nodiscard]] bool isHeaderStacked() const { return headerStacked_; }
    [[nodiscard]] std::vector<PreviewRow*> rows() const;
    [[nodiscard]] std::vector<QLabel*> errorRows() const;
    // The "and n more" line; hidden with 12 ready products or fewer.
    [[nodiscard]] QLabel* moreLabel() const { return more_; }
    [[nodiscard]] AppInlineBanner* decreaseBanner() const { return banner_; }
    // The metrics' values by label key, in their order.
    [[nodiscard]] std::vector<std::pair<std::string, QString>> metrics() const { return metrics_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrangeHeader();

    const Localization& localization_;
    Actions actions_;
    std::function<void()> applyAction_;
    QBoxLayout* header_;
    QPushButton* apply_;
    QWidget* rulesHolder_;
    PricingRulesPanel* rules_;
    QWidget* metricsHolder_;
    QVBoxLayout* body_;
    QLabel* more_ = nullptr;
    AppInlineBanner* banner_ = nullptr;
    std::vector<std::pair<std::string, QString>> metrics_;
    bool headerStacked_ = false;
};

// One item's territories, sorted by code, as the details sheet lists them.
class BulkPreviewDetailsSheet : public QWidget {
    Q_OBJECT
public:
    BulkPreviewDetailsSheet(const Localization& localization, const BulkPricingPreviewItem& item,
                            QWidget* parent = nullptr);

    // Each row's territory name (its code where none is known), "old → new" as money of the row's
    // currency, and direction text.
    [[nodiscard]] std::vector<QStringList> lines() const { return lines_; }

private:
    std::vector<QStringList> lines_;
};

}  // namespace ferrolin
