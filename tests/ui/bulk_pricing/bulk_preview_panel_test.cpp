/*
 * Tests the bulk pricing preview panel, its rows, metrics and details sheet, and the screen that
 * hosts it, by passing previews built from small helpers to present() and checking the widgets,
 * texts and saved screenshots that result. The fixture builds a new PreviewPanel on each panelWith
 * call, replacing the one before, and counts how often the details, revert and apply callbacks
 * fire. settle pumps the event loop and deferred deletes so that layout, rows shown over several
 * turns and widget teardown finish before anything is checked. Expected texts come from the same
 * Localization the panel uses, so they hold in every locale, and the screenshot tests loop over
 * themes, widths and locales.
 */
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/manual_sleeper.h"
#include "foundation/locale_format.h"
#include "foundation/message_format.h"
#include "logic/bulk_pricing/bulk_preview_rules.h"
#include "logic/territory_names.h"
#include "models/audit_log_entry.h"
#include "models/pricing_models.h"
#include "state/bulk_pricing/bulk_pricing_catalogue.h"
#include "state/bulk_pricing/bulk_pricing_screen_controller.h"
#include "state/pricing_scope_fixture.h"
#include "support/time_scale.h"
#include "ui/bulk_pricing/bulk_pricing_screen.h"
#include "ui/bulk_pricing/sections/preview_panel.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/home_shell/home_shell.h"
#include "ui/notification_service.h"
#include "ui/screen_context.h"
#include "utils/currency_format.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// Each territory in its own currency, as the computation gives it.
std::string currencyOf(const std::string& iso3)
{
    // Only the territories these tests use are listed; each maps to the currency code its prices
    // are formatted in.
    static const std::map<std::string, std::string> currencies{{"ATG", "XCD"}, {"DEU", "EUR"}, {"FRA", "EUR"},
                                                               {"GBR", "GBP"}, {"JPN", "JPY"}, {"USA", "USD"}};
    // at() throws std::out_of_range for an unlisted code, so a test that uses another territory
    // must add it to the map first.
    return currencies.at(iso3);
}

// The shipped territory list's English names of the territories these tests use.
const std::map<std::string, std::string> kShippedNames{
    {"ATG", "Antigua and Barbuda"}, {"DEU", "Germany"}, {"FRA", "France"}, {"GBR", "United Kingdom"}, {"JPN", "Japan"}};

// Builds one territory row with a new price and, only when oldPrice is given, an old one; a row
// without it is shown with a dash and an unknown direction in the details sheet. The status keeps
// its default, so a test that needs unchanged rows sets it afterwards.
TerritoryPricing territory(const std::string& iso3, std::optional<double> oldPrice, double newPrice)
{
    // The currency comes from currencyOf, so a row is always priced in its own territory's money.
    TerritoryPricing row{.iso3Code = iso3, .currencyCode = currencyOf(iso3)};
    if (oldPrice) {
        row.oldPricePoint = ApplePricePoint{.id = "o", .customerPrice = *oldPrice};
    }
    row.newPricePoint = ApplePricePoint{.id = "n", .customerPrice = newPrice};
    return row;
}

// Builds a ready item whose row number is number + 1, so readyItem(1) has rowNumber 2, which the
// preparing-revert check in the button width test relies on.
BulkPricingPreviewItem readyItem(int number, StorePlatform platform, std::vector<TerritoryPricing> rows)
{
    BulkPricingPreviewItem item;
    item.draft = {.rowNumber = number + 1,
                  .productName = "Product " + std::to_string(number),
                  .productId = "product." + std::to_string(number)};
    // The id pattern gives readyItem(2) the id app|subscription|p2, the same entity id the
    // screenshot test's audit log entry records, and the connection depends on the store.
    item.entity = PricingEntity{.id = "app|subscription|p" + std::to_string(number),
                                .name = "Premium plan " + std::to_string(number),
                                .type = EntityType::subscription,
                                .platform = platform,
                                .connectionId = platform == StorePlatform::apple ? "c-zeta" : "play-account"};
    item.rows = std::move(rows);
    // The requested and used US base prices differ, so the used price is not simply the requested
    // one copied.
    item.requestedUsBasePrice = 9.5;
    item.usedUsBasePrice = 9.99;
    return item;
}

// A failed item carries only a draft, an error status and a message, with no entity and no
// territory rows; the panel lists it among its error rows, not its product rows.
BulkPricingPreviewItem failedItem(int number)
{
    BulkPricingPreviewItem item;
    item.draft = {.rowNumber = number + 1, .productId = "missing." + std::to_string(number)};
    item.status = BulkPricingPreviewStatus::error;
    item.message = "Product not found";
    return item;
}

