/*
 * Tests OnboardingScreen and its demo widgets. The fixture builds an AppScope over fakes (an
 * in-memory secure store, a recording logger, offline remote config and a fixed clock) and a
 * ScreenContext on top of it, then opens the screen as the navigator's root. A completion callback
 * writes a flag into `flags`, and another counts how often home is shown. Page tests move with
 * pressNext or nextPage plus finishTransitions, then call settle, which pumps both Qt events and
 * the test task runner. Other tests build demos directly, freeze them at timeline points or watch
 * them play in the active window, compare rendered images, and write screenshots for each theme,
 * width and locale.
 */
#include "ui/onboarding/onboarding_screen.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/manual_sleeper.h"
#include "fakes/recording_error_logger.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "logic/onboarding/onboarding_timelines.h"
#include "state/connections_controller.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_test_support.h"
#include "support/offline_pricing.h"
#include "ui/connections/connections_screen.h"
#include "ui/design_system/accessibility_settings.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/notification_service.h"
#include "ui/onboarding/pages/connection_page.h"
#include "ui/onboarding/pages/onboarding_intro_page.h"
#include "ui/onboarding/widgets/bulk_pricing_demo.h"
#include "ui/onboarding/widgets/history_chart_painter.h"
#include "ui/onboarding/widgets/onboarding_pager.h"
#include "ui/onboarding/widgets/onboarding_step_header.h"
#include "ui/onboarding/widgets/platform_card.h"
#include "ui/onboarding/widgets/price_history_analysis_demo.h"
#include "ui/onboarding/widgets/pricing_automation_demo.h"
#include "ui/screen_context.h"
#include "utils/localization.h"

namespace ferrolin::onboarding_test {
namespace {

// The key the completion callback sets in `flags`; the completion test reads the same key back.
constexpr const char* kFlagKey = "has_completed_onboarding";

// The onboarding screen as the root of a shown page stack over a scope of fakes; the flag goes to
// its own store and "/home" is counted.
class OnboardingScreen : public test::PricingScopeTest {
protected:
    // Extends the base fixture's overrides with this fixture's fakes. Because reset calls SetUp
    // again, the scope and context can be rebuilt in the middle of a test.
    void SetUp() override
    {
        test::applyThemeMode(ThemeMode::light);
        AppScope::Overrides given = overrides();
        given.secureStore = secureStore;
        given.errorLogger = recorder;
        given.remoteConfigService = test::offlineRemoteConfig();
        // A fixed clock keeps any date the screen reads the same on every run.
        given.clock = std::make_shared<FixedClock>(DateTime::utc(2026, 3, 4, 5, 6, 7));
        // The scope is built before the context, because the context holds a reference to it.
        scope = std::make_unique<AppScope>(std::move(given));
        context = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope,
                                                                .localization = texts.localization(),
                                                                .notifications = notifications,
                                                                .navigator = navigator,
                                                                .routes = Routes::application()});
    }

    // Reduce motion is a process-wide setting, so it is cleared to keep later tests animating.
    void TearDown() override { AccessibilitySettings::setReduceMotion(false); }

    // A fresh scope over an empty database, once the screen over the old one is gone.
    void reset()
    {
        // Replacing the root releases the screen; flushing deferred deletions means a screen
        // released with deleteLater is destroyed before the scope it reads from is replaced.
        navigator.setRoot(new QWidget);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        screen = nullptr;
        // A fresh, empty database takes the old one's place before SetUp builds the new scope.
        database = std::make_shared<FlakyLocalDatabase>();
        flags.clear();
        recorder = std::make_shared<RecordingErrorLogger>();
        homeShown = 0;
        // The secure store is not replaced here, so it carries over into the rebuilt scope.
        SetUp();
    }

    ferrolin::OnboardingScreen& open(int width = 900, int height = 760)
    {
        // The lambdas capture the fixture, which also owns `flags` and `homeShown`, so both
        // outlive the screen that calls them.
        OnboardingCompletion completion{.storeFlag = [this]() -> QCoro::Task<> { return storeFlag(&flags); },
                                        .showHome = [this] { ++homeShown; }};
        screen = new ferrolin::OnboardingScreen(*context, std::move(completion));
        // The navigator takes the screen as its root and owns it; `screen` only points at it.
        navigator.setRoot(screen);
        navigator.resize(width, height);
        navigator.show();
        // Settling lets the screen's first loads finish before the test inspects it.
        settle();
        return *screen;
    }

