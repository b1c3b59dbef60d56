#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/competitor_snapshot_change.h"
#include "models/competitor_watch_item.h"
#include "ui/screen_context.h"

class QVBoxLayout;

namespace ferrolin {

class AsyncView;
class CompetitorWatchController;
class CompetitorWatchDetailController;

// One price change: the market and product, when it was seen, and old, new and the percent.
class CompetitorChangeCard : public QWidget {
    Q_OBJECT
public:
    CompetitorChangeCard(const CompetitorSnapshotChange& change, const Localization& localization,
                         QWidget* parent = nullptr);
};

// The watched competitor apps with their last check, refresh, removal and the way to each one.
class CompetitorWatchlistScreen : public QWidget {
    Q_OBJECT
public:
    explicit CompetitorWatchlistScreen(const ScreenContext& context, QWidget* parent = nullptr);

    [[nodiscard]] AsyncView* view() const { return view_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildPage();
    void render(const std::vector<CompetitorWatchItem>& items);
    QWidget* row(const CompetitorWatchItem& item);

    ScreenContext context_;
    CompetitorWatchController& watchList_;
    QWidget* page_ = nullptr;
    AsyncView* view_ = nullptr;
    QVBoxLayout* list_ = nullptr;
};

// One watched app: its summary, its tracked countries (a count and a compact list of names in
// the user's alphabetical order), the countries its last check missed and its price changes.
class CompetitorWatchDetailScreen : public QWidget {
    Q_OBJECT
public:
    CompetitorWatchDetailScreen(const ScreenContext& context, std::string id, QWidget* parent = nullptr);
    ~CompetitorWatchDetailScreen() override;

    [[nodiscard]] CompetitorWatchDetailController& controller() const { return *controller_; }
    // Asks for the tracked countries and saves what was typed; cancelling changes nothing.
    [[nodiscard]] QCoro::Task<> editCountries();

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildPage();
    void render();
    QWidget* content(const CompetitorWatchItem& item);
    // The tracked markets' card: a title with their count and edit button, and their names.
    QWidget* trackedCountries(const CompetitorWatchItem& item);

    ScreenContext context_;
    std::unique_ptr<CompetitorWatchDetailController> controller_;
    QWidget* page_ = nullptr;
    QVBoxLayout* body_ = nullptr;
};

// A check text of a watch item: never checked, or when and with which outcome.
[[nodiscard]] QString competitorCheckText(const CompetitorWatchItem& item, const Localization& localization);

}  // namespace ferrolin
