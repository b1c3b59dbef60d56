#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/manual_sleeper.h"
#include "foundation/asset_bundle.h"
#include "foundation/errors.h"
#include "models/custom_strategy.h"
#include "services/support/qt_resource_asset_bundle.h"
#include "state/app_scope.h"
#include "state/custom_strategies_controller.h"
#include "state/home_navigation.h"
#include "state/pricing_entities_controller.h"
#include "state/pricing_scope_fixture.h"
#include "state/settings/settings_services.h"
#include "state/state_test_support.h"
#include "support/offline_pricing.h"
#include "support/shipped_texts.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/shown_texts.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/notification_service.h"
#include "ui/screen_context.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// A text with named placeholders as a pattern its filled forms match; none for ICU messages
// (plurals, selects) and for texts whose fixed words are too few to tell apart from data.
std::optional<QRegularExpression> filledPattern(const QString& text)
{
    if (text.contains(QStringLiteral(", plural")) || text.contains(QStringLiteral(", select"))) {
        return std::nullopt;
    }
    static const QRegularExpression placeholder(QStringLiteral("\\{[A-Za-z0-9_]+\\}"));
    const QStringList words = text.split(placeholder);
    qsizetype fixed = 0;
    QStringList escaped;
    for (const QString& part : words) {
        fixed += part.trimmed().size();
        escaped << QRegularExpression::escape(part);
    }
    if (fixed < 8) {
        return std::nullopt;
    }
    return QRegularExpression(QStringLiteral("^") + escaped.join(QStringLiteral("(.+)")) + QStringLiteral("$"),
                              QRegularExpression::DotMatchesEverythingOption);
}

// What a page still drawn in `from` shows after a switch to `to`: the texts of `from` that read
// differently in `to` and that no text of `to` reads, whole or with their placeholders filled.
class StaleTexts {
public:
    StaleTexts(const QString& from, const QString& to)
    {
        const QHash<QString, QString> before = test::shippedTexts(from);
        const QHash<QString, QString> after = test::shippedTexts(to);
        QSet<QString> afterValues;
        for (const QString& value : after) {
            afterValues.insert(value);
        }
        for (auto it = before.begin(); it != before.end(); ++it) {
            const QString& old = *it;
            const QString current = after.value(it.key(), old);
            if (old.trimmed().isEmpty() || current == old || afterValues.contains(old)) {
                continue;
            }
            if (!old.contains(QLatin1Char('{'))) {
                whole_.insert(old, it.key());
            } else if (const auto pattern = filledPattern(old)) {
                filled_.push_back({it.key(), *pattern, filledPattern(current)});
            }
        }
    }

    [[nodiscard]] qsizetype size() const { return whole_.size() + static_cast<qsizetype>(filled_.size()); }

    // The key of the old text `shown` reads, or an empty text.
    [[nodiscard]] QString keyOf(const QString& shown) const
    {
        if (const auto found = whole_.find(shown); found != whole_.end()) {
            return *found;
        }
        for (const Filled& text : filled_) {
            if (text.old.match(shown).hasMatch() && !(text.current && text.current->match(shown).hasMatch())) {
                return text.key;
            }
        }
        return {};
    }

private:
    struct Filled {
        QString key;
        QRegularExpression old;
        std::optional<QRegularExpression> current;
    };
    QHash<QString, QString> whole_;
    std::vector<Filled> filled_;
};

