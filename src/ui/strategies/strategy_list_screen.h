#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

#include "models/custom_strategy.h"
#include "ui/screen_context.h"

class QGridLayout;
class QScrollArea;
class QVBoxLayout;

namespace ferrolin {

class AsyncView;
class StrategyListController;

// One strategy on the list: its name with delete and edit, how many countries it prices and when
// it was last changed, and its first factors by territory name (`territoryNames`: upper-case
// alpha-3 → English name).
class StrategyItemCard : public QWidget {
    Q_OBJECT
public:
    StrategyItemCard(const CustomStrategy& strategy, const ScreenContext& context,
                     const std::map<std::string, std::string>& territoryNames, std::function<void()> onEdit,
                     std::function<void()> onDelete, QWidget* parent = nullptr);

    [[nodiscard]] const CustomStrategy& strategy() const { return strategy_; }

private:
    CustomStrategy strategy_;
};

// The user's custom strategies under the page's one header: how many there are and a card per
// strategy in the list's order (one to three columns by width), or the empty state, and the ways
// to create, edit, delete and reload them.
class StrategyListScreen : public QWidget {
    Q_OBJECT
public:
    explicit StrategyListScreen(const ScreenContext& context, QWidget* parent = nullptr);
    ~StrategyListScreen() override;

    [[nodiscard]] StrategyListController& controller() const { return *controller_; }
    [[nodiscard]] AsyncView* view() const { return view_; }
    // The columns the cards are laid out in now, for the width the page's body gives them.
    [[nodiscard]] int columns() const { return columns_; }
    [[nodiscard]] int inset() const { return inset_; }

    // Opens the editor for `strategy` (a new one without it) and reloads the list once it closes,
    // saved or not.
    [[nodiscard]] QCoro::Task<> openEditor(std::optional<CustomStrategy> strategy);
    // Asks before deleting; only a confirmed dialog deletes.
    [[nodiscard]] QCoro::Task<> confirmDelete(CustomStrategy strategy);
    [[nodiscard]] QCoro::Task<> refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildPage();
    void render(const std::vector<CustomStrategy>& strategies);
    void arrange();
    void sizeGridRows();

    ScreenContext context_;
    std::unique_ptr<StrategyListController> controller_;
    std::map<std::string, std::string> territoryNames_;
    QWidget* page_ = nullptr;
    AsyncView* view_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<CustomStrategy> shown_;
    int columns_ = 0;
    int inset_ = 0;
};

}  // namespace ferrolin
