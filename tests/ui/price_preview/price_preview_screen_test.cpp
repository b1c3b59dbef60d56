/*
 * Checks PricePreviewScreen over the pricing fixtures. It covers the default base price and
 * stepping through the ladder, the search text, the result tiles and badges, the rule selects,
 * failure and retry, the width breakpoints, and screenshots. The fixture's HTTP factory answers
 * every request with the base fixture's rates answer. When holdRates is set, that answer waits on
 * rateSleeper_, which only the test advances, so the page can be caught while it is loading.
 * Members are initialised in declaration order. The scope reads holdRates and rateSleeper_, and
 * the context reads the scope, texts, notifications and navigator, so each of these must stay
 * declared before its user.
 */
#include "ui/price_preview/price_preview_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <memory>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/manual_sleeper.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "state/custom_strategies_controller.h"
#include "state/price_preview/price_preview_controller.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_test_support.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/notification_service.h"
#include "ui/price_preview/price_preview_sections.h"
#include "ui/screen_context.h"
#include "ui/widgets/searchable_price_select.h"
#include "utils/currency_format.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// The page over the pricing fixtures, with exchange rates that can be held back.
class PricePreviewScreenTest : public test::PricingScopeTest {
protected:
    AppScope::Overrides screenOverrides()
    {
        AppScope::Overrides given = overrides();
        // holdRates is read each time the factory runs, not when the overrides are built.
        given.httpClientFactory = [this] {
            // Held rates wait on a sleeper only the test moves, so the page stays loading.
            auto http = holdRates ? std::make_unique<FakeHttpClient>(rateSleeper_) : std::make_unique<FakeHttpClient>();
            if (holdRates) {
                // With a one-second latency on the manual sleeper, the answer arrives only after
                // the test advances that sleeper by one second.
                http->setLatency(std::chrono::seconds(1));
            }
            // The request is ignored, so the base fixture's ratesFail alone decides whether the
            // rates load.
            http->setHandler([this](const HttpRequest&) { return ratesAnswer(); });
            return http;
        };
        return given;
    }

    PricePreviewScreen& build(int width)
    {
        screen_ = std::make_unique<PricePreviewScreen>(*context_);
        screen_->resize(width, 900);
        screen_->show();
        return *screen_;
    }

    // The page over a new scope, so nothing computed before is kept.
    void rebuild(int width)
    {
        // The old screen goes before the scope it refers to.
        screen_.reset();
        // A fresh scope drops anything computed earlier; the context is rebuilt because it holds a
        // reference to the old scope.
        scope_ = std::make_unique<AppScope>(screenOverrides());
        context_ = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope_,
                                                                 .localization = texts_.localization(),
                                                                 .notifications = notifications_,
                                                                 .navigator = navigator_,
                                                                 .routes = Routes::application()});
        build(width);
    }

    void settle()
    {
        // The loop also stops once a held rates request is waiting on rateSleeper_; otherwise a
        // held page would spin through all 200 turns.
        for (int turn = 0;
             turn < 200 && screen_->phase() == PricePreviewScreen::Phase::loading && rateSleeper_.pendingCount() == 0;
             ++turn) {
            QApplication::processEvents();
        }
        // Extra turns let layout and follow-up updates finish after the phase changes.
        for (int turn = 0; turn < 4; ++turn) {
            QApplication::processEvents();
        }
    }

    void save(QWidget& widget, const QString& name)
    {
        QApplication::processEvents();
        EXPECT_TRUE(widget.grab().save(test::screenshotDirectory().filePath(name)));
    }

    template <typename T>
    T* find(const char* name)
    {
        T* found = screen_->findChild<T*>(QString::fromLatin1(name));
        // Records a failure that names the missing object, and still returns the pointer.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QString tr(LocalizationKeys key) const { return texts_.localization().tr(key); }

    bool holdRates = false;
    ManualSleeper rateSleeper_;
    std::unique_ptr<AppScope> scope_ = std::make_unique<AppScope>(screenOverrides());
    test::ShippedTexts texts_;
    ManualSleeper sleeper_;
    NotificationService notifications_{sleeper_};
    Navigator navigator_;
    std::unique_ptr<ScreenContext> context_
        = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope_,
                                                        .localization = texts_.localization(),
                                                        .notifications = notifications_,
                                                        .navigator = navigator_,
                                                        .routes = Routes::application()});
    test::ScopedTheme theme_;
    std::unique_ptr<PricePreviewScreen> screen_;
};

