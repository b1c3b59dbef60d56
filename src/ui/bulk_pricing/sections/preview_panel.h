#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/bulk_pricing/bulk_preview_rules.h"
#include "models/bulk_pricing_preview.h"
#include "ui/bulk_pricing/sections/pricing_rules_panel.h"

class QBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace ferrolin {

class AppInlineBanner;
class Localization;

enum class RevertStatus { checking, available, none };

// What the preview panel shows. The preview is shared, never copied: it may hold tens of
// thousands of items, and the panel reads it only when a new one comes (see present()).
struct PreviewPanelView {
    std::shared_ptr<const BulkPricingPreview> preview{};
    // The preview's summary, taken once for it; none: the panel takes it when the preview comes.
    std::shared_ptr<const BulkPreviewSummary> summary{};
    bool busy = false;
    PricingRulesView rules{};
    std::function<bool(const BulkPricingPreviewItem&)> canRevert{};
    std::function<bool(const BulkPricingPreviewItem&)> isCheckingRevert{};
    std::function<bool(const BulkPricingPreviewItem&)> isPreparingRevert{};
    // Ready items that cannot be reverted now (the metric shows only above 0).
    int revertUnavailable = 0;
    // The apply action, offered while a ready item has a territory row.
    std::function<void()> onApply{};
};

// One ready product: its summary, counts, revert state and buttons. From 760 px of its own width
// in one line, else stacked. A product the last apply did not write wholly says so in place of
// its revert state, with the store's reason.
class PreviewRow : public QWidget {
    Q_OBJECT
public:
    // `buttonsWidth`: the column of the buttons beside the row, as wide as their widest text.
    PreviewRow(const Localization& localization, const BulkPricingPreviewItem& item, RevertStatus status,
               bool isPreparing, int buttonsWidth, std::function<void()> onDetails, std::function<void()> onRevert,
               QWidget* parent = nullptr);

    [[nodiscard]] bool isStacked() const { return stacked_; }
    [[nodiscard]] QPushButton* detailsButton() const { return details_; }
    [[nodiscard]] QPushButton* revertButton() const { return revert_; }
    [[nodiscard]] RevertStatus status() const { return status_; }
    // The line that says the last apply did not write the product, and why; none otherwise.
    [[nodiscard]] QLabel* writeFailureLabel() const { return failure_; }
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
    QLabel* failure_ = nullptr;
    int buttonsWidth_ = 0;
    RevertStatus status_;
    bool stacked_ = false;
    bool arranged_ = false;
};

// The preview under the workspace: its title and apply button (one row from a window width of
// 720 px), the preview's own rules, the metrics, a warning about App Store subscription decreases,
// the first 12 ready products and the first 8 failed ones. Whatever the size of the preview, a
// presentation costs as much as those rows: the counts are taken once per preview, and the rows
// are built again only when what they show changes. A panel in sight shows new rows a few per
// turn of the event loop, each in place of a row it showed before.
class PreviewPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShownRows = static_cast<int>(kPreviewShownReady);
    static constexpr int kShownErrors = static_cast<int>(kPreviewShownErrors);
    // The rows shown per turn of the event loop: each takes some milliseconds to style and lay out.
    static constexpr std::size_t kRowsPerSlice = 3;

    struct Actions {
        PricingRulesPanel::Actions rules;
        std::function<void(const BulkPricingPreviewItem&)> showDetails;
        std::function<void(const BulkPricingPreviewItem&)> revert;
    };

    PreviewPanel(const Localization& localization, Actions actions, QWidget* parent = nullptr);

    void present(const PreviewPanelView& view);
    // The shipped territory list's English names (upper-cased alpha-3 → name), which name a
    // territory where the locale data does not; taken before the first preview.
    void setTerritoryNames(std::map<std::string, std::string> names) { territoryNames_ = std::move(names); }

    [[nodiscard]] QPushButton* applyButton() const { return apply_; }
    [[nodiscard]] PricingRulesPanel* rulesPanel() const { return rules_; }
    // The counts above the product rows.
    [[nodiscard]] QWidget* summaryBox() const { return metricsHolder_; }
    [[nodiscard]] bool isHeaderStacked() const { return headerStacked_; }
    // The rows of the latest presentation, in order, those not in sight yet included.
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
    // What the shown rows and lines depend on besides the preview: rebuilt only when it changes.
    struct ShownRow {
        RevertStatus status = RevertStatus::none;
        bool preparing = false;
        bool revertible = false;

        bool operator==(const ShownRow&) const = default;
    };
    struct ShownBody {
        const BulkPricingPreview* preview = nullptr;
        bool busy = false;
        bool headerStacked = false;
        std::vector<ShownRow> rows{};

        bool operator==(const ShownBody&) const = default;
    };

    void arrangeHeader();
    void presentMetrics(int revertUnavailable, StorePlatform platform);
    void presentBody(const PreviewPanelView& view, ShownBody body);
    void buildBody(const PreviewPanelView& view);
    void revealRows();

    const Localization& localization_;
    Actions actions_;
    std::function<void()> applyAction_;
    // The preview shown, held so that its summary stays its own, and the summary.
    std::shared_ptr<const BulkPricingPreview> preview_;
    BulkPreviewSummary summary_;
    std::optional<ShownBody> shownBody_;
    std::optional<bool> shownBusy_;
    // The width of the rows' buttons in the language of the page (measured once: the page is
    // built again in another language).
    int buttonsWidth_ = 0;
    QBoxLayout* header_;
    QPushButton* apply_;
    QWidget* rulesHolder_;
    PricingRulesPanel* rules_;
    QWidget* metricsHolder_;
    QVBoxLayout* body_;
    // The rows of the latest presentation, shown from the first up to `revealed_`, and the rows
    // of earlier ones still in sight until as many new ones show.
    std::vector<QPointer<PreviewRow>> rows_;
    std::size_t revealed_ = 0;
    std::vector<QPointer<QWidget>> retiring_;
    QTimer* revealTimer_ = nullptr;
    QLabel* more_ = nullptr;
    AppInlineBanner* banner_ = nullptr;
    std::vector<std::pair<std::string, QString>> metrics_;
    // Whether the tile of products that cannot be reverted shows for this preview, and the store
    // the tiles speak of.
    bool revertShown_ = false;
    StorePlatform metricsPlatform_ = StorePlatform::apple;
    bool headerStacked_ = false;
    std::map<std::string, std::string> territoryNames_;
};

// One item's territories as the details sheet lists them: each by its name in the user's
// language (territoryDisplayName over `territoryNames`, upper-cased alpha-3 → English name) with
// its alpha-2 code beneath, in that language's alphabetical order.
class BulkPreviewDetailsSheet : public QWidget {
    Q_OBJECT
public:
    BulkPreviewDetailsSheet(const Localization& localization, const BulkPricingPreviewItem& item,
                            const std::map<std::string, std::string>& territoryNames, QWidget* parent = nullptr);

    // Each row's territory name (its code where none is known), "old → new" as money of the row's
    // currency, and direction text.
    [[nodiscard]] std::vector<QStringList> lines() const { return lines_; }

private:
    std::vector<QStringList> lines_;
};

}  // namespace ferrolin
