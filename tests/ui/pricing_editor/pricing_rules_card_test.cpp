/*
 * Tests the pricing rules card and the base price section in two settings. In one, each widget
 * sits alone in a host window, and its actions are recorded in `Calls` or `picks_`. In the other,
 * it sits inside the full editor page opened by the fixture's `open()`, and the checks read the
 * shared scope: the selected strategy key, the pricing options and the compute trigger counter.
 * Each test builds its own host, so a new standalone widget replaces the previous one. The
 * screenshot tests save one PNG per state, width and theme.
 */
#include "ui/pricing_editor/pricing_rules_card.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "../../support/scoped_time_zone.h"
#include "app/routes.h"
#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/locale_format.h"
#include "state/custom_strategies_controller.h"
#include "state/pricing_editor/pricing_editor_controller.h"
#include "state/pricing_options_notifier.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_cell.h"
#include "state/state_test_support.h"
#include "support/drawn_line.h"
#include "ui/design_system/app_check_box.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/notification_service.h"
#include "ui/pricing_editor/base_price_section.h"
#include "ui/pricing_editor/editor_page_fixture.h"
#include "ui/pricing_editor/pricing_editor_screen.h"
#include "ui/strategies/strategy_list_screen.h"
#include "ui/widgets/searchable_price_select.h"
#include "utils/currency_format.h"

namespace ferrolin {
namespace {

// Aliases for the fixture's two editor entities; an Apple page shows the card's Apple group and a
// Google page hides it.
const PricingEntity& kApple = test::kEditorApple;
const PricingEntity& kGoogle = test::kEditorGoogle;

// A custom strategy with two factors; the coverage test expects "custom:nordics" to be counted as
// 2 and shown with that badge in the picker.
const CustomStrategy kNordics{.id = "nordics", .name = "Nordics", .factors = {{"SWE", 1.1}, {"NOR", 1.2}}};

// Three points in rising price; the minimum select lists "no minimum" and then these, so index 2
// there is 1.99.
std::vector<ApplePricePoint> smallLadder()
{
    return {
        {.id = "p1", .customerPrice = 0.99}, {.id = "p2", .customerPrice = 1.99}, {.id = "p3", .customerPrice = 2.99}};
}

// What the card's actions were called with.
struct Calls {
    // Each vector holds the arguments in call order, and the tests compare whole vectors, so one
    // extra or missing call fails the check; nothing clears them between cards within a test.
    std::vector<std::string> strategies;
    std::vector<double> minimums;
    std::vector<std::optional<double>> endings;
    std::vector<bool> preserves;
    std::vector<QDate> startDates;
    // Counts the calls of `openStrategies`; it holds no arguments because that action takes none.
    int strategyLists = 0;
};

// Adds standalone hosting and screenshot saving on top of the editor page fixture, which provides
// `open()`, `scope_`, `navigator_`, `tr`, `texts_` and `settle()` as used here.
class PricingRulesCardTest : public test::EditorPageTest {
protected:
    void SetUp() override
    {
        // The fixed clock is set before the base `SetUp` runs, so the scope built there already
        // reads this time.
        pricingNow_ = std::make_shared<FixedClock>(DateTime::utc(2025, 6, 1, 12));
        EditorPageTest::SetUp();
    }

    void TearDown() override
    {
        // The standalone host and its children are destroyed first, while the base fixture's state
        // they were built against still exists.
        host_.reset();
        EditorPageTest::TearDown();
    }

    // A card on its own in a window of the given width, its actions recorded.
    PricingRulesCard& standaloneCard(const PricingRulesCardView& view, int width = 900)
    {
        // Replacing `host_` deletes the previous host and the card it owned, so a reference
        // returned by an earlier call must not be used after the next one.
        host_ = std::make_unique<QWidget>();
        auto* column = appColumn(host_.get());
        column->setContentsMargins(16, 16, 16, 16);
        // Each action appends its argument to `calls_`; the card is parented through the column's
        // layout, so `host_` owns it.
        auto* card = new PricingRulesCard(
            texts_.localization(),
            {.chooseStrategy = [this](const std::string& key) { calls_.strategies.push_back(key); },
             .setMinimum = [this](double minimum) { calls_.minimums.push_back(minimum); },
             .setEnding = [this](std::optional<double> ending) { calls_.endings.push_back(ending); },
             .setPreserve = [this](bool preserve) { calls_.preserves.push_back(preserve); },
             .setStartDate
             = [this](int year, int month, int day) { calls_.startDates.push_back(QDate(year, month, day)); },
             .openStrategies = [this] { ++calls_.strategyLists; }});
        column->addWidget(card);
        column->addStretch(1);
        // The view is presented before the window is shown and resized, and `settle()` then runs
        // before the reference is returned, so layout-dependent checks such as stacked rows see
        // the final width.
        card->present(view);
        host_->resize(width, 900);
        host_->show();
        settle();
        return *card;
    }