TEST_F(PricePreviewScreenTest, DefaultsShowTheNearestPointsPositionAndTheStepButtons)
{
    PricePreviewScreen& screen = build(1100);
    EXPECT_EQ(screen.phase(), PricePreviewScreen::Phase::loading);
    settle();
    ASSERT_EQ(screen.phase(), PricePreviewScreen::Phase::content);
    BasePriceSelector& base = *screen.baseSelector();
    // 4.99 is nearest the fixture ladder's last point, 2.99.
    EXPECT_EQ(base.position()->text(), QStringLiteral("5/5"));
    EXPECT_EQ(base.select()->displayText(), formatCurrency("USD", 2.99));
    EXPECT_TRUE(base.previousButton()->isEnabled());
    // At the last point, only stepping back is possible.
    EXPECT_FALSE(base.nextButton()->isEnabled());

    base.previousButton()->click();
    settle();
    // One step back from 2.99 lands on 1.99, the fourth point.
    EXPECT_EQ(screen.controller().basePrice().get(), 1.99);
    EXPECT_EQ(base.position()->text(), QStringLiteral("4/5"));
    EXPECT_TRUE(base.nextButton()->isEnabled());

    base.select()->choose(QVariant(0.99));
    settle();
    EXPECT_EQ(base.position()->text(), QStringLiteral("1/5"));
    // At the first point, 0.99, previous is disabled.
    EXPECT_FALSE(base.previousButton()->isEnabled());
    EXPECT_EQ(base.select()->displayText(), formatCurrency("USD", 0.99));
    base.nextButton()->click();
    settle();
    // One step forward from 0.99 lands on 1.29, the second point.
    EXPECT_EQ(screen.controller().basePrice().get(), 1.29);
}

TEST_F(PricePreviewScreenTest, TheSearchTextIsTheLabelAndTheTwoDecimalPrice)
{
    build(1100);
    settle();
    SearchablePriceFilterModel* model = screen_->baseSelector()->select()->model();
    ASSERT_GT(model->rowCount(), 0);
    // The first row of the filter model is the ladder's lowest point, shown as formatted currency.
    EXPECT_EQ(model->index(0, 0).data(Qt::DisplayRole).toString(), formatCurrency("USD", 0.99));
}

TEST_F(PricePreviewScreenTest, RowsStartWithTheUnitedStatesAndShowTheirCaptionAndPrices)
{
    build(1100);
    settle();
    const std::vector<PricePreviewRow>& rows = screen_->controller().preview().requireValue().rows;
    ASSERT_FALSE(rows.empty());
    auto* tiles = find<QWidget>("preview-results");
    const QList<PreviewRowTile*> shown = tiles->findChildren<PreviewRowTile*>(Qt::FindDirectChildrenOnly);
    // One direct child tile for each computed row.
    ASSERT_EQ(static_cast<std::size_t>(shown.size()), rows.size());
    EXPECT_EQ(shown.front()->objectName(), QStringLiteral("preview-row-USA"));
    const PricePreviewRow& france
        = *std::find_if(rows.begin(), rows.end(), [](const PricePreviewRow& row) { return row.iso3 == "FRA"; });
    auto* tile = find<PreviewRowTile>("preview-row-FRA");
    // The name, and beneath it the alpha-2 code (not the alpha-3 one) beside the currency.
    EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("preview-row-caption"))->text(),
              QStringLiteral("FR · EUR · PPP %1\u00d7").arg(france.factor, 0, 'f', 2));
    EXPECT_EQ(tile->findChild<AppElidedLabel*>(QStringLiteral("preview-row-name"))->text(),
              QString::fromStdString(france.countryName));
    EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("preview-row-price"))->text(),
              formatCurrency("EUR", france.price));
    // The base column shows the default base price, 2.99.
    EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("preview-row-base"))->text(), formatCurrency("USD", 2.99));
}

