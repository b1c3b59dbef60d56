/*
 * Exercises the pricing editor screen end to end through its navigator window. It covers the
 * loading and error pages, step changes and the reveal scroll, blocking by running price updates,
 * and the Google price dialog's parsing, bounds and suggestions. It also covers the territory row
 * delegate's hit areas, tooltips and colours, layout fit at narrow widths and in right-to-left
 * locales, scheduled prices, scroll repainting, failed price reads, and the review-and-apply path.
 * Tests drive the page through its controls and QTest key clicks, settle the event queue after
 * each step, then check controller state or widget geometry, and many save screenshots per width
 * and theme. Tests that switch the locale set en-US again at their end.
 */
#include "ui/pricing_editor/pricing_editor_screen.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "data/local_assets/local_asset_repository.h"
#include "fakes/manual_sleeper.h"
#include "foundation/locale_format.h"
#include "logic/number_entry.h"
#include "logic/pricing_editor/editor_rules_model.h"
#include "logic/pricing_editor/google_price_cell.h"
#include "services/progress_service.h"
#include "state/custom_strategies_controller.h"
#include "state/pricing_editor/pricing_editor_controller.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_test_support.h"
#include "ui/design_system/app_control_area.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/background_operations_overlay.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/painted_region.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/notification_service.h"
#include "ui/pricing_editor/base_price_section.h"
#include "ui/pricing_editor/editor_page_fixture.h"
#include "ui/pricing_editor/intro_offer_widgets.h"
#include "ui/pricing_editor/pricing_editor_widgets.h"
#include "ui/pricing_editor/pricing_review_sheet.h"
#include "ui/widgets/searchable_price_select.h"
#include "ui/widgets/view_helpers.h"
#include "utils/currency_format.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// Aliases for the fixture's two products: kApple is the App Store subscription and kGoogle is the
// Google one.
const PricingEntity& kApple = test::kEditorApple;
const PricingEntity& kGoogle = test::kEditorGoogle;

// Adds screenshot naming with a "pricing_editor_" prefix, plus helpers that wait for an overlay to
// settle and to close.
class PricingEditorScreenTest : public test::EditorPageTest {
protected:
    void save(const QString& state, int width, const char* theme)
    {
        QApplication::processEvents();
        // For example, state "after", width 700 and theme "dark" give
        // "pricing_editor_after_700_dark.png".
        const QString name = QStringLiteral("pricing_editor_%1_%2_%3.png").arg(state).arg(width).arg(theme);
        ASSERT_TRUE(navigator_->grab().save(test::screenshotDirectory().filePath(name)));
    }

    // The overlay of the type that the window shows now, laid at rest.
    template <typename Overlay>
    Overlay* overlay()
    {
        settle();
        // The first overlay of that type under the navigator, or null when none is open.
        auto* found = navigator_->findChild<Overlay*>();
        // Only detail sheets have their own opening slide to finish. Other overlays are returned
        // as found.
        if constexpr (std::is_same_v<Overlay, AppDetailSheet>) {
            if (found != nullptr) {
                found->settle();
            }
        }
        return found;
    }

    // Dismisses the sheet and runs its closing slide to the end.
    void dismiss(AppDetailSheet* sheet)
    {
        sheet->dismiss();
        // Jumping each slide to its end finishes the close at once instead of after its duration.
        for (QPropertyAnimation* slide : sheet->findChildren<QPropertyAnimation*>()) {
            slide->setCurrentTime(slide->duration());
        }
        settle();
    }
};

// A page opened without waiting shows loading, then the editor once the catalogue has been read.
// An unknown product id gives the error page instead.
TEST_F(PricingEditorScreenTest, PagesFollowTheCatalogueAndTheLookup)
{
    PricingEditorScreen& loading = open(kApple, 700, 900, false);
    EXPECT_EQ(loading.shown(), PricingEditorScreen::Shown::loading);
    settle();
    EXPECT_EQ(loading.shown(), PricingEditorScreen::Shown::editor);
    // The header names the page and the product.
    QStringList headerTexts;
    // Any header label may carry the title, so all their texts are gathered and searched.
    for (const QLabel* label : loading.header()->findChildren<QLabel*>()) {
        headerTexts << label->text();
    }
    EXPECT_TRUE(headerTexts.contains(tr("subscription_pricing")));
    // The product goes by its name as every name is shown.
    EXPECT_TRUE(headerTexts.contains(shownName("Pro Monthly")));
    // The product card shows the id the store knows the product by, not the program's own key.
    auto* productId = loading.findChild<QLabel*>(QStringLiteral("productIdChip"));
    ASSERT_NE(productId, nullptr);
    EXPECT_EQ(productId->text(), QStringLiteral("pro.monthly"));

    PricingEntity missing = kApple;
    // An id that the catalogue does not contain.
    missing.id = "com.acme|subscription|missing";
    PricingEditorScreen& error = open(missing, 700);
    EXPECT_EQ(error.shown(), PricingEditorScreen::Shown::error);
    // The error page names the missing product with the localized message.
    EXPECT_EQ(error.errorMessage()->text(), tr("product_not_found"));
}

// In a 1700 px tall window the list is already in sight, so Correct moves to the second step with
// no reveal animation. In a 200 px tall window the step badges are hidden and the reveal scrolls
// to the search field.
TEST_F(PricingEditorScreenTest, CorrectPricesScrollsOnlyWhenTheListLiesBelow)
{
    PricingEditorScreen& tall = open(kApple, 1300, 1700);
    ASSERT_EQ(tall.shown(), PricingEditorScreen::Shown::editor);
    tall.correctButton()->click();
    settle();
    // Correct moves from step index 0 to 1, and the steps widget follows the controller.
    EXPECT_EQ(tall.controller().workingState().stepIndex, 1);
    EXPECT_EQ(tall.steps()->step(), 1);
    EXPECT_TRUE(tall.steps()->showsBadges());
    // For index 1 the accessible name reads step 2 of 4, naming the strategy step.
    EXPECT_EQ(tall.steps()->accessibleName(),
              tr("feature_ux.steps.current",
                 {{QStringLiteral("current"), QStringLiteral("2")},
                  {QStringLiteral("total"), QStringLiteral("4")},
                  {QStringLiteral("label"), tr("feature_ux.steps.strategy")}}));
    EXPECT_EQ(tall.revealAnimation(), nullptr);

    PricingEditorScreen& shortPage = open(kApple, 700, 200);
    EXPECT_FALSE(shortPage.steps()->showsBadges());
    shortPage.correctButton()->click();
    settle();
    QPropertyAnimation* reveal = shortPage.revealAnimation();
    ASSERT_NE(reveal, nullptr);
    // Ends the reveal at once, so the scroll position is final.
    reveal->setCurrentTime(reveal->duration());
    const int target = shortPage.searchField()->mapTo(shortPage.scrollArea()->widget(), QPoint(0, 0)).y();
    // The target is the search field's top in content coordinates, capped at the bar's maximum
    // when the content cannot scroll that far.
    EXPECT_EQ(shortPage.scrollArea()->verticalScrollBar()->value(),
              std::min(target, shortPage.scrollArea()->verticalScrollBar()->maximum()));
    // A 200 px window must really have scrolled, not stayed at the top.
    EXPECT_GT(shortPage.scrollArea()->verticalScrollBar()->value(), 0);
}