// Every text the page shows: labels, buttons, field hints, tab and list items, window titles.
// The fields the user can type into, by name, for checking that what was typed stays. An item
// view's editor is left out: what is typed there goes to the view's model as it is typed.
std::vector<QLineEdit*> typableFields(const QWidget& page)
{
    std::vector<QLineEdit*> fields;
    QSet<QString> names;
    QSet<QString> repeated;
    for (QLineEdit* field : page.findChildren<QLineEdit*>()) {
        const QString name = field->objectName();
        if (!name.isEmpty() && names.contains(name)) {
            repeated.insert(name);
        }
        names.insert(name);
    }
    for (QLineEdit* field : page.findChildren<QLineEdit*>()) {
        const QString name = field->objectName();
        const bool itemEditor = field->parentWidget() != nullptr
            && qobject_cast<QAbstractItemView*>(field->parentWidget()->parentWidget()) != nullptr;
        if (!name.isEmpty() && !repeated.contains(name) && !itemEditor && field->isVisibleTo(&page)
            && field->isEnabled() && !field->isReadOnly() && field->text().isEmpty()) {
            fields.push_back(field);
        }
    }
    return fields;
}

struct RouteCase {
    QString name;
    RouteArguments arguments;
    std::optional<HomeTab> tab;

    [[nodiscard]] std::string label() const
    {
        return tab ? "tab " + std::to_string(indexOf(*tab)) : name.toStdString();
    }
};

// The pricing fixtures' ladders and indices, and the shipped files for everything else (the help
// topics, the legal texts).
class FixtureThenShippedAssets : public AssetBundle {
public:
    [[nodiscard]] std::string loadString(const std::string& key) const override
    {
        try {
            return fixtures_.loadString(key);
        } catch (const AssetError&) {
            return shipped_.loadString(key);
        }
    }

private:
    DirectoryAssetBundle fixtures_{FERROLIN_FIXTURES_DIR "/pricing"};
    QtResourceAssetBundle shipped_;
};

const PricingEntity kSubscription{.id = "com.acme|subscription|6450002",
                                  .name = "Pro Monthly",
                                  .type = EntityType::subscription,
                                  .platform = StorePlatform::apple,
                                  .storeProductId = "pro.monthly",
                                  .storeResourceId = "6450002",
                                  .connectionId = "c1",
                                  .connectionLabel = "Acme"};

PricingEntity appPrice()
{
    PricingEntity price;
    price.id = "com.example.notes|app_price|Notes";
    price.name = "Notes";
    price.type = EntityType::appPrice;
    price.platform = StorePlatform::google;
    price.isFreeApp = false;
    return price;
}

// Every route of the application and every home tab, each with the arguments it needs, over a
// workspace with an account, a catalogue, a strategy and a watched competitor.
class LanguageSwitchRoutes : public test::PricingScopeTest {
protected:
    void SetUp() override
    {
        AppTheme::instance().setMode(ThemeMode::light);
        AppOverlayAnswers::reset();
        AppScope::Overrides given = overrides();
        settingsServices_.give(given);
        // One database for the settings tab and the catalogue.
        given.database = database;
        given.secureStore = std::make_shared<InMemorySecureTokenStore>();
        given.assets = std::make_shared<FixtureThenShippedAssets>();
        auto remote = test::offlineRemoteConfig();
        given.remoteConfigService = remote;
        scope_ = std::make_unique<AppScope>(std::move(given));
        seed();
    }

    void TearDown() override
    {
        navigator_.reset();
        AppOverlayAnswers::reset();
        AppTheme::instance().setMode(ThemeMode::light);
    }

