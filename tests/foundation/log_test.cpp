#include "foundation/log.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(Log, CaptureCollectsLinesAndRestoresPreviousSink)
{
    ScopedLogCapture outer;
    {
        ScopedLogCapture inner;
        logInfo("Main", "started");
        logError("AppleClient", "failed");
        logWarning("Main", "slow");
        using Line = CapturingLogSink::Line;
        EXPECT_EQ(inner.sink().lines(),
                  (std::vector<Line>{{LogLevel::info, "Main", "started"},
                                     {LogLevel::error, "AppleClient", "failed"},
                                     {LogLevel::warning, "Main", "slow"}}));
        EXPECT_EQ(inner.sink().messages("Main"), (std::vector<std::string>{"started", "slow"}));
        inner.sink().clear();
        EXPECT_TRUE(inner.sink().lines().empty());
    }
    logDebug("Main", "after");
    EXPECT_EQ(outer.sink().messages("Main"), std::vector<std::string>{"after"});
}

class ThrowingSink : public LogSink {
public:
    void write(LogLevel, std::string_view, std::string_view) override { throw std::runtime_error("sink broke"); }
};

TEST(Log, FailingSinkDoesNotThrow)
{
    const auto previous = installLogSink(std::make_shared<ThrowingSink>());
    EXPECT_NO_THROW(logError("Main", "x"));
    installLogSink(previous);
}

TEST(Log, DefaultSinkWritesComponentAndMessage)
{
    const auto previous = installLogSink(nullptr);
    testing::internal::CaptureStderr();
    logWarning("GoogleClient", "retrying");
    const std::string written = testing::internal::GetCapturedStderr();
    installLogSink(previous);
    EXPECT_EQ(written, "[GoogleClient] retrying\n");
}

}  // namespace
}  // namespace ferrolin