// A running price update for this product hides Back and disables Correct, and Escape then leaves
// the page on the stack. Depth 2 is the blank root plus the editor. Once the update is in the
// foreground, Back returns but the actions stay disabled. After a successful completion Correct is
// enabled again and Escape pops to depth 1.
TEST_F(PricingEditorScreenTest, ForegroundUpdateRefusesBackAndBackgroundKeepsActionsDisabled)
{
    PricingEditorScreen& screen = open(kApple, 1300);
    ASSERT_TRUE(screen.correctButton()->isEnabled());
    ProgressService& progress = scope_->progressServiceProvider();
    // The id joins "price_update_apple_" with the product id, which ties the operation to this
    // page.
    const std::string id = "price_update_apple_" + kApple.id + "::x";
    progress.startOperation(id, "Updating prices");
    settle();
    EXPECT_TRUE(screen.header()->backButton()->isHidden());
    EXPECT_FALSE(screen.correctButton()->isEnabled());
    QTest::keyClick(&screen, Qt::Key_Escape);
    settle();
    // Escape was refused, so the editor is still on top of the root.
    EXPECT_EQ(navigator_->depth(), 2);

    progress.setForeground(id);
    settle();
    EXPECT_FALSE(screen.header()->backButton()->isHidden());
    EXPECT_FALSE(screen.correctButton()->isEnabled());

    // Completing the operation, successfully, lifts the block.
    progress.completeOperation(id, true);
    settle();
    EXPECT_TRUE(screen.correctButton()->isEnabled());
    QTest::keyClick(&screen, Qt::Key_Escape);
    settle();
    EXPECT_EQ(navigator_->depth(), 1);
}

// The dialog opens on FRA's current 2.49 with no problem shown. Zero, negatives and non-numbers
// keep it open with the matching problem, and "5,5" is accepted as 5.5.
TEST_F(PricingEditorScreenTest, GoogleDialogStaysOpenUntilAPriceAboveZero)
{
    PricingEditorScreen& screen = open(kGoogle, 1300);
    screen.activateRow(QStringLiteral("FRA"), TerritoryRowPart::priceCell);
    auto* dialog = overlay<GooglePriceDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("2.49"));
    EXPECT_TRUE(dialog->problem()->isHidden());
    struct Case {
        const char* text;
        const char* problemKey;
    };
    // Zero and below fail the positivity rule, while "x" and "nan" fail parsing.
    for (const Case& c :
         {Case{"0", "common.number_entry.above_zero"}, Case{"-1", "common.number_entry.above_zero"},
          Case{"x", "common.number_entry.not_a_number"}, Case{"nan", "common.number_entry.not_a_number"}}) {
        SCOPED_TRACE(c.text);
        dialog->field()->setText(QString::fromUtf8(c.text));
        dialog->apply();
        settle();
        // The same dialog object is still open, not a newly opened one.
        ASSERT_EQ(navigator_->findChild<GooglePriceDialog*>(), dialog);
        EXPECT_FALSE(dialog->problem()->isHidden());
        // Every problem text carries 9.99 as its example.
        EXPECT_EQ(dialog->problem()->text(), tr(c.problemKey, {{QStringLiteral("example"), QStringLiteral("9.99")}}));
    }
    save(QStringLiteral("google_dialog_problem"), 1300, "light");
    // The decimal comma of many locales is a decimal mark too.
    dialog->field()->setText(QStringLiteral("5,5"));
    dialog->apply();
    settle();
    EXPECT_EQ(navigator_->findChild<GooglePriceDialog*>(), nullptr);
    // The override is stored as the text "5.5", with a decimal point.
    EXPECT_EQ(screen.controller().workingState().manualOverrides.at("FRA"), "5.5");
}

// A price outside the region's range (the 20-digit slip; 0.004 of a euro, which rounds to nothing)
// is refused where it is typed: the dialog stays open, says the bound the region takes, and nothing
// is kept. The cent itself is taken.
TEST_F(PricingEditorScreenTest, GoogleDialogRefusesAPriceOutsideTheRegionsRange)
{
    // Each case pairs the typed text with the problem it should raise and, optionally, a
    // screenshot name.
    struct Case {
        const char* typed;
        UserText problem;
        const char* shot;
    };
    // The euro bound supplies both the too-high text and the too-low text. The lowest accepted
    // price is 0.01 EUR.
    const NumberEntryBound euros = googlePriceBound("EUR");
    const Case cases[] = {
        {"12345678901234567890", numberAboveBoundText(euros), "google_dialog_price_too_high"},
        {"0.004", numberBelowBoundText(euros), "google_dialog_price_too_low"},
        {"0.009", numberBelowBoundText(euros), nullptr},
    };
    // The too-low text names the lowest price, formatted as a euro amount of 0.01.
    EXPECT_EQ(texts_.localization().trText(numberBelowBoundText(euros)),
              tr("common.number_entry.new_price_too_low", {{QStringLiteral("lowest"), formatCurrency("EUR", 0.01)}}));
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {700, 1300}) {
            SCOPED_TRACE(width);
            // Each width gets a fresh scope, so no override from an earlier pass can hide whether
            // FRA was kept.
            resetScope();
            PricingEditorScreen& screen = open(kGoogle, width);
            screen.activateRow(QStringLiteral("FRA"), TerritoryRowPart::priceCell);
            auto* dialog = overlay<GooglePriceDialog>();
            ASSERT_NE(dialog, nullptr);
            for (const Case& c : cases) {
                SCOPED_TRACE(c.typed);
                dialog->field()->setText(QString::fromLatin1(c.typed));
                dialog->apply();
                settle();
                ASSERT_EQ(navigator_->findChild<GooglePriceDialog*>(), dialog);
                EXPECT_FALSE(dialog->problem()->isHidden());
                EXPECT_EQ(dialog->problem()->text(), texts_.localization().trText(c.problem));
                // A refused price must not reach the working state.
                EXPECT_FALSE(screen.controller().workingState().manualOverrides.contains("FRA"));
                // 0.009 is checked but not shot, since it shows the same text as 0.004.
                if (c.shot != nullptr) {
                    save(QString::fromLatin1(c.shot), width, theme.name);
                }
            }
            // One cent, the bound itself, is accepted and closes the dialog.
            dialog->field()->setText(QStringLiteral("0.01"));
            dialog->apply();
            settle();
            EXPECT_EQ(navigator_->findChild<GooglePriceDialog*>(), nullptr);
            // The stored text is whatever googlePriceOverrideText makes of 0.01.
            EXPECT_EQ(screen.controller().workingState().manualOverrides.at("FRA"), googlePriceOverrideText(0.01));
        }
    }
}