    void seed()
    {
        database->upsertConnection({.id = "g1",
                                    .platform = StorePlatform::google,
                                    .label = "Play",
                                    .createdAt = DateTime::utc(2025, 1, 1),
                                    .connected = true,
                                    .accountIdentifier = std::nullopt,
                                    .isPrimary = true});
        PricingEntity monthly;
        monthly.id = "com.example.notes|subscription|monthly";
        monthly.name = "monthly";
        monthly.type = EntityType::subscription;
        monthly.platform = StorePlatform::google;
        monthly.basePlanId = "p1m-auto";
        google->fetchResult = {.entities = {monthly, appPrice()}, .errors = {}};
        database->cachePricingEntities({kSubscription}, StorePlatform::apple);
        apple->currentPrices = {StorePrice{.territoryCode = "USA", .currencyCode = "USD", .amount = 1.99},
                                StorePrice{.territoryCode = "FRA", .currencyCode = "EUR", .amount = 2.49}};
        database->upsertCompetitorWatchItem({.id = "w1",
                                             .externalAppId = "123",
                                             .displayName = "Weather Pro",
                                             .countryCodes = {"GB"},
                                             .createdAt = DateTime::utc(2026, 3, 1)});
        QCoro::waitFor(
            scope_->customStrategiesProvider().upsert(CustomStrategy{.id = "s1",
                                                                     .name = "Southern markets",
                                                                     .factors = {{"BRA", 0.6}, {"MEX", 0.7}},
                                                                     .createdAt = DateTime::utc(2026, 1, 1),
                                                                     .updatedAt = DateTime::utc(2026, 1, 1)}));
        scope_->selectedPlatformProvider().set(StorePlatform::google);
        (void)scope_->connectionsProvider();
        (void)scope_->appCatalogProvider();
        settle();
        (void)QCoro::waitFor(scope_->pricingEntitiesProvider().refresh(StorePlatform::google));
        settle();
    }

    static void settle()
    {
        for (int turn = 0; turn < 12; ++turn) {
            QApplication::processEvents();
            test::runOneTurn();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The page as the application opens it: a route pushed above a root page, a tab as the root.
    QWidget& open(const RouteCase& route, int width)
    {
        navigator_ = std::make_unique<Navigator>();
        context_ = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope_,
                                                                 .localization = texts_.localization(),
                                                                 .notifications = notifications_,
                                                                 .navigator = *navigator_,
                                                                 .routes = Routes::application()});
        navigator_->resize(width, 900);
        if (route.tab) {
            navigator_->setRoot(Routes::application().buildTab(*route.tab, *context_));
            navigator_->show();
        } else {
            navigator_->setRoot(new QWidget);
            navigator_->show();
            showRoute(navigator_.get(), *context_, route.name, route.arguments);
        }
        settle();
        return *navigator_->currentPage();
    }

    static std::vector<RouteCase> everyRoute()
    {
        std::vector<RouteCase> cases{
            {.name = kHomeRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kOnboardingRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kConnectionsRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kPricePreviewRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kPriceStrategiesRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kStrategyEditorRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kStrategyEditorRoute,
             .arguments = {{kStrategyIdArgument, QStringLiteral("s1")}},
             .tab = std::nullopt},
            {.name = kCompetitorAnalysisRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kCompetitorWatchlistRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kCompetitorWatchDetailRoute,
             .arguments = {{kCompetitorWatchIdArgument, QStringLiteral("w1")}},
             .tab = std::nullopt},
            {.name = kPricingEditorRoute,
             .arguments = {{QStringLiteral("entityId"), QString::fromStdString(kSubscription.id)}},
             .tab = std::nullopt},
            {.name = kHelpRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kContactRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kPrivacyRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kTermsRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kLanguageRoute, .arguments = {}, .tab = std::nullopt},
            {.name = kAppDetailRoute,
             .arguments = {{QStringLiteral("catalogKey"), QStringLiteral("com.example.notes")}},
             .tab = std::nullopt},
            {.name = kAppPriceDetailRoute,
             .arguments = {{QStringLiteral("entity"), QVariant::fromValue(appPrice())}},
             .tab = std::nullopt},
        };
        for (const HomeTab tab : kHomeTabs) {
            cases.push_back({.name = {}, .arguments = {}, .tab = tab});
        }
        return cases;
    }

    test::SettingsServices settingsServices_;
    test::ShippedTexts texts_;
    ManualSleeper sleeper_;
    NotificationService notifications_{sleeper_};
    std::unique_ptr<AppScope> scope_;
    std::unique_ptr<Navigator> navigator_;
    std::unique_ptr<ScreenContext> context_;
};

