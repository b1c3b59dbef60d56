// A Google Play product's pages in Google Play's words: walked in English and in Japanese, none of
// them names the App Store's territories, tiers, ladders, price points, in-app purchases or an
// effective date, and the current US price of each product is the store's.

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "state/audit_log_controller.h"
#include "state/bulk_pricing/bulk_pricing_screen_controller.h"
#include "state/pricing_editor/pricing_editor_controller.h"
#include "state/pricing_entities_controller.h"
#include "support/offline_pricing.h"
#include "ui/apps/app_detail_screen.h"
#include "ui/bulk_pricing/bulk_pricing_screen.h"
#include "ui/bulk_pricing/sections/preview_panel.h"
#include "ui/bulk_pricing/sections/pricing_rules_panel.h"
#include "ui/bulk_pricing/sections/product_table.h"
#include "ui/bulk_pricing/sections/product_table_model.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/shown_texts.h"
#include "ui/home_shell/home_shell.h"
#include "ui/pricing_editor/editor_page_fixture.h"
#include "ui/pricing_editor/pricing_review_sheet.h"
#include "ui/pricing_editor/pricing_rules_card.h"
#include "ui/widgets/price_points_test_support.h"
#include "ui/widgets/strategy_picker_sheet.h"
#include "utils/currency_format.h"

namespace ferrolin {
namespace {

// The App Store's words a Google Play page must not use, in the languages walked.
struct AppleWords {
    const char* locale;
    std::vector<QString> words;
};

const std::array kAppleWords{
    AppleWords{"en-US",
               {QStringLiteral("tier"), QStringLiteral("ladder"), QStringLiteral("effective date"),
                QStringLiteral("in-app purchase"), QStringLiteral("price point"), QStringLiteral("territor")}},
    AppleWords{"ja-JP",
               {QStringLiteral("\u4fa1\u683c\u5e2f"), QStringLiteral("\u4fa1\u683c\u8868"),
                QStringLiteral("App\u5185\u8ab2\u91d1"), QStringLiteral("\u4fa1\u683c\u30dd\u30a4\u30f3\u30c8"),
                QStringLiteral("\u56fd\u30fb\u5730\u57df"), QStringLiteral("\u9069\u7528\u65e5")}},
};

// A Google Play one-time product of the app of the fixture's subscription, and the subscription
// and the one-time product as the catalogue lists them.
const PricingEntity kGoogleCoins{.id = "com.acme|inAppPurchase|coins|buy",
                                 .name = "Coins",
                                 .type = EntityType::inAppPurchase,
                                 .platform = StorePlatform::google,
                                 .storeProductId = "coins",
                                 .purchaseOptionId = "buy",
                                 .connectionId = "g1",
                                 .connectionLabel = "Acme Play"};

class GooglePlayWordsTest : public test::EditorPageTest {
protected:
    void SetUp() override
    {
        pricingNow_ = std::make_shared<FixedClock>(DateTime::utc(2025, 6, 1, 12));
        EditorPageTest::SetUp();
        database->upsertConnection(test::googlePlayAccount("g1", "Acme Play"));
        database->cachePricingEntities({test::kEditorGoogle, kGoogleCoins}, StorePlatform::google);
        // The store holds a US price of each product; the catalogue holds none.
        google->currentPricesByProduct[test::kEditorGoogle.id]
            = {test::storePrice("US", "USD", 39.99), test::storePrice("FR", "EUR", 44.99)};
        google->currentPricesByProduct[kGoogleCoins.id]
            = {test::storePrice("US", "USD", 2.99), test::storePrice("JP", "JPY", 480)};
        navigator_.reset();
        AppScope::Overrides given = overrides();
        given.pricingNow = pricingNow_;
        given.messageTranslator = texts_.localization().messageTranslator();
        given.remoteConfigService = test::offlineRemoteConfig();
        scope_ = std::make_unique<AppScope>(std::move(given));
        scope_->selectedPlatformProvider().set(StorePlatform::google);
        (void)scope_->appCatalogProvider();
        newWindow();
        settle();
    }

    void TearDown() override
    {
        workflows_.reset();
        ASSERT_TRUE(texts_.setLocale(Localization::fallbackLocale()));
        EditorPageTest::TearDown();
    }