// Holds the panel under test, the localized texts and theme it is built with, and counters for the
// callbacks it fires.
class BulkPreviewPanel : public test::PricingScopeTest {
protected:
    // Forty turns, each processing pending events and then destroying widgets queued with
    // deleteLater, give rows shown over several turns and dismissed overlays time to finish.
    static void settle()
    {
        for (int turn = 0; turn < 40; ++turn) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Replaces panel_, which destroys the previous panel, so a reference returned by an earlier
    // call must not be used after the next one; the rules are left empty.
    PreviewPanel& panelWith(const BulkPricingPreview& preview, bool busy = false, bool withApply = true)
    {
        panel_ = std::make_unique<PreviewPanel>(
            texts_.localization(),
            PreviewPanel::Actions{.rules = {},
                                  .showDetails = [this](const BulkPricingPreviewItem&) { ++details_; },
                                  .revert = [this](const BulkPricingPreviewItem&) { ++reverts_; }});
        panel_->setTerritoryNames(kShippedNames);
        panel_->resize(1300, 900);
        // Here an item can be reverted only if it has territory rows, and revertUnavailable counts
        // the ready items that have none: the single rowless item in the apply test gives 1, the
        // value its metric shows.
        const auto revertible = [](const BulkPricingPreviewItem& item) { return !item.rows.empty(); };
        int unavailable = 0;
        for (const BulkPricingPreviewItem& item : preview.readyItems()) {
            unavailable += revertible(item) ? 0 : 1;
        }
        // Without withApply the panel gets a null onApply, so it has no apply action at hand.
        panel_->present({.preview = std::make_shared<const BulkPricingPreview>(preview),
                         .busy = busy,
                         .canRevert = revertible,
                         .isCheckingRevert = [](const BulkPricingPreviewItem&) { return false; },
                         .isPreparingRevert = [](const BulkPricingPreviewItem&) { return false; },
                         .revertUnavailable = unavailable,
                         .onApply = withApply ? std::function<void()>([this] { ++applies_; }) : nullptr});
        return *panel_;
    }

    // Searches the panel's metric pairs by label key and returns an empty QString when no metric
    // has that key, which lets a test check that a metric is not shown.
    QString metricValue(const std::string& key) const
    {
        for (const auto& [label, value] : panel_->metrics()) {
            if (label == key) {
                return value;
            }
        }
        return {};
    }

    // Provides the Localization the panel is built with and switches its locale; tests that change
    // it set it back at their end.
    test::ShippedTexts texts_;
    test::ScopedTheme theme_;
    std::unique_ptr<PreviewPanel> panel_;
    // Counters incremented by the details, revert and apply callbacks that panelWith installs.
    int details_ = 0;
    int reverts_ = 0;
    int applies_ = 0;
};

TEST_F(BulkPreviewPanel, ShowsTwelveReadyRowsEightErrorsAndCountsTheRest)
{
    // Thirteen ready items and nine failed ones: the panel shows twelve rows and eight error rows,
    // and the metrics count every item.
    BulkPricingPreview preview;
    for (int i = 0; i < 13; ++i) {
        preview.items.push_back(readyItem(i, StorePlatform::google, {territory("FRA", 1, 2)}));
    }
    for (int i = 0; i < 9; ++i) {
        preview.items.push_back(failedItem(i));
    }
    PreviewPanel& panel = panelWith(preview);
    EXPECT_EQ(panel.rows().size(), 12U);
    ASSERT_NE(panel.moreLabel(), nullptr);
    // The one ready item beyond twelve is summed up in the more label with count 1.
    EXPECT_EQ(panel.moreLabel()->text(),
              texts_.localization().tr(LocalizationKeys::bulkPricingMessagesMoreProducts,
                                       {{QStringLiteral("count"), QStringLiteral("1")}}));
    EXPECT_EQ(panel.errorRows().size(), 8U);
    EXPECT_EQ(metricValue("bulk_pricing.labels.errors"), QStringLiteral("9"));
    EXPECT_EQ(metricValue("bulk_pricing.labels.products"), QStringLiteral("13"));
    // Every ready item here has territory rows, so revertUnavailable is 0 and the metric stays
    // hidden.
    EXPECT_EQ(metricValue("bulk_pricing.labels.revert_unavailable"), QString()) << "shown only above 0";

    // Keeping the first twelve items drops all the failed ones and leaves exactly twelve ready
    // items, which fit without a more label.
    preview.items.resize(12);
    EXPECT_EQ(panelWith(preview).moreLabel(), nullptr);
}

// An in-app purchase given a new base price keeps the territories that follow it at their prices:
// its row says how many in the editor review's words, and counts only the prices that change.
TEST_F(BulkPreviewPanel, AnInAppPurchaseRowSaysHowManyTerritoriesKeepFixedPrices)
{
    // Two territories whose prices change, plus three added below whose prices stay.
    BulkPricingPreviewItem tokens
        = readyItem(1, StorePlatform::apple, {territory("USA", 0.99, 1.49), territory("FRA", 1.09, 1.19)});
    tokens.entity->type = EntityType::inAppPurchase;
    tokens.entity->name = "100 Coach Tokens";
    // Each held territory gets equal old and new prices and the unchanged status.
    for (const auto& [iso3, price] : {std::pair{"DEU", 0.99}, std::pair{"GBR", 0.89}, std::pair{"JPN", 160.0}}) {
        TerritoryPricing held = territory(iso3, price, price);
        held.status = PricingStatus::unchanged;
        tokens.rows.push_back(held);
    }
    const Localization& l = texts_.localization();
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(width);
            PreviewPanel& panel = panelWith(BulkPricingPreview{.items = {tokens}});
            // The territory changes metric counts only the two rows whose price moves, not the
            // three held ones.
            EXPECT_EQ(metricValue("bulk_pricing.labels.territory_changes"), QStringLiteral("2"));
            // Laid out as the page lays it out: in a scroll area as wide as the page, as tall as its
            // content at that width.
            QScrollArea page;
            // A resizable widget is stretched to the scroll area's width, so the panel lays itself
            // out at the width under test.
            page.setWidgetResizable(true);
            page.setFrameShape(QFrame::NoFrame);
            page.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            page.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // release() hands the panel to the scroll area, which destroys it at the end of this
            // iteration; panel still refers to it until then, and panel_ is null, so the next
            // panelWith does not delete it again.
            page.setWidget(panel_.release());
            page.resize(width, 200);
            page.show();
            // Lets the layout at this width take effect before visibility and texts are checked.
            settle();
            ASSERT_EQ(panel.rows().size(), 1U);
            const auto* fixed = panel.rows()[0]->findChild<QLabel*>(QStringLiteral("bulk-preview-fixed-prices"));
            ASSERT_NE(fixed, nullptr);
            EXPECT_EQ(fixed->text(),
                      l.tr(LocalizationKeys::featureUxReviewBaseFollowersFixed,
                           {{QStringLiteral("count"), QStringLiteral("3")}}));
            EXPECT_TRUE(fixed->isVisible());
            // Each width and theme is saved to its own file.
            EXPECT_TRUE(panel.grab().save(
                test::screenshotDirectory().filePath(QStringLiteral("bulk_preview_fixed_prices_%1_%2.png")
                                                         .arg(width)
                                                         .arg(QString::fromLatin1(theme.name)))));
        }
    }
    // Without fixed prices a row has no such line.
    PreviewPanel& plain
        = panelWith(BulkPricingPreview{.items = {readyItem(2, StorePlatform::apple, {territory("FRA", 1, 2)})}});
    ASSERT_EQ(plain.rows().size(), 1U);
    EXPECT_EQ(plain.rows()[0]->findChild<QLabel*>(QStringLiteral("bulk-preview-fixed-prices")), nullptr);
}