TEST_F(PricingEditorScreenTest, GoogleDialogReadsThePriceInTheUsersNumberFormat)
{
    // A current price of 160 yen is added, so the JPN row has a price for its dialog to start
    // from.
    google->currentPrices.push_back(StorePrice{.territoryCode = "JP", .currencyCode = "JPY", .amount = 160.0});
    PricingEditorScreen& screen = open(kGoogle, 1300);
    screen.activateRow(QStringLiteral("FRA"), TerritoryRowPart::priceCell);
    auto* dialog = overlay<GooglePriceDialog>();
    ASSERT_NE(dialog, nullptr);
    // Nothing has been typed yet, so no reading line shows.
    EXPECT_TRUE(dialog->reading()->isHidden());
    // In en-US "," groups: the text says how it was read, and 1500 is stored.
    dialog->field()->setText(QStringLiteral("1,500"));
    // The reading line updates as the text changes, before apply or settle.
    EXPECT_FALSE(dialog->reading()->isHidden());
    EXPECT_EQ(dialog->reading()->text(),
              tr("common.number_entry.read_as", {{QStringLiteral("value"), formatCurrency("EUR", 1500.0)}}));
    dialog->field()->setText(QStringLiteral("1,500.00"));
    EXPECT_TRUE(dialog->reading()->isHidden()) << "a text with one reading needs no line";
    // Back to the ambiguous text, which apply stores as 1500.
    dialog->field()->setText(QStringLiteral("1,500"));
    dialog->apply();
    settle();
    EXPECT_EQ(navigator_->findChild<GooglePriceDialog*>(), nullptr);
    EXPECT_EQ(screen.controller().workingState().manualOverrides.at("FRA"), googlePriceOverrideText(1500.0));

    // Google takes whole yen: the field starts without decimals and takes none.
    screen.activateRow(QStringLiteral("JPN"), TerritoryRowPart::priceCell);
    auto* yen = overlay<GooglePriceDialog>();
    ASSERT_NE(yen, nullptr);
    // The yen amount is shown with no decimals: 160, not 160.00.
    EXPECT_EQ(yen->field()->text(), QStringLiteral("160"));
    yen->field()->setText(QStringLiteral("1.5"));
    yen->apply();
    settle();
    ASSERT_EQ(navigator_->findChild<GooglePriceDialog*>(), yen);
    // The whole-units problem gives 1,200 as its example.
    EXPECT_EQ(yen->problem()->text(),
              tr("common.number_entry.whole_units", {{QStringLiteral("example"), QStringLiteral("1,200")}}));
    yen->field()->setText(QStringLiteral("1.500"));
    EXPECT_TRUE(yen->reading()->isHidden()) << "yen have no decimals, so the mark can only group";
    yen->apply();
    settle();
    // "1.500" with a grouping mark is stored as 1500 yen.
    EXPECT_EQ(screen.controller().workingState().manualOverrides.at("JPN"), googlePriceOverrideText(1500.0));
}

// Under de-DE the period groups digits, so "1.500" reads as 1500. The suggested price is filled in
// with a decimal comma, and applying it stores the suggestion itself.
TEST_F(PricingEditorScreenTest, GoogleDialogInGermanFillsTheSuggestionInGermanAndReadsGermanGrouping)
{
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("de-DE")));
    PricingEditorScreen& screen = open(kGoogle, 1300);
    // Correct computes a suggested price for FRA, which the dialog then offers.
    screen.correctButton()->click();
    settle();
    const auto cell = screen.controller().view().territoryList.googleCells.find("FRA");
    ASSERT_NE(cell, screen.controller().view().territoryList.googleCells.end());
    ASSERT_TRUE(cell->second.suggestion);
    const double suggestion = *cell->second.suggestion;
    screen.activateRow(QStringLiteral("FRA"), TerritoryRowPart::priceCell);
    auto* dialog = overlay<GooglePriceDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->field()->setText(QStringLiteral("1.500"));
    EXPECT_EQ(dialog->reading()->text(),
              tr("common.number_entry.read_as", {{QStringLiteral("value"), formatCurrency("EUR", 1500.0)}}));
    ASSERT_NE(dialog->useSuggestedButton(), nullptr);
    dialog->useSuggestedButton()->click();
    // The field holds the suggestion formatted with two decimals for de-DE.
    EXPECT_EQ(dialog->field()->text(), QString::fromStdString(formatNumber(suggestion, 2, "de-DE")));
    EXPECT_TRUE(dialog->field()->text().contains(QLatin1Char(','))) << "the German decimal comma";
    dialog->apply();
    settle();
    EXPECT_EQ(screen.controller().workingState().manualOverrides.at("FRA"), googlePriceOverrideText(suggestion));
    // Sets en-US again for the tests that follow.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

// The "read as" line sits between the field and the Apply button, inside the panel, at 420 and
// 1300 px and in both themes.
TEST_F(PricingEditorScreenTest, ScreenshotsOfTheGoogleDialogSayingHowItReadThePrice)
{
    test::ScopedTheme restore;
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        test::applyThemeMode(mode);
        for (const int width : {420, 1300}) {
            PricingEditorScreen& screen = open(kGoogle, width);
            screen.activateRow(QStringLiteral("FRA"), TerritoryRowPart::priceCell);
            auto* dialog = overlay<GooglePriceDialog>();
            ASSERT_NE(dialog, nullptr);
            dialog->field()->setText(QStringLiteral("1,500"));
            ASSERT_FALSE(dialog->reading()->isHidden());
            // The line fits in the panel, under the field and above the buttons.
            const auto* apply = dialog->findChild<QPushButton*>(QStringLiteral("googlePriceApply"));
            ASSERT_NE(apply, nullptr);
            // Checks that the reading line's top is at or below the field's bottom, that its
            // bottom is at or above Apply's top, and that Apply's bottom lies within the dialog.
            EXPECT_GE(dialog->reading()->mapTo(dialog, QPoint(0, 0)).y(),
                      dialog->field()->mapTo(dialog, QPoint(0, dialog->field()->height())).y());
            EXPECT_LE(dialog->reading()->mapTo(dialog, QPoint(0, dialog->reading()->height())).y(),
                      apply->mapTo(dialog, QPoint(0, 0)).y());
            EXPECT_LE(apply->mapTo(dialog, QPoint(0, apply->height())).y(), dialog->height());
            save(QStringLiteral("google_dialog_read_as"), width, mode == ThemeMode::light ? "light" : "dark");
            // Answers the dialog with no price before the next page is opened.
            dialog->chosen(std::nullopt);
            settle();
        }
    }
}

