/*
 * Tests the pricing editor page in introductory-offer mode against a fake App Store client that
 * records offer writes and can hold back the live offers. Before each test the fixture installs
 * that client and seeds live offers in three territories, with the up-front plan selling in two of
 * them. Each test opens a product, switches modes through the mode card's signal or the offer
 * model, and settles the event loop. It then checks which sections show, the header title, what
 * the update button sends, the progress operation id, undo, and whether a draft is kept.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVariantAnimation>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logic/pricing_editor/editor_snapshot.h"
#include "logic/pricing_editor/pricing_editor_rules.h"
#include "models/apple_introductory_offer.h"
#include "models/pricing_entity_key.h"
#include "services/progress_service.h"
#include "services/support/completer.h"
#include "state/pricing_editor/intro_offer_model.h"
#include "state/pricing_editor/pricing_editor_controller.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"
#include "ui/pricing_editor/base_price_section.h"
#include "ui/pricing_editor/editor_page_fixture.h"
#include "ui/pricing_editor/intro_offer_widgets.h"
#include "ui/pricing_editor/intro_territory_list.h"
#include "ui/pricing_editor/price_history_section.h"
#include "ui/pricing_editor/pricing_review_sheet.h"
#include "ui/pricing_editor/pricing_rules_card.h"

// The editor page in introductory-offer mode: which products offer it, what the page shows in
// it, and what its update sends and its undo puts back.

namespace ferrolin {
namespace {

// Tests copy this entity when they need a variant of the App Store product, such as an in-app
// purchase.
const PricingEntity& kApple = test::kEditorApple;

// The App Store client of these tests also takes offer writes: each is recorded and reports
// every requested territory as written.
class OfferWritingAppleClient : public FakeAppleClient {
public:
    // One recorded offer write: the configuration sent and the territory-to-price map it asked
    // for.
    struct OfferWrite {
        AppleIntroductoryOfferConfiguration configuration;
        std::map<std::string, double> prices;
    };

    // Answers that every requested territory was written, so a write of FRA and USA reports an
    // updatedCount of 2; the entity and progress callback are not used.
    QCoro::Task<AppleIntroductoryOfferUpdateResult>
    updateIntroductoryOffers(AppleIntroductoryOfferConfiguration configuration, PricingEntity, ProgressCallback,
                             std::map<std::string, double> requestedPrices) override
    {
        // The count is read before the move below empties requestedPrices.
        const int count = static_cast<int>(requestedPrices.size());
        offerWrites.push_back({std::move(configuration), std::move(requestedPrices)});
        co_return AppleIntroductoryOfferUpdateResult{.updatedCount = count};
    }

    // While set and not completed, the live offers wait for it, as they wait for the network.
    QCoro::Task<std::vector<AppleIntroductoryOffer>> fetchIntroductoryOffers(PricingEntity entity) override
    {
        // With no gate set the base fake answers at once; with one, the fetch stays pending until
        // a test completes it.
        if (offersArrive) {
            const Completer<bool> gate = *offersArrive;
            co_await gate.result();
        }
        // Once released, the offers are whatever the test put in introductoryOffers.
        co_return co_await FakeAppleClient::fetchIntroductoryOffers(std::move(entity));
    }

    // Appended in call order, so offerWrites[0] is the first update the page sent.
    std::vector<OfferWrite> offerWrites;
    // Empty by default; a test emplaces it before opening the page to keep the offers loading.
    std::optional<Completer<bool>> offersArrive;
};

// A live pay-as-you-go offer of three one-month periods on the up-front plan, with ids built from
// the territory: "USA" gives "offer-USA" and "pp-USA".
AppleIntroductoryOffer liveOffer(const std::string& territory, std::string currency, double price)
{
    return {.id = "offer-" + territory,
            .territory = territory,
            .currency = std::move(currency),
            .customerPrice = price,
            .offerMode = "PAY_AS_YOU_GO",
            .duration = "ONE_MONTH",
            .numberOfPeriods = 3,
            .pricePointId = "pp-" + territory,
            .targetSubscriptionPlanType = "UPFRONT"};
}

// Each test gets the offer-writing client and the seeded offers and plan availability before any
// page is opened.
class IntroOfferScreenPageTest : public test::EditorPageTest {
protected:
    void SetUp() override
    {
        // The client is installed in apple before the base SetUp runs, and offers_ keeps a typed
        // pointer to the same object for reading offerWrites.
        auto client = std::make_shared<OfferWritingAppleClient>();
        offers_ = client.get();
        apple = client;
        EditorPageTest::SetUp();
        // Live offers in three territories; the up-front plan sells in two of them.
        apple->introductoryOffers
            = {liveOffer("USA", "USD", 1.99), liveOffer("FRA", "EUR", 0.99), liveOffer("GBR", "GBP", 0.89)};
        // GBR has a live offer but no up-front availability, so it must be neither listed nor
        // sent.
        apple->planAvailabilities = {{.planType = "UPFRONT", .territories = {"FRA", "USA"}}};
    }

    // The page of the App Store subscription switched to introductory offers.
    PricingEditorScreen& openInIntroMode(int width, int height = 900)
    {
        // Only a product that offers introductory pricing shows the mode card, so a hidden card
        // here fails the calling test.
        PricingEditorScreen& page = open(kApple, width, height);
        EXPECT_TRUE(page.modeCard()->isVisible());
        // The switch goes through the card's signal, as a tap on its tile would, and settle lets
        // the page rebuild.
        emit page.modeCard()->modeChosen(PricingEditorMode::introductory);
        settle();
        return page;
    }

    // An empty string when the label is missing, so a comparison fails instead of dereferencing
    // null.
    [[nodiscard]] static QString headerTitle(const PricingEditorScreen& page)
    {
        const auto* title = page.header()->findChild<QLabel*>(QStringLiteral("pageHeaderTitle"));
        // The title label is found by its object name inside the header.
        return title != nullptr ? title->text() : QString();
    }

    // Not owning: apple shares ownership of the client.
    OfferWritingAppleClient* offers_ = nullptr;
};

// Neither a Google subscription nor an App Store in-app purchase may use introductory offers, even
// when the mode is requested directly.
TEST_F(IntroOfferScreenPageTest, GoogleProductsAndInAppPurchasesHaveNoModeCardAndReadNoOffers)
{
    PricingEntity purchase = kApple;
    purchase.id = "com.acme|inAppPurchase|6450009";
    purchase.name = "Coins";
    purchase.type = EntityType::inAppPurchase;
    purchase.storeResourceId = "6450009";
    // Both entities are cached so the in-app purchase can be opened like the subscription.
    database->cachePricingEntities({kApple, purchase}, StorePlatform::apple);
    // Each product is paired with the translation key its header title should use.
    for (const auto& [entity, title] : {std::pair{test::kEditorGoogle, "subscription_pricing"},
                                        std::pair{purchase, "product_pricing_titles.in_app_purchase"}}) {
        SCOPED_TRACE(entity.name);
        PricingEditorScreen& page = open(entity, 1300);
        ASSERT_EQ(page.shown(), PricingEditorScreen::Shown::editor);
        EXPECT_FALSE(page.modeCard()->isVisible());
        // A mode asked for all the same is refused.
        page.controller().introOffers().setMode(PricingEditorMode::introductory);
        settle();
        EXPECT_FALSE(page.controller().introOffers().isIntroMode());
        EXPECT_TRUE(page.rulesCard()->isVisible());
        EXPECT_FALSE(page.introSettingsSection()->isVisible());
        // The page names the product's kind: an in-app purchase is no subscription.
        EXPECT_EQ(headerTitle(page), tr(title));
    }
    // Refused modes must not have triggered any offer or plan availability reads.
    EXPECT_EQ(apple->calls("fetchIntroductoryOffers"), 0);
    EXPECT_EQ(apple->calls("fetchSubscriptionPlanAvailabilities"), 0);
}

TEST_F(IntroOfferScreenPageTest, IntroModeTakesTheTitleSectionsListAndButtonsOfTheOffer)
{
    PricingEditorScreen& page = open(kApple, 1300);
    ASSERT_TRUE(page.modeCard()->isVisible());
    EXPECT_TRUE(page.modeCard()->isChecked(PricingEditorMode::standard));
    // The step index is recorded so the test can show that switching modes adds no undo step.
    const int step = page.controller().workingState().stepIndex;

    emit page.modeCard()->modeChosen(PricingEditorMode::introductory);
    settle();

    EXPECT_TRUE(page.modeCard()->isChecked(PricingEditorMode::introductory));
    EXPECT_EQ(headerTitle(page), tr("feature_ux.pricing_editor.intro_offer_editor"));
    EXPECT_EQ(page.reviewButton()->text(), tr("pricing.update_prices"));
    EXPECT_EQ(page.correctButton()->text(), tr("feature_ux.pricing_editor.correct_intro_prices"));
    // In intro mode the offer's base price, summary, settings and territory list show.
    for (QWidget* shown :
         {static_cast<QWidget*>(page.introBasePriceSection()), static_cast<QWidget*>(page.introSummaryCard()),
          static_cast<QWidget*>(page.introSettingsSection()), static_cast<QWidget*>(page.introTerritoryList())}) {
        EXPECT_TRUE(shown->isVisible()) << shown->metaObject()->className();
    }
    // The standard editor's base price, rules, history and territory list all hide.
    for (QWidget* hidden :
         {static_cast<QWidget*>(page.basePriceSection()), static_cast<QWidget*>(page.rulesCard()),
          static_cast<QWidget*>(page.priceHistorySection()), static_cast<QWidget*>(page.territoryList())}) {
        EXPECT_FALSE(hidden->isVisible()) << hidden->metaObject()->className();
    }
    // The seeded settings, and rows only where the plan sells.
    EXPECT_EQ(page.introSettingsSection()->modeSelect()->currentData().toString(), QStringLiteral("PAY_AS_YOU_GO"));
    // The iso3 codes the offer list shows.
    std::set<std::string> listed;
    for (const IntroTerritoryRow& row : page.introTerritoryList()->rows()) {
        listed.insert(row.iso3);
    }
    // GBR has a live offer, but the up-front plan does not sell there.
    EXPECT_FALSE(listed.contains("GBR"));
    EXPECT_TRUE(listed.contains("FRA"));
    EXPECT_EQ(page.controller().workingState().stepIndex, step);

    // Switching back restores the standard title and sections.
    emit page.modeCard()->modeChosen(PricingEditorMode::standard);
    settle();
    EXPECT_EQ(headerTitle(page), tr("subscription_pricing"));
    EXPECT_TRUE(page.rulesCard()->isVisible());
    EXPECT_FALSE(page.introTerritoryList()->isVisible());
}

// Suggestions cover every territory and an override names one outside the plan: only the plan's
// territories are sent, at once, without a review and under the product's plain operation id.
TEST_F(IntroOfferScreenPageTest, UpdateSendsOnlyThePlansTerritoriesWithoutAReview)
{
    PricingEditorScreen& page = openInIntroMode(1300);
    const int step = page.controller().workingState().stepIndex;
    // Correcting the intro prices computes suggestions, which must cover more than the plan's two
    // territories for the filter below to matter.
    page.correctButton()->click();
    settle();
    const IntroOfferView& view = page.controller().introOffers().view();
    ASSERT_TRUE(view.suggestions.has_value());
    ASSERT_GT(view.suggestions->rows.size(), 2U);

    // A finished operation is removed soon after: the ids are collected while the write runs.
    std::set<std::string> operationIds;
    ProgressService& progress = scope_->progressServiceProvider();
    // The progress service is the connection's context, so the lambda is dropped with it.
    QObject::connect(&progress, &ProgressService::changed, &progress, [&progress, &operationIds] {
        for (const ProgressState& state : progress.operations()) {
            operationIds.insert(state.id);
        }
    });
    page.reviewButton()->click();
    settle();

    // No review sheet is opened: the update writes at once.
    EXPECT_EQ(page.findChild<PricingReviewSheet*>(), nullptr);
    ASSERT_EQ(offers_->offerWrites.size(), 1U);
    std::set<std::string> sent;
    for (const auto& [territory, price] : offers_->offerWrites[0].prices) {
        sent.insert(territory);
    }
    // Only the plan's two territories reach the write, even though suggestions cover more.
    EXPECT_EQ(sent, (std::set<std::string>{"FRA", "USA"}));
    EXPECT_EQ(offers_->offerWrites[0].configuration.offerMode, "PAY_AS_YOU_GO");
    // Exactly one operation was seen, under the same id a standard price update of this product
    // uses.
    EXPECT_EQ(operationIds, (std::set<std::string>{priceUpdateOperationId(kApple)}));
    EXPECT_EQ(page.controller().workingState().stepIndex, step);
    EXPECT_TRUE(toasts().contains(tr("feature_ux.pricing_editor.intro_updated")));
}

// The live offers arrive after the page opens and seed the offer settings: that is still the
// state the page opened with, not an edit to undo or keep as a draft.
TEST_F(IntroOfferScreenPageTest, SeedingFromTheLiveOffersIsPartOfTheOpeningState)
{
    // The gate holds the live offers back so the page opens while they are still loading.
    offers_->offersArrive.emplace();
    PricingEditorScreen& page = open(kApple, 1300);
    ASSERT_EQ(page.controller().introOffers().view().offersLoad, IntroOffersLoad::loading);
    // Releasing the gate lets the offers arrive and seed the settings.
    offers_->offersArrive->complete(true);
    settle();
    ASSERT_EQ(page.controller().introOffers().state().introductoryOfferMode, "PAY_AS_YOU_GO");
    // The seeded duration is part of the opening snapshot, and no undo step exists.
    const PricingEditSnapshot opened = page.controller().captureCurrentEditorSnapshot(kEditorChangeDescription);
    EXPECT_EQ(opened.introductoryOfferDuration, "ONE_MONTH");
    EXPECT_FALSE(page.controller().undoAvailability().canUndo);

    // Resetting the navigator closes the page; a seed that counted as an edit would leave a draft
    // and a banner on reopening.
    navigator_.reset();
    settle();
    EXPECT_FALSE(database->loadPricingDraft(pricingEntityKey(kApple)).has_value());
    EXPECT_EQ(open(kApple, 1300).draftBanner(), nullptr);
}

TEST_F(IntroOfferScreenPageTest, UndoAfterASettingsChangeRestoresTheOfferSettingsWithSuggestionsOff)
{
    PricingEditorScreen& page = openInIntroMode(1300);
    // The navigator's window is made the active window before the settings are changed.
    navigator_->activateWindow();
    QApplication::setActiveWindow(navigator_.get());
    IntroOfferModel& intro = page.controller().introOffers();
    // Suggestions are switched on first so the test can see undo switch them off again.
    intro.correctIntroPrices();
    settle();
    ASSERT_TRUE(intro.state().introSuggestionsEnabled);
    const int step = page.controller().workingState().stepIndex;

    // Two settings change here, and a single undo below restores both of them.
    emit page.introSettingsSection()->durationChosen(QStringLiteral("THREE_MONTHS"));
    emit page.introSettingsSection()->periodsChosen(2);
    settle();
    ASSERT_EQ(intro.state().introductoryOfferDuration, "THREE_MONTHS");
    ASSERT_TRUE(page.controller().undoAvailability().canUndo);

    page.controller().undo();
    settle();

    EXPECT_TRUE(intro.isIntroMode());
    EXPECT_EQ(intro.state().introductoryOfferDuration, "ONE_MONTH");
    EXPECT_EQ(intro.state().introductoryOfferPeriods, 3);
    // The restored offer settings come back with suggestions off, though they were on before the
    // edits.
    EXPECT_FALSE(intro.state().introSuggestionsEnabled);
    EXPECT_EQ(page.introSettingsSection()->durationSelect()->currentData().toString(), QStringLiteral("ONE_MONTH"));
    EXPECT_EQ(page.controller().workingState().stepIndex, step);
}

// Takes page screenshots at four widths in each screenshot theme.
TEST_F(IntroOfferScreenPageTest, PageScreenshotsAtTwoWidthsInBothThemes)
{
    // Restores the theme in use before the test once the loop ends.
    test::ScopedTheme restore;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 700, 1300, 1400}) {
            SCOPED_TRACE(width);
            // Each picture starts from a fresh scope.
            resetScope();
            // The previous picture's start date is no draft of this one.
            database->deletePricingDraft("draft::" + pricingEntityKey(kApple));
            // Tall enough for the settings and the start of the list.
            PricingEditorScreen& page = openInIntroMode(width, 2000);
            // A fixed start date keeps the pictures from depending on the day they are taken.
            page.controller().introOffers().setStartDate(DateTime::local(2026, 4, 1));
            settle();
            // Running fades are moved to their end so each picture shows their final frame.
            for (QVariantAnimation* fade : navigator_->findChildren<QVariantAnimation*>()) {
                if (fade->state() == QAbstractAnimation::Running) {
                    fade->setCurrentTime(fade->totalDuration());
                }
            }
            savePage("pricing_intro", QStringLiteral("page"), width, theme.name);
        }
    }
}

}  // namespace
}  // namespace ferrolin