// A product the apply did not write says so on its row, in place of its revert state, with the
// store's reason in words; its revert is not offered, the errors metric counts it, and a product
// the store took part of says that it was partly updated.
TEST_F(BulkPreviewPanel, AProductTheApplyDidNotWriteIsMarkedWithTheStoresReason)
{
    // One written product, one the store refused entirely and one it took in part.
    BulkPricingPreviewItem written = readyItem(1, StorePlatform::google, {territory("FRA", 1, 2)});
    BulkPricingPreviewItem refused = readyItem(2, StorePlatform::google, {territory("FRA", 1, 2)});
    refused.writeFailure = BulkPricingWriteFailure{.reason = {.key = "errors.store_refused", .args = {}}};
    BulkPricingPreviewItem partly = readyItem(3, StorePlatform::apple, {territory("FRA", 1, 2)});
    partly.writeFailure
        = BulkPricingWriteFailure{.reason = {.key = "errors.store_sync_failed", .args = {}}, .partlyWritten = true};
    const auto preview
        = std::make_shared<const BulkPricingPreview>(BulkPricingPreview{.items = {written, refused, partly}});
    // Every item is marked revertible, so a disabled revert button can come only from the item's
    // write failure.
    BulkRevertAvailability availability;
    for (const BulkPricingPreviewItem& item : preview->items) {
        availability[previewItemKey(item)] = true;
    }
    const auto revertible
        = [availability](const BulkPricingPreviewItem& item) { return canRevert(item, availability); };
    // Built directly rather than through panelWith, with empty actions, so the callback counters
    // are not involved.
    PreviewPanel panel(texts_.localization(), {.rules = {}, .showDetails = {}, .revert = {}});
    panel.resize(1300, 900);
    panel.present({.preview = preview,
                   .busy = false,
                   .canRevert = revertible,
                   .isCheckingRevert = [](const BulkPricingPreviewItem&) { return false; },
                   .isPreparingRevert = [](const BulkPricingPreviewItem&) { return false; },
                   .revertUnavailable = 1,
                   .onApply = [] {}});
    const Localization& l = texts_.localization();
    const std::vector<PreviewRow*> rows = panel.rows();
    ASSERT_EQ(rows.size(), 3U);
    // Collects the texts of all labels anywhere inside a row, so a test can look for a title
    // without knowing which label holds it.
    const auto labels = [](const PreviewRow* row) {
        QStringList texts;
        for (const QLabel* label : row->findChildren<QLabel*>()) {
            texts << label->text();
        }
        return texts;
    };

    // The written row has no failure label, its writeFailed property is false and its revert stays
    // enabled.
    EXPECT_EQ(rows[0]->writeFailureLabel(), nullptr);
    EXPECT_FALSE(rows[0]->property("writeFailed").toBool());
    EXPECT_TRUE(rows[0]->revertButton()->isEnabled());

    // The refused row shows the store's reason translated from its key, the not updated title in
    // place of the revert state, and no revert.
    ASSERT_NE(rows[1]->writeFailureLabel(), nullptr);
    EXPECT_TRUE(rows[1]->property("writeFailed").toBool());
    EXPECT_EQ(rows[1]->writeFailureLabel()->text(), l.trKey(QStringLiteral("errors.store_refused")));
    EXPECT_TRUE(labels(rows[1]).contains(l.trKey(QStringLiteral("bulk_pricing.titles.not_updated"))));
    EXPECT_FALSE(labels(rows[1]).contains(l.tr(LocalizationKeys::bulkPricingTitlesRevertAvailable)));
    EXPECT_FALSE(rows[1]->revertButton()->isEnabled()) << "nothing of it was written";

    // The partly written row keeps its revert enabled and shows the partly updated title with its
    // own reason.
    ASSERT_NE(rows[2]->writeFailureLabel(), nullptr);
    EXPECT_EQ(rows[2]->writeFailureLabel()->text(), l.trKey(QStringLiteral("errors.store_sync_failed")));
    EXPECT_TRUE(labels(rows[2]).contains(l.trKey(QStringLiteral("bulk_pricing.titles.partly_updated"))));
    EXPECT_TRUE(rows[2]->revertButton()->isEnabled()) << "what the store took can be reverted";

    // The errors metric is 2 although the preview has no failed item: both write failures count as
    // errors.
    QString errors;
    for (const auto& [label, value] : panel.metrics()) {
        if (label == "bulk_pricing.labels.errors") {
            errors = value;
        }
    }
    EXPECT_EQ(errors, QStringLiteral("2"));
}