    // Same hosting as `standaloneCard`, but in a shorter window; each point the section picks is
    // appended to `picks_`, which only the search test clears.
    BasePriceSection& standaloneSection(const BasePriceSectionView& view, int width = 900)
    {
        host_ = std::make_unique<QWidget>();
        auto* column = appColumn(host_.get());
        column->setContentsMargins(16, 16, 16, 16);
        auto* section
            = new BasePriceSection(texts_.localization(), [this](const std::string& id) { picks_.push_back(id); });
        column->addWidget(section);
        column->addStretch(1);
        section->present(view);
        host_->resize(width, 420);
        host_->show();
        settle();
        return *section;
    }

    // Builds an expected string by putting `count` into the key's "count" placeholder, e.g. key
    // "strategies.countries_count" with 12.
    [[nodiscard]] QString countText(const char* key, int count) const
    {
        return tr(key, {{QStringLiteral("count"), QString::number(count)}});
    }

    // The current value of the compute trigger; tests read it before and after an action, and the
    // difference is the number of recomputes that action asked for.
    [[nodiscard]] int trigger() const { return scope_->computeTriggerProvider().get(); }

    // Settles before grabbing so the image shows the final layout; the file name is
    // `pricing_rules_<state>_<width>_<theme>.png`, and the ASSERT only leaves this helper when
    // saving fails.
    void save(QWidget& widget, const QString& state, int width, const char* theme)
    {
        settle();
        const QString name = QStringLiteral("pricing_rules_%1_%2_%3.png").arg(state).arg(width).arg(theme);
        ASSERT_TRUE(widget.grab().save(test::screenshotDirectory().filePath(name)));
    }

    // Owns the current standalone window; `TearDown` resets it before the base fixture's teardown.
    std::unique_ptr<QWidget> host_;
    // Filled by the standalone card's actions and checked as whole vectors.
    Calls calls_;
    // The point ids the standalone base price section reported, in order.
    std::vector<std::string> picks_;
};

// Runs on the full page, so each choice goes through the controller into the shared scope rather
// than into `calls_`.
TEST_F(PricingRulesCardTest, PickerChoicesSetNearestRankAndRecomputeWhileADismissedSheetChangesNothing)
{
    PricingEditorScreen& screen = open(kApple, 1300, 1400);
    PricingRulesCard& card = *screen.rulesCard();
    struct Step {
        const char* key;
        bool nearestRank;
        const char* label;
    };
    // A custom key leaves nearest-rank matching as it was: off after "bigmac".
    const std::vector<Step> steps{
        {"nearest", true, "nearest_tier"}, {"bigmac", false, "bigmac_index"}, {"custom:gone", false, nullptr}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        const int before = trigger();
        // The queued answer is taken by the next sheet, so `openStrategyPicker` finishes with this
        // key without a click.
        AppOverlayAnswers::answerNextSheet(QVariant(QString::fromUtf8(step.key)));
        card.openStrategyPicker();
        settle();
        EXPECT_EQ(scope_->selectedStrategyKeyProvider().get(), step.key);
        EXPECT_EQ(scope_->pricingOptionsProvider().get().useNearestRank, step.nearestRank);
        // Exactly one recompute per choice, including the unknown custom key.
        EXPECT_EQ(trigger(), before + 1);
        // The field and the strategy chip follow; a strategy that is gone says so, never its key.
        const QString label = tr(step.label != nullptr ? step.label : "strategies.unavailable_strategy");
        EXPECT_EQ(card.strategyField()->labelText(), label);
        EXPECT_EQ(card.chips()[0]->value(), label);
    }
    // The sheet asked for is recorded by title, and the last one must be the strategy picker's.
    EXPECT_EQ(AppOverlayAnswers::asked().back(), tr("pricing.select_strategy_title"));

    // The button beside the field opens the custom strategies as a page of its own.
    qobject_cast<QAbstractButton*>(card.findChild<QWidget*>(QStringLiteral("editorStrategiesButton")))->click();
    settle();
    EXPECT_NE(qobject_cast<StrategyListScreen*>(navigator_->currentPage()), nullptr);
    // Popping returns to the editor page so `card` is showing again for the dismissal check.
    navigator_->pop();
    settle();

    const int before = trigger();
    const PricingOptions options = scope_->pricingOptionsProvider().get();
    // No answer stands for a dismissed sheet: the key stays the last one chosen, the options
    // compare equal and the trigger does not move.
    AppOverlayAnswers::answerNextSheet(std::nullopt);
    card.openStrategyPicker();
    settle();
    EXPECT_EQ(scope_->selectedStrategyKeyProvider().get(), "custom:gone");
    EXPECT_EQ(scope_->pricingOptionsProvider().get(), options);
    EXPECT_EQ(trigger(), before);
}

TEST_F(PricingRulesCardTest, CoverageShowsInTheFieldAndAsBadgesInThePicker)
{
    // Counts per strategy key; "netflix" and "nearest" have no entry, which the picker shows as no
    // badge at all.
    StrategyCoverageSnapshot snapshot{.territoryCount = 175,
                                      .countsByKey = {{"ppp", 1}, {"bigmac", 12}, {"spotify", 0}}};
    snapshot.ladderTerritories = {"SWE", "NOR", "USA"};
    struct Case {
        const char* key;
        bool withSnapshot;
        bool loading;
        QString field;
    };
    // Rows without a snapshot distinguish loading, which has its own text, from a failed count
    // (not loading and no snapshot), which shows an empty string.
    const std::vector<Case> cases{
        {"ppp", true, false, countText("feature_ux.pricing_editor.coverage_supported", 1)},
        {"bigmac", true, false, countText("feature_ux.pricing_editor.coverage_supported", 12)},
        {"spotify", true, false, countText("feature_ux.pricing_editor.coverage_supported", 0)},
        {"custom:nordics", true, false, countText("feature_ux.pricing_editor.coverage_supported", 2)},
        // A custom strategy that is no longer in the list has no count.
        {"custom:gone", true, false, QString()},
        {"ppp", false, true, tr("feature_ux.pricing_editor.calculating_coverage")},
        // A coverage error is not loading: no text at all.
        {"ppp", false, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.withSnapshot ? " counted" : c.loading ? " loading" : " failed"));
        // Every case gets a fresh card, so no case sees the state of the one before.
        PricingRulesCardView view{.strategyKey = c.key, .customStrategies = {kNordics}, .coverageLoading = c.loading};
        if (c.withSnapshot) {
            view.coverage = snapshot;
        }
        PricingRulesCard& card = standaloneCard(view);
        // A count of 0 still yields the "supported" text, unlike a missing count, which yields
        // none.
        EXPECT_EQ(card.strategyField()->coverageText(), c.field);
    }

