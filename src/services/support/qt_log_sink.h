#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/log.h"

class QLoggingCategory;

namespace ferrolin {

// Forwards the core's log lines to Qt logging, one category per component ("AppleClient", …),
// so that they reach the platform's log and can be filtered by QT_LOGGING_RULES. Errors are
// written as critical messages.
class QtLogSink : public LogSink {
public:
    QtLogSink();
    ~QtLogSink() override;
    QtLogSink(const QtLogSink&) = delete;
    QtLogSink& operator=(const QtLogSink&) = delete;

    void write(LogLevel level, std::string_view component, std::string_view message) override;

private:
    const QLoggingCategory& category(std::string_view component);

    std::mutex mutex_;
    // A category keeps a pointer to its name: the map's keys stay in place while it grows.
    std::map<std::string, std::unique_ptr<QLoggingCategory>, std::less<>> categories_;
};

}  // namespace ferrolin
