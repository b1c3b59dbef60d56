/*
 * Checks the App Store price-point banner on the pricing editor and the searchable manual price
 * picker, over a scope whose assets are the shipped ladder bundle. SetUp replaces the base
 * fixture's scope with one built from the same overrides, but pointing at the shipped ladders and
 * a temporary ladder folder. longLadder builds a long synthetic ladder with known prices, which
 * lets the tests check the picker's search, its list height and click-to-choose. The screenshot
 * tests render the banner and the picker sheet in each theme, at a phone width and a desktop
 * width.
 */
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

#include "support/core_test_support.h"
#include "ui/pricing_editor/editor_page_fixture.h"
#include "ui/pricing_editor/pricing_editor_widgets.h"
#include "ui/widgets/price_points_banner.h"
#include "ui/widgets/price_points_test_support.h"

namespace ferrolin {
namespace {

// The editor over the ladders the application ships, which price the United States alone.
class EditorPricePointsTest : public test::EditorPageTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so overrides() has its data. The scope built below then takes
        // the place of any scope already held in scope_.
        EditorPageTest::SetUp();
        AppScope::Overrides given = overrides();
        given.assets = std::make_shared<test::ShippedLaddersBundle>(assets);
        // The ladder folder is this test's own temporary directory.
        given.ladderFolder = folder_.path();
        scope_ = std::make_unique<AppScope>(std::move(given));
    }

    [[nodiscard]] static PricePointsBanner* banner(const PricingEditorScreen& screen)
    {
        // Found by object name. It is null when the page built no banner.
        return screen.findChild<PricePointsBanner*>(QStringLiteral("pricePointsBanner"));
    }

    const test::TemporaryDirectory folder_;
};

// Both stores' editors build the banner, but only the App Store product's editor shows it.
TEST_F(EditorPricePointsTest, TheBannerTopsAnAppStoreProductsEditorOnly)
{
    struct Case {
        const PricingEntity* entity;
        bool shown;
    };
    // The App Store product should show the banner and the Google one should not.
    for (const Case& c : {Case{&test::kEditorApple, true}, Case{&test::kEditorGoogle, false}}) {
        SCOPED_TRACE(c.entity->name);
        const PricingEditorScreen& screen = open(*c.entity, 1300);
        ASSERT_EQ(screen.shown(), PricingEditorScreen::Shown::editor);
        PricePointsBanner* shown = banner(screen);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->isVisible(), c.shown);
        // The first thing under the steps.
        EXPECT_EQ(shown->parentWidget()->layout()->indexOf(shown), 0);
    }
}

// The shipped ladders price only the United States, so the banner shows for the App Store product
// at both widths.
TEST_F(EditorPricePointsTest, Screenshots)
{
    const test::ScopedTheme theme;
    for (const test::ThemeCase& mode : test::kScreenshotThemes) {
        test::applyThemeMode(mode.mode);
        for (const int width : {500, 1300}) {
            const PricingEditorScreen& screen = open(test::kEditorApple, width);
            ASSERT_TRUE(banner(screen)->isVisible());
            savePage("pricing_editor", QStringLiteral("us_only"), width, mode.name);
        }
    }
}

// 328 points from $0.29 to $327.29, as an App Store ladder lists them.
std::vector<ApplePricePoint> longLadder()
{
    // Index i gets id "p<i>" and price i + 0.29. Index 0 is $0.29 and index 327 is $327.29.
    std::vector<ApplePricePoint> ladder;
    for (int index = 0; index < 328; ++index) {
        ladder.push_back(ApplePricePoint{.id = "p" + std::to_string(index), .customerPrice = index + 0.29});
    }
    return ladder;
}

TEST_F(EditorPricePointsTest, TheManualPricePickerSearchesItsPoints)
{
    // The picker starts with p5 chosen and an English search placeholder.
    PricePointPicker picker(QStringLiteral("USD"), longLadder(), std::string("p5"), QStringLiteral("Search prices"));
    picker.resize(480, 600);
    picker.show();
    EXPECT_EQ(picker.searchField()->placeholderText(), QStringLiteral("Search prices"));
    struct Case {
        const char* query;
        QStringList shown;  // empty: count only
        int count;
    };
    // With these 328 prices, "99.29" finds exactly indexes 99, 199 and 299, "327" finds only the
    // last point, and "zzz" finds none.
    const Case cases[] = {
        {"", {}, 328},
        // The digits in order, whatever the separators.
        {"99.29", {QStringLiteral("$99.29"), QStringLiteral("$199.29"), QStringLiteral("$299.29")}, 3},
        {"327", {QStringLiteral("$327.29")}, 1},
        {" $ 4 5 ", {QStringLiteral("$45.29"), QStringLiteral("$145.29"), QStringLiteral("$245.29")}, 3},
        {"zzz", {}, 0},
    };
    // Each query is checked right after setText, with no settle, so filtering and list resizing
    // happen on the text change itself. The list height is the row count times the row height,
    // plus 8. With 30 px rows, three matches give 98, and no match still leaves 8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        picker.searchField()->setText(QString::fromUtf8(c.query));
        const QStringList shown = picker.shownPoints();
        EXPECT_EQ(shown.size(), c.count);
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(shown, c.shown);
        }
        // The list is as tall as the points it shows: the sheet scrolls, not the list.
        EXPECT_EQ(picker.list()->height(), c.count * picker.list()->sizeHintForRow(0) + 8);
    }
    // Narrowed to one row before that row is clicked.
    picker.searchField()->setText(QStringLiteral("327"));
    QStringList chosen;
    QObject::connect(&picker, &PricePointPicker::chosen, [&chosen](const QString& id) { chosen << id; });
    QListWidget* list = picker.list();
    // Item 327 is still p327 under the "327" filter, so the search hides rows without removing
    // them and rows keep their ladder index.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(327)).center());
    // One click emits chosen exactly once, with the point's id.
    EXPECT_EQ(chosen, QStringList{QStringLiteral("p327")});
}

TEST_F(EditorPricePointsTest, ManualPricePickerScreenshots)
{
    const test::ScopedTheme theme;
    for (const test::ThemeCase& mode : test::kScreenshotThemes) {
        test::applyThemeMode(mode.mode);
        for (const int width : {500, 1300}) {
            PricingEditorScreen& screen = open(test::kEditorApple, width);
            const std::vector<ApplePricePoint> ladder = longLadder();
            // The sheet builds the picker inside itself, with p9 chosen and the search set to
            // "9.29".
            const AppSheetBodyBuilder builder = [&ladder](AppDetailSheet&) -> QWidget* {
                auto* picker = new PricePointPicker(QStringLiteral("USD"), ladder, std::string("p9"),
                                                    QStringLiteral("Search prices"));
                picker->searchField()->setText(QStringLiteral("9.29"));
                return picker;
            };
            // The sheet's task is held but never awaited. The sheet is dismissed directly further
            // down.
            QCoro::Task<std::optional<QVariant>> shown
                = showAppDetailSheet(&screen, tr("feature_ux.preview.select_price"), QStringLiteral("USD"), builder);
            settle();
            // The sheet's own settle ends its opening slide, so the shot shows it at rest.
            if (auto* sheet = navigator_->window()->findChild<AppDetailSheet*>()) {
                sheet->settle();
            }
            savePage("pricing_editor", QStringLiteral("price_picker"), width, mode.name);
            if (auto* sheet = navigator_->window()->findChild<AppDetailSheet*>()) {
                // Closed before the next width opens a new page.
                sheet->dismiss();
            }
            settle();
        }
    }
}

}  // namespace
}  // namespace ferrolin
