#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "logic/pricing_editor/price_history_model.h"
#include "models/pricing_entity.h"
#include "ui/screen_context.h"

class QLabel;
class QPushButton;

namespace ferrolin {

class AppCheckBox;
class AuditEntryDetailsModel;
class EditorMessageSink;
class Localization;

// One territory change in the detail sheet: the territory's name with its code beneath, the old
// and new price, how the store took it (written, not confirmed, refused with the reason, not reached; and a note where a scheduled
// price stayed or the monthly price was refused), and which way and how far the price moved. A
// written change of a push on offer for rollback carries a checkbox, and a tap anywhere on it
// toggles the territory.
class AuditChangeRow : public QWidget {
    Q_OBJECT
public:
    AuditChangeRow(const AuditLogChange& change, const TerritoryLabel& territory, const QString& lineState,
                   WriteOutcomeTone lineTone, bool selectable, const MessageTranslator& translate,
                   std::function<void()> onToggle, QWidget* parent = nullptr);

    void setSelected(bool selected);
    // The region's outcome in the last rollback; none hides it.
    // The region's mark after a rollback; none before one.
    void setOutcome(const std::optional<WriteLineWords>& words, const Localization& texts);
    // The plan the line's price belongs to, under the territory; empty hides it.
    void setPlan(const QString& plan);
    [[nodiscard]] bool isSelected() const { return selected_; }
    // Null without a rollback on offer.
    [[nodiscard]] AppCheckBox* checkBox() const { return box_; }
    [[nodiscard]] QLabel* moveLabel() const { return move_; }
    [[nodiscard]] QLabel* pricesLabel() const { return prices_; }
    [[nodiscard]] QLabel* outcomeLabel() const { return outcome_; }
    // How the store took the change in the push.
    [[nodiscard]] QLabel* stateLabel() const { return state_; }
    [[nodiscard]] QLabel* planLabel() const { return plan_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onToggle_;
    AppCheckBox* box_ = nullptr;
    QLabel* move_ = nullptr;
    QLabel* prices_ = nullptr;
    QLabel* outcome_ = nullptr;
    QLabel* state_ = nullptr;
    QLabel* plan_ = nullptr;
    bool selected_ = false;
};

// The body of the detail sheet of one push of the product: its outcome, the CSV download, the
// rollback controls of a Google Play push the store took changes of, and the product's changes
// in the alphabetical order of their territories' names, each with how the store took it. Its model lives as long as it does.
class AuditEntryDetailsSheet : public QWidget {
    Q_OBJECT
public:
    AuditEntryDetailsSheet(const ScreenContext& context, PricingEntity product, PriceHistoryItem item,
                           QPointer<EditorMessageSink> sink, QWidget* parent = nullptr);
    ~AuditEntryDetailsSheet() override;

    // Shows the sheet over the window of `context` and ends when it has closed.
    [[nodiscard]] static QCoro::Task<> show(QWidget* context, ScreenContext screen, PricingEntity product,
                                            PriceHistoryItem item, QPointer<EditorMessageSink> sink);

    [[nodiscard]] AuditEntryDetailsModel& model() const { return *model_; }
    [[nodiscard]] QPushButton* csvButton() const { return csv_; }
    // Null for a push the store took whole.
    [[nodiscard]] QWidget* outcomeBanner() const { return banner_; }
    // Null without a rollback on offer.
    [[nodiscard]] QPushButton* toggleAllButton() const { return toggleAll_; }
    [[nodiscard]] QPushButton* rollbackButton() const { return rollback_; }
    [[nodiscard]] QWidget* spinner() const { return spinner_; }
    [[nodiscard]] const std::vector<AuditChangeRow*>& rows() const { return rows_; }

private:
    void render();
    void requestClose();
    // Asks which regions go back, then rolls them back.
    QCoro::Task<> confirmAndRollback();

    ScreenContext context_;
    AuditEntryDetailsModel* model_;
    QPushButton* csv_ = nullptr;
    QWidget* banner_ = nullptr;
    QPushButton* toggleAll_ = nullptr;
    QPushButton* rollback_ = nullptr;
    QWidget* spinner_ = nullptr;
    std::vector<AuditChangeRow*> rows_;
    // The position in the details' changes of each row.
    std::vector<std::size_t> order_;
};

}  // namespace ferrolin
