/*
 * Tests the strategy picker sheet through its two entry points. showStrategyPickerSheet returns a
 * coroutine task that ends with the chosen key or nullopt. openStrategyPickerSheet hands the
 * chosen key to a callback bound to a host widget. The fixture opens the sheet over a shown window
 * and settles it so tiles can be found by their "strategyOption:" object names. The tests pick by
 * mouse or Space, dismiss with Escape or the close button, or preset an answer through
 * AppOverlayAnswers so no sheet appears; after each answer the sheet must be gone from the window.
 */
#include "ui/widgets/strategy_picker_sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// A custom strategy with factors for two territories; in the picker its key is "custom:" followed
// by its id.
const CustomStrategy kNordics{.id = "nordics", .name = "Nordics", .factors = {{"SWE", 1.1}, {"NOR", 1.2}}};

class StrategyPickerSheetTest : public ::testing::Test {
protected:
    // The window must be shown and its events processed before a sheet can be laid over it.
    void SetUp() override
    {
        window_.resize(1024, 800);
        window_.show();
        QApplication::processEvents();
    }

    // Opens the picker over the window with Nordics chosen; the sheet is at rest once this returns.
    QCoro::Task<std::optional<std::string>> open(QString title = {})
    {
        // Only ppp and bigmac are counted, so the other standard strategies get no badge; 175 is
        // the snapshot's total territory count.
        StrategyCoverageSnapshot coverage{.territoryCount = 175, .countsByKey = {{"ppp", 172}, {"bigmac", 54}}};
        coverage.ladderTerritories = {"SWE", "NOR"};
        QCoro::Task<std::optional<std::string>> picking = showStrategyPickerSheet(&window_, texts_.localization(),
                                                                                  {.selectedKey = "custom:nordics",
                                                                                   .customStrategies = {kNordics},
                                                                                   .coverage = coverage,
                                                                                   .title = std::move(title)});
        // Processing events lets the sheet appear before it is looked up; when an answer was
        // preset no sheet shows and settling is skipped.
        QApplication::processEvents();
        if (AppDetailSheet* sheet = shownStrategyPickerSheet(&window_)) {
            sheet->settle();
        }
        return picking;
    }

    // Looks a tile up by its strategy key on the sheet currently shown and returns null when no
    // sheet is up; the const_cast is there because shownStrategyPickerSheet takes a non-const
    // widget.
    [[nodiscard]] AppSurface* tile(const char* key) const
    {
        AppDetailSheet* sheet = shownStrategyPickerSheet(const_cast<QWidget*>(&window_));
        return sheet != nullptr
            ? sheet->findChild<AppSurface*>(QStringLiteral("strategyOption:") + QString::fromUtf8(key))
            : nullptr;
    }

    // Declared before window_, so the texts outlive the window and any sheet over it.
    test::ShippedTexts texts_;
    QWidget window_;
};

TEST_F(StrategyPickerSheetTest, ListsStandardThenCustomStrategiesWithTheChosenOneMarked)
{
    QCoro::Task<std::optional<std::string>> picking = open();
    AppDetailSheet* sheet = shownStrategyPickerSheet(&window_);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->accessibleName(), texts_.localization().tr(LocalizationKeys::pricingSelectStrategyTitle));
    QStringList keys;
    for (const AppSurface* option : sheet->findChildren<AppSurface*>()) {
        if (option->objectName().startsWith(QStringLiteral("strategyOption:"))) {
            // 15 is the length of "strategyOption:", so only the key after the prefix is kept.
            keys << option->objectName().mid(15);
        }
    }
    // The standard strategies come first in their fixed order, then the custom one.
    EXPECT_EQ(keys, (QStringList{"ppp", "bigmac", "spotify", "netflix", "nearest", "custom:nordics"}));
    EXPECT_TRUE(tile("custom:nordics")->isSelected());
    EXPECT_FALSE(tile("ppp")->isSelected());
    // A counted strategy carries its badge; one the snapshot does not count has none.
    const auto* badge = tile("bigmac")->findChild<AppStatusBadge*>(QStringLiteral("strategyBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->label(),
              texts_.localization().tr(LocalizationKeys::strategiesCountriesCount,
                                       {{QStringLiteral("count"), QStringLiteral("54")}}));
    EXPECT_EQ(tile("netflix")->findChild<AppStatusBadge*>(QStringLiteral("strategyBadge")), nullptr);

    // A tile closes the sheet with its key, also with the keyboard.
    QTest::keyClick(tile("bigmac"), Qt::Key_Space);
    EXPECT_EQ(waitFor(std::move(picking)), std::optional<std::string>("bigmac"));
    EXPECT_EQ(shownStrategyPickerSheet(&window_), nullptr);

    // The strategy already chosen is a choice too.
    picking = open();
    QTest::mouseClick(tile("custom:nordics"), Qt::LeftButton);
    EXPECT_EQ(waitFor(std::move(picking)), std::optional<std::string>("custom:nordics"));
}

