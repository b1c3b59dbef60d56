/*
 * Routes diagnostic lines to one process-wide sink, held in a function-local shared_ptr guarded by
 * a function-local mutex, and falls back to standard error when no sink is set. logLine copies the
 * shared_ptr under the lock and writes after releasing it. A sink replaced by installLogSink
 * therefore stays alive until a write already under way ends. CapturingLogSink keeps lines under
 * its own mutex. ScopedLogCapture installs one in its constructor and reinstalls the previous sink
 * in its destructor, so nested captures must end in reverse order.
 */
#include "foundation/log.h"

#include <cstdio>

namespace ferrolin {
namespace {

// Function-local statics are built on first use, so logging from other static initialisers still
// finds them constructed.
std::mutex& sinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<LogSink>& installedSink()
{
    static std::shared_ptr<LogSink> sink;
    return sink;
}

void writeToStandardError(std::string_view component, std::string_view message)
{
    // One write per line keeps lines from different threads whole.
    std::string line;
    // The 4 extra bytes are '[', "] " and '\n'.
    line.reserve(component.size() + message.size() + 4);
    line += '[';
    line += component;
    line += "] ";
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

void logLine(LogLevel level, std::string_view component, std::string_view message)
{
    try {
        std::shared_ptr<LogSink> sink;
        {
            const std::lock_guard lock(sinkMutex());
            // Copying the pointer shares ownership, so the sink outlives a concurrent
            // installLogSink that drops it from the slot.
            sink = installedSink();
        }
        // Written outside the lock so that a sink may log itself without a deadlock.
        if (sink) {
            sink->write(level, component, message);
        } else {
            writeToStandardError(component, message);
        }
    } catch (...) {
        // A diagnostic line is never worth a failure of the work that logs it.
    }
}

std::shared_ptr<LogSink> installLogSink(std::shared_ptr<LogSink> sink)
{
    const std::lock_guard lock(sinkMutex());
    // After the swap the parameter holds the old sink, which is returned; installing nullptr sends
    // later lines to standard error.
    std::swap(installedSink(), sink);
    return sink;
}

void CapturingLogSink::write(LogLevel level, std::string_view component, std::string_view message)
{
    const std::lock_guard lock(mutex_);
    // The views are copied into owned strings because the caller's text may not outlive the call.
    lines_.push_back({level, std::string(component), std::string(message)});
}

std::vector<CapturingLogSink::Line> CapturingLogSink::lines() const
{
    const std::lock_guard lock(mutex_);
    // A copy is returned so the caller reads it without holding the lock while other threads
    // append.
    return lines_;
}

std::vector<std::string> CapturingLogSink::messages(std::string_view component) const
{
    const std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    for (const auto& line : lines_) {
        if (line.component == component) {
            result.push_back(line.message);
        }
    }
    return result;
}

void CapturingLogSink::clear()
{
    const std::lock_guard lock(mutex_);
    lines_.clear();
}

// sink_ is declared before previous_, so it is built first and exists when previous_'s initialiser
// installs it.
ScopedLogCapture::ScopedLogCapture()
    : sink_(std::make_shared<CapturingLogSink>())
    , previous_(installLogSink(sink_))
{ }

ScopedLogCapture::~ScopedLogCapture()
{
    installLogSink(previous_);
}

}  // namespace ferrolin
