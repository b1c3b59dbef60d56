/*
 * Checks that TitleBarBrightnessSender calls its host only when the requested brightness differs
 * from the last value sent, whatever the host answers. Each case runs a list of updates through a
 * fresh sender whose host callback records the argument and always returns the case's answer.
 */
#include "app/title_bar_brightness.h"

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

// One scenario: the updates given in order, the fixed host answer, and the arguments expected at
// the host in order.
struct Case {
    const char* name;
    std::vector<AppBrightness> updates;
    HostAnswer answer;
    std::vector<QString> sent;
};

TEST(TitleBarBrightnessSender, SendsOnlyWhenTheBrightnessDiffersFromTheLastOneSent)
{
    using enum AppBrightness;
    const std::vector<Case> cases{
        {"first value always sent", {light}, HostAnswer::success, {"light"}},
        {"repeats send nothing", {dark, dark, light}, HostAnswer::success, {"dark", "light"}},
        {"back and forth", {dark, light, dark}, HostAnswer::success, {"dark", "light", "dark"}},
        {"not implemented is not retried", {dark, dark, dark}, HostAnswer::notImplemented, {"dark"}},
        {"an error is not retried until it changes", {light, light, dark}, HostAnswer::error, {"light", "dark"}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::vector<QString> sent;
        // Captures the local list by reference so each case starts with nothing recorded.
        TitleBarBrightnessSender sender([&](const QString& method, const QString& argument) {
            EXPECT_EQ(method, "setTitleBarBrightness");
            sent.push_back(argument);
            return entry.answer;
        });
        for (AppBrightness brightness : entry.updates) {
            sender.update(brightness);
        }
        EXPECT_EQ(sent, entry.sent);
    }
}

}  // namespace
}  // namespace ferrolin