TEST_F(StrategyPickerSheetTest, EscapeAndTheCloseButtonYieldNothing)
{
    const QString title = texts_.localization().tr(LocalizationKeys::bulkPricingTitlesSelectStrategy);
    QCoro::Task<std::optional<std::string>> picking = open(title);
    ASSERT_NE(shownStrategyPickerSheet(&window_), nullptr);
    EXPECT_EQ(shownStrategyPickerSheet(&window_)->accessibleName(), title);
    // Escape is sent to the window's modal barrier rather than to the sheet.
    QTest::keyClick(window_.findChild<AppModalBarrier*>(), Qt::Key_Escape);
    EXPECT_EQ(waitFor(std::move(picking)), std::nullopt);
    EXPECT_EQ(shownStrategyPickerSheet(&window_), nullptr);

    picking = open();
    AppDetailSheet* sheet = shownStrategyPickerSheet(&window_);
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QAbstractButton*>(QStringLiteral("strategyPickerClose"))->click();
    EXPECT_EQ(waitFor(std::move(picking)), std::nullopt);
}

// A test that answers the sheet gets the answer without a sheet on screen.
TEST_F(StrategyPickerSheetTest, AnAnsweredPickerShowsNothing)
{
    // The static answer store is reset before and after, so a leftover answer cannot reach another
    // test.
    AppOverlayAnswers::reset();
    AppOverlayAnswers::answerNextSheet(QVariant(QStringLiteral("nearest")));
    QCoro::Task<std::optional<std::string>> picking = open();
    EXPECT_EQ(shownStrategyPickerSheet(&window_), nullptr);
    EXPECT_EQ(waitFor(std::move(picking)), std::optional<std::string>("nearest"));
    // The title the sheet would have shown is recorded as asked, even though nothing was shown.
    EXPECT_EQ(AppOverlayAnswers::asked(),
              QStringList{texts_.localization().tr(LocalizationKeys::pricingSelectStrategyTitle)});
    AppOverlayAnswers::reset();
}

// The picker a widget opens hands it the key chosen, and nothing when the sheet closes without a
// choice or the widget has gone meanwhile.
TEST_F(StrategyPickerSheetTest, AnOpenedPickerHandsItsHostTheChosenKeyOnly)
{
    std::vector<std::string> chosen;
    auto* host = new QWidget(&window_);
    // Opens the picker for host with ppp chosen; the callback appends each key it receives to
    // chosen.
    const auto pick = [&] {
        openStrategyPickerSheet(
            host, texts_.localization(), {.selectedKey = "ppp"},
            [&chosen](const std::string& key) { chosen.push_back(key); }, "StrategyPickerSheetTest.pick");
        QApplication::processEvents();
        AppDetailSheet* sheet = shownStrategyPickerSheet(&window_);
        ASSERT_NE(sheet, nullptr);
        sheet->settle();
    };
    // Polls up to 50 times, 20 ms apart, so for about one second at most, until the sheet has
    // closed; the final processEvents delivers any queued callback.
    const auto closed = [&] {
        for (int turn = 0; turn < 50 && shownStrategyPickerSheet(&window_) != nullptr; ++turn) {
            QTest::qWait(20);
        }
        QApplication::processEvents();
    };

    pick();
    QTest::mouseClick(tile("bigmac"), Qt::LeftButton);
    closed();
    EXPECT_EQ(chosen, std::vector<std::string>{"bigmac"});

    pick();
    shownStrategyPickerSheet(&window_)->findChild<QAbstractButton*>(QStringLiteral("strategyPickerClose"))->click();
    closed();
    EXPECT_EQ(chosen, std::vector<std::string>{"bigmac"});

    pick();
    // The host is deleted while its sheet is open; the later click must not reach the callback, so
    // chosen keeps only the first key.
    delete host;
    QApplication::processEvents();
    // The sheet is still up: its answer has no one to go to.
    AppSurface* nearest = tile("nearest");
    ASSERT_NE(nearest, nullptr);
    QTest::mouseClick(nearest, Qt::LeftButton);
    closed();
    EXPECT_EQ(chosen, std::vector<std::string>{"bigmac"});
}

}  // namespace
}  // namespace ferrolin