TEST_F(PricePreviewScreenTest, ABadgeShowsAFlagOnlyForTwoLetters)
{
    struct Case {
        const char* iso2;
        bool flag;
    };
    // "FR" is two letters and shows a flag; "A1" contains a digit and "FRA" has three letters, so
    // neither does.
    for (const Case& c : {Case{"FR", true}, Case{"A1", false}, Case{"FRA", false}}) {
        SCOPED_TRACE(c.iso2);
        CountryBadge badge(c.iso2);
        // The badge is a fixed 48 by 48 whatever it shows.
        EXPECT_EQ(badge.size(), QSize(48, 48));
        EXPECT_EQ(badge.findChild<QLabel*>(QStringLiteral("preview-badge-flag")) != nullptr, c.flag);
        // The code stands in the flag's place only: the row's caption shows it beside the name.
        const auto* code = badge.findChild<QLabel*>(QStringLiteral("preview-badge-code"));
        EXPECT_EQ(code != nullptr, !c.flag);
        if (code != nullptr) {
            EXPECT_EQ(code->text(), QString::fromLatin1(c.iso2));
        }
    }
}

TEST_F(PricePreviewScreenTest, SelectsOfferTheStrategiesAndEndingsAndSayWhenAStrategyIsGone)
{
    build(1100);
    settle();
    QComboBox* strategy = screen_->rulesSelector()->strategySelect();
    QComboBox* ending = screen_->rulesSelector()->endingSelect();
    // The ending select has 13 entries: "any" for no preference first, then endings such as 0.99
    // at index 2, shown as ".99".
    ASSERT_EQ(ending->count(), 13);
    EXPECT_EQ(ending->itemData(0).toString(), QStringLiteral("any"));
    EXPECT_EQ(ending->itemText(0), tr(LocalizationKeys::featureUxPreviewNoPreference));
    EXPECT_EQ(ending->itemData(2).toString(), QStringLiteral("0.99"));
    EXPECT_EQ(ending->itemText(2), QStringLiteral(".99"));
    EXPECT_EQ(ending->currentText(), tr(LocalizationKeys::featureUxPreviewNoPreference));
    ASSERT_EQ(strategy->count(), 5);
    EXPECT_EQ(strategy->itemText(1), tr(LocalizationKeys::bigmacIndex));

    // The ending is chosen the way a user's choice arrives; the controller updates at once, while
    // the select's text follows only after settling.
    emit ending->activated(2);
    EXPECT_EQ(screen_->controller().preferredEnding().get(), 0.99);
    settle();
    EXPECT_EQ(ending->currentText(), QStringLiteral(".99"));

    // A key that names no existing strategy.
    screen_->controller().setStrategyKey("custom:gone");
    settle();
    EXPECT_EQ(strategy->currentText(), texts_.localization().trKey(QStringLiteral("strategies.unavailable_strategy")));
    // The select keeps the missing key as its data, while its text says the strategy is
    // unavailable.
    EXPECT_EQ(strategy->currentData().toString(), QStringLiteral("custom:gone"));
}

TEST_F(PricePreviewScreenTest, FailingRatesSayWhatWentWrongAndRetryRecovers)
{
    ratesFail = true;
    build(800);
    settle();
    ASSERT_EQ(screen_->phase(), PricePreviewScreen::Phase::failure);
    EXPECT_EQ(find<QLabel>("emptyStateTitle")->text(), tr(LocalizationKeys::featureUxPreviewLoadFailed));
    // The kind's sentence, never the kind itself.
    EXPECT_EQ(find<QLabel>("emptyStateMessage")->text(),
              texts_.localization().trKey(QStringLiteral("errors.rates_unavailable")));
    auto* retry = find<QAbstractButton>("preview-retry");
    EXPECT_EQ(retry->text(), tr(LocalizationKeys::featureUxPreviewRetry));
    ratesFail = false;
    // Clearing ratesFail before the click lets the retry succeed.
    retry->click();
    // One turn first lets the retry begin, because settle's first loop only waits while the phase
    // is loading.
    QApplication::processEvents();
    settle();
    EXPECT_EQ(screen_->phase(), PricePreviewScreen::Phase::content);
}

