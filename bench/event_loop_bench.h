#pragma once

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <string_view>

#include <benchmark/benchmark.h>

#include "foundation/log.h"

namespace ferrolin {

// The main() of benchmarks whose code runs on a Qt event loop, as in the application, against
// fake servers that log a few lines per request: those lines would only measure the terminal.
// Benchmarks of widgets run under a QApplication; `prepare` runs once it exists.
template <typename Application = QCoreApplication>
int runEventLoopBenchmarks(int argc, char** argv, const std::function<void()>& prepare = {})
{
    class DiscardingLogSink : public LogSink {
    public:
        void write(LogLevel, std::string_view, std::string_view) override { }
    };
    Application app(argc, argv);
    installLogSink(std::make_shared<DiscardingLogSink>());
    if (prepare) {
        prepare();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace ferrolin