    // The picker: one badge per counted strategy, without "supported".
    PricingRulesCard& card = standaloneCard(
        {.strategyKey = "bigmac", .customStrategies = {kNordics}, .coverage = snapshot, .coverageLoading = false});
    card.openStrategyPicker();
    settle();
    // The sheet is looked up under the host window, which is where this standalone card's picker
    // is expected to sit.
    auto* sheet = host_->findChild<AppDetailSheet*>();
    ASSERT_NE(sheet, nullptr);
    const std::vector<std::pair<const char*, int>> badges{
        {"ppp", 1}, {"bigmac", 12}, {"spotify", 0}, {"custom:nordics", 2}};
    for (const auto& [key, count] : badges) {
        SCOPED_TRACE(key);
        // Tiles are named "strategyOption:" followed by the strategy key, so custom ones read
        // "strategyOption:custom:nordics".
        auto* tile = sheet->findChild<AppSurface*>(QStringLiteral("strategyOption:") + QString::fromUtf8(key));
        ASSERT_NE(tile, nullptr);
        auto* badge = tile->findChild<AppStatusBadge*>(QStringLiteral("strategyBadge"));
        ASSERT_NE(badge, nullptr);
        // Badges use the bare country count text, while the field uses the "supported" text.
        EXPECT_EQ(badge->label(), countText("strategies.countries_count", count));
        EXPECT_EQ(tile->isSelected(), std::string(key) == "bigmac");
    }
    // Netflix has no count in the snapshot: no badge.
    auto* netflix = sheet->findChild<AppSurface*>(QStringLiteral("strategyOption:netflix"));
    ASSERT_NE(netflix, nullptr);
    EXPECT_EQ(netflix->findChild<AppStatusBadge*>(QStringLiteral("strategyBadge")), nullptr);
    // The standard section names the ladder's size.
    QStringList texts;
    for (const QLabel* label : sheet->findChildren<QLabel*>()) {
        texts << label->text();
    }
    // The number is the snapshot's `territoryCount`, 175, not the three entries of
    // `ladderTerritories`.
    EXPECT_TRUE(texts.contains(countText("bulk_pricing.descriptions.ladder_territories", 175)));
    EXPECT_TRUE(texts.contains(tr("bulk_pricing.titles.custom_strategies").toUpper()));

    // A tile closes the sheet with its key.
    sheet->settle();
    QTest::mouseClick(netflix, Qt::LeftButton);
    settle();
    // Clicking the tile is enough to report "netflix" to the card's action, with no separate
    // confirm step.
    EXPECT_EQ(calls_.strategies, std::vector<std::string>{"netflix"});