    static QCoro::Task<> storeFlag(InMemoryKeyValueStore* store)
    {
        store->setBool(kFlagKey, true);
        co_return;
    }

    static void settle()
    {
        // A fixed twelve turns, each pumping Qt events and then one turn of the task runner, so
        // that continuations which post further events get their turns too.
        for (int turn = 0; turn < 12; ++turn) {
            QApplication::processEvents();
            test::runOneTurn();
        }
    }

    // Presses the page's main button and lets the slide end.
    void pressNext()
    {
        // The index is read before the click, because the click starts a slide to the next page.
        const int page = screen->pager().currentIndex();
        screen->introPage(page).nextButton()->click();
        // Ends the slide at once instead of waiting for the animation.
        screen->finishTransitions();
        settle();
    }

    void addAccount(const std::string& id, StorePlatform platform, bool connected)
    {
        const AppConnection account{.id = id,
                                    .platform = platform,
                                    .label = id,
                                    .createdAt = DateTime::local(2025, 2, 1),
                                    .connected = connected,
                                    .accountIdentifier = id,
                                    .isPrimary = false};
        // waitFor blocks until the upsert task has finished; settle then lets the screen react to
        // the changed accounts.
        waitFor(scope->connectionsProvider().upsert(account));
        settle();
    }

    [[nodiscard]] QString tr(LocalizationKeys key) const { return texts.localization().tr(key); }

    // Handed to the scope through the overrides; the fixture keeps its own handle so tests can
    // inspect what was recorded.
    std::shared_ptr<InMemorySecureTokenStore> secureStore = std::make_shared<InMemorySecureTokenStore>();
    std::shared_ptr<RecordingErrorLogger> recorder = std::make_shared<RecordingErrorLogger>();
    std::unique_ptr<AppScope> scope;
    test::ShippedTexts texts;
    ManualSleeper sleeper;
    NotificationService notifications{sleeper};
    Navigator navigator;
    std::unique_ptr<ScreenContext> context;
    // Not owning: the navigator deletes the screen.
    ferrolin::OnboardingScreen* screen = nullptr;
    InMemoryKeyValueStore flags;
    int homeShown = 0;
};

TEST_F(OnboardingScreen, StepsReadNOfFourMoveForwardOnlyAndOnlyTheLastOffersSkip)
{
    open();
    std::vector<QString> badges;
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(screen->pager().currentIndex(), page);
        // The pager and the controller must agree on the page at every step.
        EXPECT_EQ(screen->controller().page(), page);
        auto* header = screen->pager().page(page)->findChild<OnboardingStepHeader*>();
        ASSERT_NE(header, nullptr);
        badges.push_back(header->badgeText());
        EXPECT_EQ(header->skipButton() != nullptr, page == 3);
        if (page < 3) {
            pressNext();
        }
    }
    EXPECT_EQ(badges, (std::vector<QString>{"1 / 4", "2 / 4", "3 / 4", "4 / 4"}));
    // Past the last page there is nothing to move to.
    screen->nextPage();
    EXPECT_EQ(screen->pager().currentIndex(), 3);
}