    // Fails naming the page and the text for each of the App Store's words a text holds.
    static void expectGoogleWords(const QStringList& texts, const AppleWords& words, const char* page)
    {
        EXPECT_FALSE(texts.isEmpty()) << page;
        for (const QString& text : texts) {
            for (const QString& word : words.words) {
                EXPECT_FALSE(text.contains(word, Qt::CaseInsensitive))
                    << page << " in " << words.locale << ": \"" << text.toStdString() << "\"";
            }
        }
    }

    // The workflows tab's bulk workspace on Google Play, every account's products in its table.
    BulkPricingScreen& openWorkspace(int width)
    {
        workflows_.reset();
        settle();
        auto* screen = new BulkPricingScreen(*context_);
        workflows_ = std::make_unique<WorkflowScreen>(texts_.localization(), screen);
        workflows_->resize(width, 900);
        workflows_->show();
        settle();
        screen->controller().selectPlatform(StorePlatform::google);
        screen->controller().setExportScope(BulkExportScope::allAccounts);
        settle();
        return *screen;
    }

    // The app's page, with its products in groups.
    AppDetailScreen& openAppDetail(int width)
    {
        open(test::kEditorGoogle, width);
        auto* detail = new AppDetailScreen(*context_, "g1::com.acme");
        navigator_->setRoot(detail);
        settle();
        return *detail;
    }

    void saveWindow(QWidget& window, const QString& name)
    {
        settle();
        ASSERT_TRUE(window.grab().save(test::screenshotDirectory().filePath(name)));
    }