// The room a button's text needs: its advance in the button's font, the icon beside it and the
// kit's padding and border on both sides (16 px and 1 px; the focus ring trades one for the other).
int neededWidth(const QPushButton& button)
{
    // Padding of 16 px and a border of 1 px on each side add 34 px; with a 16 px icon and 4 px of
    // spacing, text 80 px wide needs 80 + 20 + 34 = 134 px.
    constexpr int kPaddingAndBorder = 2 * (16 + 1);
    const int icon = button.icon().isNull() ? 0 : button.iconSize().width() + 4;
    return button.fontMetrics().horizontalAdvance(button.text()) + icon + kPaddingAndBorder;
}

// Each button takes the width its translated text needs, the revert button also while it says
// that it is preparing ("Zurücknehmen" was cut in German). Beside the row, where the buttons share
// one column; stacked under it they split the row's width (the screenshots' test checks that).
TEST_F(BulkPreviewPanel, EachButtonIsAsWideAsItsTranslatedText)
{
    // One App Store and one Google Play item give two rows, each with a details and a revert
    // button.
    BulkPricingPreview preview;
    preview.items.push_back(readyItem(1, StorePlatform::apple, {territory("FRA", 5.99, 4.99)}));
    preview.items.push_back(readyItem(2, StorePlatform::google, {territory("FRA", 1.99, 2.49)}));
    // The kit's sheet gives buttons their font and padding.
    test::applyThemeMode(ThemeMode::light);
    for (const QString& locale : test::kScreenshotLocales) {
        ASSERT_TRUE(texts_.setLocale(locale));
        SCOPED_TRACE(locale.toStdString());
        // panelWith presents once, and the second present makes every item revertible and marks
        // rowNumber 2, the App Store item, as preparing, so its revert button shows the preparing
        // text.
        PreviewPanel& panel = panelWith(preview);
        panel.present(
            {.preview = std::make_shared<const BulkPricingPreview>(preview),
             .busy = false,
             .canRevert = [](const BulkPricingPreviewItem&) { return true; },
             .isCheckingRevert = [](const BulkPricingPreviewItem&) { return false; },
             .isPreparingRevert = [](const BulkPricingPreviewItem& item) { return item.draft.rowNumber == 2; },
             .onApply = [] {}});
        panel.show();
        settle();
        ASSERT_EQ(panel.rows().size(), 2U);
        // The apply button is checked together with both buttons of every row.
        std::vector<const QPushButton*> buttons{panel.applyButton()};
        for (const PreviewRow* row : panel.rows()) {
            buttons.push_back(row->detailsButton());
            buttons.push_back(row->revertButton());
        }
        for (const QPushButton* button : buttons) {
            EXPECT_GE(button->width(), neededWidth(*button)) << button->text().toStdString();
        }
    }
}