TEST_F(OnboardingScreen, DragsAndWheelTurnsChangeNothing)
{
    open();
    pressNext();
    ASSERT_EQ(screen->pager().currentIndex(), 1);
    QWidget& pager = screen->pager();
    const QPointF middle(pager.width() / 2.0, pager.height() / 2.0);
    // Wheel turns left, right and up, each 240 units, are sent straight to the pager.
    for (const QPoint delta : {QPoint(-240, 0), QPoint(240, 0), QPoint(0, -240)}) {
        QWheelEvent wheel(middle, pager.mapToGlobal(middle), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&pager, &wheel);
    }
    QMouseEvent press(QEvent::MouseButtonPress, middle, pager.mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&pager, &press);
    // A press, five moves of 60 px each to the left, then a release 300 px left of the start: a
    // full drag gesture.
    for (int step = 1; step <= 5; ++step) {
        const QPointF to = middle - QPointF(step * 60.0, 0);
        QMouseEvent move(QEvent::MouseMove, to, pager.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&pager, &move);
    }
    const QPointF end = middle - QPointF(300, 0);
    QMouseEvent release(QEvent::MouseButtonRelease, end, pager.mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&pager, &release);
    settle();
    EXPECT_EQ(screen->pager().currentIndex(), 1);
    EXPECT_EQ(screen->controller().page(), 1);
    // Not sliding shows that no transition was started and then left unfinished.
    EXPECT_FALSE(screen->pager().isSliding());
}

TEST_F(OnboardingScreen, TheStoreCardsFollowTheConnectedAccounts)
{
    struct Account {
        const char* id;
        StorePlatform platform;
        bool connected;
    };
    struct Case {
        const char* name;
        std::vector<Account> accounts;
        bool appleConnected;
        bool googleConnected;
    };
    const std::vector<Case> cases{
        {"no accounts", {}, false, false},
        {"a saved Apple account that is not connected", {{"apple-1", StorePlatform::apple, false}}, false, false},
        {"both connected",
         {{"apple-1", StorePlatform::apple, true}, {"google-1", StorePlatform::google, true}},
         true,
         true},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Each case starts over on an empty database, so no accounts carry over from the previous
        // case.
        reset();
        // The capture starts before open, so the screen's first build is logged into it.
        ScopedLogCapture capture;
        open();
        for (const Account& account : entry.accounts) {
            // Accounts are added after the screen is open, so the cards must update from the
            // provider rather than from their first build.
            addAccount(account.id, account.platform, account.connected);
        }
        ConnectionPage& page = screen->connectionPage();
        const struct {
            PlatformCard& card;
            bool connected;
            LocalizationKeys invitation;
        } cards[] = {{page.appleCard(), entry.appleConnected, LocalizationKeys::onboardingConnectionAppleSubtitle},
                     {page.googleCard(), entry.googleConnected, LocalizationKeys::onboardingConnectionGoogleSubtitle}};
        for (const auto& shown : cards) {
            EXPECT_EQ(shown.card.subtitle(),
                      shown.connected ? tr(LocalizationKeys::onboardingConnected) : tr(shown.invitation));
            EXPECT_EQ(shown.card.isConnected(), shown.connected);
            // A connected card shows a check mark; any other card shows a chevron.
            EXPECT_EQ(shown.card.stateMark(), shown.connected ? AppIconRole::check : AppIconRole::chevronRight);
            EXPECT_FALSE(shown.card.isSelected());
            EXPECT_EQ(shown.card.markAccented(), shown.connected);
            EXPECT_FALSE(shown.card.isHidden());
        }
        EXPECT_EQ(page.getStartedButton()->text(), tr(LocalizationKeys::onboardingGetStarted));
        // Each build says whether a store is connected, false while the accounts load.
        const std::vector<std::string> lines = capture.sink().messages(OnboardingController::kLogComponent);
        ASSERT_FALSE(lines.empty());
        // The first build happens while the accounts are still loading, so it logs false.
        EXPECT_EQ(lines.front(), "OnboardingScreen: isStoreConnected = false");
        // The expectation follows appleConnected; in these three cases that equals whether any
        // store is connected.
        EXPECT_EQ(lines.back(),
                  std::string("OnboardingScreen: isStoreConnected = ") + (entry.appleConnected ? "true" : "false"));
    }
}

TEST_F(OnboardingScreen, WithoutGooglePlayTheAppleCardIsFollowedByTheInformation)
{
    open();
    ConnectionPage& page = screen->connectionPage();
    // Calling showStep directly sets the step state without going through the accounts.
    page.showStep({.googleShown = false, .appleConnected = false, .googleConnected = false});
    EXPECT_TRUE(page.googleCard().isHidden());
    EXPECT_FALSE(page.appleCard().isHidden());
    auto* info = page.findChild<QWidget*>("onboarding-connection-info");
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->isHidden());
}

