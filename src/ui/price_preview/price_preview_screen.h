#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "logic/price_preview/price_preview.h"

class QBoxLayout;
class QVBoxLayout;

namespace ferrolin {

class AppEmptyState;
class AppScope;
class AppPageScaffold;
class AppSkeleton;
class BasePriceSelector;
class Localization;
class PricePreviewController;
class PreviewRulesSelector;
struct ScreenContext;

// The price preview page: a United States base price, a strategy and an ending tried on every
// territory at once, without a product; nothing is stored or sent. Its controls sit in a 360 px
// column beside the results from 1024 px, above them below that.
class PricePreviewScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTwoColumnWidth = 1024;

    enum class Phase { loading, failure, content };

    explicit PricePreviewScreen(const ScreenContext& context, QWidget* parent = nullptr);
    ~PricePreviewScreen() override;

    [[nodiscard]] PricePreviewController& controller() const { return *controller_; }
    [[nodiscard]] Phase phase() const { return phase_; }
    [[nodiscard]] AppPageScaffold* scaffold() const { return scaffold_; }
    [[nodiscard]] BasePriceSelector* baseSelector() const { return baseSelector_; }
    [[nodiscard]] PreviewRulesSelector* rulesSelector() const { return rulesSelector_; }
    [[nodiscard]] bool isTwoColumns() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    // Lays out the controls and results by the width the content has.
    class Content;

    void buildPage(AppScope& scope);
    void render();
    void showFailure(const std::string& kind);
    void showRows(const std::vector<PricePreviewRow>& rows);
    void setPhase(Phase phase);

    const Localization& localization_;
    AppScope& scope_;
    PricePreviewController* controller_;
    AppPageScaffold* scaffold_ = nullptr;
    AppSkeleton* skeleton_ = nullptr;
    QVBoxLayout* failureHolder_ = nullptr;
    QWidget* failureBox_ = nullptr;
    AppEmptyState* failure_ = nullptr;
    std::optional<std::string> shownKind_;
    Content* content_ = nullptr;
    BasePriceSelector* baseSelector_ = nullptr;
    PreviewRulesSelector* rulesSelector_ = nullptr;
    QWidget* results_ = nullptr;
    std::vector<PricePreviewRow> shownRows_;
    Phase phase_ = Phase::loading;
};

}  // namespace ferrolin
