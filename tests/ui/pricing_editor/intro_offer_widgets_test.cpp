/*
 * Tests the introductory-offer widgets one at a time: each is placed alone in a host window,
 * handed a view through present, and checked for what it shows and which signals user actions
 * raise. The widgets only report choices; what they show comes from the next view they are handed.
 * Helpers build a three-point US price ladder, single offers, and territory rows from the same
 * inputs the editor's rules use. The fixture's standalone replaces the host window on every call,
 * and save settles, finishes fades, clears focus and writes a PNG named after the state, width and
 * theme. The date bounds are checked in a fixed time zone.
 */
#include "ui/pricing_editor/intro_offer_widgets.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <memory>

#include <gtest/gtest.h>

#include "../../support/scoped_time_zone.h"
#include "foundation/locale_format.h"
#include "logic/pricing_editor/intro_offer_dates.h"
#include "state/pricing_options_notifier.h"
#include "state/state_cell.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_surface.h"
#include "ui/pricing_editor/editor_page_fixture.h"
#include "ui/pricing_editor/pricing_rules_card.h"
#include "ui/widgets/searchable_price_select.h"
#include "utils/currency_format.h"

namespace ferrolin {
namespace {

// Three US price points, 0.99, 1.99 and 4.99, with ids u1 to u3; the drop-downs are expected to
// list them in this order.
std::vector<ApplePricePoint> usLadder()
{
    return {
        {.id = "u1", .customerPrice = 0.99}, {.id = "u2", .customerPrice = 1.99}, {.id = "u3", .customerPrice = 4.99}};
}

// Defaults to pay-as-you-go; the sample rows pass FREE_TRIAL for France.
AppleIntroductoryOffer offer(std::string territory, std::string currency, double price,
                             std::string mode = "PAY_AS_YOU_GO")
{
    return {.id = "o-" + territory,
            .territory = territory,
            .currency = std::move(currency),
            .customerPrice = price,
            .offerMode = std::move(mode),
            .duration = "ONE_MONTH",
            .numberOfPeriods = 3,
            .pricePointId = "pp-" + territory,
            .targetSubscriptionPlanType = "UPFRONT"};
}

// Rows as the rules build them: offers in the United States and France, a manual choice in the
// United Kingdom without an offer, and Japan without a ladder or offer.
std::vector<IntroTerritoryRow> sampleRows(const char* locale = "en-US")
{
    // The rows come from buildIntroTerritoryRows, so the list is tested on what the editor builds
    // and not on rows written by hand.
    IntroTerritoryRowInputs inputs;
    inputs.territories = {{.countryCode = "USA", .countryName = "United States", .currencyCode = "USD"},
                          {.countryCode = "FRA", .countryName = "France", .currencyCode = "EUR"},
                          {.countryCode = "GBR", .countryName = "United Kingdom", .currencyCode = "GBP"},
                          {.countryCode = "JPN", .countryName = "Japan", .currencyCode = "JPY"}};
    inputs.territoryNames = {{"USA", "United States"}, {"FRA", "France"}, {"GBR", "United Kingdom"}, {"JPN", "Japan"}};
    // Japan gets no ladder, so its cell has nothing to choose from and must not report taps.
    inputs.ladders = {{"USA", usLadder()},
                      {"FRA", {{.id = "f1", .customerPrice = 0.99}, {.id = "f2", .customerPrice = 2.49}}},
                      {"GBR", {{.id = "g1", .customerPrice = 0.89}, {.id = "g2", .customerPrice = 1.79}}}};
    // Live offers exist only in the United States and France.
    inputs.planOffers = {offer("USA", "USD", 1.99), offer("FRA", "EUR", 0.99, "FREE_TRIAL")};
    // An override in GBR without a live offer makes the United Kingdom a manual choice; FRA's
    // override f2 replaces its live point.
    inputs.introOverrides = {{"FRA", "f2"}, {"GBR", "g2"}};
    inputs.showCountryFlags = true;
    // The locale is handed to the builder so the ar-SA screenshots are built for that locale.
    inputs.locale = locale;
    return buildIntroTerritoryRows(inputs);
}

// Fixture for the widgets alone: host_ holds the window the current widget lives in.
class IntroOfferScreenWidgetsTest : public test::EditorPageTest {
protected:
    void TearDown() override
    {
        // The host and its widget are destroyed before the base fixture tears down.
        host_.reset();
        EditorPageTest::TearDown();
    }

    // A widget on its own in a window of the given width.
    template <typename W>
    W& standalone(W* widget, int width = 900)
    {
        // Replacing host_ destroys the previous host window, so each call starts a new window.
        host_ = std::make_unique<QWidget>();
        auto* column = appColumn(host_.get());
        column->setContentsMargins(16, 16, 16, 16);
        column->addWidget(widget);
        // The stretch takes the spare height, so the widget keeps its own height at the top of the
        // column.
        column->addStretch(1);
        // The height stays at 900; only the width changes between calls.
        host_->resize(width, 900);
        host_->show();
        settle();
        return *widget;
    }

    // Fills the key's count placeholder: countText(key, 3) hands "3" to the translation.
    [[nodiscard]] QString countText(const char* key, int count) const
    {
        return tr(key, {{QStringLiteral("count"), QString::number(count)}});
    }