// The FRA explanation sheet in German, Japanese and Arabic at three widths. Arabic gives the
// right-to-left layout.
TEST_F(PricingEditorScreenTest, ScreenshotsOfTheExplanationInThreeLanguages)
{
    test::ScopedTheme restore;
    test::applyThemeMode(ThemeMode::light);
    for (const char* locale : {"de-DE", "ja-JP", "ar-SA"}) {
        SCOPED_TRACE(locale);
        ASSERT_TRUE(texts_.setLocale(QString::fromLatin1(locale)));
        for (const int width : {500, 700, 1300}) {
            PricingEditorScreen& page = open(kApple, width);
            page.correctButton()->click();
            settle();
            // The reveal is ended, when there is one, so the shot is not taken mid-scroll.
            if (QPropertyAnimation* reveal = page.revealAnimation()) {
                reveal->setCurrentTime(reveal->duration());
            }
            page.activateRow(QStringLiteral("FRA"), TerritoryRowPart::explanation);
            AppDetailSheet* explanation = overlay<AppDetailSheet>();
            ASSERT_NE(explanation, nullptr);
            // The theme part, for example "light_ja-JP", carries the locale into the file name.
            save(QStringLiteral("explanation"), width, (QByteArray("light_") + locale).constData());
            dismiss(explanation);
        }
    }
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

// The editor's body in German and Japanese: the base price card names its territory in the
// language (never the store's English name), and the rows and rules read in it too.
TEST_F(PricingEditorScreenTest, ScreenshotsOfTheBodyInGermanAndJapanese)
{
    test::ScopedTheme restore;
    for (const char* locale : {"de-DE", "ja-JP"}) {
        SCOPED_TRACE(locale);
        ASSERT_TRUE(texts_.setLocale(QString::fromLatin1(locale)));
        for (const test::ThemeCase& theme : test::kScreenshotThemes) {
            test::applyThemeMode(theme.mode);
            for (const int width : {500, 1300}) {
                PricingEditorScreen& page = open(kApple, width);
                const PricingEditorView& view = page.controller().view();
                auto* title = page.findChild<QLabel*>(QStringLiteral("baseTerritoryName"));
                ASSERT_NE(title, nullptr);
                // The expected title comes from the same helper in the page's locale. When the
                // store gave a territory, the title must not be the store's English country name.
                const std::string expected = baseTerritoryTitle(view.baseTerritory, view.baseIso3, locale);
                EXPECT_EQ(title->text().toStdString(), expected);
                if (view.baseTerritory) {
                    EXPECT_NE(title->text().toStdString(), view.baseTerritory->countryName);
                }
                page.correctButton()->click();
                settle();
                if (QPropertyAnimation* reveal = page.revealAnimation()) {
                    reveal->setCurrentTime(reveal->duration());
                }
                const QString state = QStringLiteral("after-") + QString::fromLatin1(locale);
                save(state, width, theme.name);
                // A corrected Google page replaces the App Store page for the second shot.
                open(kGoogle, width).correctButton()->click();
                settle();
                save(QStringLiteral("google-") + QString::fromLatin1(locale), width, theme.name);
            }
        }
    }
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

// With computed prices, the dialog shows FRA's current 2.49 and the suggested price, and puts the
// currency label before the field. The suggestion button fills in two decimals, while applying
// stores the whole suggestion. Without Correct first, neither the line nor the button exists.
TEST_F(PricingEditorScreenTest, GoogleDialogShowsBothPricesAndTakesTheWholeSuggestion)
{
    PricingEditorScreen& screen = open(kGoogle, 1300);
    screen.correctButton()->click();
    settle();
    const auto cell = screen.controller().view().territoryList.googleCells.find("FRA");
    ASSERT_NE(cell, screen.controller().view().territoryList.googleCells.end());
    ASSERT_TRUE(cell->second.suggestion);
    const double suggestion = *cell->second.suggestion;

    screen.activateRow(QStringLiteral("FRA"), TerritoryRowPart::priceCell);
    auto* dialog = overlay<GooglePriceDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->currentLine()->text(),
              tr("current_price", {{QStringLiteral("price"), formatCurrency("EUR", 2.49)}}));
    // A suggestion exists, so its line is built.
    ASSERT_NE(dialog->suggestedLine(), nullptr);
    EXPECT_EQ(dialog->suggestedLine()->text(),
              tr("suggested_ppp", {{QStringLiteral("price"), formatCurrency("EUR", suggestion)}}));
    EXPECT_EQ(dialog->currencyLabel()->text(), QStringLiteral("EUR"));
    const auto* newPrice = dialog->findChild<QLabel*>(QStringLiteral("googlePriceNewLabel"));
    ASSERT_NE(newPrice, nullptr);
    EXPECT_EQ(newPrice->text(), tr("new_price"));
    // The currency stands before the field.
    EXPECT_LT(dialog->currencyLabel()->mapTo(dialog, QPoint(0, 0)).x(),
              dialog->field()->mapTo(dialog, QPoint(0, 0)).x());

    // Cleared first, so the text that follows can only have come from the button.
    dialog->field()->clear();
    ASSERT_NE(dialog->useSuggestedButton(), nullptr);
    dialog->useSuggestedButton()->click();
    // The field shows the two decimals the line shows; applied, it is all of the suggestion.
    EXPECT_EQ(dialog->field()->text(), QString::fromStdString(googlePriceSuggestionText(suggestion)));
    dialog->apply();
    settle();
    // The stored value is the unrounded suggestion, not the two-decimal text in the field.
    EXPECT_EQ(screen.controller().workingState().manualOverrides.at("FRA"), googlePriceOverrideText(suggestion));

    // Without a computed price there is no suggestion to take.
    PricingEditorScreen& plain = open(kGoogle, 1300);
    // A freshly opened page that has not been corrected has computed no suggestion.
    plain.activateRow(QStringLiteral("FRA"), TerritoryRowPart::priceCell);
    auto* bare = overlay<GooglePriceDialog>();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->suggestedLine(), nullptr);
    EXPECT_EQ(bare->useSuggestedButton(), nullptr);
}