    // Closed without a choice: nothing reaches the card's action.
    card.openStrategyPicker();
    settle();
    // A second picker is opened on the same card to test closing it without a choice.
    auto* close = host_->findChild<QPushButton*>(QStringLiteral("strategyPickerClose"));
    ASSERT_NE(close, nullptr);
    AppDetailSheet* closing = AppDetailSheet::containing(close);
    ASSERT_NE(closing, nullptr);
    close->click();
    // The sheet reports that it is closing right after the click, before the events are settled.
    EXPECT_TRUE(closing->isClosing());
    settle();
    // The list still holds only the earlier "netflix", so the close sent no key.
    EXPECT_EQ(calls_.strategies, std::vector<std::string>{"netflix"});
}

// Chip 1 shows the minimum and chip 2 the ending; chip 0 is the strategy.
TEST_F(PricingRulesCardTest, ChipsAndSelectsReadTheMinimumAndTheEnding)
{
    struct Case {
        double minimum;
        std::optional<double> ending;
        const char* currency;
        QString minimumText;
        QString endingText;
    };
    // A minimum of 0 reads as "no minimum", while an ending of 0.0 reads ".00" and only a missing
    // ending reads "none".
    const std::vector<Case> cases{
        {0.0, std::nullopt, "USD", tr("no_minimum"), tr("none")},
        {0.0, 0.0, "USD", tr("no_minimum"), QStringLiteral(".00")},
        {2.99, 0.99, "EUR", formatCurrency("EUR", 2.99), QStringLiteral(".99")},
        // Not a price of the ladder: it still reads as its amount.
        {2.50, 0.49, "EUR", formatCurrency("EUR", 2.50), QStringLiteral(".49")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        PricingRulesCard& card = standaloneCard({.minimumPrice = c.minimum,
                                                 .preferredEnding = c.ending,
                                                 .baseCurrency = c.currency,
                                                 .baseLadder = smallLadder()});
        EXPECT_EQ(card.chips()[1]->value(), c.minimumText);
        EXPECT_EQ(card.chips()[2]->value(), c.endingText);
        // With no item current, the minimum select may show its placeholder, so the expected text
        // is taken from whichever is shown.
        EXPECT_EQ(card.minimumSelect()->currentText().isEmpty() ? card.minimumSelect()->placeholderText()
                                                                : card.minimumSelect()->currentText(),
                  c.minimumText);
        EXPECT_EQ(card.endingSelect()->select()->currentText(), c.endingText);
    }

    // The minimum lists no minimum, then every ladder price; a choice reaches its action.
    PricingRulesCard& card = standaloneCard({.baseCurrency = "EUR", .baseLadder = smallLadder()});
    QStringList options;
    for (int index = 0; index < card.minimumSelect()->count(); ++index) {
        options << card.minimumSelect()->itemText(index);
    }
    // The minimum's options are "no minimum" followed by one formatted price per ladder point, in
    // ladder order.
    EXPECT_EQ(options,
              (QStringList{tr("no_minimum"), formatCurrency("EUR", 0.99), formatCurrency("EUR", 1.99),
                           formatCurrency("EUR", 2.99)}));
    // The ending select's item count is fixed at 13 here and does not depend on the ladder.
    EXPECT_EQ(card.endingSelect()->select()->count(), 13);
    // The signals are emitted directly: minimum index 2 is 1.99, ending index 2 is 0.99 and ending
    // index 0 is no ending.
    card.minimumSelect()->activated(2);
    card.endingSelect()->select()->activated(2);
    card.endingSelect()->select()->activated(0);
    // Only the one minimum was recorded; the endings are checked after the narrow card, since
    // `calls_` outlives each card.
    EXPECT_EQ(calls_.minimums, std::vector<double>{1.99});
    // At 900 px every label and control share one row.
    for (const ConfigRow* row : card.findChildren<ConfigRow*>()) {
        EXPECT_FALSE(row->isStacked());
    }

    // In a narrow window each label stands above its control, and no chip is wider than the card.
    PricingRulesCard& narrow = standaloneCard({.strategyKey = "custom:nordics",
                                               .customStrategies = {kNordics},
                                               .minimumPrice = 1234.56,
                                               .baseCurrency = "EUR"},
                                              320);
    for (const ConfigRow* row : narrow.findChildren<ConfigRow*>()) {
        EXPECT_TRUE(row->isStacked());
    }
    for (const RulesSummaryChip* chip : narrow.chips()) {
        EXPECT_LE(chip->geometry().right(), chip->parentWidget()->width());
    }
    // These come from the two ending activations on the 900 px card, in order: index 2 gave 0.99
    // and index 0 gave no ending.
    EXPECT_EQ(calls_.endings, (std::vector<std::optional<double>>{0.99, std::nullopt}));
}

// The columns of `image` whose pixels differ from `base`, as [first, last]; {-1, -1} for none.
std::pair<int, int> inkColumns(const QImage& image, const QImage& base)
{
    // Both images must be the same size. For each column, the scan stops at the first differing
    // pixel, so every column is counted at most once; if columns 10 to 40 differ, the result is
    // {10, 40}.
    std::pair<int, int> columns{-1, -1};
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != base.pixel(x, y)) {
                // Only the first differing column sets `first`; `second` moves on with each later
                // one.
                columns.first = columns.first < 0 ? x : columns.first;
                columns.second = x;
                break;
            }
        }
    }
    return columns;
}

