#pragma once

#include <QListView>
#include <QStyledItemDelegate>
#include <memory>
#include <vector>

#include "logic/change_history/audit_entry_view_model.h"
#include "models/app_preferences.h"

namespace ferrolin {

template <typename T>
class AsyncListModel;
class Localization;

// The columns of the change history's model: what each card shows as text, so that a proxy, an
// accessibility client or a test reads a card without painting it.
enum class AuditListColumn { summary = 0, meta, preview, count };

// The shown entries as a list model: one row per entry, in the controller's order.
[[nodiscard]] std::unique_ptr<AsyncListModel<AuditEntryViewModel>>
makeAuditEntryModel(const Localization& localization);

// Paints one entry as the change history's card: the outcome badge in a column as wide as the
// widest badge, the summary, the meta line and the changes, and the count in the outcome's tone
// with a chevron. The card's padding and the gap below it follow the table density.
class AuditLogCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    AuditLogCardDelegate(const AsyncListModel<AuditEntryViewModel>& model, const Localization& localization,
                         QObject* parent = nullptr);

    void setDensity(TableDensity density) { density_ = density; }
    // The height of a card without the gap below it; every card has it.
    [[nodiscard]] int cardHeight() const;
    [[nodiscard]] int gap() const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const AsyncListModel<AuditEntryViewModel>& model_;
    const Localization& localization_;
    TableDensity density_ = TableDensity::standard;
};

// The change history's cards, drawn inside the page (the page scrolls, not the list). A click,
// Enter or Space on a card opens it.
class AuditLogList : public QListView {
    Q_OBJECT
public:
    explicit AuditLogList(const Localization& localization, QWidget* parent = nullptr);
    ~AuditLogList() override;

    void present(const std::vector<AuditEntryViewModel>& shown, TableDensity density);

    [[nodiscard]] AsyncListModel<AuditEntryViewModel>& entries() const { return *model_; }
    [[nodiscard]] const AuditEntryViewModel& entry(int row) const;
    [[nodiscard]] AuditLogCardDelegate& cardDelegate() const { return *delegate_; }

signals:
    void entryOpened(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Where the last click ended, in the viewport.
    QPoint released_;
    std::unique_ptr<AsyncListModel<AuditEntryViewModel>> model_;
    AuditLogCardDelegate* delegate_;
};

}  // namespace ferrolin