// Return, Enter and Space on the current territory row each open that row's Google price dialog,
// which starts from FRA's 2.49.
TEST_F(PricingEditorScreenTest, EnterOrSpaceOnATerritoryRowOpensItsPriceCell)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        PricingEditorScreen& screen = open(kGoogle, 1300);
        const std::vector<StandardTerritoryRow>& rows = screen.controller().view().territoryList.rows;
        // Looks FRA up among the controller's rows to find its position.
        const auto france = std::ranges::find(rows, std::string("FRA"), &StandardTerritoryRow::iso3);
        ASSERT_NE(france, rows.end());
        QListView* list = screen.territoryList();
        // The row's list index is its position in the controller's rows, so view and model share
        // one order.
        list->setCurrentIndex(list->model()->index(static_cast<int>(france - rows.begin()), 0));
        QTest::keyClick(list, key);
        auto* dialog = overlay<GooglePriceDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->field()->text(), QStringLiteral("2.49"));
    }
}

// A rising price takes the success colour and a falling one the destructive colour. The test then
// checks the delegate's tooltips and hit areas in both directions, and shoots the corrected Google
// list in English and Arabic.
TEST_F(PricingEditorScreenTest, ChangedPricesRiseInTheSuccessColourAndFallInTheDestructiveOne)
{
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    // The first argument is the old price and the second the new one, so 2.49 to 2.99 is a rise.
    EXPECT_EQ(TerritoryRowDelegate::changedPriceColor(2.49, 2.99), tokens.success);
    EXPECT_EQ(TerritoryRowDelegate::changedPriceColor(2.49, 1.99), tokens.destructive);

    // The explanation button says what it opens.
    PricingEditorScreen& screen = open(kApple, 1300);
    screen.correctButton()->click();
    settle();
    const std::vector<StandardTerritoryRow>& rows = screen.controller().view().territoryList.rows;
    // Takes the first row that has an explanation, so its info button is drawn.
    const auto explained = std::ranges::find_if(rows, &StandardTerritoryRow::explanationAvailable);
    ASSERT_NE(explained, rows.end());
    auto* delegate = qobject_cast<TerritoryRowDelegate*>(screen.territoryList()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // A nominal row width of 900 px for the hit tests.
    const int width = 900;
    // The middle of the info button, kInfoWidth/2 in from the right end, gives the explanation
    // title. At 10 px in, over a name that fits, there is no tooltip.
    EXPECT_EQ(delegate->toolTipAt(width - TerritoryRowDelegate::kInfoWidth / 2, width, *explained),
              tr("feature_ux.explanation.title"));
    EXPECT_TRUE(delegate->toolTipAt(10, width, *explained).isEmpty());
    // A name too long for its room at a phone's width is read whole from its tooltip, at either end.
    StandardTerritoryRow longName = *explained;
    longName.name = "South Georgia and the South Sandwich Islands";
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        // At a 400 px row the point is 70 px in from the reading edge: x 70 left to right, and 400
        // − 1 − 70 = 329 right to left.
        const int nameX = direction == Qt::LeftToRight ? 70 : 400 - 1 - 70;
        EXPECT_EQ(delegate->toolTipAt(nameX, 400, longName, direction), QString::fromStdString(longName.name));
        // The shorter name fits at 900 px, so it has no tooltip.
        EXPECT_TRUE(delegate->toolTipAt(nameX, width, *explained, direction).isEmpty());
    }
    // A right-to-left row is mirrored: the button is at its left end, the price cell beside it.
    struct Case {
        int x;
        Qt::LayoutDirection direction;
        TerritoryRowPart part;
    };
    // Left to right, x 899 is the button, x 900 − kInfoWidth − 1 is the first pixel left of it, in
    // the price cell, and x 10 is neither. Right to left the same parts sit at x 0, at x
    // kInfoWidth and at x 890.
    for (const Case& c :
         {Case{width - 1, Qt::LeftToRight, TerritoryRowPart::explanation},
          Case{width - TerritoryRowDelegate::kInfoWidth - 1, Qt::LeftToRight, TerritoryRowPart::priceCell},
          Case{10, Qt::LeftToRight, TerritoryRowPart::none}, Case{0, Qt::RightToLeft, TerritoryRowPart::explanation},
          Case{TerritoryRowDelegate::kInfoWidth, Qt::RightToLeft, TerritoryRowPart::priceCell},
          Case{width - 10, Qt::RightToLeft, TerritoryRowPart::none}}) {
        SCOPED_TRACE(testing::Message() << c.x << (c.direction == Qt::RightToLeft ? " right to left" : ""));
        EXPECT_EQ(TerritoryRowDelegate::partAt(c.x, width, *explained, c.direction), c.part);
    }

    // The list with computed prices, some up, some down, at both widths and in both themes, left
    // to right and mirrored.
    test::ScopedTheme restore;
    for (const char* locale : {"en-US", "ar-SA"}) {
        ASSERT_TRUE(texts_.setLocale(QString::fromLatin1(locale)));
        // The English shot keeps the plain name "google_list". Other locales add theirs, for
        // example "google_list_ar-SA".
        const QString state = locale == std::string_view("en-US")
            ? QStringLiteral("google_list")
            : QStringLiteral("google_list_%1").arg(QLatin1String(locale));
        for (const test::ThemeCase& theme : test::kScreenshotThemes) {
            test::applyThemeMode(theme.mode);
            for (const int shotWidth : {500, 700, 1300}) {
                PricingEditorScreen& page = open(kGoogle, shotWidth);
                page.correctButton()->click();
                settle();
                if (QPropertyAnimation* reveal = page.revealAnimation()) {
                    reveal->setCurrentTime(reveal->duration());
                }
                // Scrolls to 120 px above the list's top, so the shot starts just above the first
                // rows.
                const int top = page.territoryList()->mapTo(page.scrollArea()->widget(), QPoint(0, 0)).y();
                page.scrollArea()->verticalScrollBar()->setValue(top - 120);
                save(state, shotWidth, theme.name);
            }
        }
    }
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

// The visible parts of the page's content that run past its sides, and the one-line labels
// narrower than their text (which then cut it), named for the failure message.
QStringList narrowPageFaults(QWidget& content)
{
    QStringList faults;
    for (QWidget* child : content.findChildren<QWidget*>()) {
        // Top-level windows, and widgets hidden within the content, are left out.
        if (child->isWindow() || !child->isVisibleTo(&content)) {
            continue;
        }
        const QString name
            = QString::fromLatin1(child->metaObject()->className()) + QLatin1Char(' ') + child->objectName();
        // The child's rectangle in the content's coordinates.
        const QRect box(child->mapTo(&content, QPoint(0, 0)), child->size());
        // right() is left + width − 1, so a box ending on column width − 1 still fits.
        if (box.left() < 0 || box.right() >= content.width()) {
            faults << name + QStringLiteral(" spans %1..%2").arg(box.left()).arg(box.right());
        }
        const auto* label = qobject_cast<QLabel*>(child);
        // A wrapping label can grow taller instead of cutting, so only one-line labels are
        // checked. For example, an 80 px label whose hint asks for 120 px cuts its text.
        if (label != nullptr && !label->wordWrap() && !label->text().isEmpty()
            && label->width() < label->minimumSizeHint().width()) {
            faults << name + QStringLiteral(" cuts \"%1\"").arg(label->text());
        }
    }
    return faults;
}

// Five pages at 500 px: App Store and Google, standard and introductory offer, English and German.
// Each must fit its viewport with nothing overflowing or cut, and the two mode tiles' titles must
// line up.
TEST_F(PricingEditorScreenTest, ANarrowPageFitsItsViewAndCutsNoLabel)
{
    struct Case {
        const PricingEntity* entity;
        bool introductory;
        const char* locale;
    };
    for (const Case& c : {Case{&kApple, false, "en-US"}, Case{&kGoogle, false, "en-US"}, Case{&kApple, true, "en-US"},
                          Case{&kApple, false, "de-DE"}, Case{&kApple, true, "de-DE"}}) {
        SCOPED_TRACE(testing::Message() << c.entity->name << (c.introductory ? " offer " : " ") << c.locale);
        ASSERT_TRUE(texts_.setLocale(QString::fromLatin1(c.locale)));
        PricingEditorScreen& page = open(*c.entity, 500);
        if (c.introductory) {
            // Emitting the card's signal chooses the introductory mode without having to locate
            // its tile.
            emit page.modeCard()->modeChosen(PricingEditorMode::introductory);
        }
        page.correctButton()->click();
        settle();
        QWidget* content = page.scrollArea()->widget();
        // A content wider than the viewport would need horizontal scrolling.
        EXPECT_LE(content->width(), page.scrollArea()->viewport()->width());
        EXPECT_EQ(narrowPageFaults(*content), QStringList());
        // The editing-mode tiles share a height; their titles stand at the top, level, even when
        // one subtitle wraps and the other does not. (A label centres its text in its height, so a
        // title stretched taller than its text sinks.)
        if (!page.modeCard()->isVisible()) {
            // Pages without a visible mode card have no tiles to compare.
            continue;
        }
        std::vector<int> tops;
        for (const PricingEditorMode mode : {PricingEditorMode::standard, PricingEditorMode::introductory}) {
            const AppSurface* tile = page.modeCard()->tile(mode);
            const auto* title = tile->findChild<QLabel*>();
            ASSERT_NE(title, nullptr);
            // A title exactly as tall as its wrapped text sits at the top of the tile instead of
            // being centred lower.
            EXPECT_EQ(title->height(), title->heightForWidth(title->width()));
            tops.push_back(title->mapTo(tile, QPoint(0, 0)).y());
        }
        EXPECT_EQ(tops[0], tops[1]);
    }
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

// At a phone's width the editor's content is no wider than its view in either direction: right to
// left a wider content starts at its end and cuts the page's start (cards, price fields, names).
TEST_F(PricingEditorScreenTest, ThePageFitsItsViewAtBothEdgesInEitherDirection)
{
    test::ScopedTheme restore;
    for (const char* locale : {"ar-SA", "he-IL", "en-US"}) {
        ASSERT_TRUE(texts_.setLocale(QString::fromLatin1(locale)));
        for (const test::ThemeCase& theme : test::kScreenshotThemes) {
            test::applyThemeMode(theme.mode);
            for (const int width : {400, 1300}) {
                SCOPED_TRACE(testing::Message() << locale << " " << width << " " << theme.name);
                // The window is 400 px wide for a phone and 800 px tall.
                PricingEditorScreen& page = open(kApple, width, 800);
                page.correctButton()->click();
                settle();
                QWidget* content = page.scrollArea()->widget();
                QWidget* viewport = page.scrollArea()->viewport();
                EXPECT_LE(content->width(), viewport->width());
                // Joined into one string, so a failure lists every offender at once.
                EXPECT_EQ(narrowPageFaults(*content).join(QLatin1Char('\n')).toStdString(), "");
                // Each visible widget, mapped into the viewport, must lie within columns 0 to
                // width − 1. This catches content shifted by a right-to-left start even when its
                // width fits.
                for (QWidget* child : content->findChildren<QWidget*>()) {
                    if (child->isVisibleTo(content)) {
                        const QRect box(child->mapTo(viewport, QPoint(0, 0)), child->size());
                        EXPECT_GE(box.left(), 0) << child->metaObject()->className();
                        EXPECT_LE(box.right(), viewport->width() - 1) << child->metaObject()->className();
                    }
                }
                save(QStringLiteral("fits_view_%1").arg(QString::fromLatin1(locale)), width, theme.name);
            }
        }
    }
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

// Scrolled to its end, the editor shows its rules' chips, its mode tiles and its price cells clear
// of a finished card, a running one and a toast, at a phone's, a laptop's and a wide screen's
// width, read from the left and from the right.
TEST_F(PricingEditorScreenTest, ScrolledToTheEndNoCardOrToastCoversAControl)
{
    for (const char* locale : {"en-US", "ar-SA"}) {
        ASSERT_TRUE(texts_.setLocale(QString::fromLatin1(locale)));
        // Phone, laptop and wide-screen window sizes.
        for (const auto& [width, height] : std::vector<std::pair<int, int>>{{400, 800}, {1300, 900}, {2560, 1440}}) {
            SCOPED_TRACE(testing::Message() << locale << " " << width);
            PricingEditorScreen& page = open(kApple, width, height);
            ProgressService& progress = scope_->progressServiceProvider();
            // The overlay is parented to the navigator, so it goes away with the navigator when
            // the next open replaces it.
            new BackgroundOperationsOverlay(navigator_.get(), progress, texts_.localization());
            // One operation is running at step 12 of 175, one has failed, and an error toast is
            // added. These are the cards and the toast that the controls must stay clear of.
            progress.startOperation("price_points_read", "Reading price points",
                                    {.totalSteps = 175, .isForeground = false});
            progress.updateProgress("price_points_read", 12, {.currentStepDescription = "Japan"});
            progress.startOperation("revert", "Reverting App Store changes", {.isForeground = false});
            progress.completeOperation("revert", false, "The store refused the price of France.");
            notifications_.showError(&page, QStringLiteral("The store refused the price of France."));
            settle();
            QScrollBar* scroll = page.scrollArea()->verticalScrollBar();
            // Scrolled to the end, where the last controls meet the bottom-anchored cards.
            scroll->setValue(scroll->maximum());
            settle();
            std::vector<const QWidget*> tray;
            std::vector<QRect> parts;
            for (QWidget* part : navigator_->findChildren<QWidget*>()) {
                if (part->isVisible()
                    && (part->objectName() == QStringLiteral("backgroundOperations")
                        || qobject_cast<AppToast*>(part))) {
                    tray.push_back(part);
                    parts.emplace_back(part->mapTo(navigator_.get(), QPoint(0, 0)), part->size());
                }
            }
            // The operations tray and one toast are visible, and nothing else counts as covering.
            ASSERT_EQ(parts.size(), 2U);
            for (const AppControlArea& control : shownControls(*navigator_, *navigator_, tray)) {
                for (const QRect& part : parts) {
                    // Names the covered control in the failure message.
                    EXPECT_FALSE(control.rect.intersects(part)) << controlName(control).toStdString();
                }
            }
            savePage("pricing_editor", QStringLiteral("cards_at_end_%1").arg(QString::fromLatin1(locale)), width,
                     "light");
            // Operations are removed and the notifications' sleeper is advanced a minute, so the
            // next page starts with no card and anything waiting on the sleeper has run out.
            for (const ProgressState& state : progress.operations()) {
                progress.removeOperation(state.id);
            }
            sleeper_.advance(std::chrono::minutes(1));
            settle();
        }
    }
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

// After a write the store holds the written prices as scheduled: the list shows them so and
// offers nothing to write for them, while a territory whose price differs is still a change.
TEST_F(PricingEditorScreenTest, PricesAWriteScheduledAreShownScheduledNotAsChanges)
{
    test::ScopedTheme restore;
    PricingEditorScreen& first = open(kApple, 1300);
    first.correctButton()->click();
    settle();
    // Every changed row except JPN is recorded as written with a future effective time. JPN is
    // left out, so it is not marked scheduled.
    std::vector<AppleUpcomingPriceChange> written;
    for (const StandardTerritoryRow& row : first.controller().view().territoryList.rows) {
        if (row.appleCell && row.appleCell->changed && row.iso3 != "JPN") {
            written.push_back(AppleUpcomingPriceChange{.territoryCode = row.iso3,
                                                       .currencyCode = row.currencyCode,
                                                       .currentPrice = row.storePrice.amount,
                                                       .newPrice = row.appleCell->newPrice,
                                                       .effectiveDate = DateTime::utc(2030, 1, 2, 8)});
        }
    }
    ASSERT_FALSE(written.empty());
    // The upcoming changes are set on the test's App Store double before the scopes below read it.
    apple->upcomingChanges = written;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {700, 1300}) {
            SCOPED_TRACE(width);
            // A fresh scope reads the upcoming changes just set.
            resetScope();
            PricingEditorScreen& page = open(kApple, width);
            page.correctButton()->click();
            settle();
            for (const StandardTerritoryRow& row : page.controller().view().territoryList.rows) {
                // A row is expected to be scheduled exactly when its territory is among the
                // written changes.
                const bool scheduled = std::ranges::any_of(written, [&row](const AppleUpcomingPriceChange& change) {
                    return change.territoryCode == row.iso3;
                });
                // Every App Store row has a cell once corrected.
                ASSERT_TRUE(row.appleCell) << row.iso3;
                EXPECT_EQ(row.appleCell->scheduled, scheduled) << row.iso3;
                if (scheduled) {
                    // A scheduled price is already in the store, so it is not offered as a change.
                    EXPECT_FALSE(row.appleCell->changed) << row.iso3;
                }
            }
            save(QStringLiteral("scheduled"), width, theme.name);
        }
    }
}

// The territory rows scrolled into sight a wheel's step at a time show on screen what a fresh
// paint of the window shows: each step moved what was painted and painted only the strip that
// came into sight, flags included. The window as the screen has it is the shot.
TEST_F(PricingEditorScreenTest, RowsScrolledInStepsShowWhatAFreshPaintShows)
{
    constexpr int kStep = 120;
    test::ScopedTheme restore;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 1400}) {
            SCOPED_TRACE(testing::Message() << width << " " << theme.name);
            PricingEditorScreen& page = open(kApple, width);
            page.correctButton()->click();
            settle();
            if (QPropertyAnimation* reveal = page.revealAnimation()) {
                reveal->setCurrentTime(reveal->duration());
            }
            QWidget* content = page.scrollArea()->widget();
            QScrollBar* bar = page.scrollArea()->verticalScrollBar();
            // Up to six wheel steps, stopping early once the bar reaches its maximum.
            for (int step = 0; step < 6 && bar->value() < bar->maximum(); ++step) {
                // Collects the region painted on the content from here on, for this step only.
                test::PaintedRegion painted(*content);
                bar->setValue(bar->value() + kStep);
                // The window paints on its next frame.
                ASSERT_TRUE(QTest::qWaitFor([&painted] { return !painted.region.isEmpty(); }));
                // A repaint taller than the step would mean more was painted than came into sight.
                EXPECT_LE(painted.region.boundingRect().height(), kStep);
            }
            // What the screen shows comes with the window's next frame.
            QWidget* window = navigator_->window();
            // Converted to one pixel format, so the two images compare by pixels alone.
            const QImage fresh = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QImage onScreen;
            // The screen's copy is polled until it equals the fresh grab, because the compositor
            // may lag a frame.
            EXPECT_TRUE(QTest::qWaitFor([&] {
                onScreen = window->windowHandle()->screen()->grabWindow(window->winId()).toImage();
                return onScreen.convertToFormat(QImage::Format_RGB32) == fresh;
            }));
            const QString name = QStringLiteral("pricing_editor_rows_%1_%2.png").arg(width).arg(theme.name);
            // The shot saved is the screen's image, not the widget grab.
            ASSERT_TRUE(onScreen.save(test::screenshotDirectory().filePath(name)));
        }
    }
}

