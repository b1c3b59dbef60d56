/*
 * Sends log lines to Qt's message system, creating one QLoggingCategory per component on first use
 * and caching it under a mutex, then writing each line through a QMessageLogger at the matching
 * level.
 */
#include "services/support/qt_log_sink.h"

#include <QLoggingCategory>
#include <QMessageLogger>

namespace ferrolin {

QtLogSink::QtLogSink() = default;
QtLogSink::~QtLogSink() = default;

const QLoggingCategory& QtLogSink::category(std::string_view component)
{
    const std::lock_guard lock(mutex_);
    auto found = categories_.find(component);
    if (found == categories_.end()) {
        found = categories_.emplace(std::string(component), nullptr).first;
        // The category is given the map key's own c_str, which stays put while the entry lives,
        // because map nodes do not move when others are added.
        found->second = std::make_unique<QLoggingCategory>(found->first.c_str());
    }
    return *found->second;
}

void QtLogSink::write(LogLevel level, std::string_view component, std::string_view message)
{
    const QLoggingCategory& target = category(component);
    const QMessageLogger logger(nullptr, 0, nullptr, target.categoryName());
    // Passed as an argument, never as the format: a "%" in a message stays text.
    const std::string text(message);
    switch (level) {
    case LogLevel::debug:
        logger.debug(target, "%s", text.c_str());
        break;
    case LogLevel::info:
        logger.info(target, "%s", text.c_str());
        break;
    case LogLevel::warning:
        logger.warning(target, "%s", text.c_str());
        break;
    case LogLevel::error:
        // error is written on Qt's critical channel, the level Qt has above warning.
        logger.critical(target, "%s", text.c_str());
        break;
    }
}

}  // namespace ferrolin
