#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "ui/screen_context.h"

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ferrolin {

class AppCheckBox;
class CompetitorAnalysisController;
class HttpClient;
struct CompetitorActionOutcome;
struct CompetitorFetchState;
struct CompetitorPriceResult;

// Looks up a competitor's public App Store prices by app id and offers what follows from them:
// watching the app and strategies from its app or in-app purchase prices.
class CompetitorAnalysisScreen : public QWidget {
    Q_OBJECT
public:
    explicit CompetitorAnalysisScreen(const ScreenContext& context, QWidget* parent = nullptr);
    ~CompetitorAnalysisScreen() override;

    [[nodiscard]] CompetitorAnalysisController& controller() const { return *controller_; }
    [[nodiscard]] QLineEdit* appIdInput() const { return appId_; }
    [[nodiscard]] AppCheckBox* appPricesOption() const { return appPrices_; }
    [[nodiscard]] AppCheckBox* iapPricesOption() const { return iapPrices_; }
    [[nodiscard]] QPushButton* fetchButton() const { return fetch_; }

    void startFetch();
    [[nodiscard]] QCoro::Task<> addToWatchlist();
    // Stores the strategy; on success the page closes.
    [[nodiscard]] QCoro::Task<> createStrategy();
    // Asks which in-app purchase, then stores its strategy.
    [[nodiscard]] QCoro::Task<> promptIapStrategy();

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildPage();
    void render();
    QWidget* buildInputSection();
    QWidget* buildResult(const CompetitorPriceResult& result);
    void report(const CompetitorActionOutcome& outcome);
    [[nodiscard]] QCoro::Task<> storeStrategy(std::optional<std::string> iapName);

    ScreenContext context_;
    std::unique_ptr<CompetitorAnalysisController> controller_;
    // The app icons' reader, kept by the scope.
    HttpClient* http_;
    QWidget* page_ = nullptr;
    QLineEdit* appId_ = nullptr;
    AppCheckBox* appPrices_ = nullptr;
    AppCheckBox* iapPrices_ = nullptr;
    QPushButton* fetch_ = nullptr;
    QVBoxLayout* results_ = nullptr;
    std::unique_ptr<CompetitorActionOutcome> outcome_;
};

}  // namespace ferrolin