// A read of the current prices that failed shows no price it did not read: the base price says
// the read failed and offers to read again, which shows the store's price once the read passes.
TEST_F(PricingEditorScreenTest, AFailedPriceReadSaysSoAndReadsAgainScreenshots)
{
    test::ScopedTheme restore;
    const Localization& localization = texts_.localization();
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(width);
            resetScope();
            // The next read of current prices fails with a server error.
            google->currentPricesFailure
                = std::make_exception_ptr(StateError("Failed to fetch prices (HTTP 500). Internal error"));
            PricingEditorScreen& page = open(kGoogle, width);
            BasePriceSection* base = page.basePriceSection();
            ASSERT_NE(base, nullptr);
            EXPECT_EQ(base->amountLabel()->text(),
                      localization.tr(LocalizationKeys::featureUxPricingCurrentPriceUnread));
            // No dollar sign: no price that was not read is shown.
            EXPECT_FALSE(base->amountLabel()->text().contains(QLatin1Char('$')));
            // The price select is hidden while there is no price to choose from.
            EXPECT_FALSE(base->select()->isVisible());
            ASSERT_TRUE(base->readAgainButton()->isVisible());
            EXPECT_EQ(base->readAgainButton()->text(),
                      localization.tr(LocalizationKeys::featureUxPricingReadPricesAgain));
            save(QStringLiteral("read-failed"), width, theme.name);

            // Cleared so the read that the button starts succeeds.
            google->currentPricesFailure = nullptr;
            base->readAgainButton()->click();
            settle();
            EXPECT_FALSE(base->readAgainButton()->isVisible());
            EXPECT_TRUE(base->select()->isVisible());
            // The store's 1.99 now shows, and the failure text is printed if it does not.
            EXPECT_TRUE(base->amountLabel()->text().contains(QStringLiteral("1.99")))
                << base->amountLabel()->text().toStdString();
        }
    }
}

