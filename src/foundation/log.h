#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ferrolin {

enum class LogLevel { debug, info, warning, error };

// Where diagnostic lines go. The core stays Qt-free; the application installs a sink that
// forwards to Qt logging categories named after the component ("Main", "AppleClient", …).
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, std::string_view component, std::string_view message) = 0;
};

// Writes to the installed sink (standard error when none is installed). Never throws.
void logLine(LogLevel level, std::string_view component, std::string_view message);
inline void logDebug(std::string_view component, std::string_view message)
{
    logLine(LogLevel::debug, component, message);
}
inline void logInfo(std::string_view component, std::string_view message)
{
    logLine(LogLevel::info, component, message);
}
inline void logWarning(std::string_view component, std::string_view message)
{
    logLine(LogLevel::warning, component, message);
}
inline void logError(std::string_view component, std::string_view message)
{
    logLine(LogLevel::error, component, message);
}

// Installs a sink for the process and returns the previous one (nullptr = standard error).
std::shared_ptr<LogSink> installLogSink(std::shared_ptr<LogSink> sink);

// Keeps every line; tests install it with ScopedLogCapture and read lines().
class CapturingLogSink : public LogSink {
public:
    struct Line {
        LogLevel level;
        std::string component;
        std::string message;
        bool operator==(const Line&) const = default;
    };
    void write(LogLevel level, std::string_view component, std::string_view message) override;
    [[nodiscard]] std::vector<Line> lines() const;
    // Every message of the component, in order.
    [[nodiscard]] std::vector<std::string> messages(std::string_view component) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

// Installs a CapturingLogSink for its lifetime and restores the previous sink afterwards.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    [[nodiscard]] CapturingLogSink& sink() { return *sink_; }

private:
    std::shared_ptr<CapturingLogSink> sink_;
    std::shared_ptr<LogSink> previous_;
};

}  // namespace ferrolin
