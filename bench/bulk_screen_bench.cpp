// Bulk screen responsiveness: the largest template a user may import (50,000 rows of catalogue
// products) read, priced, shown and checked for reverts by the bulk pricing screen, offscreen,
// against fake stores and an in-memory database.
//
//   BM_ImportLargestTemplate/<width>/<problems>
//                                      from the file picked to the finished preview painted and
//                                      scrolled once, in a window of 1300 x 900 and of 2560 x 1440:
//                                      of catalogue products (problems 0), or with 25,000 rows
//                                      whose price does not read and all but two of the others
//                                      unknown products (problems 1; every problem is worded)
//   BM_ScrollPreview/<width>/<toast>   then the page scrolled from top to end and back in steps
//                                      of 120 px, each step until its paint is done, in the same
//                                      windows: with the import's toast still over the page
//                                      (toast 1; each step paints the strip that comes into sight
//                                      and the toast's place) and once it has gone (toast 0)
//
// Counters of the import: `longest_gap_ms`, the longest wall-clock time between two turns of the
// event loop (a 10 ms timer that could not tick), and `longest_work_ms`, the event thread's own
// processor time in that stretch, which a busy machine does not inflate; `ready_items`, the
// products the preview priced; `copying_presentation_ms`, the event thread's time for what the
// panel did with such a preview on every change before it took its counts once per preview (a
// copy of the preview and six of its ready items), measured on the same preview for comparison.
// Counters of the scroll: `longest_step_work_ms` and `longest_step_wall_ms`, the longest step on
// the event thread's clock and on the wall clock, `largest_paint_kpx`, the most pixels of the page
// one step repainted, in thousands, and `steps`.
//
// Pages keep to a column of 1,248 px, so the preview is as wide at 2560 px as at 1300 px;
// raised_surface_bench scrolls a raised surface as wide as the window.
//
// Targets: the import's `longest_work_ms` under 100 ms at both widths and for both files (the
// window answers while the import runs, its first paint included; the bulk preview controller's
// test checks what does not depend on the machine: slices of a bounded number of rows); the
// scroll's `longest_step_work_ms` under 16 ms.

#include <QApplication>
#include <QScrollArea>
#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "logic/bulk_pricing_template_service.h"
#include "models/bulk_pricing_preview.h"
#include "screen_bench_support.h"
#include "services/support/task_helpers.h"
#include "state/bulk_pricing/bulk_pricing_screen_controller.h"
#include "ui/bulk_pricing/bulk_pricing_screen.h"
#include "ui/home_shell/home_shell.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

using bench::eventThreadTime;

constexpr std::size_t kRows = BulkPricingTemplateService::kMaxRows;
constexpr int kScrollStep = 120;

// Subscriptions of the seeded catalogue, by connection, app and product id.
struct TemplateProduct {
    const char* connection;
    const char* app;
    const char* product;
};
constexpr TemplateProduct kProducts[] = {{"c-zeta", "com.habits", "pro.monthly"},
                                         {"c-zeta", "com.habits", "pro.yearly"},
                                         {"c-acme", "com.notes", "notes.plus"}};

// What the largest template holds: every row a product of the catalogue, or (as a file made for
// another account might) half of its rows with a price that does not read, all but two of the
// others products the catalogue does not have.
enum class TemplateRows { catalogue, problemsAndUnknown };

// 50,000 enabled rows at a US base price of their own.
std::string largestTemplate(TemplateRows kind)
{
    std::string text;
    for (std::size_t i = 0; i < BulkPricingTemplateService::kColumns.size(); ++i) {
        text += (i == 0 ? "" : ",") + std::string(BulkPricingTemplateService::kColumns[i]);
    }
    text += "\n";
    for (std::size_t row = 0; row < kRows; ++row) {
        const TemplateProduct& product = kProducts[row % std::size(kProducts)];
        std::string price = std::to_string(5 + row % 40) + ".99";
        std::string productId = product.product;
        if (kind == TemplateRows::problemsAndUnknown) {
            if (row < kRows / 2) {
                price = "not a price";
            }
            if (row >= kRows / 2 + 2) {
                productId = "unknown." + std::to_string(row);
            }
        }
        // enabled, platform, account, connection, app name, app id, product name, product id,
        // type, base plan, option id, option type, option state, current, new price, strategy.
        text += std::string("true,apple,,") + product.connection + ",," + product.app + ",," + productId
            + ",subscription,,,,,," + price + ",ppp,,\n";
    }
    return text;
}

// What the preview panel did with the preview on every change the screen followed, before it
// took its counts once per preview: the view held a copy of the preview, and the ready items were
// copied six times (the apply check, the panel's loop and list, and the three counts built on
// them). Kept here, outside the application, to measure what that cost on the same preview.
std::vector<BulkPricingPreviewItem> copiedReadyItems(const BulkPricingPreview& preview)
{
    std::vector<BulkPricingPreviewItem> ready;
    std::copy_if(preview.items.begin(), preview.items.end(), std::back_inserter(ready),
                 [](const BulkPricingPreviewItem& item) { return item.status == BulkPricingPreviewStatus::ready; });
    return ready;
}

std::chrono::milliseconds copyingPresentation(const BulkPricingPreview& preview)
{
    const std::chrono::nanoseconds started = eventThreadTime();
    const BulkPricingPreview view = preview;
    std::size_t kept = view.items.size();
    for (int copy = 0; copy < 6; ++copy) {
        kept += copiedReadyItems(view).size();
    }
    benchmark::DoNotOptimize(kept);
    return std::chrono::duration_cast<std::chrono::milliseconds>(eventThreadTime() - started);
}