// One pass per theme and width: the loading page, the settled page, the error page, the corrected
// list, the price sheet and explanation for FRA, and the Google page with its dialog.
TEST_F(PricingEditorScreenTest, ScreenshotsOfEveryStateAtTwoWidthsInBothThemes)
{
    test::ScopedTheme restore;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 700, 1300}) {
            SCOPED_TRACE(width);
            // A fresh scope, whose catalogue has not been read yet.
            resetScope();
            // Not waiting captures the loading page before the catalogue has been read.
            open(kApple, width, 900, false);
            save(QStringLiteral("loading"), width, theme.name);
            settle();
            save(QStringLiteral("before"), width, theme.name);

            PricingEntity missing = kApple;
            missing.id = "com.acme|subscription|missing";
            // An id the catalogue lacks gives the error page.
            open(missing, width);
            save(QStringLiteral("error"), width, theme.name);

            PricingEditorScreen& applePage = open(kApple, width);
            applePage.correctButton()->click();
            settle();
            // Ended at once when there is one, so the "after" shot is not mid-scroll.
            if (QPropertyAnimation* reveal = applePage.revealAnimation()) {
                reveal->setCurrentTime(reveal->duration());
            }
            save(QStringLiteral("after"), width, theme.name);

            applePage.activateRow(QStringLiteral("FRA"), TerritoryRowPart::priceCell);
            AppDetailSheet* sheet = overlay<AppDetailSheet>();
            ASSERT_NE(sheet, nullptr);
            save(QStringLiteral("sheet"), width, theme.name);
            // The sheet must be fully gone before another row part is activated.
            dismiss(sheet);

            applePage.activateRow(QStringLiteral("FRA"), TerritoryRowPart::explanation);
            AppDetailSheet* explanation = overlay<AppDetailSheet>();
            ASSERT_NE(explanation, nullptr);
            save(QStringLiteral("explanation"), width, theme.name);
            dismiss(explanation);

            PricingEditorScreen& googlePage = open(kGoogle, width);
            googlePage.correctButton()->click();
            settle();
            save(QStringLiteral("google"), width, theme.name);
            googlePage.activateRow(QStringLiteral("FRA"), TerritoryRowPart::priceCell);
            // A Google price cell opens the dialog, not a detail sheet.
            ASSERT_NE(overlay<GooglePriceDialog>(), nullptr);
            save(QStringLiteral("dialog"), width, theme.name);
        }
    }
}

}  // namespace
}  // namespace ferrolin