TEST_F(PricePreviewScreenTest, ControlsBesideTheResultsFrom1024AndTheSelectsSideBySideFrom680)
{
    build(1100);
    settle();
    EXPECT_TRUE(screen_->isTwoColumns());
    // In two columns, the controls column is 360 pixels wide.
    EXPECT_EQ(screen_->baseSelector()->parentWidget()->width(), 360);
    screen_->resize(800, 900);
    settle();
    EXPECT_FALSE(screen_->isTwoColumns());

    // 679 and 680 straddle the breakpoint at which the rule selects sit side by side.
    for (const auto& [width, sideBySide] : {std::pair{679, false}, std::pair{680, true}}) {
        SCOPED_TRACE(width);
        // A standalone selector with no strategies, sized on its own.
        PreviewRulesSelector rules(texts_.localization(), {});
        rules.resize(width, 200);
        rules.show();
        QApplication::processEvents();
        EXPECT_EQ(rules.isSideBySide(), sideBySide);
    }
}

TEST_F(PricePreviewScreenTest, Screenshots)
{
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {800, 1100}) {
            // A fresh scope each time, so the first grab shows the page still loading.
            ratesFail = false;
            // Set before rebuild, so the new scope's client holds its rates.
            holdRates = true;
            rebuild(width);
            settle();
            // settle stopped at the held request, so the page is still loading.
            ASSERT_EQ(screen_->phase(), PricePreviewScreen::Phase::loading);
            save(*screen_, QStringLiteral("price_preview_loading_%1_%2.png").arg(width).arg(theme.name));
            // Advancing one second releases the held answer; clearing holdRates afterwards affects
            // only later scopes.
            rateSleeper_.advance(std::chrono::seconds(1));
            holdRates = false;
            settle();
            ASSERT_EQ(screen_->phase(), PricePreviewScreen::Phase::content);
            save(*screen_, QStringLiteral("price_preview_results_%1_%2.png").arg(width).arg(theme.name));

            // A fresh scope with failing rates, for the error screenshot.
            ratesFail = true;
            rebuild(width);
            settle();
            save(*screen_, QStringLiteral("price_preview_error_%1_%2.png").arg(width).arg(theme.name));
        }
        // The results at both widths of the other screenshots, in a language other than English too.
        for (const QString& locale : {QStringLiteral("en-US"), QStringLiteral("ar-SA")}) {
            ASSERT_TRUE(texts_.setLocale(locale));
            for (const int width : {500, 1300}) {
                // Reset here because the error shot above leaves ratesFail set.
                ratesFail = false;
                rebuild(width);
                settle();
                ASSERT_EQ(screen_->phase(), PricePreviewScreen::Phase::content);
                save(*screen_,
                     QStringLiteral("price_preview_results-%1_%2_%3.png").arg(locale).arg(width).arg(theme.name));
            }
        }
        // The rules shots are taken in English.
        ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
        for (const int width : {679, 680}) {
            PreviewRulesSelector rules(texts_.localization(), {});
            // Fills the selector with the strategy options, "ppp" as the strategy key and 0.99 as
            // the ending.
            rules.present(strategyOptions({}, texts_.localization().messageTranslator()), "ppp", {}, 0.99);
            rules.resize(width, 200);
            rules.show();
            QApplication::processEvents();
            // Shrinks the height to the size hint, so the grab fits the content at that width.
            rules.resize(width, rules.sizeHint().height());
            save(rules, QStringLiteral("price_preview_rules_%1_%2.png").arg(width).arg(theme.name));
        }
    }
}

}  // namespace
}  // namespace ferrolin