TEST_F(OnboardingScreen, TappingTheGoogleCardOpensItsTabAndTheCardStaysSelectedAfterTheSave)
{
    open();
    // Three presses reach the last page, the connection page.
    for (int page = 0; page < 3; ++page) {
        pressNext();
    }
    ConnectionPage& page = screen->connectionPage();
    page.googleCard().tap();
    settle();
    EXPECT_EQ(page.selectedPlatform(), StorePlatform::google);
    auto* connections = qobject_cast<ferrolin::ConnectionsScreen*>(navigator.currentPage());
    ASSERT_NE(connections, nullptr);
    // Tapping the Google card pushes the connections screen with tab 1 chosen, on top of
    // onboarding.
    EXPECT_EQ(connections->selectedTab(), 1);
    EXPECT_EQ(navigator.depth(), 2);

    // What the connections screen does once a save succeeded: store the account, close with true.
    addAccount("google-1", StorePlatform::google, true);
    // Popping with true mimics the result the connections screen returns after a successful save.
    navigator.pop(true);
    settle();

    EXPECT_EQ(navigator.currentPage(), screen);
    EXPECT_TRUE(page.googleCard().isSelected());
    EXPECT_FALSE(page.appleCard().isSelected());
    EXPECT_TRUE(page.googleCard().isConnected());
    EXPECT_EQ(page.googleCard().subtitle(), tr(LocalizationKeys::onboardingConnected));
}

TEST_F(OnboardingScreen, GetStartedAndSkipBothFinishWithoutAConnectedAccount)
{
    for (const char* button : {"onboarding-get-started", "onboarding-skip"}) {
        SCOPED_TRACE(button);
        // Each button starts over, so `flags`, the recorder and `homeShown` begin empty and the
        // counts can be exact.
        reset();
        open();
        for (int page = 0; page < 3; ++page) {
            pressNext();
        }
        auto* pressed = screen->connectionPage().findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(pressed, nullptr);
        pressed->click();
        settle();
        EXPECT_EQ(flags.getBool(kFlagKey), true);
        // Exactly one info entry shows that completion is logged once per finish.
        ASSERT_EQ(recorder->infos().size(), 1U);
        EXPECT_EQ(recorder->infos()[0].message, "User completed onboarding");
        EXPECT_EQ(recorder->infos()[0].context, "Onboarding Completion");
        EXPECT_EQ(homeShown, 1);
    }
}