// A panel in sight shows its rows a few per turn of the event loop, so that styling and laying
// them out never holds the window long; rows it showed before stay until as many new ones take
// their places, so the page neither empties nor jumps while they come.
TEST_F(BulkPreviewPanel, RowsInSightComeAFewPerTurnEachInPlaceOfAnEarlierOne)
{
    // Thirteen items, so twelve rows are shown.
    BulkPricingPreview preview;
    for (int i = 0; i < 13; ++i) {
        preview.items.push_back(readyItem(i, StorePlatform::google, {territory("FRA", 1, 2)}));
    }
    PreviewPanel& panel = panelWith(preview);
    panel.show();
    // A QPointer turns null when its row is destroyed, so a destroyed row is never counted as
    // shown.
    const auto shown = [](const std::vector<QPointer<PreviewRow>>& rows) {
        return std::ranges::count_if(rows, [](const QPointer<PreviewRow>& row) { return row && row->isVisible(); });
    };
    const auto pointers = [](const std::vector<PreviewRow*>& rows) {
        return std::vector<QPointer<PreviewRow>>(rows.begin(), rows.end());
    };
    // Presents the same preview again, with every row's revert either still being checked or
    // known.
    const auto present = [&panel, &preview](bool checking) {
        panel.present({.preview = std::make_shared<const BulkPricingPreview>(preview),
                       .busy = false,
                       .canRevert = [](const BulkPricingPreviewItem&) { return true; },
                       .isCheckingRevert = [checking](const BulkPricingPreviewItem&) { return checking; },
                       .isPreparingRevert = [](const BulkPricingPreviewItem&) { return false; },
                       .onApply = [] {}});
    };
    // The first pass replaces the rows panelWith made, the second pass the rows of the first.
    for (const bool checking : {true, false}) {
        SCOPED_TRACE(checking ? "a new preview" : "its revert states known");
        const std::vector<QPointer<PreviewRow>> earlier = pointers(panel.rows());
        present(checking);
        const std::vector<QPointer<PreviewRow>> rows = pointers(panel.rows());
        ASSERT_EQ(rows.size(), 12U);
        long before = 0;
        // At most twenty turns, stopping as soon as all twelve new rows are in sight.
        for (int turn = 0; turn < 20 && shown(rows) < 12; ++turn) {
            if (!earlier.empty()) {
                // New and earlier rows together always make twelve: each new row shown takes the
                // place of one earlier row.
                EXPECT_EQ(shown(rows) + shown(earlier), 12) << "as many rows in sight at every turn";
            }
            QApplication::processEvents();
            // No turn shows more new rows than one slice.
            EXPECT_LE(shown(rows) - before, static_cast<long>(PreviewPanel::kRowsPerSlice));
            before = shown(rows);
        }
        EXPECT_EQ(shown(rows), 12);
        // By the end every earlier row has been destroyed, not just hidden.
        EXPECT_EQ(std::ranges::count(earlier, nullptr), static_cast<long>(earlier.size())) << "the earlier rows went";
    }
    // After the second pass, with checking false, the first row's revert state is available.
    EXPECT_EQ(panel.rows()[0]->status(), RevertStatus::available);
}

TEST_F(BulkPreviewPanel, ApplyIsDisabledWithoutTerritoryRowsAndWhileBusy)
{
    // Nothing to write: no apply, even with an action at hand.
    const BulkPricingPreview empty{.items = {readyItem(1, StorePlatform::apple, {})}};
    // The apply action is given, so the disabled button comes from the missing territory rows
    // alone.
    PreviewPanel& panel = panelWith(empty, false, true);
    EXPECT_FALSE(panel.applyButton()->isEnabled());
    EXPECT_EQ(metricValue("bulk_pricing.labels.territory_changes"), QStringLiteral("0"));
    EXPECT_EQ(metricValue("bulk_pricing.labels.revert_unavailable"), QStringLiteral("1"));

    const BulkPricingPreview ready{.items = {readyItem(1, StorePlatform::google, {territory("FRA", 1, 2)})}};
    // Each panelWith call builds a new panel, so the click goes to a fresh one, and its onApply
    // raises applies_ once.
    EXPECT_TRUE(panelWith(ready).applyButton()->isEnabled());
    panelWith(ready).applyButton()->click();
    EXPECT_EQ(applies_, 1);

    // While busy, apply, revert and the rules panel are disabled, but details can still be opened.
    PreviewPanel& busy = panelWith(ready, true);
    EXPECT_FALSE(busy.applyButton()->isEnabled());
    ASSERT_EQ(busy.rows().size(), 1U);
    EXPECT_FALSE(busy.rows()[0]->revertButton()->isEnabled());
    EXPECT_TRUE(busy.rows()[0]->detailsButton()->isEnabled());
    EXPECT_FALSE(busy.rulesPanel()->isEnabled());
}