// The last ready product of the preview knows whether it can be reverted: the look-ups run in
// the preview's order and are published together.
bool revertsKnown(const BulkPricingScreenController& controller)
{
    const BulkPricingPreview* preview = controller.preview();
    if (preview == nullptr) {
        return false;
    }
    for (auto item = preview->items.rbegin(); item != preview->items.rend(); ++item) {
        if (item->status == BulkPricingPreviewStatus::ready) {
            return !controller.isCheckingRevertItem(*item);
        }
    }
    return true;
}

// The bulk screen in a window of its own over the fakes, its catalogue loaded, all accounts in
// scope and the largest template ready to be picked.
class BulkWindow {
public:
    BulkWindow(Localization& localization, const std::string& file, QSize size)
        : shown_(*scope_.scope, localization)
        , screen_(new BulkPricingScreen(shown_.context))
        , window_(localization, screen_)
    {
        window_.resize(size);
        window_.show();
        loaded_ = bench::waitUntil([this] { return !controller().rows().empty(); }, std::chrono::minutes(1));
        controller().setExportScope(BulkExportScope::allAccounts);
        QApplication::processEvents();
        scope_.filePicker->queueFile("largest.csv", file);
    }

    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] BulkPricingScreen& screen() const { return *screen_; }
    [[nodiscard]] BulkPricingScreenController& controller() const { return screen_->controller(); }

    // Lets the toasts' time run out, and them go.
    void closeToasts()
    {
        shown_.sleeper.advance(std::chrono::minutes(1));
        bench::runFor(std::chrono::milliseconds(500));
    }

    // Imports the template and runs the event loop until the preview is finished (every revert
    // known), its scroll into sight has played out with the paints it brings, and the page has
    // scrolled one step more and painted it.
    [[nodiscard]] bool importAndShow()
    {
        spawn(screen_, controller().importTemplate(), "bulk_screen_bench.import");
        const bool finished = bench::waitUntil(
            [this] {
                return !controller().isBusy() && controller().preview() != nullptr && revertsKnown(controller());
            },
            std::chrono::minutes(20));
        if (!finished) {
            return false;
        }
        bench::runFor(std::chrono::seconds(1));
        (void)bench::scrollOnce(*screen_->scrollArea(), kScrollStep);
        return true;
    }

private:
    bench::FakeScope scope_;
    bench::ScreenWindow shown_;
    BulkPricingScreen* screen_;
    WorkflowScreen window_;
    bool loaded_ = false;
};

QSize windowOfWidth(int width)
{
    return width >= 2560 ? QSize(width, 1440) : QSize(width, 900);
}

void BM_ImportLargestTemplate(benchmark::State& state)
{
    const std::string file = largestTemplate(static_cast<TemplateRows>(state.range(1)));
    bench::Texts texts;
    std::chrono::milliseconds wall{0};
    std::chrono::milliseconds work{0};
    double readyItems = 0;
    std::chrono::milliseconds copying{0};
    for (auto _ : state) {
        state.PauseTiming();
        BulkWindow bulk(texts.localization(), file, windowOfWidth(static_cast<int>(state.range(0))));
        if (!bulk.loaded()) {
            state.SkipWithError("the catalogue did not load");
            break;
        }
        state.ResumeTiming();

        bench::GapMeter meter;
        const bool shown = bulk.importAndShow();
        meter.tick();
        state.PauseTiming();
        if (!shown) {
            state.SkipWithError("the import did not finish");
            break;
        }
        wall = std::max(wall, meter.wall());
        work = std::max(work, meter.work());
        const BulkPricingPreview& preview = *bulk.controller().preview();
        copying = copyingPresentation(preview);
        readyItems = static_cast<double>(std::ranges::count_if(
            preview.items, [](const auto& item) { return item.status == BulkPricingPreviewStatus::ready; }));
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = static_cast<double>(wall.count());
    state.counters["longest_work_ms"] = static_cast<double>(work.count());
    state.counters["ready_items"] = readyItems;
    state.counters["copying_presentation_ms"] = static_cast<double>(copying.count());
}
BENCHMARK(BM_ImportLargestTemplate)
    ->ArgNames({"width", "problems"})
    ->ArgsProduct({{1300, 2560}, {0, 1}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_ScrollPreview(benchmark::State& state)
{
    const std::string file = largestTemplate(TemplateRows::catalogue);
    bench::Texts texts;
    bench::LongestScrollStep scrolled;
    for (auto _ : state) {
        state.PauseTiming();
        BulkWindow bulk(texts.localization(), file, windowOfWidth(static_cast<int>(state.range(0))));
        if (!bulk.loaded() || !bulk.importAndShow()) {
            state.SkipWithError("the preview did not come");
            break;
        }
        if (state.range(1) == 0) {
            bulk.closeToasts();
        }
        state.ResumeTiming();
        scrolled = bench::scrollThrough(*bulk.screen().scrollArea(), kScrollStep);
    }
    bench::countScrollSteps(state, scrolled);
}
BENCHMARK(BM_ScrollPreview)
    ->ArgNames({"width", "toast"})
    ->ArgsProduct({{1300, 2560}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
}  // namespace ferrolin

int main(int argc, char** argv)
{
    return ferrolin::bench::runScreenBenchmarks(argc, argv);
}