// A chip reads icon, label, value from its starting edge: from the right in a right-to-left
// language, with the value beside the label, never drawn over it.
// In Arabic the chosen ending reads ".99" in its chip and its select, as drawn from the right.
TEST_F(PricingRulesCardTest, AnEndingReadsWithItsDotFirstInArabic)
{
    // The locale is set before the card is built, so its texts are formatted for it from the
    // start.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("ar-SA")));
    PricingRulesCard& card = standaloneCard(
        {.minimumPrice = 0.0, .preferredEnding = 0.99, .baseCurrency = "USD", .baseLadder = smallLadder()});
    for (const QString& shown : {card.chips()[2]->value(), card.endingSelect()->select()->currentText()}) {
        // Both the chip's value and the select's text are checked in the form `test::drawnLine`
        // returns for right-to-left, which must hold ".99" and never "99.".
        const std::string drawn = test::drawnLine(shown.toStdString(), true);
        EXPECT_NE(drawn.find(".99"), std::string::npos) << drawn;
        EXPECT_EQ(drawn.find("99."), std::string::npos) << drawn;
    }
    // Restores English so later tests in the run see their usual texts; a failed ASSERT above
    // would skip this.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

TEST(RulesSummaryChipDirection, LabelAndValueStandSideBySideFromTheStartingEdge)
{
    // Each direction builds its own chip at 320 px, so the half-width checks compare against 160.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction);
        RulesSummaryChip chip(AppIconRole::info);
        chip.setLayoutDirection(direction);
        chip.resize(320, 32);
        const auto render = [&chip](const QString& label, const QString& value) {
            chip.setTexts(label, value);
            return chip.grab().toImage();
        };
        // Three renders isolate the ink: label ink is labelOnly against blank, and value ink is
        // both against labelOnly, so each range holds only its own text.
        const QImage blank = render(QString(), QString());
        const QImage labelOnly = render(QStringLiteral("\u0627\u0644\u062d\u062f"), QString());
        const QImage both = render(QStringLiteral("\u0627\u0644\u062d\u062f"), QStringLiteral("0.99"));
        const auto label = inkColumns(labelOnly, blank);
        const auto value = inkColumns(both, labelOnly);
        // Both texts must have drawn something, or the comparisons below would use -1.
        ASSERT_GE(label.first, 0);
        ASSERT_GE(value.first, 0);
        if (direction == Qt::RightToLeft) {
            // Right to left, the value ends before the label begins and the label reaches into the
            // right half; left to right mirrors this.
            EXPECT_LT(value.second, label.first);
            EXPECT_GT(label.second, chip.width() / 2);
        } else {
            EXPECT_GT(value.first, label.second);
            EXPECT_LT(label.first, chip.width() / 2);
        }
    }
}

TEST_F(PricingRulesCardTest, MinimumAndEndingSetFromOutsideShowInTheSelects)
{
    PricingEditorScreen& screen = open(kApple, 1300, 1400);
    // The currency is read from the page's view so the expected texts match whatever base currency
    // the entity has.
    const std::string currency = screen.controller().view().baseCurrency;
    PricingOptions options = scope_->pricingOptionsProvider().get();
    options.minBasePrice = 1.99;
    options.preferredEnding = 0.95;
    // As undo restores them.
    scope_->pricingOptionsProvider().replace(options);
    settle();
    PricingRulesCard& card = *screen.rulesCard();
    EXPECT_EQ(card.minimumSelect()->currentText(), formatCurrency(currency, 1.99));
    EXPECT_EQ(card.endingSelect()->select()->currentText(), QStringLiteral(".95"));
    EXPECT_EQ(card.chips()[1]->value(), formatCurrency(currency, 1.99));

    // A choice in the page goes to the shared options and recomputes.
    const int before = trigger();
    // Index 0 is "no minimum" (0.0) and index 2 of the endings is 0.99; each choice asks for its
    // own recompute, hence two.
    card.minimumSelect()->activated(0);
    card.endingSelect()->select()->activated(2);
    settle();
    EXPECT_EQ(scope_->pricingOptionsProvider().get().minBasePrice, 0.0);
    EXPECT_EQ(scope_->pricingOptionsProvider().get().preferredEnding, 0.99);
    EXPECT_EQ(trigger(), before + 2);
    EXPECT_EQ(card.minimumSelect()->currentText(), tr("no_minimum"));
}