// Lowering an App Store subscription's price lowers it for existing subscribers: the warning
// names those territories in the user's language.
TEST_F(BulkPreviewPanel, TheSubscriberDecreaseWarningNamesItsTerritories)
{
    // France and Germany are lowered and Japan raised, so only the first two are named in the
    // warning, joined by formatList.
    const BulkPricingPreview preview{.items = {readyItem(1, StorePlatform::apple,
                                                         {territory("FRA", 5.99, 4.99), territory("DEU", 5.99, 4.99),
                                                          territory("JPN", 900, 1000)})}};
    PreviewPanel& panel = panelWith(preview);
    ASSERT_NE(panel.decreaseBanner(), nullptr);
    QStringList texts;
    for (const QLabel* label : panel.decreaseBanner()->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(texts_.localization().tr(
        LocalizationKeys::featureUxReviewApplePriceDecreaseDescription,
        {{QStringLiteral("countries"), QString::fromStdString(formatList({"France", "Germany"}))}})))
        << texts.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(BulkPreviewPanel, DetailsListSortedTerritoriesEachInItsOwnCurrency)
{
    // Rows are given out of order; the sheet lists them by name, each marked up, down, same or
    // unknown, the last for Germany, which has no old price.
    const BulkPricingPreviewItem item = readyItem(1, StorePlatform::apple,
                                                  {territory("JPN", 900, 900), territory("GBR", 2, 2.49),
                                                   territory("DEU", std::nullopt, 3), territory("FRA", 3, 2)});
    const BulkPreviewDetailsSheet sheet(texts_.localization(), item, kShippedNames);
    const Localization& l = texts_.localization();
    const QString arrow = QStringLiteral(" \u2192 ");
    EXPECT_EQ(sheet.lines(),
              (std::vector<QStringList>{
                  {QStringLiteral("France"), formatCurrency("EUR", 3) + arrow + formatCurrency("EUR", 2),
                   l.tr(LocalizationKeys::featureUxPricingDown)},
                  {QStringLiteral("Germany"), QStringLiteral("\u2014") + arrow + formatCurrency("EUR", 3),
                   l.tr(LocalizationKeys::featureUxPricingUnknown)},
                  {QStringLiteral("Japan"), formatCurrency("JPY", 900) + arrow + formatCurrency("JPY", 900),
                   l.tr(LocalizationKeys::featureUxPricingSame)},
                  {QStringLiteral("United Kingdom"), formatCurrency("GBP", 2) + arrow + formatCurrency("GBP", 2.49),
                   l.tr(LocalizationKeys::featureUxPricingUp)},
              }));
    // The yen has no minor unit and the pound its own sign: no territory borrows another's money.
    EXPECT_FALSE(sheet.lines()[2][1].contains(QStringLiteral("900.00")));
    EXPECT_FALSE(sheet.lines()[3][1].contains(QStringLiteral("EUR"))
                 || sheet.lines()[3][1].contains(QStringLiteral("\u20AC")));
}

// The sheet names each territory as the editor does (territoryDisplayName over the same list), in
// the language's alphabetical order, with the alpha-2 code beneath the name.
TEST_F(BulkPreviewPanel, DetailsNameTerritoriesAsTheEditorDoesInEachLanguage)
{
    // Five territories, whose names sort differently in each of the three languages.
    const BulkPricingPreviewItem item
        = readyItem(1, StorePlatform::apple,
                    {territory("JPN", 900, 1000), territory("GBR", 2, 2.49), territory("ATG", 2, 2.49),
                     territory("DEU", 3, 2), territory("FRA", 3, 2)});
    for (const QString& locale : {QStringLiteral("en-US"), QStringLiteral("de-DE"), QStringLiteral("ar-SA")}) {
        SCOPED_TRACE(locale.toStdString());
        ASSERT_TRUE(texts_.setLocale(locale));
        const std::string language = locale.toStdString();
        std::vector<std::pair<std::string, QString>> expected;
        for (const TerritoryPricing& row : item.rows) {
            // The expected order comes from the same name and sort key functions; value() throws
            // if a territory has no name.
            const std::string name = territoryDisplayName(row.iso3Code, kShippedNames, language).value();
            expected.emplace_back(nameSortKey(name, language), QString::fromStdString(name));
        }
        // Pairs sort by sort key first, so the names come out in the language's alphabetical
        // order.
        std::ranges::sort(expected);
        QStringList expectedNames;
        for (const auto& [key, name] : expected) {
            expectedNames << name;
        }

        const BulkPreviewDetailsSheet sheet(texts_.localization(), item, kShippedNames);

        QStringList names;
        for (const QStringList& line : sheet.lines()) {
            names << line[0];
        }
        EXPECT_EQ(names, expectedNames);
        QStringList codes;
        // Labels with two-character texts are taken as the alpha-2 codes; they are sorted because
        // only their set is checked here.
        for (const AppElidedLabel* label : sheet.findChildren<AppElidedLabel*>()) {
            if (label->text().size() == 2) {
                codes << label->text();
            }
        }
        codes.sort();
        EXPECT_EQ(codes,
                  (QStringList{QStringLiteral("AG"), QStringLiteral("DE"), QStringLiteral("FR"), QStringLiteral("GB"),
                               QStringLiteral("JP")}));
    }
    // Restores English for the tests that follow.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

// The screen with a preview, its details sheet and both confirmations, at both widths and themes.
TEST_F(BulkPreviewPanel, ScreenshotsOfThePreviewTheSheetAndTheDialogs)
{
    // Seeds the catalogue and uses an offline remote config, so the screen runs on local data
    // alone.
    test::BulkPricingCatalogue::seed(*database);
    AppScope::Overrides given = overrides();
    given.remoteConfigService = test::offlineRemoteConfig();
    AppScope scope(given);
    ManualSleeper sleeper;
    NotificationService notifications(sleeper);
    Navigator navigator;
    const ScreenContext context{.scope = scope,
                                .localization = texts_.localization(),
                                .notifications = notifications,
                                .navigator = navigator,
                                .routes = Routes::application()};
    // The Google Play product's write is in the change history, and the store holds its prices:
    // its revert puts back the prices before it.
    const DateTime writtenAt = DateTime::utc(2026, 2, 3, 10, 15);
    {
        // Records a successful Google Play write for the entity id of readyItem(2), so that
        // product's revert finds earlier prices in the change history.
        std::vector<AuditLogChange> lines;
        for (const auto& [iso3, currency, from, to] :
             {std::tuple{"FRA", "EUR", 1.99, 2.49}, std::tuple{"USA", "USD", 2.99, 3.49}}) {
            AuditLogChange line;
            line.countryCode = iso3;
            line.entityId = "app|subscription|p2";
            line.oldPrice = from;
            line.newPrice = to;
            line.currencyCode = currency;
            lines.push_back(line);
        }
        AuditLogEntry entry;
        entry.id = "google_app|subscription|p2_1";
        entry.platform = StorePlatform::google;
        entry.timestamp = writtenAt;
        entry.changes = std::move(lines);
        entry.success = true;
        database->saveAuditLog(entry);
        // The fake store's current prices equal the recorded new prices, so the store still holds
        // what was written.
        google->currentPrices = {{"FR", "EUR", 2.49}, {"US", "USD", 3.49}};
    }
    // English, then each other language the screenshots cover (their names end with the locale).
    QStringList locales{Localization::fallbackLocale()};
    locales << test::kScreenshotLocales;
    for (const QString& locale : locales) {
        ASSERT_TRUE(texts_.setLocale(locale));
        // The English screenshots have no locale suffix; every other locale appends an underscore
        // and its name.
        const QString localeSuffix = locale == Localization::fallbackLocale() ? QString() : QLatin1Char('_') + locale;
        for (const test::ThemeCase& theme : test::kScreenshotThemes) {
            test::applyThemeMode(theme.mode);
            for (const int width : {500, 1300}) {
                SCOPED_TRACE(width);
                auto* screen = new BulkPricingScreen(context);
                auto window = std::make_unique<WorkflowScreen>(texts_.localization(), screen);
                window->resize(width, 900);
                window->show();
                // Lets the empty screen finish laying out before a preview is set.
                settle();
                BulkPricingPreviewItem appleItem
                    = readyItem(1, StorePlatform::apple,
                                {territory("FRA", 5.99, 4.99), territory("DEU", 5.99, 6.99),
                                 territory("GBR", std::nullopt, 4.49), territory("JPN", 900, 900)});
                // The App Store item takes the seeded catalogue product's id, so it refers to a
                // product the screen can find.
                appleItem.entity->id
                    = test::BulkPricingCatalogue::product("com.habits", "c-zeta", EntityType::subscription,
                                                          "pro.monthly", "Pro Monthly", 4.99)
                          .id;
                appleItem.entity->name = "Pro Monthly with a rather long product name that wraps";
                const BulkPricingPreviewItem googleItem
                    = readyItem(2, StorePlatform::google, {territory("FRA", 1.99, 2.49), territory("USA", 2.99, 3.49)});
                // The service words a row's failure in the language of the moment.
                BulkPricingPreviewItem unmatched = failedItem(3);
                // The failure message is taken in the current locale, so each locale's screenshot
                // shows it in that language.
                unmatched.message = texts_.localization()
                                        .trKey(QStringLiteral("bulk_pricing.errors.product_not_matched"))
                                        .toStdString();
                // The preview is set through the controller, so the screen updates its panel the
                // way it does for a real preview.
                screen->controller().setPreview(std::make_shared<BulkPricingPreview>(
                    BulkPricingPreview{.items = {appleItem, googleItem, unmatched}}));
                settle();
                const QString suffix
                    = QStringLiteral("%1_%2%3.png").arg(width).arg(QString::fromLatin1(theme.name), localeSuffix);
                auto save = [&](const QString& state) {
                    settle();
                    EXPECT_TRUE(window->grab().save(
                        test::screenshotDirectory().filePath(QStringLiteral("bulk_preview_%1_").arg(state) + suffix)));
                };
                PreviewPanel* panel = screen->previewPanel();
                ASSERT_TRUE(panel->isVisible());
                // Below 720 px both the header and the rows stack.
                EXPECT_EQ(panel->isHeaderStacked(), width < 720);
                // Two rows: the unmatched item appears among the errors, not as a row.
                ASSERT_EQ(panel->rows().size(), 2U);
                EXPECT_EQ(panel->rows()[0]->isStacked(), width < 720);
                // The Google Play row's revert speaks of its earlier prices, not of a scheduled change.
                QStringList googleTexts;
                for (const QLabel* label : panel->rows()[1]->findChildren<QLabel*>()) {
                    googleTexts << label->text();
                }
                EXPECT_TRUE(googleTexts.contains(
                    texts_.localization().trKey(QStringLiteral("bulk_pricing.subtitles.earlier_prices_restorable"))));
                EXPECT_FALSE(googleTexts.contains(
                    texts_.localization().tr(LocalizationKeys::bulkPricingSubtitlesScheduledChangeFound)));
                // Each button shows its whole translated text ("Zurücknehmen" in German).
                for (const PreviewRow* row : panel->rows()) {
                    for (const QPushButton* button : {row->detailsButton(), row->revertButton()}) {
                        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
                    }
                }
                // Scrolls so that the preview section starts at the top of the window.
                screen->scrollArea()->verticalScrollBar()->setValue(screen->previewSlot()->y());
                save(QStringLiteral("panel"));
                // Maps the first row's top into screen coordinates, adds the current scroll offset
                // to get its position in the content, and scrolls to 200 px above it.
                screen->scrollArea()->verticalScrollBar()->setValue(
                    panel->rows().front()->mapTo(screen, QPoint(0, 0)).y()
                    + screen->scrollArea()->verticalScrollBar()->value() - 200);
                save(QStringLiteral("rows"));

                // Opens the App Store item's details, then waits for the sheet to appear and
                // settle before the grab.
                spawn(screen, screen->showPreviewItemDetails(appleItem), "test");
                QApplication::processEvents();
                auto* sheet = window->findChild<AppDetailSheet*>();
                ASSERT_NE(sheet, nullptr);
                sheet->settle();
                save(QStringLiteral("details"));
                sheet->dismiss();
                // Waits up to five scaled seconds for the dismissed sheet to be deleted, so the
                // next grab does not show it.
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                        return window->findChild<AppDetailSheet*>() == nullptr;
                    },
                    test::scaledMs(std::chrono::seconds(5))));

                // Applying opens a confirmation dialog, whose question is expected to name the App
                // Store.
                spawn(screen, screen->controller().applyPreview(), "test");
                settle();
                auto* dialog = window->findChild<AppConfirmDialog*>();
                ASSERT_NE(dialog, nullptr);
                // The question names the store the page shows, which is the one written.
                QStringList asked;
                for (const QLabel* label : dialog->findChildren<QLabel*>()) {
                    asked << label->text();
                }
                EXPECT_TRUE(asked.contains(texts_.localization().tr(
                    LocalizationKeys::bulkPricingDialogsApplyUpdatesConfirmation,
                    {{QStringLiteral("store"), texts_.localization().tr(LocalizationKeys::appStore)}})))
                    << asked.join(QStringLiteral(" | ")).toStdString();
                save(QStringLiteral("apply_dialog"));
                // Declining leaves the preview unwritten and closes the dialog.
                emit dialog->chosen(false);
                settle();

                // Asks to revert the Google Play item, whose confirmation is built from the
                // recorded write.
                spawn(screen, screen->controller().revertPreviewItem(googleItem), "test");
                settle();
                dialog = window->findChild<AppConfirmDialog*>();
                ASSERT_NE(dialog, nullptr);
                // A Google Play product's revert writes its earlier prices back: nothing of App
                // Store scheduled changes.
                QStringList texts;
                for (const QLabel* label : dialog->findChildren<QLabel*>()) {
                    texts << label->text();
                }
                EXPECT_TRUE(texts.contains(texts_.localization().trKey(
                    QStringLiteral("bulk_pricing.dialogs.revert_body_google_recorded"),
                    {{QStringLiteral("date"), QString::fromStdString(formatLocalDateTime(writtenAt))}})))
                    << texts.join(QStringLiteral(" | ")).toStdString();
                EXPECT_FALSE(
                    texts.contains(texts_.localization().trKey(QStringLiteral("bulk_pricing.dialogs.revert_body"))));
                save(QStringLiteral("revert_dialog"));
                emit dialog->chosen(false);
                settle();
                // Both dialogs were declined, so the controller has no work left running.
                EXPECT_FALSE(screen->controller().isBusy());
                // Destroys the window and lets deferred deletes run before the next width or
                // theme.
                window.reset();
                settle();
            }
        }
    }
    // Restores English for the tests that follow.
    ASSERT_TRUE(texts_.setLocale(Localization::fallbackLocale()));
}

}  // namespace
}  // namespace ferrolin
