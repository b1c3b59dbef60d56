#pragma once

#include <QPointer>
#include <QPropertyAnimation>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "state/pricing_editor/editor_ui.h"
#include "ui/pricing_editor/pricing_editor_widgets.h"
#include "ui/screen_context.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace ferrolin {

class AppPageHeader;
class BlockingUpdatingOverlay;
class EditorMessageSink;
class UpcomingChangesCard;
class AppPageScaffold;
class BasePriceSection;
class DraftBanner;
class PricingEditorShortcutScope;
class PricingEditorModeCard;
class IntroOfferSummaryCard;
class IntroOfferBasePriceSection;
class IntroOfferSettingsSection;
class IntroTerritoryList;
class PriceHistorySection;
class PricingRulesCard;
class PricingEditorController;
struct ExplanationSheet;
template <typename T>
class AsyncListModel;

// The page on which the user sets one product's regional prices: the loading and error pages,
// and the editor with its steps, the product card, the places of the later sections, the
// searchable territory list and the sticky bar of actions. Its controller holds the state; the
// page shows it and answers the controller's waits with in-window sheets and dialogs.
class PricingEditorScreen
    : public QWidget
    , private EditorUi {
    Q_OBJECT
public:
    enum class Shown { loading, error, editor };

    // The context outlives the page.
    PricingEditorScreen(const ScreenContext& context, const QString& entityId, const QString& connectionId,
                        QWidget* parent = nullptr);
    ~PricingEditorScreen() override;

    [[nodiscard]] PricingEditorController& controller() const { return *controller_; }
    [[nodiscard]] Shown shown() const;

    [[nodiscard]] AppPageHeader* header() const { return header_; }
    [[nodiscard]] QScrollArea* scrollArea() const;
    [[nodiscard]] PricingEditorSteps* steps() const { return steps_; }
    [[nodiscard]] QLineEdit* searchField() const { return search_; }
    [[nodiscard]] QListView* territoryList() const { return list_; }
    [[nodiscard]] QLabel* listMessage() const { return listMessage_; }
    [[nodiscard]] QPushButton* reviewButton() const { return review_; }
    [[nodiscard]] QPushButton* correctButton() const { return correct_; }
    [[nodiscard]] QLabel* errorMessage() const { return errorMessage_; }
    // The scroll to the territory list that the last correction started; null when none did.
    [[nodiscard]] QPropertyAnimation* revealAnimation() const { return reveal_; }
    // The base-price section and the rules card; null until the editor is shown.
    [[nodiscard]] BasePriceSection* basePriceSection() const { return basePrice_; }
    [[nodiscard]] PricingRulesCard* rulesCard() const { return rulesCard_; }

    // Introductory-offer mode: the mode card (App Store auto-renewable subscriptions only) and
    // the sections that take the standard ones' places; null until the editor is shown.
    [[nodiscard]] PricingEditorModeCard* modeCard() const { return modeCard_; }
    [[nodiscard]] IntroOfferSummaryCard* introSummaryCard() const { return introSummary_; }
    [[nodiscard]] IntroOfferBasePriceSection* introBasePriceSection() const { return introBase_; }
    [[nodiscard]] IntroOfferSettingsSection* introSettingsSection() const { return introSettings_; }
    [[nodiscard]] IntroTerritoryList* introTerritoryList() const { return introList_; }
    [[nodiscard]] PriceHistorySection* priceHistorySection() const { return history_; }

    // What a click on that part of a territory's row does.
    void activateRow(const QString& iso3, TerritoryRowPart part);

    // The store writes: the card of scheduled changes, the overlay while a write of the product
    // runs in the foreground (null otherwise), and the page's own waits for them.
    [[nodiscard]] UpcomingChangesCard* upcomingChangesCard() const { return upcoming_; }
    [[nodiscard]] BlockingUpdatingOverlay* updatingOverlay() const;
    [[nodiscard]] QCoro::Task<> applyPrices();
    // The review button: the review of the set, then its write.
    [[nodiscard]] QCoro::Task<> reviewAndApply();
    [[nodiscard]] QCoro::Task<> revertScheduledChanges();

    // The offer to continue a stored draft; null while none is offered.
    [[nodiscard]] DraftBanner* draftBanner() const;
    // The page's undo and redo keys.
    [[nodiscard]] PricingEditorShortcutScope* shortcutScope() const { return shortcuts_; }

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The loading and error pages: the page's title and way back above the content.
    [[nodiscard]] QWidget* framedPage(QWidget* content) const;
    QWidget* buildLoadingPage();
    QWidget* buildErrorPage();
    QWidget* buildEditorPage();
    void render();
    void renderRules();
    void buildIntroSections(QVBoxLayout* sections);
    // Shows the sections, list, title and buttons of the current mode.
    void renderMode();
    void renderIntro();
    void goBack();
    [[nodiscard]] bool refusesBack(const QKeyEvent* event) const;

    [[nodiscard]] QCoro::Task<std::optional<std::string>> pickPricePoint(PricePointSheetRequest request) override;
    [[nodiscard]] QCoro::Task<std::optional<double>> editGooglePrice(GooglePriceDialogRequest request) override;
    [[nodiscard]] QCoro::Task<bool> showPricingReview(PricingReviewRequest request) override;
    void showExplanation(const ExplanationSheetRequest& request) override;
    void revealCountries() override;
    void showMessage(const UserText& message) override;
    [[nodiscard]] QCoro::Task<> presentExplanation(ExplanationSheet sheet);
    void renderStoreWrites();
    void runUpdateInBackground();
    void renderDrafts();
    [[nodiscard]] QCoro::Task<> discardDraft();

    ScreenContext context_;
    QStackedWidget* stack_ = nullptr;
    QWidget* loadingPage_ = nullptr;
    QWidget* errorPage_ = nullptr;
    QLabel* errorMessage_ = nullptr;
    QWidget* editorPage_ = nullptr;
    AppPageScaffold* scaffold_ = nullptr;
    AppPageHeader* header_ = nullptr;
    PricingEditorSteps* steps_ = nullptr;
    QWidget* productCard_ = nullptr;
    QWidget* productCardHolder_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListView* list_ = nullptr;
    QLabel* listMessage_ = nullptr;
    QPushButton* review_ = nullptr;
    QPushButton* correct_ = nullptr;
    QPointer<QPropertyAnimation> reveal_;
    BasePriceSection* basePrice_ = nullptr;
    PricingRulesCard* rulesCard_ = nullptr;
    PriceHistorySection* history_ = nullptr;
    QWidget* listHeader_ = nullptr;
    PricingEditorModeCard* modeCard_ = nullptr;
    IntroOfferSummaryCard* introSummary_ = nullptr;
    IntroOfferBasePriceSection* introBase_ = nullptr;
    IntroOfferSettingsSection* introSettings_ = nullptr;
    IntroTerritoryList* introList_ = nullptr;
    std::unique_ptr<AsyncListModel<StandardTerritoryRow>> model_;
    UpcomingChangesCard* upcoming_ = nullptr;
    QPointer<BlockingUpdatingOverlay> overlay_;
    EditorMessageSink* sink_ = nullptr;
    QWidget* draftSlot_ = nullptr;
    QPointer<DraftBanner> draftBanner_;
    PricingEditorShortcutScope* shortcuts_ = nullptr;
    std::unique_ptr<PricingEditorController> controller_;
};

}  // namespace ferrolin
