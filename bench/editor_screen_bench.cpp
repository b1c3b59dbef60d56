// Editor scrolling: the pricing editor of a catalogue subscription with its prices corrected, a
// long page of all 175 territories priced from ladders of their own, offscreen, against fake stores
// and an in-memory database.
//
//   BM_ScrollEditor/<width>   in a window of 1300 x 900 and of 2560 x 1440, the page scrolled from
//                             top to end and back in steps of 120 px, each step until its paint is
//                             done
//
// Counters: `longest_step_work_ms`, the longest step on the event thread's own processor clock
// (which a busy machine does not inflate), `longest_step_wall_ms` the same on the wall clock,
// `largest_paint_kpx`, the most pixels of the page one step repainted, in thousands, `steps`, and
// `page_height`, the height of the page scrolled.
//
// Target: `longest_step_work_ms` under 16 ms at both widths.

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/routes.h"
#include "data/local_assets/asset_formats.h"
#include "data/local_assets/local_asset_repository.h"
#include "foundation/json.h"
#include "models/ladder_values.h"
#include "models/store_price.h"
#include "screen_bench_support.h"
#include "services/support/qt_resource_asset_bundle.h"
#include "ui/design_system/navigator.h"
#include "ui/pricing_editor/pricing_editor_screen.h"
#include "ui/screen_context.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

constexpr int kScrollStep = 120;
// Longer than this, the page shows its territories.
constexpr int kLongPage = 4000;
// A subscription of the seeded catalogue.
constexpr const char* kProduct = "com.habits|subscription|pro.monthly";
constexpr const char* kTerritoryList = "assets/data/apple_territories.json";

// The shipped assets, with a subscription ladder of 200 points in every storefront's currency in
// place of the shipped one, which prices the United States alone.
class EveryTerritoryLaddered : public AssetBundle {
public:
    EveryTerritoryLaddered()
    {
        std::vector<AppleTerritory> ladders;
        for (const AppStoreTerritory& storefront :
             appStoreTerritoriesFromAssetText(shipped_.loadString(kTerritoryList))) {
            AppleTerritory territory{.countryCode = storefront.code,
                                     .countryName = storefront.name,
                                     .currencyCode = storefront.currency.value_or("USD"),
                                     .points = {}};
            for (int tier = 1; tier <= 200; ++tier) {
                territory.points.push_back(
                    {.id = storefront.code + "-" + std::to_string(tier), .customerPrice = tier - 0.01});
            }
            ladders.push_back(std::move(territory));
        }
        for (const AppleTerritory& territory : ladders) {
            currencies_.insert(territory.currencyCode);
            prices_.push_back(
                {.territoryCode = territory.countryCode, .currencyCode = territory.currencyCode, .amount = 4.99});
        }
        ladder_ = appleTerritoriesToAssetText(ladders);
    }

    [[nodiscard]] std::string loadString(const std::string& key) const override
    {
        return key == LocalAssetRepository::kSubscriptionLadderAsset ? ladder_ : shipped_.loadString(key);
    }

    // A rate of 1 to the US dollar for every currency of the ladders, as the rates service answers.
    [[nodiscard]] std::string rates() const
    {
        Json rates = Json::object();
        for (const std::string& code : currencies_) {
            rates[code] = 1.0;
        }
        return Json{{"result", "success"}, {"rates", rates}}.dump();
    }

    // A current store price in every storefront, so that every one is listed.
    [[nodiscard]] const std::vector<StorePrice>& storePrices() const { return prices_; }

private:
    QtResourceAssetBundle shipped_;
    std::string ladder_;
    std::set<std::string> currencies_;
    std::vector<StorePrice> prices_;
};

// The prices are computed and listed when the user asks for them.
bool showCorrectedPrices(PricingEditorScreen& editor)
{
    const auto ready = [&editor] { return editor.correctButton() != nullptr && editor.correctButton()->isEnabled(); };
    if (!bench::waitUntil(ready, std::chrono::minutes(1))) {
        return false;
    }
    editor.correctButton()->click();
    return bench::waitUntil([&editor] { return editor.scrollArea()->verticalScrollBar()->maximum() > kLongPage; },
                            std::chrono::minutes(1));
}

void BM_ScrollEditor(benchmark::State& state)
{
    bench::Texts texts;
    bench::LongestScrollStep scrolled;
    int pageHeight = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto laddered = std::make_shared<EveryTerritoryLaddered>();
        bench::FakeScope fakes(laddered, laddered->rates());
        fakes.apple->currentPrices = laddered->storePrices();
        bench::ScreenWindow window(*fakes.scope, texts.localization());
        Navigator& navigator = window.navigator;
        navigator.setRoot(new QWidget);
        const int width = static_cast<int>(state.range(0));
        navigator.resize(width, width >= 2560 ? 1440 : 900);
        navigator.show();
        showRoute(&navigator, window.context, kPricingEditorRoute,
                  {{QStringLiteral("entityId"), QString::fromLatin1(kProduct)}});
        auto* editor = qobject_cast<PricingEditorScreen*>(navigator.currentPage());
        if (editor == nullptr || !showCorrectedPrices(*editor)) {
            state.SkipWithError("the editor did not show its territories");
            break;
        }
        bench::runFor(std::chrono::seconds(1));
        pageHeight = editor->scrollArea()->widget()->height();
        state.ResumeTiming();
        scrolled = bench::scrollThrough(*editor->scrollArea(), kScrollStep);
    }
    bench::countScrollSteps(state, scrolled);
    state.counters["page_height"] = pageHeight;
}
BENCHMARK(BM_ScrollEditor)->Arg(1300)->Arg(2560)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace ferrolin

int main(int argc, char** argv)
{
    return ferrolin::bench::runScreenBenchmarks(argc, argv);
}