TEST_F(PricingRulesCardTest, StartDatePickerOffersTomorrowOnAndOnlyAppStoreProductsHaveTheRows)
{
    // The zone is pinned so local dates, and with them "tomorrow", don't depend on the machine
    // running the test.
    const test::ScopedTimeZone zone("Europe/Berlin");
    const DateTime now = DateTime::local(2025, 3, 10, 10, 0);
    // A start date already behind tomorrow opens the picker on tomorrow.
    PricingRulesCard& card = standaloneCard({.startDate = DateTime::local(2025, 3, 1),
                                             .startDateBounds = startDateBounds(now, DateTime::local(2025, 3, 1))});
    card.openStartDatePicker();
    settle();
    QCalendarWidget* calendar = shownStartDateCalendar(&card);
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->minimumDate(), QDate(2025, 3, 11));
    EXPECT_EQ(calendar->maximumDate(), QDate(2027, 1, 1));
    EXPECT_EQ(calendar->selectedDate(), QDate(2025, 3, 11));
    // A click on a day closes the picker and reports that day to `setStartDate`.
    emit calendar->clicked(QDate(2025, 3, 11));
    settle();
    EXPECT_EQ(shownStartDateCalendar(&card), nullptr);
    EXPECT_EQ(calls_.startDates, std::vector<QDate>{QDate(2025, 3, 11)});

    // A dismissed picker leaves the date alone.
    card.openStartDatePicker();
    settle();
    ASSERT_NE(shownStartDateCalendar(&card), nullptr);
    // Escape goes to the calendar's grandparent, the popup around it; the count staying at 1 shows
    // the dismissal reported nothing.
    QTest::keyClick(shownStartDateCalendar(&card)->parentWidget()->parentWidget(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(shownStartDateCalendar(&card), nullptr);
    EXPECT_EQ(calls_.startDates.size(), 1U);

    // The page: the picked day is kept, the switch goes to the page's state, and the computed
    // prices are not touched by either.
    pricingNow_ = std::make_shared<FixedClock>(now.toUtc());
    resetScope();
    PricingEditorScreen& screen = open(kApple, 1300, 1400);
    PricingRulesCard& pageCard = *screen.rulesCard();
    EXPECT_TRUE(pageCard.appleGroup()->isVisibleTo(&pageCard));
    EXPECT_TRUE(pageCard.preserveSwitch()->isChecked());
    const int before = trigger();
    // The switch starts on and is clicked off before the date is picked; both changes land in the
    // controller's working state.
    pageCard.preserveSwitch()->click();
    pageCard.openStartDatePicker();
    settle();
    ASSERT_NE(shownStartDateCalendar(&pageCard), nullptr);
    emit shownStartDateCalendar(&pageCard)->clicked(QDate(2025, 3, 12));
    settle();
    EXPECT_FALSE(screen.controller().workingState().preserveCurrentPrices);
    // The stored date is converted to local time before its day is compared, since the zone is
    // pinned and the date is stored as a full time.
    const DateTime stored = screen.controller().workingState().startDate.toLocal();
    EXPECT_EQ(QDate(stored.year(), stored.month(), stored.day()), QDate(2025, 3, 12));
    EXPECT_EQ(pageCard.startDateButton()->text(), QString::fromStdString(formatShortDate(stored, formatLocale())));
    EXPECT_FALSE(pageCard.preserveSwitch()->isChecked());
    // Neither the switch nor the date asks for a recompute.
    EXPECT_EQ(trigger(), before);

    // A Google entity hides the whole Apple group, start date included.
    PricingEditorScreen& googlePage = open(kGoogle, 1300, 1400);
    EXPECT_FALSE(googlePage.rulesCard()->appleGroup()->isVisibleTo(googlePage.rulesCard()));
}

// The switch keeps existing subscribers on their price: it says so, and only a subscription,
// which has subscribers, shows it.
TEST_F(PricingRulesCardTest, ThePreserveSwitchIsASubscriptionsAndSaysWhatItKeeps)
{
    struct Case {
        EntityType type;
        bool shown;
    };
    // All three are Apple types, so the group and the start date show for each; only the
    // subscription shows the preserve row.
    for (const Case& c : {Case{EntityType::subscription, true}, Case{EntityType::inAppPurchase, false},
                          Case{EntityType::nonRenewingSubscription, false}}) {
        SCOPED_TRACE(name(c.type));
        PricingRulesCard& card = standaloneCard({.entityType = c.type});
        EXPECT_TRUE(card.appleGroup()->isVisibleTo(&card));
        EXPECT_EQ(card.preserveRow()->isVisibleTo(&card), c.shown);
        EXPECT_EQ(card.startDateButton()->isVisibleTo(&card), true);
    }
    PricingRulesCard& card = standaloneCard({.entityType = EntityType::subscription});
    QStringList texts;
    for (const QLabel* label : card.preserveRow()->findChildren<QLabel*>()) {
        texts << label->text();
    }
    // The row carries the title, a description and an info text; the switch's accessible name
    // repeats the title.
    EXPECT_TRUE(texts.contains(tr("preserve_current_prices")));
    EXPECT_TRUE(texts.contains(tr("preserve_current_prices_desc")));
    EXPECT_TRUE(texts.contains(tr("preserve_current_prices_info")));
    EXPECT_EQ(card.preserveSwitch()->accessibleName(), tr("preserve_current_prices"));
}

TEST_F(PricingRulesCardTest, BasePriceSectionShowsLoadingPickAndScheduledChange)
{
    // While the ladder loads: a spinner, and "select" for the amount.
    BasePriceSection& loading = standaloneSection({.territoryTitle = "USA", .territoryLoading = true});
    EXPECT_TRUE(loading.spinner()->isVisibleTo(&loading));
    EXPECT_FALSE(loading.select()->isVisibleTo(&loading));
    EXPECT_EQ(loading.amountLabel()->text(), tr("common.select"));
    EXPECT_EQ(loading.territoryLabel()->text(), QStringLiteral("USA"));

    // A change without a current price shows only the new one, with no arrow.
    AppleUpcomingPriceChange change{
        .territoryCode = "USA", .currencyCode = "USD", .newPrice = 3.99, .effectiveDate = DateTime::utc(2025, 7, 1, 7)};
    BasePriceSection& section = standaloneSection({.territoryTitle = "United States",
                                                   .ladder = smallLadder(),
                                                   .effectivePointId = "p2",
                                                   .scheduledChange = change});
    EXPECT_FALSE(section.spinner()->isVisibleTo(&section));
    EXPECT_TRUE(section.select()->isVisibleTo(&section));
    // The amount shows the effective point's price, 1.99 for "p2", in the change's currency.
    EXPECT_EQ(section.amountLabel()->text(), formatCurrency("USD", 1.99));
    EXPECT_EQ(section.select()->value(), QVariant(QStringLiteral("p2")));
    ASSERT_NE(section.scheduledChange(), nullptr);
    EXPECT_EQ(section.scheduledChange()->findChild<QLabel*>(QStringLiteral("baseChangeNew"))->text(),
              formatCurrency("USD", 3.99));
    EXPECT_EQ(section.scheduledChange()->findChild<QLabel*>(QStringLiteral("baseChangeCurrent")), nullptr);
    EXPECT_EQ(section.scheduledChange()->findChild<QWidget*>(QStringLiteral("baseChangeArrow")), nullptr);

    // Adding a current price brings in the arrow and the "current price" text; the effective point
    // moves from "p2" to "p3" in the same present.
    change.currentPrice = 2.99;
    section.present({.territoryTitle = "United States",
                     .ladder = smallLadder(),
                     .effectivePointId = "p3",
                     .scheduledChange = change});
    EXPECT_NE(section.scheduledChange()->findChild<QWidget*>(QStringLiteral("baseChangeArrow")), nullptr);
    EXPECT_EQ(section.scheduledChange()->findChild<QLabel*>(QStringLiteral("baseChangeCurrent"))->text(),
              tr("current_price", {{QStringLiteral("price"), formatCurrency("USD", 2.99)}}));
    // An outside change of the point shows in the select.
    EXPECT_EQ(section.select()->value(), QVariant(QStringLiteral("p3")));
    // Choosing in the select reports the id through the section's callback.
    section.select()->choose(QVariant(QStringLiteral("p1")));
    EXPECT_EQ(picks_, std::vector<std::string>{"p1"});
}

TEST_F(PricingRulesCardTest, BasePriceSearchPicksOnlyAPointItMatches)
{
    // The ladder spans 0.29 to 10000, the two ends quoted in the no-match text.
    const std::vector<ApplePricePoint> ladder{{.id = "p029", .customerPrice = 0.29},
                                              {.id = "p099", .customerPrice = 0.99},
                                              {.id = "p199", .customerPrice = 1.99},
                                              {.id = "p999", .customerPrice = 9.99},
                                              {.id = "p10000", .customerPrice = 10000.0}};
    const QString noMatch = tr("feature_ux.preview.no_price_point_matches",
                               {{QStringLiteral("lowest"), formatCurrency("USD", 0.29)},
                                {QStringLiteral("highest"), formatCurrency("USD", 10000.0)}});
    struct Case {
        const char* typed;
        std::optional<std::string> picked;
    };
    // Typed into the open search, and typed on the closed field (which opens the search).
    for (const bool closed : {false, true}) {
        // "0.10" is below the lowest point, "20000" above the highest and "abc" no number, so none
        // picks; "1.99" matches "p199" exactly.
        for (const Case& c : {Case{"0.10", std::nullopt}, Case{"20000", std::nullopt}, Case{"abc", std::nullopt},
                              Case{"1.99", "p199"}}) {
            SCOPED_TRACE(std::string(c.typed) + (closed ? " on the closed field" : " in the search"));
            // Each case gets a fresh section and a cleared `picks_`, so one pick per matching case
            // is checked.
            picks_.clear();
            BasePriceSection& section
                = standaloneSection({.territoryTitle = "United States", .ladder = ladder, .effectivePointId = "p099"});
            SearchablePriceSelect& select = *section.select();
            QLineEdit* search = select.panel()->searchField();
            if (closed) {
                select.setFocus();
                // Typing on the closed, focused field must open the popup and send the keys into
                // its search.
                QTest::keyClicks(&select, QString::fromLatin1(c.typed));
                ASSERT_TRUE(select.isPopupOpen());
                QTest::keyClick(search, Qt::Key_Return);
            } else {
                select.openPopup();
                ASSERT_TRUE(select.isPopupOpen());
                QTest::keyClicks(search, QString::fromLatin1(c.typed));
                QTest::keyClick(search, Qt::Key_Return);
            }
            // The search is cleared after a pick and keeps the typed text when nothing matched.
            EXPECT_EQ(search->text(), c.picked ? QString() : QString::fromLatin1(c.typed));
            if (c.picked) {
                EXPECT_EQ(picks_, std::vector<std::string>{*c.picked});
                EXPECT_FALSE(select.isPopupOpen());
            } else {
                // Nothing is picked; the search stays open and tells where the store's prices lie.
                EXPECT_TRUE(picks_.empty());
                // The value stays on the effective point "p099".
                EXPECT_EQ(select.value(), QVariant(QStringLiteral("p099")));
                EXPECT_TRUE(select.isPopupOpen());
                EXPECT_TRUE(select.panel()->emptyLabel()->isVisibleTo(select.panel()));
                EXPECT_EQ(select.panel()->emptyLabel()->text(), noMatch);
            }
        }
    }
}

TEST_F(PricingRulesCardTest, BasePriceSearchWithoutAMatchScreenshots)
{
    test::ScopedTheme restore;
    // Two points are enough to show the lowest and highest in the no-match text; "0.10" lies below
    // both.
    const std::vector<ApplePricePoint> ladder{{.id = "p029", .customerPrice = 0.29},
                                              {.id = "p10000", .customerPrice = 10000.0}};
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 1300}) {
            BasePriceSection& section = standaloneSection(
                {.territoryTitle = "United States", .ladder = ladder, .effectivePointId = "p029"}, width);
            section.select()->openPopup();
            QTest::keyClicks(section.select()->panel()->searchField(), QStringLiteral("0.10"));
            settle();
            // Only the popup panel is saved, not the host.
            save(*section.select()->panel(), QStringLiteral("base_no_match"), width, theme.name);
        }
    }
}