namespace ferrolin {
namespace {

// The page's own review: the sheet opens over the page, and its apply writes what it showed.
TEST_F(PricingEditorScreenTest, ReviewThenApplyWritesTheReviewedOverride)
{
    PricingEditorScreen& page = open(kApple, 1300);
    // FRA's App Store ladder, from the shipped assets.
    const std::vector<AppleTerritory>& ladders = scope_->assetRepositoryProvider().loadAppleTerritoriesFor(kApple.type);
    const auto france = std::ranges::find(ladders, std::string("FRA"), &AppleTerritory::countryCode);
    ASSERT_NE(france, ladders.end());
    // Any point more than 0.5 from the current 2.49, so the override is a real change.
    const auto other = std::ranges::find_if(
        france->points, [](const ApplePricePoint& point) { return std::abs(point.customerPrice - 2.49) > 0.5; });
    ASSERT_NE(other, france->points.end());
    // The next sheet is answered with that point's id, so activating the price cell picks it
    // without any interaction with the sheet.
    AppOverlayAnswers::answerNextSheet(QVariant(QString::fromStdString(other->id.str())));
    page.activateRow(QStringLiteral("FRA"), TerritoryRowPart::priceCell);
    settle();
    ASSERT_TRUE(page.controller().workingState().manualOverrides.contains("FRA"));

    page.reviewButton()->click();
    PricingReviewSheet* sheet = overlay<PricingReviewSheet>();
    ASSERT_NE(sheet, nullptr);
    // Only the one override counts as a row to review.
    EXPECT_EQ(sheet->shownRowCount(), 1);
    ASSERT_TRUE(sheet->applyButton()->isEnabled());
    sheet->applyButton()->click();
    settle();
    // Apply closes the review sheet.
    EXPECT_EQ(overlay<PricingReviewSheet>(), nullptr);
    // Exactly one write, carrying FRA's row alone.
    ASSERT_EQ(apple->writes().size(), 1U);
    ASSERT_EQ(apple->writes()[0].rows.size(), 1U);
    EXPECT_EQ(apple->writes()[0].rows[0].iso3Code, "FRA");
    // After applying, the page sits on step index 3, the last of four steps.
    EXPECT_EQ(page.controller().workingState().stepIndex, 3);
}

}  // namespace
}  // namespace ferrolin
