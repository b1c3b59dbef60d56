// The write overlay's rows follow what the store answered, not the step count: during an outage
// the step may reach its end while the store took only some territories.

#include <QLabel>
#include <QStringList>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logic/pricing_editor/editor_store_write_rules.h"
#include "services/progress_service.h"
#include "ui/design_system/background_operations_overlay.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/pricing_editor/editor_page_fixture.h"
#include "ui/pricing_editor/editor_store_write_widgets.h"
#include "ui/pricing_editor/pricing_editor_screen.h"

namespace ferrolin {
namespace {

// The id ends with the storeResourceId and also goes into the operation id that lastStep builds;
// SetUp caches this entity so that open(kProduct, width) has a product to show.
const PricingEntity kProduct{.id = "com.acme|subscription|6450003",
                             .name = "Pro Monthly",
                             .type = EntityType::subscription,
                             .platform = StorePlatform::apple,
                             .storeProductId = "pro.monthly",
                             .storeResourceId = "6450003",
                             .connectionId = "c1",
                             .connectionLabel = "Acme"};

// Rows go out in the order DEU, FRA, GBR, CHE, JPN, and every row has the same old and new price
// points, so only the territory code tells rows apart. The overlay lists them by shown name
// instead, so France comes first.
std::vector<TerritoryPricing> sentRows()
{
    std::vector<TerritoryPricing> rows;
    for (const char* code : {"DEU", "FRA", "GBR", "CHE", "JPN"}) {
        TerritoryPricing row;
        row.iso3Code = code;
        row.currencyCode = "EUR";
        row.oldPricePoint = ApplePricePoint{.id = "o", .customerPrice = 4.99};
        row.newPricePoint = ApplePricePoint{.id = "n", .customerPrice = 5.49};
        rows.push_back(row);
    }
    return rows;
}

// Every row counted by the step, as a write whose later rows failed while the store was away.
ProgressState lastStep()
{
    // The id matches the one the screenshot test starts in the progress service, which lets
    // setState on that screen's overlay describe the same operation.
    ProgressState state;
    state.id = "price_update_apple_" + kProduct.id + "::set";
    state.name = "Updating";
    state.description = "Pro Monthly";
    // currentStep equals totalSteps, so a bar that followed the step count would read full. The
    // tests below check that it follows kAnswered instead.
    state.totalSteps = 5;
    state.currentStep = 5;
    return state;
}

// Germany taken, France refused, Britain taken but not read back; the rest not answered yet.
const std::map<std::string, UpdatingRowPhase> kAnswered{
    {"DEU", UpdatingRowPhase::done}, {"FRA", UpdatingRowPhase::failed}, {"GBR", UpdatingRowPhase::unknown}};

// The theme is set to light before the scope is built, and the product is cached for the platform
// it belongs to.
class UpdatingOverlayOutcomes : public test::EditorPageTest {
protected:
    void SetUp() override
    {
        AppTheme::instance().setMode(ThemeMode::light);
        scope_ = std::make_unique<AppScope>(overrides());
        database->cachePricingEntities({kProduct}, StorePlatform::apple);
    }
};

// Each row by its name, in the reader's order, with its mark.
QStringList namedPhases(const BlockingUpdatingOverlay& overlay)
{
    // Pairs the i-th territory label with the i-th phase, so it assumes the two lists come in the
    // same order.
    QStringList shown;
    const std::vector<QString> phases = overlay.rowPhases();
    const QList<QLabel*> names = overlay.findChildren<QLabel*>(QStringLiteral("updatingRowTerritory"));
    // A count mismatch fails here, and the loop bound that follows stops at the shorter list so
    // neither list is read past its end.
    EXPECT_EQ(static_cast<std::size_t>(names.size()), phases.size());
    for (qsizetype i = 0; i < names.size() && static_cast<std::size_t>(i) < phases.size(); ++i) {
        shown << names[i]->text() + QStringLiteral(": ") + phases[static_cast<std::size_t>(i)];
    }
    return shown;
}

TEST_F(UpdatingOverlayOutcomes, ARowIsDoneOnlyWhereTheStoreTookItsTerritory)
{
    QWidget host;
    host.resize(1300, 900);
    // Only two names are passed here, yet the expected rows also show Japan, Switzerland and
    // United Kingdom.
    BlockingUpdatingOverlay overlay(
        texts_.localization(), {{"DEU", "Germany"}, {"FRA", "France"}}, [] {}, &host);
    // Builds the expected label as the count, a bullet, then the localized territory-progress text
    // with the active territory filled in.
    const auto progress = [this](const char* count, const char* territory) {
        return QString::fromLatin1(count) + QStringLiteral(" \u2022 ")
            + tr("feature_ux.pricing_editor.territory_progress",
                 {{QStringLiteral("territory"), QString::fromUtf8(territory)}});
    };

    // Every row sent, three answered: the count and the bar say three of five, not five.
    overlay.setState(lastStep(), sentRows(), &kAnswered);
    // DEU, FRA and GBR are answered, so CHE is the first unanswered row sent and is active, and
    // JPN waits. That gives 3 answered of 5, so "3 / 5" and a fraction of 3 / 5 = 0.6.
    EXPECT_EQ(namedPhases(overlay),
              (QStringList{QStringLiteral("France: failed"), QStringLiteral("Germany: done"),
                           QStringLiteral("Japan: waiting"), QStringLiteral("Switzerland: active"),
                           QStringLiteral("United Kingdom: unknown")}));
    EXPECT_EQ(overlay.progressLabel()->text(), progress("3 / 5", "Switzerland"));
    ASSERT_NE(overlay.progressBar(), nullptr);
    EXPECT_DOUBLE_EQ(overlay.progressBar()->fraction(), 0.6);

    // Nothing answered yet: no row is done, however far the step went.
    const std::map<std::string, UpdatingRowPhase> none;
    // With no answers, DEU, the first row sent, is the active row and the others wait. That gives
    // "0 / 5" and 0.0, even though currentStep is 5.
    overlay.setState(lastStep(), sentRows(), &none);
    EXPECT_EQ(namedPhases(overlay),
              (QStringList{QStringLiteral("France: waiting"), QStringLiteral("Germany: active"),
                           QStringLiteral("Japan: waiting"), QStringLiteral("Switzerland: waiting"),
                           QStringLiteral("United Kingdom: waiting")}));
    EXPECT_EQ(overlay.progressLabel()->text(), progress("0 / 5", "Germany"));
    ASSERT_NE(overlay.progressBar(), nullptr);
    EXPECT_DOUBLE_EQ(overlay.progressBar()->fraction(), 0.0);
}

// For each screenshot theme and both widths, the test starts the operation so the screen has an
// overlay, replaces its state with the outage answers, saves the page and then removes the
// operation before the next round.
TEST_F(UpdatingOverlayOutcomes, OutageScreenshots)
{
    test::ScopedTheme restore;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 1400}) {
            // Tags any failure with the theme and width it happened at.
            SCOPED_TRACE(std::string(theme.name) + " " + std::to_string(width));
            PricingEditorScreen& screen = open(kProduct, width);
            const std::string id = lastStep().id;
            scope_->progressServiceProvider().startOperation(id, "Updating",
                                                             {.description = "Pro Monthly", .totalSteps = 5});
            settle();
            // Starting the operation and settling must have produced the overlay; otherwise
            // setState below would go through a null pointer.
            ASSERT_NE(screen.updatingOverlay(), nullptr);
            screen.updatingOverlay()->setState(lastStep(), sentRows(), &kAnswered);
            settle();
            savePage("pricing_write", QStringLiteral("overlay_outage"), width, theme.name);
            scope_->progressServiceProvider().removeOperation(id);
            settle();
        }
    }
}

}  // namespace
}  // namespace ferrolin
