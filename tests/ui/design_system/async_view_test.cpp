/*
 * Tests AsyncView, which wraps a page body and shows a skeleton, the dimmed body, a failure banner
 * or the body according to the state a bound controller publishes. ScriptedController publishes
 * whatever state a test hands it and counts the loads it is asked for. PricesView builds a title
 * and price column and binds a renderer that writes each price string into that line. Each test
 * follows one order: create the controller, let its first load run, build and bind the page, then
 * publish a state and check the phase, the visible parts and the rendered text. The tests cover
 * every state, the retry button, and screenshots at two widths in each theme.
 */
#include "ui/design_system/async_view.h"

#include <QGraphicsEffect>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "state/async_state_controller.h"
#include "ui/design_system/accessibility_settings.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

using Prices = std::string;

// A controller whose state the test sets; it counts the loads that retry asks for.
class ScriptedController : public AsyncStateController<Prices> {
public:
    ScriptedController()
        : AsyncStateController("ScriptedController")
    { }

    QCoro::Task<> load() override
    {
        ++loads;
        // A load keeps whatever value the current state holds. After a retry from a failure there
        // is no value, so the view falls back to the skeleton phase.
        setState(AsyncValue<Prices>::reloading(state()));
        co_return;
    }
    void publish(AsyncValue<Prices> value) { setState(std::move(value)); }

    // Counts every call to load(). finishFirstLoad zeroes it, so later counts include only the
    // loads the view asks for.
    int loads = 0;
};

// Runs the load every controller starts one turn after creation, so that the state the test
// publishes next is the one shown.
void finishFirstLoad(ScriptedController& controller)
{
    // Delivers the controller's posted events now, which runs its first load. Otherwise that load
    // could run after the test publishes its state and replace it.
    QCoreApplication::sendPostedEvents(&controller);
    controller.loads = 0;
}

// One row per published state: the phase the view must reach, which parts must be visible, whether
// the body is dimmed, and the text the renderer must have written (empty where the renderer never
// ran).
struct StateCase {
    const char* name;
    AsyncValue<Prices> state;
    AsyncView::Phase phase;
    bool skeletonShown;
    bool contentShown;
    bool dimmed;
    QString rendered;
};

std::vector<StateCase> stateCases()
{
    // The raw failure holds a store's answer and a token; only its code may be shown.
    const auto failure = std::make_exception_ptr(
        StateError("HTTP 429 Too Many Requests for Bearer eyJhbGciOiJFUzI1NiJ9.secret-token"));
    return {
        {"loading", AsyncValue<Prices>::loading(), AsyncView::Phase::skeleton, true, false, false, {}},
        {"reloading", AsyncValue<Prices>::loading("FRA 4.99 EUR"), AsyncView::Phase::reloading, false, true, true,
         QStringLiteral("FRA 4.99 EUR")},
        {"failure", AsyncValue<Prices>::error(failure), AsyncView::Phase::failure, false, false, false, {}},
        {"content", AsyncValue<Prices>::data("FRA 5.49 EUR"), AsyncView::Phase::content, false, true, false,
         QStringLiteral("FRA 5.49 EUR")},
    };
}

// A page body as a screen would give it: a column with a title and a price line.
struct PricesView {
    explicit PricesView(const Localization& localization)
    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(styledLabel(QStringLiteral("Current prices"), AppTextRole{&AppTypography::sectionTitle}));
        line = styledLabel(QString(), AppTextRole{&AppTypography::body});
        line->setObjectName(QStringLiteral("priceLine"));
        column->addWidget(line);
        column->addStretch();
        view = std::make_unique<AsyncView>(content, localization);
    }

    void bind(ScriptedController& controller)
    {
        // The renderer captures this page, so the page must outlive every state the controller
        // publishes to the view.
        view->bind(controller, [this](const Prices& prices) { line->setText(QString::fromStdString(prices)); });
    }

    std::unique_ptr<AsyncView> view;
    QLabel* line = nullptr;
};

