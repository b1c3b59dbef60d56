#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "logic/pricing_editor/price_history_model.h"
#include "models/pricing_entity.h"
#include "ui/screen_context.h"

class QBoxLayout;
class QLabel;
class QResizeEvent;

namespace ferrolin {

class AppEmptyState;
class AppStatusBadge;
class AppSurface;
class AsyncView;
class EditorMessageSink;
class Localization;

// One push of the product in the history card: its outcome, how many of the product's prices it
// changed, when, and how many went up and down. A tap opens its details.
class AuditHistoryListItem : public QWidget {
    Q_OBJECT
public:
    AuditHistoryListItem(const PriceHistoryRow& row, const Localization& localization, std::function<void()> onOpen,
                         QWidget* parent = nullptr);

    [[nodiscard]] AppSurface* surface() const { return surface_; }
    [[nodiscard]] AppStatusBadge* badge() const { return badge_; }
    [[nodiscard]] QLabel* caption() const { return caption_; }
    // Whether the badge stands above the texts (a narrow row) rather than beside them.
    [[nodiscard]] bool isStacked() const;

    // Rows narrower than this put the badge above the texts, which then keep the whole width.
    static constexpr int kStackBelow = 480;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    AppSurface* surface_;
    AppStatusBadge* badge_;
    QLabel* caption_;
    QBoxLayout* body_ = nullptr;
};

// The editor's card of the product's latest pushes, read from the loaded pages of the change
// history: the newest few that touched the product, or an empty state. Each opens the detail
// sheet, whose messages go to the page's sink.
class PriceHistorySection : public QWidget {
    Q_OBJECT
public:
    // The context outlives the section.
    PriceHistorySection(const ScreenContext& context, PricingEntity product, QPointer<EditorMessageSink> sink,
                        QWidget* parent = nullptr);

    [[nodiscard]] AsyncView* view() const { return view_; }
    // The rows shown, newest first; empty while loading, failed or without any push.
    [[nodiscard]] const std::vector<AuditHistoryListItem*>& items() const { return items_; }
    [[nodiscard]] const std::vector<PriceHistoryItem>& historyItems() const { return history_; }
    // Null unless the history has no push of the product.
    [[nodiscard]] AppEmptyState* emptyState() const { return empty_; }

    // The detail sheet of one of the rows; ends when the sheet closes.
    [[nodiscard]] QCoro::Task<> showDetails(PriceHistoryItem item);

private:
    void render(const std::vector<AuditLogEntry>& entries);

    ScreenContext context_;
    PricingEntity product_;
    QPointer<EditorMessageSink> sink_;
    AsyncView* view_ = nullptr;
    QWidget* rows_ = nullptr;
    std::vector<PriceHistoryItem> history_;
    std::vector<AuditHistoryListItem*> items_;
    AppEmptyState* empty_ = nullptr;
};

}  // namespace ferrolin