TEST_F(PricingRulesCardTest, BasePickIsMarkedBeforeTheSharedOptionsChange)
{
    PricingEditorScreen& screen = open(kApple, 1300, 1400);
    // A copy: the view is replaced as the page rebuilds.
    const std::vector<ApplePricePoint> ladder = screen.controller().view().baseLadder;
    ASSERT_EQ(screen.controller().view().effectiveBasePricePointId, "usa-1_99");
    const ApplePricePoint chosen = ladder.back();
    std::optional<bool> pickedWhenChanged;
    // Records `basePricePointPicked` at the first change of the shared options; true shows the
    // working state was marked before the options changed.
    QObject::connect(&scope_->pricingOptionsProvider(), &Observable::changed, [&] {
        if (!pickedWhenChanged) {
            pickedWhenChanged = screen.controller().workingState().basePricePointPicked;
        }
    });
    const int before = trigger();
    screen.basePriceSection()->select()->choose(QVariant(QString::fromStdString(chosen.id)));
    EXPECT_EQ(pickedWhenChanged, true);
    EXPECT_EQ(trigger(), before + 1);
    // A reload of the store prices keeps the pick.
    apple->currentPrices[0].amount = 9.99;
    scope_->productStorePricesProvider().find(*screen.controller().view().entity)->invalidate();
    settle();
    // After the reload the options still hold the chosen id, and both the amount and the select
    // show it.
    EXPECT_EQ(scope_->pricingOptionsProvider().get().basePricePointId, chosen.id);
    EXPECT_EQ(screen.basePriceSection()->amountLabel()->text(),
              formatCurrency(screen.controller().view().baseCurrency, chosen.customerPrice));
    EXPECT_EQ(screen.basePriceSection()->select()->value(), QVariant(QString::fromStdString(chosen.id)));
}