// Pages built before a language switch kept the words they were built with until the application
// started again; what the user typed into them stays through the redraw.
TEST_F(LanguageSwitchRoutes, EveryRouteAndTabRedrawsInTheNewLanguage)
{
    const QString english = Localization::fallbackLocale();
    const QString german = QStringLiteral("de-DE");
    const QString arabic = QStringLiteral("ar-SA");
    const StaleTexts englishInGerman(english, german);
    const StaleTexts germanInArabic(german, arabic);
    ASSERT_GT(englishInGerman.size(), 100);
    const std::vector<RouteCase> routes = everyRoute();
    ASSERT_EQ(routes.size(), Routes::application().routes().size() + 1 + std::size(kHomeTabs));
    const auto check = [&](const RouteCase& route) {
        SCOPED_TRACE(route.label());
        QWidget& page = open(route, 1000);
        const QPointer<QWidget> alive(&page);
        // The page shows English words before the switch: the check below has something to find.
        const QStringList before = test::shownTexts(page);
        EXPECT_TRUE(std::any_of(before.begin(), before.end(), [&englishInGerman](const QString& text) {
            return !englishInGerman.keyOf(text).isEmpty();
        }));
        QStringList typed;
        for (QLineEdit* field : typableFields(page)) {
            typed << field->objectName();
            QTest::keyClicks(field, QStringLiteral("42"));
        }
        settle();

        for (const auto& [to, stale] : {std::pair{german, &englishInGerman}, std::pair{arabic, &germanInArabic}}) {
            SCOPED_TRACE(to.toStdString());
            ASSERT_TRUE(texts_.setLocale(to));
            settle();
            ASSERT_FALSE(alive.isNull());
            for (const QString& text : test::shownTexts(page)) {
                const QString key = stale->keyOf(text);
                EXPECT_TRUE(key.isEmpty()) << key.toStdString() << ": " << text.toStdString();
            }
            for (const QString& name : typed) {
                const auto* now = page.findChild<QLineEdit*>(name);
                ASSERT_NE(now, nullptr) << name.toStdString();
                EXPECT_EQ(now->text(), QStringLiteral("42")) << name.toStdString();
            }
        }
    };
    for (const RouteCase& route : routes) {
        check(route);
        ASSERT_TRUE(texts_.setLocale(english));
        navigator_.reset();
        settle();
    }
}

// A few pages after a switch, to look at: German and Arabic, both widths, both themes.
TEST_F(LanguageSwitchRoutes, ScreenshotsAfterASwitch)
{
    const std::vector<std::pair<RouteCase, QString>> pages{
        {{.name = kStrategyEditorRoute, .arguments = {{kStrategyIdArgument, QStringLiteral("s1")}}, .tab = {}},
         QStringLiteral("strategy_editor")},
        {{.name = kConnectionsRoute, .arguments = {}, .tab = {}}, QStringLiteral("connections")},
        {{.name = kPricingEditorRoute,
          .arguments = {{QStringLiteral("entityId"), QString::fromStdString(kSubscription.id)}},
          .tab = {}},
         QStringLiteral("pricing_editor")},
    };
    const test::ScopedTheme theme;
    for (const auto& [route, name] : pages) {
        for (const QString& locale : {QStringLiteral("de-DE"), QStringLiteral("ar-SA")}) {
            for (const int width : {500, 1300}) {
                for (const test::ThemeCase& mode : test::kScreenshotThemes) {
                    SCOPED_TRACE(name.toStdString() + " " + locale.toStdString());
                    test::applyThemeMode(mode.mode);
                    (void)open(route, width);
                    ASSERT_TRUE(texts_.setLocale(locale));
                    settle();
                    EXPECT_TRUE(navigator_->grab().save(
                        test::screenshotDirectory().filePath(QStringLiteral("%1_after_switch-%2_%3_%4.png")
                                                                 .arg(name, locale)
                                                                 .arg(width)
                                                                 .arg(QLatin1String(mode.name)))));
                    ASSERT_TRUE(texts_.setLocale(Localization::fallbackLocale()));
                    navigator_.reset();
                    settle();
                }
            }
        }
    }
}

}  // namespace
}  // namespace ferrolin
