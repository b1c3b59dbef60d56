/*
 * Checks, with GoogleTest over Qt widgets, that the window's tray of toasts and
 * background-operation cards never covers the controls of the onboarding, the connection form or
 * the bulk pricing workspace, and never shrinks their views. The fixture builds an AppScope over
 * fakes and a seeded catalogue, attaches a BackgroundOperationsOverlay to the Navigator, and opens
 * each page either as the navigator's root or as a route pushed onto it. Each test starts
 * operations through the ProgressService and toasts through the NotificationService, pumps the
 * event loop with settle, then compares rectangles in the navigator's coordinates. Between window
 * sizes, clearTray empties the tray so the next size starts from nothing.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/manual_sleeper.h"
#include "models/bulk_pricing_preview.h"
#include "services/progress_service.h"
#include "state/bulk_pricing/bulk_pricing_catalogue.h"
#include "state/bulk_pricing/bulk_pricing_screen_controller.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_test_support.h"
#include "support/offline_pricing.h"
#include "ui/bulk_pricing/bulk_pricing_screen.h"
#include "ui/bulk_pricing/sections/preview_panel.h"
#include "ui/connections/connections_screen.h"
#include "ui/design_system/accessibility_settings.h"
#include "ui/design_system/app_bottom_tray.h"
#include "ui/design_system/app_control_area.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/async_view.h"
#include "ui/design_system/background_operations_overlay.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/home_shell/home_shell.h"
#include "ui/notification_service.h"
#include "ui/onboarding/onboarding_screen.h"
#include "ui/onboarding/pages/connection_page.h"
#include "ui/onboarding/pages/onboarding_intro_page.h"
#include "ui/onboarding/widgets/onboarding_pager.h"
#include "ui/screen_context.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// Places the widget's size at its top-left corner mapped into the window, so a widget at any depth
// can be compared with the tray parts; mapTo needs window to be one of widget's ancestors.
QRect rectIn(const QWidget& window, const QWidget& widget)
{
    return {widget.mapTo(&window, QPoint(0, 0)), widget.size()};
}

// The pages that sit outside the workspace's sticky bars (the onboarding, the connection form)
// and the bulk workspace, each as the root or a route of a shown page stack with the window's
// tray of toasts and operation cards, over a scope of fakes and the seeded bulk catalogue.
class TrayOverPages : public test::PricingScopeTest {
protected:
    struct Size {
        int width;
        int height;
    };
    // The narrow, medium and wide windows that three of the tests loop over, reusing one navigator
    // and one scope for every size.
    static constexpr Size kSizes[] = {{500, 800}, {1000, 720}, {1400, 900}};

    void SetUp() override
    {
        // The catalogue is written to the fixture's database before the AppScope that is built
        // over it exists.
        test::BulkPricingCatalogue::seed(*database);
        // Starts from the fixture's overrides and swaps in the in-memory secure store kept as a
        // member and an offline remote configuration, so the scope reads both from test doubles.
        AppScope::Overrides given = overrides();
        given.secureStore = secureStore;
        given.remoteConfigService = test::offlineRemoteConfig();
        scope = std::make_unique<AppScope>(std::move(given));
        // Built after scope and navigator because it holds references to both; as a later member
        // it is also destroyed before them.
        context = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope,
                                                                .localization = texts.localization(),
                                                                .notifications = notifications,
                                                                .navigator = *navigator,
                                                                .routes = Routes::application()});
        // Owned by the window, as the application's is.
        new BackgroundOperationsOverlay(navigator.get(), scope->progressServiceProvider(), texts.localization());
        // A process-wide switch, which is why TearDown turns it off again for the tests that
        // follow.
        AccessibilitySettings::setReduceMotion(true);
    }

    void TearDown() override
    {
        // Destroys the window, with the pages and overlay it owns, while the scope and
        // notification service they refer to are still alive; settle then runs the deletions this
        // posts.
        navigator.reset();
        settle();
        AccessibilitySettings::setReduceMotion(false);
    }

    static void settle()
    {
        // A fixed twenty rounds, not a wait for idleness: each round delivers posted events, runs
        // deferred deletions and one turn of the test's task loop, so chains where one step
        // schedules the next (a layout, a coroutine resume, a deleteLater) reach their end.
        for (int turn = 0; turn < 20; ++turn) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            test::runOneTurn();
        }
    }

    void show(QWidget* root, Size size)
    {
        // Resizing before show means the first layout already happens at the target size.
        navigator->setRoot(root);
        navigator->resize(size.width, size.height);
        navigator->show();
        settle();
    }

    // Two operations running in the background: a bulk apply counting its products and a read of
    // the price points.
    void runTwoOperations()
    {
        ProgressService& progress = scope->progressServiceProvider();
        // Both operations are marked background, at 40 of 170 and 12 of 175 steps, each with a
        // step description, so each card shows partial progress and a line of text.
        progress.startOperation("bulk_price_update_1", "Bulk update", {.totalSteps = 170, .isForeground = false});
        progress.updateProgress("bulk_price_update_1", 40, {.currentStepDescription = "Habits Pro"});
        progress.startOperation("price_points_read", "Reading price points",
                                {.totalSteps = 175, .isForeground = false});
        progress.updateProgress("price_points_read", 12, {.currentStepDescription = "Japan"});
        settle();
    }

    void clearTray()
    {
        ProgressService& progress = scope->progressServiceProvider();
        // Ends every operation the service still knows, whichever test started it.
        for (const ProgressState& state : progress.operations()) {
            progress.removeOperation(state.id);
        }
        // The notification service was built on this sleeper, so a minute of manual time ends any
        // wait it started; settle then lets the tray react.
        sleeper.advance(std::chrono::minutes(1));
        settle();
    }

    [[nodiscard]] std::vector<QRect> trayParts() const
    {
        // The count returned is what the tests assert. Two operations plus one toast give 2, the
        // operations column and the toast; one operation with no toast gives 1.
        std::vector<QRect> parts;
        // Only the first child with this object name is taken, and only while it is visible.
        if (const auto* column = navigator->findChild<QWidget*>(QStringLiteral("backgroundOperations"));
            column != nullptr && column->isVisible()) {
            // geometry() is read as is, in the coordinates of the part's parent widget.
            parts.push_back(column->geometry());
        }
        for (const AppToast* toast : navigator->findChildren<AppToast*>()) {
            if (toast->isVisible()) {
                parts.push_back(toast->geometry());
            }
        }
        return parts;
    }

    void expectClear(const QWidget& control) const
    {
        // An ASSERT in this helper returns only from the helper, so the calling test keeps running
        // after a hidden control.
        ASSERT_TRUE(control.isVisible());
        const QRect rect = rectIn(*navigator, control);
        for (const QRect& part : trayParts()) {
            // The message gives both vertical spans, top plus height, so an overlap can be read
            // straight from the log.
            EXPECT_FALSE(rect.intersects(part))
                << control.objectName().toStdString() << " at " << rect.y() << "+" << rect.height()
                << " under the tray part at " << part.y() << "+" << part.height();
        }
    }

    void save(const QString& name, Size size, const test::ThemeCase& theme) const
    {
        // For example, name connections_with_cards at width 1000 gives
        // connections_with_cards_1000_ followed by the theme's name and .png.
        EXPECT_TRUE(navigator->grab().save(test::screenshotDirectory().filePath(
            QStringLiteral("%1_%2_%3.png").arg(name, QString::number(size.width), QString::fromLatin1(theme.name)))));
    }

    OnboardingScreen* openOnboarding(Size size)
    {
        // A storeFlag task that returns at once and a showHome that does nothing, so completing
        // the onboarding changes no state.
        OnboardingCompletion completion{.storeFlag = []() -> QCoro::Task<> { co_return; }, .showHome = [] {}};
        auto* screen = new OnboardingScreen(*context, std::move(completion));
        show(screen, size);
        // Brings any running page transition to its end so that sizes read afterwards are final.
        screen->finishTransitions();
        settle();
        return screen;
    }

    ConnectionsScreen* openConnections(Size size)
    {
        // A bare widget becomes the root, so the connections screen sits on the stack as a pushed
        // route rather than as the root.
        show(new QWidget, size);
        auto* screen = new ConnectionsScreen(*context, 0, false);
        // The task returned by push is held in pushed until the test resets it at the end of each
        // size; emplace replaces any task still held.
        pushed.emplace(navigator->push(screen));
        settle();
        return screen;
    }

    // The workspace once its catalogue shows.
    BulkPricingScreen* openBulk(Size size)
    {
        auto* screen = new BulkPricingScreen(*context);
        // The workspace is wrapped in a WorkflowScreen before it becomes the root.
        show(new WorkflowScreen(texts.localization(), screen), size);
        // Waits at most ten settle calls, two hundred turns in all, for the catalogue to load.
        // EXPECT rather than ASSERT lets the test go on and report its later checks too.
        for (int round = 0; round < 10 && screen->view()->phase() != AsyncView::Phase::content; ++round) {
            settle();
        }
        EXPECT_EQ(screen->view()->phase(), AsyncView::Phase::content);
        return screen;
    }

    std::shared_ptr<InMemorySecureTokenStore> secureStore = std::make_shared<InMemorySecureTokenStore>();
    std::unique_ptr<AppScope> scope;
    test::ShippedTexts texts;
    ManualSleeper sleeper;
    // Declared after sleeper, so the sleeper it is given already exists when it is constructed.
    NotificationService notifications{sleeper};
    // The navigator is the window itself: tray parts, screenshots and all mapped rectangles refer
    // to it.
    std::unique_ptr<Navigator> navigator = std::make_unique<Navigator>();
    std::unique_ptr<ScreenContext> context;
    std::optional<QCoro::Task<QVariant>> pushed;
};

// The onboarding has no sticky bar: the tray stands above its main button on every step.
TEST_F(TrayOverPages, TheOnboardingsMainButtonStaysClearAndItsPagesKeepTheirSize)
{
    for (const Size size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        OnboardingScreen* screen = openOnboarding(size);
        // Taken before any card or toast exists, so a pager squeezed by the tray shows up as a
        // size mismatch.
        const QSize pager = screen->pager().size();
        runTwoOperations();
        notifications.showSuccess(screen, texts.localization().tr(LocalizationKeys::onboardingConnected));
        settle();
        ASSERT_EQ(trayParts().size(), 2U);
        EXPECT_EQ(screen->pager().size(), pager);
        // Checks the next button on each of the three intro pages, then advances; after the third
        // advance the connection page is current.
        for (int page = 0; page < 3; ++page) {
            SCOPED_TRACE(page);
            expectClear(*screen->introPage(page).nextButton());
            screen->nextPage();
            screen->finishTransitions();
            settle();
        }
        expectClear(*screen->connectionPage().getStartedButton());
        // Empties the tray so the next size starts without cards or toasts; the next
        // openOnboarding replaces this screen as root.
        clearTray();
    }
}

// The connection form scrolls: its "Test and save" button, pressed at the end of the form, stays
// above the notice the press brings, and above the cards; the form's view keeps its height.
TEST_F(TrayOverPages, TheConnectionFormsTestAndSaveStaysClearOfItsNotice)
{
    for (const Size size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        ConnectionsScreen* screen = openConnections(size);
        auto* page = screen->findChild<AppPageScaffold*>();
        ASSERT_NE(page, nullptr);
        // The viewport size before the cards appear, the baseline for both later size checks.
        const QSize view = page->scrollArea()->viewport()->size();
        auto* save = screen->findChild<QPushButton*>(QStringLiteral("connections-test-and-save"));
        ASSERT_NE(save, nullptr);
        runTwoOperations();
        EXPECT_EQ(page->scrollArea()->viewport()->size(), view);

        QScrollBar* scroll = page->scrollArea()->verticalScrollBar();
        // Scrolls to the end of the form, where the button sits.
        scroll->setValue(scroll->maximum());
        settle();
        expectClear(*save);
        // Pressed with nothing filled in, the form answers with a toast.
        QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
        settle();
        // Two parts: the operations column and the toast the press produced.
        ASSERT_EQ(trayParts().size(), 2U);
        expectClear(*save);
        EXPECT_EQ(page->scrollArea()->viewport()->size(), view);
        clearTray();
        // Drops the task of this push before the next size pushes a new screen.
        pushed.reset();
    }
}

// The bulk workspace keeps its whole height with two operations and a toast: its view does not
// shrink, its preview button under the view stays free, and the view's end scrolls above the tray.
TEST_F(TrayOverPages, TheBulkWorkspaceKeepsItsHeightAndItsPreviewButton)
{
    for (const Size size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        BulkPricingScreen* screen = openBulk(size);
        // The viewport's rectangle before the tray fills, as the baseline for the "shrank" check.
        const QRect view = rectIn(*navigator, *screen->scrollArea()->viewport());
        runTwoOperations();
        notifications.showSuccess(screen, texts.localization().tr(LocalizationKeys::onboardingConnected));
        settle();
        ASSERT_EQ(trayParts().size(), 2U);
        EXPECT_EQ(rectIn(*navigator, *screen->scrollArea()->viewport()), view) << "the workspace shrank";
        expectClear(*screen->previewButton());
        for (const QRect& part : trayParts()) {
            // Every tray part ends at or above the viewport's bottom edge, so the tray floats over
            // the view rather than below it.
            EXPECT_LE(part.bottom(), view.bottom());
        }
        QScrollBar* scroll = screen->scrollArea()->verticalScrollBar();
        scroll->setValue(scroll->maximum());
        settle();
        const QWidget* content = screen->scrollArea()->widget();
        // The content's bottom edge in the navigator's coordinates, less the padding the tray
        // reserves for this scroll area. A bottom edge at 900 with padding 120 gives 780, which
        // must lie above the top of every tray part.
        const int lastLine = content->mapTo(navigator.get(), QPoint(0, content->height())).y()
            - AppBottomTray::find(navigator.get())->paddingOf(screen->scrollArea());
        for (const QRect& part : trayParts()) {
            EXPECT_LT(lastLine, part.top());
        }
        clearTray();
    }
}

// The card of the price points' read, which comes as an App Store account is saved, leaves the
// Google Play form's fields and its "Test and save" free, the button scrolled into sight as the
// user does to press it.
TEST_F(TrayOverPages, TheLadderCardLeavesTheGoogleFormFree)
{
    // Puts the theme back when the test ends, since each loop changes it.
    const test::ScopedTheme restore;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const Size size : {Size{500, 800}, Size{1000, 720}, Size{1400, 800}}) {
            SCOPED_TRACE(std::string(theme.name) + " " + std::to_string(size.width));
            ConnectionsScreen* screen = openConnections(size);
            // Tab 1 is the second connection form.
            screen->selectTab(1);
            settle();
            auto* testAndSave = screen->findChild<QPushButton*>(QStringLiteral("connections-test-and-save"));
            ASSERT_NE(testAndSave, nullptr);
            // Scrolls only as far as the button needs, the way a user reaches it.
            screen->findChild<AppPageScaffold*>()->scrollArea()->ensureWidgetVisible(testAndSave);
            ProgressService& progress = scope->progressServiceProvider();
            progress.startOperation(
                "price_points_read",
                texts.localization().trKey(QStringLiteral("price_points.operation.title")).toStdString(),
                {.totalSteps = 175, .isForeground = false});
            progress.updateProgress("price_points_read", 12, {.currentStepDescription = "Japan"});
            settle();
            // Only the operations column, since no toast was raised.
            ASSERT_EQ(trayParts().size(), 1U);
            expectClear(*testAndSave);
            std::vector<const QWidget*> tray{navigator->findChild<QWidget*>(QStringLiteral("backgroundOperations"))};
            for (const AppControlArea& control : shownControls(*navigator, *navigator, tray)) {
                // trayParts().front() is the column, the single part asserted above.
                EXPECT_FALSE(control.rect.intersects(trayParts().front())) << controlName(control).toStdString();
            }
            save(QStringLiteral("connections_google_ladder_card"), size, theme);
            clearTray();
            pushed.reset();
        }
    }
}

// A bulk preview of a product whose prices change in a few territories, and one that failed.
std::shared_ptr<BulkPricingPreview> previewOfTwoProducts()
{
    // Five euro territories whose price rises from 4.99 to 5.99, with a requested US base price of
    // 9.5 against a used one of 9.99.
    BulkPricingPreviewItem changed;
    changed.draft = {.rowNumber = 2, .productName = "100 Coach Tokens", .productId = "coach.tokens"};
    changed.entity = PricingEntity{.id = "app|subscription|tokens",
                                   .name = "100 Coach Tokens",
                                   .type = EntityType::subscription,
                                   .platform = StorePlatform::apple,
                                   .connectionId = "c-zeta"};
    for (const char* iso3 : {"FRA", "DEU", "ITA", "ESP", "NLD"}) {
        TerritoryPricing row{.iso3Code = iso3, .currencyCode = "EUR"};
        row.oldPricePoint = ApplePricePoint{.id = "o", .customerPrice = 4.99};
        row.newPricePoint = ApplePricePoint{.id = "n", .customerPrice = 5.99};
        changed.rows.push_back(row);
    }
    changed.requestedUsBasePrice = 9.5;
    changed.usedUsBasePrice = 9.99;
    BulkPricingPreviewItem failed;
    // A second item at row 4 with error status and a message, and no rows, so the preview holds
    // one changed and one failed product.
    failed.draft = {.rowNumber = 4, .productId = "missing.product"};
    failed.status = BulkPricingPreviewStatus::error;
    failed.message = "Product not found";
    return std::make_shared<BulkPricingPreview>(BulkPricingPreview{.items = {changed, failed}});
}

// Scrolled to its end, a page shows every control and every part to read clear of the tray: at a
// phone's, a laptop's and a wide screen's width, read from the left and from the right, with the
// cards of a bulk apply and of the price points' read and a toast.
TEST_F(TrayOverPages, ScrolledToTheEndNoCardOrToastCoversAControlOrAWarning)
{
    const test::ScopedTheme restore;
    struct Reading {
        const char* locale;
        test::ThemeCase theme;
    };
    // Two locales in two themes; ar-SA lays the pages out right to left, so controls mirrored to
    // the other side are checked too.
    for (const Reading& reading :
         {Reading{"en-US", test::kScreenshotThemes[0]}, Reading{"en-US", test::kScreenshotThemes[1]},
          Reading{"ar-SA", test::kScreenshotThemes[0]}, Reading{"ar-SA", test::kScreenshotThemes[1]}}) {
        const char* locale = reading.locale;
        const test::ThemeCase& theme = reading.theme;
        // ASSERT, since a locale that fails to load would make every later check in the same
        // language anyway.
        ASSERT_TRUE(texts.setLocale(QString::fromLatin1(locale)));
        test::applyThemeMode(theme.mode);
        for (const Size size : {Size{400, 800}, Size{1300, 900}, Size{2560, 1440}}) {
            SCOPED_TRACE(testing::Message() << locale << " " << size.width << " " << theme.name);
            // Scrolls the given view to its end, collects the visible column and toasts, checks
            // every shown control against every tray part, then saves a screenshot. An ASSERT
            // inside leaves only the lambda.
            const auto expectNothingCovered = [&, this](QScrollArea& view, const char* page) {
                SCOPED_TRACE(page);
                view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
                settle();
                ASSERT_FALSE(trayParts().empty());
                std::vector<const QWidget*> tray;
                for (QWidget* part : navigator->findChildren<QWidget*>()) {
                    if (part->isVisible()
                        && (part->objectName() == QStringLiteral("backgroundOperations")
                            || qobject_cast<AppToast*>(part))) {
                        tray.push_back(part);
                    }
                }
                for (const AppControlArea& control : shownControls(*navigator, *navigator, tray)) {
                    for (const QRect& part : trayParts()) {
                        EXPECT_FALSE(control.rect.intersects(part)) << controlName(control).toStdString();
                    }
                }
                save(QStringLiteral("%1_cards_at_end_%2").arg(QString::fromLatin1(page), QString::fromLatin1(locale)),
                     size, theme);
            };

            BulkPricingScreen* bulk = openBulk(size);
            // The preview and the two warnings make the preview panel and warning text part of the
            // page, so they are checked against the tray too.
            bulk->controller().setPreview(previewOfTwoProducts());
            bulk->controller().setWarnings({"Row 4: the product missing.product was not found.",
                                            "Row 9: the US base price of Notes Plus is not a number."});
            runTwoOperations();
            notifications.showSuccess(bulk, texts.localization().tr(LocalizationKeys::onboardingConnected));
            settle();
            ASSERT_TRUE(bulk->previewPanel()->isVisible());
            expectNothingCovered(*bulk->scrollArea(), "bulk_pricing");
            clearTray();

            ConnectionsScreen* connections = openConnections(size);
            // No settle here: runTwoOperations settles once the cards exist.
            connections->selectTab(1);
            runTwoOperations();
            expectNothingCovered(*connections->findChild<AppPageScaffold*>()->scrollArea(), "connections_google");
            clearTray();
            pushed.reset();
        }
    }
    // Returns the locale to en-US, since the loop leaves it at ar-SA.
    ASSERT_TRUE(texts.setLocale(QStringLiteral("en-US")));
}

// Captures screenshots only, with no layout assertions beyond the success of each save.
TEST_F(TrayOverPages, Screenshots)
{
    // Restores the theme after the loop changes it.
    test::ScopedTheme restore;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        for (const Size size : {Size{500, 800}, Size{1000, 720}, Size{1400, 800}}) {
            SCOPED_TRACE(std::string(theme.name) + " " + std::to_string(size.width));
            test::applyThemeMode(theme.mode);
            OnboardingScreen* onboarding = openOnboarding(size);
            notifications.showSuccess(onboarding, texts.localization().tr(LocalizationKeys::onboardingConnected));
            settle();
            save(QStringLiteral("onboarding_with_toast"), size, theme);
            // Three advances, each with its transition finished, reach the connection page before
            // a single settle.
            for (int page = 0; page < 3; ++page) {
                onboarding->nextPage();
                onboarding->finishTransitions();
            }
            settle();
            save(QStringLiteral("onboarding_connection_with_toast"), size, theme);
            // No operation is running here, so this only ends the toast's wait on the sleeper
            // before the next page opens.
            clearTray();

            ConnectionsScreen* connections = openConnections(size);
            runTwoOperations();
            QScrollBar* scroll = connections->findChild<AppPageScaffold*>()->scrollArea()->verticalScrollBar();
            scroll->setValue(scroll->maximum());
            settle();
            save(QStringLiteral("connections_with_cards"), size, theme);
            clearTray();
            pushed.reset();

            // Becoming the new root replaces the connections stack; its push task was already
            // dropped above.
            BulkPricingScreen* bulk = openBulk(size);
            runTwoOperations();
            notifications.showSuccess(bulk, texts.localization().tr(LocalizationKeys::onboardingConnected));
            settle();
            save(QStringLiteral("bulk_pricing_with_cards"), size, theme);
            clearTray();
        }
    }
}

}  // namespace
}  // namespace ferrolin