    std::unique_ptr<QWidget> workflows_;
};

TEST_F(GooglePlayWordsTest, EveryPageOfAGoogleProductUsesGooglesWords)
{
    for (const AppleWords& words : kAppleWords) {
        SCOPED_TRACE(words.locale);
        ASSERT_TRUE(texts_.setLocale(QString::fromLatin1(words.locale)));

        for (const PricingEntity& entity : {test::kEditorGoogle, kGoogleCoins}) {
            PricingEditorScreen& editor = open(entity, 1400);
            expectGoogleWords(test::shownTexts(*navigator_), words, "editor");
            ASSERT_NE(editor.rulesCard(), nullptr)
                << test::shownTexts(*navigator_).join(QStringLiteral(" | ")).toStdString();
            editor.rulesCard()->openStrategyPicker();
            settle();
            AppDetailSheet* picker = shownStrategyPickerSheet(navigator_.get());
            ASSERT_NE(picker, nullptr);
            expectGoogleWords(test::shownTexts(*picker), words, "strategy picker");
            picker->dismiss();
            settle();
        }

        // The review of a change by an index that names a few regions only: its blocked rows'
        // finding names the index, and no day the prices take effect is shown.
        PricingEditorScreen& editor = open(test::kEditorGoogle, 1400);
        editor.controller().chooseStrategy("netflix");
        settle();
        editor.reviewButton()->click();
        settle();
        auto* sheet = navigator_->findChild<PricingReviewSheet*>();
        ASSERT_NE(sheet, nullptr);
        const QStringList review = test::shownTexts(*sheet);
        expectGoogleWords(review, words, "review");
        EXPECT_TRUE(review.contains(tr("feature_ux.review.risks.missing_territory_mapping.title_netflix")))
            << review.join(QStringLiteral(" | ")).toStdString();
        EXPECT_FALSE(review.contains(tr("feature_ux.review.effective_date")));
        sheet->controller().dismiss();
        settle();

        // The bulk workspace's table, rules, picker and preview of Google Play products.
        BulkPricingScreen& bulk = openWorkspace(1400);
        BulkPricingScreenController& controller = bulk.controller();
        ASSERT_EQ(controller.rows().size(), 2U);
        controller.setPriceText(controller.rows()[0].key, "5");
        settle();
        expectGoogleWords(test::shownTexts(*workflows_), words, "bulk table");
        bulk.rulesPanel()->openStrategyPicker();
        settle();
        AppDetailSheet* bulkPicker = shownStrategyPickerSheet(workflows_.get());
        ASSERT_NE(bulkPicker, nullptr);
        expectGoogleWords(test::shownTexts(*bulkPicker), words, "bulk strategy picker");
        bulkPicker->dismiss();
        settle();
        waitFor(controller.preparePreview());
        settle();
        ASSERT_NE(controller.preview(), nullptr);
        expectGoogleWords(test::shownTexts(*workflows_), words, "bulk preview");
        std::vector<std::string> metrics;
        for (const auto& [label, value] : bulk.previewPanel()->metrics()) {
            metrics.push_back(label);
        }
        EXPECT_EQ(metrics,
                  (std::vector<std::string>{"bulk_pricing.labels.products", "bulk_pricing.labels.region_changes",
                                            "bulk_pricing.labels.resolved_us_base_prices", "bulk_pricing.labels.errors",
                                            "bulk_pricing.labels.revert_unavailable"}));
        workflows_.reset();
        settle();

        // The app's page: its one-time products under Google Play's name for them.
        AppDetailScreen& detail = openAppDetail(1400);
        const QStringList groups = test::shownTexts(detail);
        expectGoogleWords(groups, words, "app detail");
        EXPECT_TRUE(groups.contains(tr("in_app_products"))) << groups.join(QStringLiteral(" | ")).toStdString();
    }
}

// The current US price of each Google Play product is the store's, read once its row is shown:
// $39.99 and $2.99, not "-".
TEST_F(GooglePlayWordsTest, TheBulkTableShowsEachGoogleProductsCurrentUsPrice)
{
    BulkPricingScreen& bulk = openWorkspace(1400);
    const ProductTableModel& model = bulk.pricingPanel()->table()->model();
    ASSERT_EQ(model.rowCount(), 2);
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row) {
        shown << QString::fromStdString(model.row(row).entity.name) + QStringLiteral(": ")
                + model.index(row, ProductTableModel::currentUs).data().toString();
    }
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("Pro Plan (Yearly): ") + formatCurrency("USD", 39.99),
                           QStringLiteral("Coins: ") + formatCurrency("USD", 2.99)}));

    // A write recorded elsewhere changes a price: the table reads it again.
    google->currentPricesByProduct[kGoogleCoins.id] = {test::storePrice("US", "USD", 3.49)};
    AuditLogEntry written;
    written.id = "a1";
    written.platform = StorePlatform::google;
    written.appId = "com.acme";
    written.timestamp = DateTime::utc(2025, 6, 1, 12);
    written.success = true;
    waitFor(scope_->auditLogProvider().addEntry(written));
    settle();
    EXPECT_EQ(model.index(1, ProductTableModel::currentUs).data().toString(), formatCurrency("USD", 3.49));
}

// The Google Play product's pages at both widths in both themes, and the app's page in Japanese
// with its one-time products under Google Play's name for them.
TEST_F(GooglePlayWordsTest, Screenshots)
{
    const test::ScopedTheme restore;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 1400}) {
            SCOPED_TRACE(std::string(theme.name) + " " + std::to_string(width));
            PricingEditorScreen& editor = open(kGoogleCoins, width);
            savePage("google_editor", QStringLiteral("one_time_product"), width, theme.name);
            // Its review by an index that names few regions: the regions by name, no day.
            editor.controller().chooseStrategy("netflix");
            settle();
            editor.reviewButton()->click();
            settle();
            savePage("google_review", QStringLiteral("netflix_blocked"), width, theme.name);
            if (auto* sheet = navigator_->findChild<PricingReviewSheet*>()) {
                sheet->controller().dismiss();
                settle();
            }

            BulkPricingScreen& bulk = openWorkspace(width);
            bulk.scrollArea()->verticalScrollBar()->setValue(bulk.pricingPanel()->y());
            saveWindow(*workflows_, QStringLiteral("google_bulk_products_%1_%2.png").arg(width).arg(theme.name));
            workflows_.reset();

            ASSERT_TRUE(texts_.setLocale(QStringLiteral("ja-JP")));
            openAppDetail(width);
            savePage("google_app_detail", QStringLiteral("ja-JP"), width, theme.name);
            ASSERT_TRUE(texts_.setLocale(Localization::fallbackLocale()));
        }
    }
}

}  // namespace
}  // namespace ferrolin