TEST_F(PricingRulesCardTest, ScreenshotsAtTwoWidthsInBothThemes)
{
    test::ScopedTheme restore;
    StrategyCoverageSnapshot snapshot{
        .territoryCount = 175,
        .countsByKey = {{"ppp", 172}, {"bigmac", 54}, {"spotify", 1}, {"netflix", 12}, {"nearest", 175}}};
    snapshot.ladderTerritories = {"SWE", "NOR"};
    AppleUpcomingPriceChange change{.territoryCode = "USA",
                                    .currencyCode = "USD",
                                    .currentPrice = 4.99,
                                    .newPrice = 5.99,
                                    .effectiveDate = DateTime::utc(2025, 7, 1, 7)};
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        // The picker also at 500 px, where it rises from the bottom; the pages and sections at
        // the card's two widths.
        for (const int width : {500, 700, 1300}) {
            SCOPED_TRACE(width);
            // Each width starts from a fresh scope with the Nordics strategy stored in it, so the
            // pages show it among the custom strategies.
            resetScope();
            waitFor(scope_->customStrategiesProvider().upsert(kNordics));
            if (width >= 700) {
                open(kApple, width, 1400);
                save(*navigator_, QStringLiteral("apple"), width, theme.name);
                open(kGoogle, width, 1400);
                save(*navigator_, QStringLiteral("google"), width, theme.name);
            }

            PricingRulesCard& card = standaloneCard({.strategyKey = "custom:nordics",
                                                     .customStrategies = {kNordics},
                                                     .coverage = snapshot,
                                                     .minimumPrice = 1.99,
                                                     .preferredEnding = 0.99,
                                                     .baseLadder = smallLadder(),
                                                     .startDate = DateTime::local(2025, 6, 2)},
                                                    width);
            card.openStrategyPicker();
            settle();
            // A sheet found under the host is settled before saving; if none is found, the host is
            // saved as it stands.
            if (auto* sheet = host_->findChild<AppDetailSheet*>()) {
                sheet->settle();
            }
            save(*host_, QStringLiteral("picker"), width, theme.name);
            // At 500 px only the picker is saved, so the loop moves on to the next width here.
            if (width < 700) {
                continue;
            }

            for (const EntityType type : {EntityType::subscription, EntityType::inAppPurchase}) {
                standaloneCard({.entityType = type, .startDate = DateTime::local(2025, 6, 2)}, width);
                // The file state is the entity type's name, giving one image per type.
                save(*host_, QString::fromStdString(std::string(name(type))), width, theme.name);
            }

            standaloneSection({.territoryTitle = "United States", .territoryLoading = true}, width);
            save(*host_, QStringLiteral("base_loading"), width, theme.name);
            standaloneSection({.territoryTitle = "United States",
                               .ladder = smallLadder(),
                               .effectivePointId = "p2",
                               .scheduledChange = change},
                              width);
            save(*host_, QStringLiteral("base_scheduled"), width, theme.name);
        }
    }
}

}  // namespace
}  // namespace ferrolin