    // Writes a screenshot of the current host at the given width.
    void save(const QString& state, int width, const char* theme)
    {
        settle();
        // Settling before and after the resize lets layout changes caused by the width take effect
        // before the grab.
        test::settleAtWidth(*host_, width);
        settle();
        // The picture shows where the fades end and no focus that a first tab would give.
        for (QVariantAnimation* fade : host_->findChildren<QVariantAnimation*>()) {
            if (fade->state() == QAbstractAnimation::Running) {
                fade->setCurrentTime(fade->totalDuration());
            }
        }
        if (QWidget* focused = host_->focusWidget()) {
            focused->clearFocus();
        }
        // For example the list at width 500 becomes pricing_intro_list_500_ followed by the theme
        // name and .png.
        const QString name = QStringLiteral("pricing_intro_%1_%2_%3.png").arg(state).arg(width).arg(theme);
        // A failed save ends only this helper; the calling test goes on.
        ASSERT_TRUE(host_->grab().save(test::screenshotDirectory().filePath(name)));
    }

    [[nodiscard]] const Localization& texts() const { return texts_.localization(); }

    std::unique_ptr<QWidget> host_;
};

// The mode card's selection follows what it is handed, and a tap only emits the mode that was
// tapped.
TEST_F(IntroOfferScreenWidgetsTest, ModeCardHighlightsTheCurrentModeAndAsksForTheTappedOne)
{
    PricingEditorModeCard& card = standalone(new PricingEditorModeCard(texts()));
    std::vector<PricingEditorMode> chosen;
    QObject::connect(&card, &PricingEditorModeCard::modeChosen,
                     [&](PricingEditorMode mode) { chosen.push_back(mode); });
    struct Case {
        PricingEditorMode mode;
        int offers;
        QString subtitle;
    };
    // With no offers either mode invites creating the first offer; with 3 the subtitle counts the
    // configured territories.
    const std::vector<Case> cases{
        {PricingEditorMode::standard, 0, tr("feature_ux.pricing_editor.create_first_offer")},
        {PricingEditorMode::introductory, 0, tr("feature_ux.pricing_editor.create_first_offer")},
        {PricingEditorMode::introductory, 3, countText("feature_ux.pricing_editor.configured_territories", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offers);
        // Selection and subtitle are taken from the view handed to present.
        card.present({.mode = c.mode, .seed = {.count = c.offers}});
        const bool intro = c.mode == PricingEditorMode::introductory;
        EXPECT_EQ(card.tile(PricingEditorMode::introductory)->isSelected(), intro);
        EXPECT_EQ(card.tile(PricingEditorMode::standard)->isSelected(), !intro);
        EXPECT_EQ(card.isChecked(PricingEditorMode::introductory), intro);
        EXPECT_EQ(card.isChecked(PricingEditorMode::standard), !intro);
        EXPECT_EQ(card.introSubtitle(), c.subtitle);
    }
    // A tap only asks: the card shows what it is handed next.
    QTest::mouseClick(card.tile(PricingEditorMode::standard), Qt::LeftButton);
    QTest::mouseClick(card.tile(PricingEditorMode::introductory), Qt::LeftButton);
    EXPECT_EQ(chosen, (std::vector<PricingEditorMode>{PricingEditorMode::standard, PricingEditorMode::introductory}));
    // Selection still follows the last view handed over, the introductory one.
    EXPECT_TRUE(card.tile(PricingEditorMode::introductory)->isSelected());
}

// The summary card goes from a spinner to a failure or to the offer's texts, pill and suggestion
// count.
TEST_F(IntroOfferScreenWidgetsTest, SummaryCardFollowsTheLiveOffersAndNamesWhatTheNextUpdateApplies)
{
    IntroOfferSummaryCard& card = standalone(new IntroOfferSummaryCard(texts()));
    // Before any present the card is loading, with no pill.
    EXPECT_TRUE(card.spinner()->isVisibleTo(&card));
    EXPECT_TRUE(card.pillText().isEmpty());

    // The error code is put into the load-failed text.
    card.present({.state = IntroOffersState::failed, .errorCode = "network_error"});
    EXPECT_FALSE(card.spinner()->isVisibleTo(&card));
    EXPECT_TRUE(card.failure()->isVisibleTo(&card));
    EXPECT_EQ(card.failure()->text(),
              tr("feature_ux.pricing_editor.intro_load_failed",
                 {{QStringLiteral("error"), QStringLiteral("network_error")}}));
    EXPECT_TRUE(card.pillText().isEmpty());

    // Of these three suggested rows only USA and FRA have a new point, so the ready line counts 2.
    PricingComputation suggestions;
    suggestions.rows = {{.iso3Code = "USA", .newPricePoint = ApplePricePoint{.id = "u1", .customerPrice = 0.99}},
                        {.iso3Code = "FRA", .newPricePoint = ApplePricePoint{.id = "f1", .customerPrice = 0.99}},
                        {.iso3Code = "JPN"}};
    const AppleIntroductoryOfferConfiguration configuration{.offerMode = "PAY_AS_YOU_GO",
                                                            .duration = "ONE_MONTH",
                                                            .numberOfPeriods = 3,
                                                            .targetSubscriptionPlanType = "MONTHLY"};
    // The summary joins plan, mode, duration and periods with a bullet; MONTHLY reads as the
    // monthly commitment.
    const QString line = tr("feature_ux.pricing_editor.monthly_commitment") + QStringLiteral(" • ")
        + tr("feature_ux.pricing_editor.pay_as_you_go") + QStringLiteral(" • ")
        + tr("feature_ux.pricing_editor.one_month") + QStringLiteral(" • ")
        + countText("feature_ux.pricing_editor.periods", 3);
    struct Case {
        const char* name;
        IntroOfferSeed seed;
        std::optional<PricingComputation> suggestions;
        bool computing;
        QString pill;
        QString territories;
        QString suggestionsLine;
    };
    // An empty seed reads as no current offer with no suggestions line; four differing offers read
    // as a mixed configuration in 4 territories.
    const std::vector<Case> cases{
        {"none live",
         {},
         std::nullopt,
         false,
         tr("feature_ux.pricing_editor.live_configuration"),
         tr("feature_ux.pricing_editor.no_current_intro"),
         QString()},
        {"mixed",
         {.count = 4, .differs = true},
         suggestions,
         true,
         tr("feature_ux.pricing_editor.mixed_live_configuration"),
         countText("feature_ux.pricing_editor.intro_offer_territories", 4),
         countText("feature_ux.pricing_editor.intro_suggestions_ready", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        card.present({.state = IntroOffersState::data,
                      .texts = introSummaryTexts(c.seed, c.suggestions),
                      .configuration = configuration,
                      .computingSuggestions = c.computing});
        EXPECT_FALSE(card.failure()->isVisibleTo(&card));
        EXPECT_EQ(card.pillText(), c.pill);
        EXPECT_EQ(card.territoriesLine()->text(), c.territories);
        EXPECT_EQ(card.summaryLine()->text(), line);
        // Without a start or end date the window line stays hidden.
        EXPECT_FALSE(card.windowLine()->isVisibleTo(&card));
        EXPECT_EQ(card.suggestionsLine()->isVisibleTo(&card), !c.suggestionsLine.isEmpty());
        EXPECT_EQ(card.suggestionsLine()->text(), c.suggestionsLine);
        EXPECT_EQ(card.computingRow()->isVisibleTo(&card), c.computing);
    }

    // A date shows the window: from the start (or at once) to the end (or without one).
    AppleIntroductoryOfferConfiguration dated = configuration;
    dated.endDate = DateTime::local(2025, 4, 30);
    card.present(
        {.state = IntroOffersState::data, .texts = introSummaryTexts({}, std::nullopt), .configuration = dated});
    EXPECT_TRUE(card.windowLine()->isVisibleTo(&card));
    EXPECT_EQ(card.windowLine()->text(),
              tr("pricing_editor.labels.window") + tr("pricing_editor.labels.immediate") + QStringLiteral(" - ")
                  + QString::fromStdString(formatShortDate(*dated.endDate, formatLocale())));
}

// The base price section reads "select" until a point is handed back, and reports the point picked
// in its drop-down.
TEST_F(IntroOfferScreenWidgetsTest, BasePriceSectionReadsSelectUntilAPointIsChosenAndReportsTheChoice)
{
    IntroOfferBasePriceSection& section = standalone(new IntroOfferBasePriceSection(texts()));
    std::vector<QString> chosen;
    QObject::connect(&section, &IntroOfferBasePriceSection::basePointChosen,
                     [&](const QString& id) { chosen.push_back(id); });

    // No point chosen yet: the amount reads "select" while the drop-down stands on the first point.
    section.present({.territoryName = "United States", .ladder = usLadder()});
    EXPECT_EQ(section.territoryLabel()->text(), QStringLiteral("United States"));
    EXPECT_EQ(section.amountLabel()->text(), tr("common.select"));
    EXPECT_TRUE(section.select()->isVisibleTo(&section));
    EXPECT_EQ(section.select()->value(), QVariant(QStringLiteral("u1")));

    // Choosing that first point reports it; the editor hands the point back and its price shows.
    section.select()->choose(QVariant(QStringLiteral("u1")));
    EXPECT_EQ(chosen, std::vector<QString>{QStringLiteral("u1")});
    // Only a view naming u1 shows its 0.99 price: choosing alone did not change the amount.
    section.present({.territoryName = "United States", .ladder = usLadder(), .pointId = "u1"});
    EXPECT_EQ(section.amountLabel()->text(), formatCurrency("USD", 0.99));
    section.present({.territoryName = "United States", .ladder = usLadder(), .pointId = "u3"});
    EXPECT_EQ(section.select()->value(), QVariant(QStringLiteral("u3")));
    EXPECT_EQ(section.amountLabel()->text(), formatCurrency("USD", 4.99));

    // An unknown territory and an empty ladder: the generic name, "select" and no choice.
    section.present({.currency = "USD"});
    EXPECT_EQ(section.territoryLabel()->text(), tr("feature_ux.pricing_editor.base_territory"));
    EXPECT_EQ(section.amountLabel()->text(), tr("common.select"));
    EXPECT_FALSE(section.select()->isVisibleTo(&section));
}

// The settings section shows each offer value in its drop-down and reports every pick by value,
// not by index.
TEST_F(IntroOfferScreenWidgetsTest, SettingsShowTheOfferValuesAndReportEveryChoice)
{
    IntroOfferSettingsSection& section = standalone(new IntroOfferSettingsSection(texts()));
    // No strategy key is handed over, so the strategy field shows the global default label.
    section.present({.minimumPrice = 1.99,
                     .preferredEnding = 0.49,
                     .baseLadder = usLadder(),
                     .offerMode = "PAY_UP_FRONT",
                     .duration = "SIX_MONTHS",
                     .periods = 4,
                     .targetPlanType = "MONTHLY",
                     .availablePlanTypes = {"MONTHLY", "UPFRONT"}});

    // The texts of a drop-down's items in order.
    const auto items = [](const QComboBox* select) {
        QStringList texts;
        for (int index = 0; index < select->count(); ++index) {
            texts << select->itemText(index);
        }
        return texts;
    };
    // Plans are listed in the order of availablePlanTypes.
    EXPECT_EQ(items(section.planSelect()),
              (QStringList{tr("feature_ux.pricing_editor.monthly_commitment"),
                           tr("feature_ux.pricing_editor.annual_upfront")}));
    EXPECT_EQ(items(section.modeSelect()),
              (QStringList{tr("feature_ux.pricing_editor.free_trial"), tr("feature_ux.pricing_editor.pay_as_you_go"),
                           tr("feature_ux.pricing_editor.pay_up_front")}));
    // Eight durations and twelve numbers of periods are offered.
    EXPECT_EQ(section.durationSelect()->count(), 8);
    EXPECT_EQ(section.periodsSelect()->count(), 12);
    // The minimum list starts with no minimum and then offers each price of the base ladder.
    EXPECT_EQ(items(section.minimumSelect()),
              (QStringList{tr("no_minimum"), formatCurrency("USD", 0.99), formatCurrency("USD", 1.99),
                           formatCurrency("USD", 4.99)}));
    EXPECT_EQ(section.planSelect()->currentText(), tr("feature_ux.pricing_editor.monthly_commitment"));
    EXPECT_EQ(section.modeSelect()->currentText(), tr("feature_ux.pricing_editor.pay_up_front"));
    EXPECT_EQ(section.durationSelect()->currentText(), tr("feature_ux.pricing_editor.six_months"));
    EXPECT_EQ(section.periodsSelect()->currentText(), QStringLiteral("4"));
    EXPECT_EQ(section.minimumSelect()->currentText(), formatCurrency("USD", 1.99));
    // The 0.49 ending shows as ".49".
    EXPECT_EQ(section.endingSelect()->select()->currentText(), QStringLiteral(".49"));
    EXPECT_EQ(section.strategyField()->labelText(), tr("ppp_global"));

    QStringList reported;
    // Returns a slot that records "name=value", with the value turned to text through QVariant,
    // such as plan=UPFRONT.
    const auto record = [&reported](const char* what) {
        return [&reported, what](const auto& value) {
            reported << QStringLiteral("%1=%2").arg(QString::fromUtf8(what), QVariant::fromValue(value).toString());
        };
    };
    QObject::connect(&section, &IntroOfferSettingsSection::targetPlanChosen, record("plan"));
    QObject::connect(&section, &IntroOfferSettingsSection::offerModeChosen, record("mode"));
    QObject::connect(&section, &IntroOfferSettingsSection::durationChosen, record("duration"));
    QObject::connect(&section, &IntroOfferSettingsSection::periodsChosen, record("periods"));
    QObject::connect(&section, &IntroOfferSettingsSection::minimumChosen, record("minimum"));
    QObject::connect(&section, &IntroOfferSettingsSection::endingChosen, [&reported](std::optional<double> ending) {
        reported << (ending ? QStringLiteral("ending=%1").arg(*ending) : QStringLiteral("ending=none"));
    });
    // activated is what a user pick emits: plan index 1 is UPFRONT, mode 0 FREE_TRIAL, duration 7
    // (the last of eight) ONE_YEAR, periods 11 gives 12, minimum 0 reports 0 and ending 0 none.
    emit section.planSelect()->activated(1);
    emit section.modeSelect()->activated(0);
    emit section.durationSelect()->activated(7);
    emit section.periodsSelect()->activated(11);
    emit section.minimumSelect()->activated(0);
    emit section.endingSelect()->select()->activated(0);
    EXPECT_EQ(reported,
              (QStringList{QStringLiteral("plan=UPFRONT"), QStringLiteral("mode=FREE_TRIAL"),
                           QStringLiteral("duration=ONE_YEAR"), QStringLiteral("periods=12"),
                           QStringLiteral("minimum=0"), QStringLiteral("ending=none")}));
    // A pick the editor did not take (the plan is still monthly) is put back by the next view.
    section.planSelect()->setCurrentIndex(1);
    section.present({.targetPlanType = "MONTHLY", .availablePlanTypes = {"MONTHLY", "UPFRONT"}});
    EXPECT_EQ(section.planSelect()->currentText(), tr("feature_ux.pricing_editor.monthly_commitment"));
    // The new view has no minimum price, so the minimum falls back to no minimum.
    EXPECT_EQ(section.minimumSelect()->currentText(), tr("no_minimum"));
}

// A free trial has no price and lasts one period of its duration: its settings show the plan, the
// mode, the duration and the dates only; a paid offer shows them all again.
TEST_F(IntroOfferScreenWidgetsTest, AFreeTrialShowsOnlyWhatAFreeTrialTakes)
{
    IntroOfferSettingsSection& section = standalone(new IntroOfferSettingsSection(texts()));
    // A control counts as shown when neither it nor any parent up to the section is hidden; this
    // works whether or not the window is on screen.
    const auto rowShown = [&section](const QWidget* control) {
        for (const QWidget* parent = control; parent != nullptr && parent != &section;
             parent = parent->parentWidget()) {
            if (parent->isHidden()) {
                return false;
            }
        }
        return true;
    };
    struct Case {
        const char* mode;
        bool priced;
    };
    // Free trial comes again after the paid offer to prove its rows hide again after being shown.
    for (const Case c : {Case{"FREE_TRIAL", false}, Case{"PAY_AS_YOU_GO", true}, Case{"FREE_TRIAL", false}}) {
        SCOPED_TRACE(c.mode);
        section.present({.baseLadder = usLadder(), .offerMode = c.mode, .periods = 3});
        EXPECT_EQ(rowShown(section.strategyField()), c.priced);
        EXPECT_EQ(rowShown(section.minimumSelect()), c.priced);
        EXPECT_EQ(rowShown(section.endingSelect()), c.priced);
        EXPECT_EQ(rowShown(section.periodsSelect()), c.priced);
        for (const QWidget* always :
             {static_cast<const QWidget*>(section.planSelect()), static_cast<const QWidget*>(section.modeSelect()),
              static_cast<const QWidget*>(section.durationSelect()), static_cast<const QWidget*>(section.startChip()),
              static_cast<const QWidget*>(section.endChip())}) {
            EXPECT_TRUE(rowShown(always)) << always->objectName().toStdString();
        }
    }
}

// A strategy picked in the section's sheet is only reported: the global strategy key and pricing
// options stay as they were.
TEST_F(IntroOfferScreenWidgetsTest, StrategyChoiceIsReportedAndLeavesTheGlobalStrategyAndNearestRankAlone)
{
    // Captured before the section exists, to compare at the end.
    const std::string globalKey = scope_->selectedStrategyKeyProvider().get();
    const PricingOptions globalOptions = scope_->pricingOptionsProvider().get();
    IntroOfferSettingsSection& section = standalone(new IntroOfferSettingsSection(texts()));
    section.present({.strategyKey = "bigmac"});
    EXPECT_EQ(section.strategyField()->labelText(), tr("bigmac_index"));
    std::vector<QString> chosen;
    QObject::connect(&section, &IntroOfferSettingsSection::strategyChosen,
                     [&](const QString& key) { chosen.push_back(key); });
    // The first sheet answers nearest; the second is dismissed and must report nothing.
    AppOverlayAnswers::answerNextSheet(QVariant(QStringLiteral("nearest")));
    section.openStrategyPicker();
    settle();
    AppOverlayAnswers::answerNextSheet(std::nullopt);
    section.openStrategyPicker();
    settle();
    EXPECT_EQ(chosen, std::vector<QString>{QStringLiteral("nearest")});
    // The sheet asked is the strategy selection sheet.
    EXPECT_EQ(AppOverlayAnswers::asked().back(), tr("bulk_pricing.titles.select_strategy"));
    EXPECT_EQ(scope_->selectedStrategyKeyProvider().get(), globalKey);
    EXPECT_EQ(scope_->pricingOptionsProvider().get(), globalOptions);
}

// Each date chip shows a clear button only while its date is set, and clicking it reports the
// clear once.
TEST_F(IntroOfferScreenWidgetsTest, DateChipsOfferClearOnlyForASetDate)
{
    IntroOfferSettingsSection& section = standalone(new IntroOfferSettingsSection(texts()));
    int startCleared = 0;
    int endCleared = 0;
    QObject::connect(&section, &IntroOfferSettingsSection::startDateCleared, [&] { ++startCleared; });
    QObject::connect(&section, &IntroOfferSettingsSection::endDateCleared, [&] { ++endCleared; });
    // With no dates the chips read immediate and no end date.
    section.present({});
    EXPECT_EQ(section.startChip()->chip()->text(), tr("pricing_editor.labels.immediate"));
    EXPECT_EQ(section.endChip()->chip()->text(), tr("pricing_editor.labels.no_end_date"));
    EXPECT_FALSE(section.startChip()->clearButton()->isVisibleTo(&section));
    EXPECT_FALSE(section.endChip()->clearButton()->isVisibleTo(&section));

    // Each case sets exactly one of the two dates.
    const std::vector<std::pair<std::optional<DateTime>, std::optional<DateTime>>> dates{
        {DateTime::local(2025, 4, 1), std::nullopt}, {std::nullopt, DateTime::local(2025, 5, 1)}};
    for (const auto& [start, end] : dates) {
        section.present({.startDate = start, .endDate = end});
        EXPECT_EQ(section.startChip()->clearButton()->isVisibleTo(&section), start.has_value());
        EXPECT_EQ(section.endChip()->clearButton()->isVisibleTo(&section), end.has_value());
        // The date that is set, which its chip must show in short form.
        const DateTime shown = start ? *start : *end;
        EXPECT_EQ((start ? section.startChip() : section.endChip())->chip()->text(),
                  QString::fromStdString(formatShortDate(shown, formatLocale())));
    }
    section.present({.startDate = DateTime::local(2025, 4, 1), .endDate = DateTime::local(2025, 5, 1)});
    section.startChip()->clearButton()->click();
    section.endChip()->clearButton()->click();
    EXPECT_EQ(startCleared, 1);
    EXPECT_EQ(endCleared, 1);
}

// Both pickers run from the given today to a fixed last day, and open on the date being changed,
// or on the date it falls back to.
TEST_F(IntroOfferScreenWidgetsTest, DatePickersRunFromTheCallersTodayAndOpenOnTheDateBeingChanged)
{
    // A fixed zone makes the local dates below the same on any machine.
    const test::ScopedTimeZone zone("America/Los_Angeles");
    // Today at 23:30 still gives 10 March as the first day: the bounds run from the day, not the
    // time.
    const DateTime today = DateTime::local(2025, 3, 10, 23, 30);
    const DateTime past = DateTime::local(2025, 3, 1);
    const DateTime april = DateTime::local(2025, 4, 2);
    const DateTime may = DateTime::local(2025, 5, 20);
    struct Case {
        const char* name;
        IntroOfferDateField field;
        std::optional<DateTime> start;
        std::optional<DateTime> end;
        DateTime initial;
    };
    // Start opens on its own date, or on today when unset or in the past; end opens on its own
    // date, then on the start, then on today.
    const std::vector<Case> cases{
        {"start unset", IntroOfferDateField::start, std::nullopt, may, DateTime::local(2025, 3, 10)},
        {"start behind today", IntroOfferDateField::start, past, std::nullopt, DateTime::local(2025, 3, 10)},
        {"start set", IntroOfferDateField::start, april, may, april},
        {"end set", IntroOfferDateField::end, april, may, may},
        {"end falls back to start", IntroOfferDateField::end, april, std::nullopt, april},
        {"end unset", IntroOfferDateField::end, std::nullopt, std::nullopt, DateTime::local(2025, 3, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StartDateBounds bounds = introOfferDateBounds(today, c.field, c.start, c.end);
        EXPECT_EQ(bounds.first, DateTime::local(2025, 3, 10));
        EXPECT_EQ(bounds.last, DateTime::local(2027, 1, 1));
        EXPECT_EQ(bounds.initial, c.initial);
    }

    // The section's pickers: today comes from the view, and a picked day is reported.
    IntroOfferSettingsSection& section = standalone(new IntroOfferSettingsSection(texts()));
    std::vector<QDate> starts;
    std::vector<QDate> ends;
    QObject::connect(&section, &IntroOfferSettingsSection::startDatePicked, [&](QDate day) { starts.push_back(day); });
    QObject::connect(&section, &IntroOfferSettingsSection::endDatePicked, [&](QDate day) { ends.push_back(day); });
    // Today comes from the view, so the calendar is bounded by it and not by the clock.
    section.present({.startDate = april, .today = today});
    // The end chip opens the same calendar that shownStartDateCalendar finds.
    QTest::mouseClick(section.endChip()->chip(), Qt::LeftButton);
    settle();
    QCalendarWidget* calendar = shownStartDateCalendar(&section);
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->minimumDate(), QDate(2025, 3, 10));
    EXPECT_EQ(calendar->maximumDate(), QDate(2027, 1, 1));
    // The end is unset, so the calendar opens on the start date, 2 April.
    EXPECT_EQ(calendar->selectedDate(), QDate(2025, 4, 2));
    // Clicking a day closes the calendar and reports it as the end date only.
    emit calendar->clicked(QDate(2025, 4, 30));
    settle();
    EXPECT_EQ(shownStartDateCalendar(&section), nullptr);
    EXPECT_EQ(ends, std::vector<QDate>{QDate(2025, 4, 30)});
    EXPECT_TRUE(starts.empty());

    // The start picker also opens on 2 April, the start date from the last view.
    section.openStartDatePicker();
    settle();
    ASSERT_NE(shownStartDateCalendar(&section), nullptr);
    EXPECT_EQ(shownStartDateCalendar(&section)->selectedDate(), QDate(2025, 4, 2));
    emit shownStartDateCalendar(&section)->clicked(QDate(2025, 3, 12));
    settle();
    EXPECT_EQ(starts, std::vector<QDate>{QDate(2025, 3, 12)});
}

// A price cell's text follows its offer state, and click or space reports a tap only when the cell
// is tappable.
TEST_F(IntroOfferScreenWidgetsTest, PriceCellsReadTheirOfferStateAndReportTapsOnlyWithALadder)
{
    struct Case {
        const char* name;
        IntroOfferPriceCell cell;
        QString price;
        QString placeholder;
        QString caption;
    };
    // No offer and no point in JPY shows the set-offer placeholder and cannot be tapped; a new
    // point shows will be created, a changed one the current price, an unchanged one the current
    // offer.
    const std::vector<Case> cases{
        {"no offer, no point", {.currencyCode = "JPY"}, QString(), tr("pricing_editor.buttons.set_offer"), QString()},
        {"new offer",
         {.currencyCode = "GBP", .newPrice = 1.79, .newOffer = true, .tappable = true},
         formatCurrency("GBP", 1.79),
         QString(),
         tr("feature_ux.pricing_editor.will_be_created")},
        {"changed",
         {.currencyCode = "EUR", .currentPrice = 0.99, .newPrice = 2.49, .changed = true, .tappable = true},
         formatCurrency("EUR", 2.49),
         QString(),
         tr("feature_ux.pricing_editor.current_value", {{QStringLiteral("price"), formatCurrency("EUR", 0.99)}})},
        {"kept",
         {.currencyCode = "USD", .currentPrice = 1.99, .newPrice = 1.99, .tappable = true},
         formatCurrency("USD", 1.99),
         QString(),
         tr("feature_ux.pricing_editor.current_offer")},
    };
    IntroOfferPriceCellWidget& cell = standalone(new IntroOfferPriceCellWidget(texts()));
    int taps = 0;
    QObject::connect(&cell, &IntroOfferPriceCellWidget::tapped, [&] { ++taps; });
    int expectedTaps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cell.present(c.cell);
        EXPECT_EQ(cell.display().price, c.price);
        EXPECT_EQ(cell.display().placeholder, c.placeholder);
        EXPECT_EQ(cell.display().caption, c.caption);
        // A click and a space press each count, so a tappable case adds 2 taps and the others add
        // none.
        QTest::mouseClick(&cell, Qt::LeftButton);
        QTest::keyClick(&cell, Qt::Key_Space);
        expectedTaps += c.cell.tappable ? 2 : 0;
        EXPECT_EQ(taps, expectedTaps);
    }
}

// The territory list follows the load state, sizes itself to its rows, and reports taps only on
// the offer cell of a row with a ladder, mirrored right to left.
TEST_F(IntroOfferScreenWidgetsTest, TerritoryListFollowsTheOffersAndReportsTapsOnCellsWithALadder)
{
    IntroTerritoryList& list = standalone(new IntroTerritoryList(texts()));
    // Before any present the list is loading and the rows are hidden.
    EXPECT_TRUE(list.spinner()->isVisibleTo(&list));
    EXPECT_FALSE(list.list()->isVisibleTo(&list));

    list.present({.state = IntroOffersState::failed, .errorCode = "timeout"});
    EXPECT_FALSE(list.spinner()->isVisibleTo(&list));
    EXPECT_EQ(
        list.failure()->text(),
        tr("feature_ux.pricing_editor.intro_load_failed", {{QStringLiteral("error"), QStringLiteral("timeout")}}));
    // A failed load shows no column header.
    EXPECT_FALSE(list.header()->isVisibleTo(&list));

    list.present({.state = IntroOffersState::data, .rows = sampleRows()});
    settle();
    EXPECT_FALSE(list.failure()->isVisibleTo(&list));
    EXPECT_TRUE(list.header()->isVisibleTo(&list));
    ASSERT_EQ(list.list()->model()->rowCount(), 4);
    // The list is as tall as its four rows.
    EXPECT_EQ(list.list()->height(), 4 * IntroTerritoryList::kRowHeight);
    QStringList headers;
    for (const QLabel* label : list.header()->findChildren<QLabel*>()) {
        headers << label->text();
    }
    EXPECT_EQ(headers, (QStringList{tr("country"), tr("pricing_editor.titles.intro_offer")}));

    std::vector<QString> tapped;
    QObject::connect(&list, &IntroTerritoryList::cellTapped, [&](const QString& iso3) { tapped.push_back(iso3); });
    const int width = list.list()->viewport()->width();
    // The centre of the cell that ends 8 pixels from the viewport's right edge; x = 20 lies beside
    // the cell.
    const int onCell = width - 8 - IntroTerritoryList::kCellWidth / 2;
    // Rows run FRA, GBR, JPN, USA; Japan has no ladder, and a click beside a cell does nothing.
    for (int row = 0; row < 4; ++row) {
        // Both the cell and a point beside it are activated for every row, yet only FRA, GBR and
        // USA are reported.
        list.activate(row, onCell);
        list.activate(row, 20);
    }
    EXPECT_EQ(tapped, (std::vector<QString>{QStringLiteral("FRA"), QStringLiteral("GBR"), QStringLiteral("USA")}));
    // A real click reaches the same place.
    const QRect usa = list.list()->visualRect(list.list()->model()->index(3, 0));
    // A real click on the USA row's cell reports USA a fourth time.
    QTest::mouseClick(list.list()->viewport(), Qt::LeftButton, {}, QPoint(onCell, usa.center().y()));
    EXPECT_EQ(tapped.size(), 4U);

    // Right to left the row is mirrored under its mirrored header: the cell is at the left end.
    struct Case {
        int x;
        Qt::LayoutDirection direction;
        bool onCell;
    };
    // Right to left, the hit point is mirrored to width - 1 - x, and the left-to-right cell
    // position misses.
    for (const Case& c : {Case{onCell, Qt::LeftToRight, true}, Case{20, Qt::LeftToRight, false},
                          Case{width - 1 - onCell, Qt::RightToLeft, true}, Case{width - 20, Qt::RightToLeft, false},
                          Case{onCell, Qt::RightToLeft, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << (c.direction == Qt::RightToLeft ? " right to left" : ""));
        EXPECT_EQ(IntroTerritoryList::onCell(c.x, width, c.direction), c.onCell);
    }
    list.setLayoutDirection(Qt::RightToLeft);
    settle();
    // After mirroring, a click at the old cell position reports nothing.
    QTest::mouseClick(list.list()->viewport(), Qt::LeftButton, {}, QPoint(onCell, usa.center().y()));
    EXPECT_EQ(tapped.size(), 4U);
    // The mirrored position hits, reporting USA a fifth time.
    QTest::mouseClick(list.list()->viewport(), Qt::LeftButton, {}, QPoint(width - 1 - onCell, usa.center().y()));
    EXPECT_EQ(tapped,
              (std::vector<QString>{QStringLiteral("FRA"), QStringLiteral("GBR"), QStringLiteral("USA"),
                                    QStringLiteral("USA"), QStringLiteral("USA")}));
}

// Saves every widget state at three widths in each theme, then the list mirrored in Arabic.
TEST_F(IntroOfferScreenWidgetsTest, ScreenshotsAtTwoWidthsInBothThemes)
{
    test::ScopedTheme restore;
    const AppleIntroductoryOfferConfiguration configuration{.offerMode = "PAY_AS_YOU_GO",
                                                            .duration = "ONE_MONTH",
                                                            .numberOfPeriods = 3,
                                                            .targetSubscriptionPlanType = "UPFRONT",
                                                            .startDate = DateTime::local(2025, 4, 1),
                                                            .endDate = DateTime::local(2025, 6, 30)};
    PricingComputation suggestions;
    suggestions.rows = {{.iso3Code = "USA", .newPricePoint = ApplePricePoint{.id = "u1", .customerPrice = 0.99}}};
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 700, 1300}) {
            SCOPED_TRACE(width);
            // The mode card is presented before it is hosted, so its first picture already shows
            // intro mode.
            auto* modeCard = new PricingEditorModeCard(texts());
            modeCard->present({.mode = PricingEditorMode::introductory});
            standalone(modeCard, width);
            save(QStringLiteral("mode_card"), width, theme.name);

            IntroOfferSummaryCard& summary = standalone(new IntroOfferSummaryCard(texts()), width);
            save(QStringLiteral("summary_loading"), width, theme.name);
            summary.present({.state = IntroOffersState::failed, .errorCode = "network_error"});
            save(QStringLiteral("summary_failed"), width, theme.name);
            summary.present({.state = IntroOffersState::data,
                             .texts = introSummaryTexts({.count = 4, .differs = true}, suggestions),
                             .configuration = configuration,
                             .computingSuggestions = true});
            save(QStringLiteral("summary_mixed"), width, theme.name);

            // The offer's settings as the page stacks them: its base price above its settings.
            host_ = std::make_unique<QWidget>();
            auto* column = appColumn(host_.get(), 16);
            column->setContentsMargins(16, 16, 16, 16);
            auto* base = new IntroOfferBasePriceSection(texts());
            base->present({.territoryName = "United States", .ladder = usLadder(), .pointId = "u2"});
            column->addWidget(base);
            auto* settings = new IntroOfferSettingsSection(texts());
            settings->present({.strategyKey = "nearest",
                               .minimumPrice = 0.99,
                               .preferredEnding = 0.99,
                               .baseLadder = usLadder(),
                               .offerMode = "PAY_AS_YOU_GO",
                               .duration = "ONE_MONTH",
                               .periods = 3,
                               .availablePlanTypes = {"MONTHLY", "UPFRONT"},
                               .startDate = configuration.startDate,
                               .endDate = configuration.endDate,
                               .today = DateTime::local(2025, 3, 10)});
            column->addWidget(settings);
            host_->resize(width, 900);
            host_->show();
            save(QStringLiteral("settings"), width, theme.name);
            // A free trial: no base price, strategy, minimum, ending or number of periods.
            base->hide();
            settings->present({.offerMode = "FREE_TRIAL",
                               .duration = "TWO_WEEKS",
                               .availablePlanTypes = {"MONTHLY", "UPFRONT"},
                               .today = DateTime::local(2025, 3, 10)});
            save(QStringLiteral("settings_free_trial"), width, theme.name);

            IntroTerritoryList& list = standalone(new IntroTerritoryList(texts()), width);
            list.present({.state = IntroOffersState::data, .rows = sampleRows()});
            save(QStringLiteral("list"), width, theme.name);
        }
    }
    // The list mirrored, at both widths in both themes.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("ar-SA")));
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 1300}) {
            IntroTerritoryList& list = standalone(new IntroTerritoryList(texts()), width);
            ASSERT_EQ(list.list()->layoutDirection(), Qt::RightToLeft);
            list.present({.state = IntroOffersState::data, .rows = sampleRows("ar-SA")});
            // The theme name gets an ar-SA suffix so these files do not overwrite the English list
            // pictures.
            save(QStringLiteral("list"), width, (QByteArray(theme.name) + "_ar-SA").constData());
        }
    }
    // The locale goes back to en-US once the mirrored pictures are saved.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

}  // namespace
}  // namespace ferrolin