// Runs the event loop until `reached` holds; the deadline only ends a test that would hang.
bool reachedInTime(const std::function<bool()>& reached)
{
    // processEvents waits up to 50 ms for events on each pass; the two-minute deadline only stops
    // a hung test, and the last call to `reached` decides the result.
    QDeadlineTimer deadline(std::chrono::minutes(2));
    while (!reached() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return reached();
}

// Gives the window the keyboard and waits until it has it.
void activate(QWidget& window)
{
    window.activateWindow();
    // The offscreen platform leaves activation to the application.
    QApplication::setActiveWindow(&window);
    // A failing assertion inside this void helper only returns from the helper, and the calling
    // test carries on.
    ASSERT_TRUE(reachedInTime([&window] { return window.isActiveWindow(); }));
}

// Counts a widget's paints.
class Paints : public QObject {
public:
    // The filter is installed on the given widget, so this object counts only that widget's
    // events.
    explicit Paints(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        // Returning false lets each paint go through, so counting does not change what is drawn.
        return false;
    }
    int count = 0;
};

TEST_F(OnboardingScreen, TheDemosShowTheirTimelineStatesAndOnlyTheAutomationHonoursReducedMotion)
{
    const Localization& localization = texts.localization();
    BulkPricingDemo bulk(localization);
    bulk.freezeAt(0);
    // At t = 0 three items are unselected; at t = 0.5 three are selected.
    EXPECT_EQ(bulk.visibleKeys().count(QStringLiteral("unselected")), 3);
    bulk.freezeAt(0.5);
    EXPECT_EQ(bulk.visibleKeys().count(QStringLiteral("selected")), 3);

    PriceHistoryAnalysisDemo history(localization);
    // The sample's numbers are written as the user's locale writes them.
    struct NumberCase {
        const char* locale;
        const char* growth;
    };
    // German writes a comma as the decimal mark and a no-break space before the percent sign.
    for (const NumberCase& c : {NumberCase{"en-US", "+18.4%"}, NumberCase{"de-DE", "+18,4\u00A0%"}}) {
        SCOPED_TRACE(c.locale);
        ASSERT_TRUE(texts.setLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(history.growthText(), QString::fromUtf8(c.growth));
        EXPECT_EQ(history.changeCountText(), QStringLiteral("12"));
    }
    ASSERT_TRUE(texts.setLocale(QStringLiteral("en-US")));
    history.freezeAt(0.3);
    EXPECT_FALSE(history.visibleKeys().contains(QStringLiteral("history-insight-card")));
    history.freezeAt(0.8);
    EXPECT_TRUE(history.visibleKeys().contains(QStringLiteral("history-insight-card")));
    EXPECT_DOUBLE_EQ(history.chart().chartProgress(), 1);
    // Nothing the chart draws changed: no repaint is asked for.
    const int repaints = history.chart().repaintRequests();
    history.freezeAt(0.9);
    EXPECT_EQ(history.chart().repaintRequests(), repaints);

    // Set before the automation demo is built, so it starts at its reduced-motion point instead of
    // playing.
    AccessibilitySettings::setReduceMotion(true);
    PricingAutomationDemo automation(localization);
    BulkPricingDemo looping(localization);
    automation.resize(300, 600);
    looping.resize(300, 400);
    automation.show();
    looping.show();
    // Activated because, as the next test shows, a demo runs only in the active window; this lets
    // the bulk demo show that it still runs under reduced motion.
    activate(looping);
    EXPECT_FALSE(automation.isRunning());
    // The demo sits at the reduced-motion point, where the keys below show the finished prices and
    // no current price for row 0.
    EXPECT_DOUBLE_EQ(automation.t(), kPricingAutomationReducedMotionT);
    const QStringList finished = automation.visibleKeys();
    for (const char* key : {"header-success", "base-price-selected", "territory-new-price-0", "territory-new-price-5",
                            "territory-updated-5"}) {
        EXPECT_TRUE(finished.contains(QString::fromLatin1(key))) << key;
    }
    EXPECT_FALSE(finished.contains(QStringLiteral("territory-current-price-0")));
    EXPECT_TRUE(looping.isRunning());

    // Shown again once motion is allowed, it loops.
    AccessibilitySettings::setReduceMotion(false);
    automation.hide();
    // Hiding and showing again restarts playback now that motion is allowed.
    automation.show();
    activate(automation);
    EXPECT_TRUE(automation.isRunning());
}

// A demo moves only where it is seen, shown in the window that has the keyboard; it plays its
// cycle once and holds its finished state, so that a window left open on it does nothing.
TEST_F(OnboardingScreen, ADemoPlaysOnceWhileWatchedAndThenStandsStill)
{
    BulkPricingDemo demo(texts.localization());
    demo.resize(420, 320);
    demo.show();
    activate(demo);
    EXPECT_TRUE(demo.isRunning());

    // Another window takes the keyboard: the demo holds where it was.
    QWidget other;
    other.resize(100, 100);
    other.show();
    activate(other);
    EXPECT_FALSE(demo.isRunning());
    // The position is taken once the demo has stopped, then compared after settle to show that
    // time did not advance it.
    const double heldAt = demo.t();
    settle();
    EXPECT_DOUBLE_EQ(demo.t(), heldAt);

    // Back in the active window it goes on; hidden it holds again.
    activate(demo);
    EXPECT_TRUE(demo.isRunning());
    demo.hide();
    EXPECT_FALSE(demo.isRunning());
    demo.show();
    activate(demo);
    EXPECT_TRUE(demo.isRunning());

    // The pass ends on the finished state, which stays without another frame.
    ASSERT_TRUE(reachedInTime([&demo] { return !demo.isRunning(); }));
    EXPECT_DOUBLE_EQ(demo.t(), kOnboardingDemoStillT);
    // Installed only after the pass has ended, so it counts paints that happen while the demo
    // stands still.
    Paints painted(demo);
    settle();
    EXPECT_EQ(painted.count, 0);
    EXPECT_DOUBLE_EQ(demo.t(), kOnboardingDemoStillT);

    // Focus coming back does not replay it; showing it afresh does.
    activate(other);
    // Taking the keyboard away and giving it back does not restart a finished pass; hiding and
    // showing does.
    activate(demo);
    EXPECT_FALSE(demo.isRunning());
    demo.hide();
    demo.show();
    activate(demo);
    EXPECT_TRUE(demo.isRunning());
}

// The demos' sample prices go through the currency formatter in the user's locale: a German user
// reads German prices, not the fixed text of one locale (such as "R$ 24,90" in every language).
TEST_F(OnboardingScreen, TheDemoPricesReadInTheUsersLocale)
{
    struct Case {
        const char* locale;
        const char* bulkOld;
        const char* bulkNew;
        const char* automationOld;
        const char* japan;
        const char* brazil;
        const char* britain;
    };
    const Case cases[] = {
        {"en-US", "$9.99", "$11.99", "$9.99", "¥1,000", "R$24.90", "£8.99"},
        {"de-DE", "9,99 $", "11,99 $", "9,99 $", "1.000 ¥", "24,90 R$", "8,99 £"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        ASSERT_TRUE(texts.setLocale(QString::fromLatin1(c.locale)));
        // price(0, false) and price(0, true) give the first row's old and new prices; the table's
        // values are formatted in the current locale.
        EXPECT_EQ(BulkPricingDemo::price(0, false), QString::fromUtf8(c.bulkOld));
        EXPECT_EQ(BulkPricingDemo::price(0, true), QString::fromUtf8(c.bulkNew));
        EXPECT_EQ(PricingAutomationDemo::oldPrice(), QString::fromUtf8(c.automationOld));
        // Indices 1, 2 and 5 are the Japan, Brazil and Britain rows named in the table.
        EXPECT_EQ(PricingAutomationDemo::newPrice(1), QString::fromUtf8(c.japan));
        EXPECT_EQ(PricingAutomationDemo::newPrice(2), QString::fromUtf8(c.brazil));
        EXPECT_EQ(PricingAutomationDemo::newPrice(5), QString::fromUtf8(c.britain));
    }
}

// How far apart two pictures of one size are at a glance: the mean difference of their grey levels
// (0 … 255) seen eight times smaller, where a word's glyphs blur into its place.
double apart(const QImage& one, const QImage& other)
{
    // QSize divided by 8 rounds each side: 468 by 520 becomes 59 by 65, so 3835 pixels are
    // compared.
    const QSize small = one.size() / 8;
    const QImage a = one.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage b = other.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
        }
    }
    // The result is the mean absolute grey difference per small pixel, from 0 for identical images
    // up to 255.
    return sum / (small.width() * small.height());
}

QImage picture(OnboardingDemo& demo)
{
    demo.resize(468, 520);
    // Every picture is taken at the same size and at t = 0.92, so that two demos are compared in
    // the same state.
    demo.freezeAt(0.92);
    QImage image(demo.size(), QImage::Format_ARGB32);
    // A white fill gives transparent areas the same grey in both images being compared.
    image.fill(Qt::white);
    demo.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// In Arabic a demo reads from the right: drawn as the mirror of its left-to-right picture, but
// for the words, which stay upright.
TEST_F(OnboardingScreen, TheDemosAreMirroredRightToLeft)
{
    ASSERT_TRUE(texts.setLocale(QStringLiteral("ar-SA")));
    const Localization& localization = texts.localization();
    PricingAutomationDemo automation(localization);
    BulkPricingDemo bulk(localization);
    ASSERT_TRUE(automation.isRightToLeft());
    const QImage automationShown = picture(automation);
    const QImage bulkShown = picture(bulk);
    // The same words laid out left to right.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    PricingAutomationDemo automationLeftToRight(localization);
    BulkPricingDemo bulkLeftToRight(localization);
    const QImage automationOther = picture(automationLeftToRight);
    const QImage bulkOther = picture(bulkLeftToRight);
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    for (const auto& [name, shown, leftToRight] :
         {std::tuple{"automation", automationShown, automationOther}, std::tuple{"bulk", bulkShown, bulkOther}}) {
        SCOPED_TRACE(name);
        // mirrored(true, false) flips only horizontally.
        const double mirrored = apart(shown, leftToRight.mirrored(true, false));
        const double asIs = apart(shown, leftToRight);
        // The mirrored image must be more than three times closer than the unmirrored one; for
        // example, 10 against 31 passes and 11 against 31 fails.
        EXPECT_LT(mirrored * 3, asIs) << mirrored << " " << asIs;
    }
    // The locale is put back so that later tests run in English.
    ASSERT_TRUE(texts.setLocale(QStringLiteral("en-US")));
}

// Every country's name in the phone reads whole in every language: smaller where the row is
// narrow, cut short only where not even the smallest size fits.
TEST_F(OnboardingScreen, TheDemoPhoneNamesEachCountryWhole)
{
    const std::vector<LocalizationKeys> names{
        LocalizationKeys::onboardingDemoUnitedStates, LocalizationKeys::onboardingDemoTurkey,
        LocalizationKeys::onboardingDemoJapan,        LocalizationKeys::onboardingDemoBrazil,
        LocalizationKeys::onboardingDemoIndia,        LocalizationKeys::onboardingDemoIndonesia,
        LocalizationKeys::onboardingDemoUnitedKingdom};
    for (const QString& locale : Localization::supportedLocales()) {
        // en-AU names every country as en-GB does; its prices are left to the currency
        // formatter's test, which needs a locale nothing else formats in.
        if (locale == QStringLiteral("en-AU")) {
            continue;
        }
        SCOPED_TRACE(locale.toStdString());
        ASSERT_TRUE(texts.setLocale(locale));
        PricingAutomationDemo automation(texts.localization());
        (void)picture(automation);
        for (const LocalizationKeys name : names) {
            EXPECT_FALSE(automation.cutTexts().contains(tr(name))) << tr(name).toStdString();
        }
    }
    ASSERT_TRUE(texts.setLocale(QStringLiteral("en-US")));
}

TEST_F(OnboardingScreen, AShortWindowShowsTheHeadlineAndTheWholePictureAboveTheButton)
{
    open(900, 700);
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        if (page > 0) {
            screen->nextPage();
        }
        screen->finishTransitions();
        settle();
        OnboardingIntroPage& intro = screen->introPage(page);
        const auto within
            = [&intro](const QWidget* widget) { return QRect(widget->mapTo(&intro, QPoint(0, 0)), widget->size()); };
        const QRect title = within(intro.findChild<QLabel*>(QStringLiteral("onboarding-title")));
        const QRect demo = within(&intro.demo());
        const QRect next = within(intro.findChild<QPushButton*>(QStringLiteral("onboarding-next")));
        // Top to bottom: the title starts inside the page, ends above the demo, the demo ends
        // above the button, and the button ends inside the page.
        EXPECT_GE(title.top(), 0);
        EXPECT_LT(title.bottom(), demo.top());
        EXPECT_LT(demo.bottom(), next.top());
        EXPECT_LE(next.bottom(), intro.height() - 1);
        // The demo is not squeezed below its minimum height to fit.
        EXPECT_GE(demo.height(), intro.demo().minimumSizeHint().height());
    }
}

TEST_F(OnboardingScreen, Screenshots)
{
    // Restores the theme once the test ends, because applyThemeMode changes it for every later
    // test.
    const test::ScopedTheme restore;
    const char* pages[] = {"welcome", "bulk_pricing", "price_history", "connection"};
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        // A short window too: the headline and the whole picture still show above the buttons.
        for (const auto& [width, height] : {std::pair{500, 820}, std::pair{900, 700}, std::pair{1300, 820}}) {
            test::applyThemeMode(theme.mode);
            // Each size opens a new screen, which replaces the previous root.
            open(width, height);
            for (int page = 0; page < 4; ++page) {
                if (page > 0) {
                    screen->nextPage();
                }
                screen->finishTransitions();
                // The demos stand still at their finished state for the picture.
                if (page < 3) {
                    screen->introPage(page).demo().freezeAt(0.92);
                }
                settle();
                const QString file
                    = QStringLiteral("onboarding_page_%1_%2_%3.png").arg(pages[page]).arg(width).arg(theme.name);
                EXPECT_TRUE(navigator.grab().save(test::screenshotDirectory().filePath(file))) << file.toStdString();
            }
        }
    }
}

