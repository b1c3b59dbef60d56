// The write overlay's rows follow what the store answered, not the step count: during an outage
// the step may reach its end while the store took only some territories.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logic/pricing_editor/editor_store_write_rules.h"
#include "services/progress_service.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/pricing_editor/editor_page_fixture.h"
#include "ui/pricing_editor/editor_store_write_widgets.h"
#include "ui/pricing_editor/pricing_editor_screen.h"

namespace ferrolin {
namespace {

const PricingEntity kProduct{.id = "com.acme|subscription|6450003",
                             .name = "Pro Monthly",
                             .type = EntityType::subscription,
                             .platform = StorePlatform::apple,
                             .storeProductId = "pro.monthly",
                             .storeResourceId = "6450003",
                             .connectionId = "c1",
                             .connectionLabel = "Acme"};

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
    ProgressState state;
    state.id = "price_update_apple_" + kProduct.id + "::set";
    state.name = "Updating";
    state.description = "Pro Monthly";
    state.totalSteps = 5;
    state.currentStep = 5;
    return state;
}

// Germany taken, France refused, Britain taken but not read back; the rest not answered yet.
const std::map<std::string, UpdatingRowPhase> kAnswered{
    {"DEU", UpdatingRowPhase::done}, {"FRA", UpdatingRowPhase::failed}, {"GBR", UpdatingRowPhase::unknown}};

class UpdatingOverlayOutcomes : public test::EditorPageTest {
protected:
    void SetUp() override
    {
        AppTheme::instance().setMode(ThemeMode::light);
        scope_ = std::make_unique<AppScope>(overrides());
        database->cachePricingEntities({kProduct}, StorePlatform::apple);
    }
};

TEST_F(UpdatingOverlayOutcomes, ARowIsDoneOnlyWhereTheStoreTookItsTerritory)
{
    QWidget host;
    host.resize(1300, 900);
    BlockingUpdatingOverlay overlay(
        texts_.localization(), {{"DEU", "Germany"}, {"FRA", "France"}}, [] {}, &host);

    overlay.setState(lastStep(), sentRows(), &kAnswered);
    EXPECT_EQ(overlay.rowPhases(),
              (std::vector<QString>{QStringLiteral("done"), QStringLiteral("failed"), QStringLiteral("unknown"),
                                    QStringLiteral("active"), QStringLiteral("waiting")}));

    // Nothing answered yet: no row is done, however far the step went.
    const std::map<std::string, UpdatingRowPhase> none;
    overlay.setState(lastStep(), sentRows(), &none);
    EXPECT_EQ(overlay.rowPhases(),
              (std::vector<QString>{QStringLiteral("active"), QStringLiteral("waiting"), QStringLiteral("waiting"),
                                    QStringLiteral("waiting"), QStringLiteral("waiting")}));
}

TEST_F(UpdatingOverlayOutcomes, OutageScreenshots)
{
    test::ScopedTheme restore;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(std::string(theme.name) + " " + std::to_string(width));
            PricingEditorScreen& screen = open(kProduct, width);
            const std::string id = lastStep().id;
            scope_->progressServiceProvider().startOperation(id, "Updating",
                                                             {.description = "Pro Monthly", .totalSteps = 5});
            settle();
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
