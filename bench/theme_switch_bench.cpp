// Theme switch speed: the time from a theme picked to the window painted in it, offscreen, over a
// page of the kit's settings rows as deep as the application's pages nest them (shell, tab stack,
// page scaffold, scrolled list, section, row, control), about 2,000 widgets in all.
//
//   BM_SwitchTheme              what the application does: AppTheme::setMode, then the frame
//   BM_ReplaceTheSheetInPlace   the application's sheet replaced by Qt's in-place restyle, which
//                               the switch used before: the same page, for comparison
//
// `style_changes_per_widget` counts the restyles each widget of the page is told of per switch (2
// for the switch; the in-place restyle tells a widget again for each ancestor it has).
//
// Target: BM_SwitchTheme at least 4 times faster than BM_ReplaceTheSheetInPlace (medians), with
// 2 style changes per widget.

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "ui/design_system/app_check_box.h"
#include "ui/design_system/app_sections.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_theme_data.h"

namespace ferrolin {
namespace {

constexpr int kShellLevels = 10;
constexpr int kSections = 40;
constexpr int kRowsPerSection = 5;

// Counts the restyles of the page's widgets (its drop-downs' lists included), not of the widgets
// the application keeps for itself.
class StyleChangeCounter : public QObject {
public:
    explicit StyleChangeCounter(const QWidget& page)
        : page_(page)
    { }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange && onPage(watched)) {
            ++count;
        }
        return false;
    }
    [[nodiscard]] long long widgets() const
    {
        return static_cast<long long>(page_.findChildren<QWidget*>().size()) + 1;
    }
    long long count = 0;

private:
    [[nodiscard]] bool onPage(const QObject* object) const
    {
        for (; object != nullptr; object = object->parent()) {
            if (object == &page_) {
                return true;
            }
        }
        return false;
    }
    const QWidget& page_;
};

QWidget* rowControl(int row)
{
    switch (row % 3) {
    case 0: {
        auto* select = new QComboBox;
        select->addItems({QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")});
        return select;
    }
    case 1:
        return new AppSwitch;
    default:
        return new QPushButton(QStringLiteral("Read price points now"));
    }
}

std::unique_ptr<QWidget> buildPage()
{
    auto window = std::make_unique<QWidget>();
    QWidget* level = window.get();
    for (int depth = 0; depth < kShellLevels; ++depth) {
        auto* inner = new QWidget;
        auto* column = new QVBoxLayout(level);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(inner);
        level = inner;
    }
    auto* list = new QScrollArea;
    list->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* sections = new QVBoxLayout(content);
    for (int section = 0; section < kSections; ++section) {
        std::vector<QWidget*> rows;
        for (int row = 0; row < kRowsPerSection; ++row) {
            rows.push_back(new SettingsItem(QStringLiteral("Row %1").arg(row),
                                            QStringLiteral("What the row sets, in a sentence"), AppIconRole::apps,
                                            rowControl(row)));
        }
        sections->addWidget(new SettingsSection(QStringLiteral("Section %1").arg(section), rows));
    }
    list->setWidget(content);
    (new QVBoxLayout(level))->addWidget(list);
    window->resize(1300, 900);
    window->show();
    QApplication::processEvents();
    return window;
}

void countPerWidget(benchmark::State& state, const StyleChangeCounter& counter)
{
    const long long widgets = counter.widgets();
    state.counters["widgets"] = static_cast<double>(widgets);
    state.counters["style_changes_per_widget"]
        = static_cast<double>(counter.count) / static_cast<double>(widgets * state.iterations());
}

void BM_SwitchTheme(benchmark::State& state)
{
    AppTheme& theme = AppTheme::instance();
    theme.setMode(ThemeMode::light);
    const std::unique_ptr<QWidget> page = buildPage();
    StyleChangeCounter counter(*page);
    qApp->installEventFilter(&counter);
    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        theme.setMode(dark ? ThemeMode::dark : ThemeMode::light);
        QApplication::processEvents();
        page->repaint();
    }
    qApp->removeEventFilter(&counter);
    countPerWidget(state, counter);
}
BENCHMARK(BM_SwitchTheme)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

void BM_ReplaceTheSheetInPlace(benchmark::State& state)
{
    AppTheme::instance().setMode(ThemeMode::light);
    const QString sheets[] = {buildMaterialTheme(buildAppTheme(AppBrightness::dark)).styleSheet,
                              buildMaterialTheme(buildAppTheme(AppBrightness::light)).styleSheet};
    const std::unique_ptr<QWidget> page = buildPage();
    StyleChangeCounter counter(*page);
    qApp->installEventFilter(&counter);
    int next = 0;
    for (auto _ : state) {
        qApp->setStyleSheet(sheets[next]);
        next = 1 - next;
        QApplication::processEvents();
        page->repaint();
    }
    qApp->removeEventFilter(&counter);
    countPerWidget(state, counter);
}
BENCHMARK(BM_ReplaceTheSheetInPlace)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(3);

}  // namespace
}  // namespace ferrolin

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