TEST(AsyncView, ShowsEachStateOfItsController)
{
    test::ShippedTexts texts;
    for (const StateCase& c : stateCases()) {
        SCOPED_TRACE(c.name);
        ScriptedController controller;
        finishFirstLoad(controller);
        PricesView page(texts.localization());
        page.bind(controller);
        page.view->show();
        controller.publish(c.state);

        AsyncView& view = *page.view;
        EXPECT_EQ(view.phase(), c.phase);
        EXPECT_EQ(view.findChild<AppSkeleton*>()->isVisible(), c.skeletonShown);
        EXPECT_EQ(view.content()->isVisible(), c.contentShown);
        // Every case expects the body to carry a graphics effect; only the reloading case expects
        // it enabled.
        EXPECT_EQ(view.content()->graphicsEffect()->isEnabled(), c.dimmed);
        EXPECT_EQ(page.line->text(), c.rendered);
        auto* banner = view.findChild<AppInlineBanner*>(QStringLiteral("asyncViewFailure"));
        // ASSERT rather than EXPECT, so a missing banner in the failure case stops before the
        // banner is read.
        ASSERT_EQ(banner != nullptr, c.phase == AsyncView::Phase::failure);
        if (banner != nullptr) {
            EXPECT_EQ(banner->accessibleName(), texts.localization().tr(LocalizationKeys::error));
            EXPECT_EQ(banner->accessibleDescription(),
                      texts.localization().tr(LocalizationKeys::failedToLoad,
                                              {{QStringLiteral("error"), QStringLiteral("rate_limited")}}));
            // The description must hold only the error code "rate_limited", never any part of the
            // raw failure text.
            EXPECT_FALSE(banner->accessibleDescription().contains(QStringLiteral("eyJ")));
        }
    }
}

TEST(AsyncView, RetryReloadsTheControllerOnce)
{
    test::ShippedTexts texts;
    ScriptedController controller;
    finishFirstLoad(controller);
    PricesView page(texts.localization());
    page.bind(controller);
    page.view->show();
    controller.publish(AsyncValue<Prices>::error(std::make_exception_ptr(StateError("disk gone"))));
    QPushButton* retry = page.view->retryButton();
    ASSERT_NE(retry, nullptr);

    retry->click();
    // The second click must not start another load: the expected count stays 1.
    retry->click();

    EXPECT_EQ(controller.loads, 1);
    EXPECT_EQ(page.view->phase(), AsyncView::Phase::skeleton);
    EXPECT_EQ(page.view->retryButton(), nullptr);
}

TEST(AsyncView, WritesEachStateAtCompactAndWideWidthsInBothThemes)
{
    test::ShippedTexts texts;
    test::ScopedTheme restore;
    // Stops the skeleton's motion so that every screenshot shows the same frame.
    AccessibilitySettings::setReduceMotion(true);  // the skeleton at rest
    const QDir directory = test::screenshotDirectory();
    for (const test::ThemeCase theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const StateCase& c : stateCases()) {
            for (int width : {400, 1100}) {
                SCOPED_TRACE(std::string(c.name) + " " + theme.name + " " + std::to_string(width));
                ScriptedController controller;
                finishFirstLoad(controller);
                PricesView page(texts.localization());
                page.bind(controller);
                controller.publish(c.state);
                QWidget frame;
                frame.setObjectName(QStringLiteral("asyncViewFrame"));
                frame.setAutoFillBackground(true);
                auto* padding = new QVBoxLayout(&frame);
                padding->setContentsMargins(24, 24, 24, 24);
                // Hands the view to the frame's layout, which reparents it. The frame is declared
                // after the page, so it is destroyed first, deleting the view while the page its
                // renderer captures still lives.
                padding->addWidget(page.view.release());
                frame.show();
                test::settleAtWidth(frame, width);
                const QString file = directory.filePath(
                    QStringLiteral("async_view_%1_%2_%3.png").arg(c.name).arg(width).arg(theme.name));

                ASSERT_TRUE(frame.grab().save(file));
                // The saved image must be exactly the requested width: 400 px for the compact shot
                // and 1100 px for the wide one.
                EXPECT_EQ(QImageReader(file).read().width(), width);
            }
        }
    }
    AccessibilitySettings::setReduceMotion(false);
}

}  // namespace
}  // namespace ferrolin
