#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "logic/search_no_match.h"
#include "models/custom_strategy.h"
#include "models/user_text.h"
#include "ui/design_system/navigator.h"
#include "ui/screen_action.h"
#include "ui/screen_context.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace ferrolin {

class AsyncView;
class StrategyEditorController;

// The editor's territories that the search lets through: flag and name, alpha-2 code, and the
// factor, which is edited in place.
class StrategyFactorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { territoryColumn, codeColumn, factorColumn, columnCount_ };

    explicit StrategyFactorModel(StrategyEditorController& controller, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A factor's typed text, stored as the controller takes it. A refused text is not: the field
    // shows the factor from before the typing again and factorRefused() says why.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // The typing into a factor's field ended: a later refused text goes back to the factor the
    // territory has now.
    void finishEdit(const QModelIndex& index);

    // The row of a territory code; -1 when the search hides it.
    [[nodiscard]] int rowOf(const QString& code) const;
    // The columns' headings, in column order, as the screen words them.
    void setHeadings(QStringList headings);
    // Reads the territories again, named and ordered in the language of the moment.
    void refresh();

signals:
    void factorRefused(const UserText& why);

private:
    StrategyEditorController& controller_;
    std::vector<std::string> codes_;
    std::vector<QString> names_;
    QStringList headings_;
};

// Creates a custom strategy or edits one: its name and a factor per territory, filled by hand,
// from an index or another strategy, or through the CSV template. Escape, Back or the header's
// back button ask before they drop what has not been saved.
class StrategyEditorScreen
    : public QWidget
    , public LeaveGuard {
    Q_OBJECT
public:
    StrategyEditorScreen(const ScreenContext& context, std::optional<CustomStrategy> strategy,
                         QWidget* parent = nullptr);
    ~StrategyEditorScreen() override;

    [[nodiscard]] StrategyEditorController& controller() const { return *controller_; }
    [[nodiscard]] StrategyFactorModel& model() const { return *model_; }
    [[nodiscard]] AsyncView* view() const { return view_; }
    [[nodiscard]] QLineEdit* nameField() const { return name_; }
    [[nodiscard]] QLineEdit* searchField() const { return search_; }
    [[nodiscard]] QComboBox* sourceSelector() const { return source_; }
    [[nodiscard]] QPushButton* saveButton() const { return save_; }
    [[nodiscard]] QPushButton* clearButton() const { return clear_; }
    [[nodiscard]] QTableView* table() const { return table_; }
    // What stands in the table's place while the search lets no territory through; else null.
    [[nodiscard]] QWidget* noMatchState() const { return noMatch_; }

    [[nodiscard]] QCoro::Task<> save();
    // True at once when nothing unsaved would be lost, else whether the user chose to discard it.
    [[nodiscard]] QCoro::Task<bool> mayLeave() override;
    [[nodiscard]] QCoro::Task<> downloadTemplate();
    [[nodiscard]] QCoro::Task<> importTemplate();

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildPage();
    [[nodiscard]] QCoro::Task<> saveTask();
    [[nodiscard]] QCoro::Task<> downloadTask();
    [[nodiscard]] QCoro::Task<> importTask();
    [[nodiscard]] ScreenActionOptions actionOptions(LocalizationKeys failureKey) const;
    void syncForm();
    void rebuildSources();
    // The table, or in its place the words for a search that lets no territory through.
    void syncNoMatch();

    ScreenContext context_;
    std::unique_ptr<StrategyEditorController> controller_;
    StrategyFactorModel* model_ = nullptr;
    QWidget* page_ = nullptr;
    AsyncView* view_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* source_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* clear_ = nullptr;
    QTableView* table_ = nullptr;
    QWidget* noMatchHolder_ = nullptr;
    QWidget* noMatch_ = nullptr;
    std::optional<SearchNoMatch> shownNoMatch_;
};

}  // namespace ferrolin