// Right to left and in Arabic: the pages mirrored, the texts translated.
TEST_F(OnboardingScreen, ArabicScreenshots)
{
    const test::ScopedTheme restore;
    ASSERT_TRUE(texts.setLocale(QStringLiteral("ar-SA")));
    const char* pages[] = {"welcome", "bulk_pricing", "price_history", "connection"};
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        for (const int width : {500, 1300}) {
            test::applyThemeMode(theme.mode);
            open(width, 820);
            for (int page = 0; page < 4; ++page) {
                if (page > 0) {
                    screen->nextPage();
                }
                screen->finishTransitions();
                if (page < 3) {
                    screen->introPage(page).demo().freezeAt(0.92);
                }
                settle();
                const QString file
                    = QStringLiteral("onboarding_page-%1-ar-SA_%2_%3.png").arg(pages[page]).arg(width).arg(theme.name);
                EXPECT_TRUE(navigator.grab().save(test::screenshotDirectory().filePath(file))) << file.toStdString();
            }
        }
    }
    ASSERT_TRUE(texts.setLocale(QStringLiteral("en-US")));
}

TEST_F(OnboardingScreen, DemoScreenshots)
{
    const test::ScopedTheme restore;
    const Localization& localization = texts.localization();
    // English, German for the prices and texts in another locale's formats, and Arabic read from
    // the right.
    for (const char* locale : {"en-US", "de-DE", "ar-SA"}) {
        ASSERT_TRUE(texts.setLocale(QString::fromLatin1(locale)));
        // English files keep the plain name; other locales add the locale as a suffix.
        const QString suffix
            = QString::fromLatin1(locale) == QStringLiteral("en-US") ? QString() : QStringLiteral("_") + locale;
        for (const test::ThemeCase& theme : test::kScreenshotThemes) {
            for (const int width : {500, 1300}) {
                test::applyThemeMode(theme.mode);
                // As wide as the page gives them: at most 940 px less the page's margins.
                const int demoWidth = std::min(width, 940) - 32;
                // t is kept as text so the same string names the file and gives the value to
                // freeze at.
                for (const char* t : {"0", "0.5", "0.92"}) {
                    BulkPricingDemo bulk(localization);
                    PriceHistoryAnalysisDemo history(localization);
                    PricingAutomationDemo automation(localization);
                    const struct {
                        OnboardingDemo& demo;
                        const char* name;
                        int height;
                    } demos[] = {{bulk, "bulk_pricing", 360},
                                 {history, "price_history", 400},
                                 {automation, "pricing_automation", 520}};
                    for (const auto& shown : demos) {
                        shown.demo.resize(demoWidth, shown.height);
                        shown.demo.freezeAt(QString::fromLatin1(t).toDouble());
                        const QString file = QStringLiteral("onboarding_demo_%1-%2_%3_%4%5.png")
                                                 .arg(QString::fromLatin1(shown.name), QString::fromLatin1(t))
                                                 .arg(width)
                                                 .arg(QString::fromLatin1(theme.name), suffix);
                        QPixmap picture(shown.demo.size());
                        // Filled with the theme background, since render leaves any area the demo
                        // does not paint unchanged.
                        picture.fill(AppTheme::instance().appColors().background);
                        shown.demo.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
                        EXPECT_TRUE(picture.save(test::screenshotDirectory().filePath(file))) << file.toStdString();
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace ferrolin::onboarding_test
