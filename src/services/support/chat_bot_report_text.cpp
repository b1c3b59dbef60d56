/*
 * Builds the texts of chat-bot error reports: a full report formatted with MarkdownV2 escapes, a
 * plain fallback with no markup, and a summary of a repeated error. Each builder appends lines
 * through Lines, escapes most values with escapeMarkdownV2, and cuts long errors, traces and
 * values to the fixed limits below. Dates are shown both as numbers and with the current locale's
 * short month name. Stack traces are reduced to the frames that matter before they are cut.
 */
#include "services/support/chat_bot_report_text.h"

#include <QLocale>
#include <cstdio>

#include "foundation/text.h"

namespace ferrolin {

namespace {

constexpr std::string_view kBoxTop = "┌─────────────────────────────────";
constexpr std::string_view kBoxBottom = "└─────────────────────────────────";
constexpr std::string_view kRule = "─────────────────────────────────";
// The full report keeps longer errors (800) than the plain text (500) and the duplicate summary
// (300); the trace limit applies only when no frame is picked out, and at most 10 frames are kept.
constexpr std::size_t kErrorLimit = 800;
constexpr std::size_t kTraceLimit = 500;
constexpr std::size_t kTraceFrames = 10;
constexpr std::size_t kInfoValueLimit = 100;
constexpr std::size_t kPlainErrorLimit = 500;
constexpr std::size_t kPlainTraceLimit = 300;
constexpr std::size_t kSummaryErrorLimit = 300;

// Writes lines that each end with a line feed.
class Lines {
public:
    // Called with no argument it writes an empty line, which the builders use to separate
    // sections.
    Lines& add(std::string_view line = {})
    {
        text_.append(line);
        text_.push_back('\n');
        return *this;
    }
    // Each part is appended in order before the single line feed, so a line is built from pieces
    // without joining them first.
    template <typename... Parts>
    Lines& add(std::string_view first, Parts&&... rest)
    {
        text_.append(first);
        (text_.append(rest), ...);
        text_.push_back('\n');
        return *this;
    }
    // Moves the text out, so it is meant to be called once, after the last line.
    [[nodiscard]] std::string take() { return std::move(text_); }

private:
    std::string text_;
};

// The backslash before the hyphen is needed because '-' is reserved in MarkdownV2; a severity
// outside the cases gives an empty header line.
std::string_view headerLine(ErrorSeverity severity)
{
    switch (severity) {
    case ErrorSeverity::debug:
        return "\U0001F50D *Ferrolin \\- Debug*";
    case ErrorSeverity::info:
        return "\u2139\uFE0F *Ferrolin \\- Info*";
    case ErrorSeverity::warning:
        return "\u26A0\uFE0F *Ferrolin \\- Warning*";
    case ErrorSeverity::error:
        return "\U0001F6A8 *Ferrolin \\- Error Report*";
    case ErrorSeverity::critical:
        return "\U0001F525\U0001F525\U0001F525 *CRITICAL ERROR* \U0001F525\U0001F525\U0001F525";
    }
    return {};
}

std::string twoDigits(int value)
{
    // Values below ten are padded with a zero: 7 gives "07".
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// yyyy-MM-dd HH:mm:ss
std::string dateTimeText(const DateTime& time)
{
    // Every field is zero-padded, so month 3 and day 5 print as "03" and "05".
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year(), time.month(), time.day(),
                  time.hour(), time.minute(), time.second());
    return text;
}

// dd MMM yyyy
std::string dateText(const DateTime& time)
{
    // Unlike dateTimeText, the month name follows the default QLocale, so it changes with the
    // system language.
    return twoDigits(time.day()) + " " + QLocale().monthName(time.month(), QLocale::ShortFormat).toStdString() + " "
        + std::to_string(time.year());
}

std::string cutWithEllipsis(std::string_view text, std::size_t limit)
{
    // The ellipsis is added only when the cut is shorter than the input; text within the limit
    // comes back unchanged.
    std::string cut = firstCharacters(text, limit);
    if (cut.size() < text.size()) {
        cut += "...";
    }
    return cut;
}

std::string reportedError(std::string_view error)
{
    // Same as cutWithEllipsis, but a cut error also gets a line marking it as truncated.
    std::string cut = firstCharacters(error, kErrorLimit);
    if (cut.size() < error.size()) {
        cut += "...\n[truncated]";
    }
    return cut;
}

// The frames that name the project or carry a frame number, else the start of the trace.
std::string relevantFrames(std::string_view trace)
{
    // Lines are scanned in order and kept when they contain "ferrolin" or "#", stopping at 10;
    // when none match, the first 500 characters of the raw trace stand in.
    std::vector<std::string> frames;
    for (std::string& line : split(trace, "\n")) {
        if (frames.size() == kTraceFrames) {
            break;
        }
        if (contains(line, "ferrolin") || contains(line, "#")) {
            frames.push_back(std::move(line));
        }
    }
    return frames.empty() ? firstCharacters(trace, kTraceLimit) : join(frames, "\n");
}

// Each value is cut before it is escaped, so escape backslashes do not count toward the limit and
// a cut can never split an escape; std::string::npos shows a value whole.
void addBox(Lines& lines, const ErrorDetails& entries, std::string_view prefix, std::string_view separator,
            std::size_t valueLimit)
{
    lines.add(kBoxTop);
    for (const auto& [key, value] : entries) {
        lines.add(prefix, escapeMarkdownV2(key), separator, escapeMarkdownV2(cutWithEllipsis(value, valueLimit)), "`");
    }
    lines.add(kBoxBottom);
}

}  // namespace

// Backslashes are doubled and each reserved character gets a backslash, so "v1.2-beta" becomes
// "v1\.2\-beta". Bytes of multi-byte UTF-8 characters are never in the reserved set and pass
// through unchanged. The reserve adds a quarter for escapes as an estimate only.
std::string escapeMarkdownV2(std::string_view text)
{
    constexpr std::string_view reserved = "_*[]()~`>#+-=|{}.!";
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 4);
    for (const char c : text) {
        if (c == '\\') {
            escaped += "\\\\";
        } else {
            if (reserved.find(c) != std::string_view::npos) {
                escaped.push_back('\\');
            }
            escaped.push_back(c);
        }
    }
    return escaped;
}

std::string fullReportText(const ChatBotReport& report, const std::optional<ApplicationInfo>& application,
                           const ErrorDetails& deviceBlock)
{
    const ErrorSeverityLook severity = look(report.severity);
    const ErrorCategoryLook category = look(report.category);
    Lines lines;
    lines.add(headerLine(report.severity)).add();
    lines.add(kBoxTop);
    lines.add("│ ", severity.emoji, " *Severity:* `", severity.label, "`");
    lines.add("│ ", category.emoji, " *Category:* `", category.label, "`");
    lines.add("│ 📅 *Date:* `", escapeMarkdownV2(dateText(report.eventTime)), "`");
    lines.add("│ ⏰ *Time:* `", escapeMarkdownV2(dateTimeText(report.eventTime)), "`");
    if (application) {
        // The escaped plus sign joins version and build number, because '+' is reserved.
        lines.add("│ 📱 *Version:* `", escapeMarkdownV2(application->version), "\\+",
                  escapeMarkdownV2(application->buildNumber), "`");
    }
    lines.add(kBoxBottom);
    lines.add().add("📍 *Context:*").add("`", escapeMarkdownV2(report.context), "`");
    if (!deviceBlock.empty()) {
        lines.add().add("📱 *Device & Location Info:*");
        // Device values are short platform names; they are shown whole.
        addBox(lines, deviceBlock, "│ • ", ": `", std::string::npos);
    }
    // Only info severity is headed as a message; every other severity is headed as an error.
    lines.add().add(report.severity == ErrorSeverity::info ? "📝 *Message:*" : "❌ *Error:*");
    lines.add("```").add(reportedError(report.error)).add("```");
    if (report.stackTrace) {
        // The parentheses are escaped because they are reserved characters.
        lines.add().add("📚 *Stack Trace \\(relevant frames\\):*");
        lines.add("```").add(relevantFrames(*report.stackTrace)).add("```");
    }
    if (!report.additionalInfo.empty()) {
        lines.add().add("📋 *Additional Info:*");
        // Additional info values are cut to 100 characters, unlike the device values above.
        addBox(lines, report.additionalInfo, "│ 🔹 *", ":* `", kInfoValueLimit);
    }
    lines.add().add(kRule).add("_Ferrolin App_");
    return lines.take();
}

// The same facts with no markup or escaping, shorter cuts and no truncation markers; version and
// device details are left out, and info values are shown whole.
std::string plainReportText(const ChatBotReport& report)
{
    const ErrorSeverityLook severity = look(report.severity);
    const ErrorCategoryLook category = look(report.category);
    Lines lines;
    lines.add(severity.emoji, " Ferrolin - ", severity.label).add();
    lines.add("Category: ", category.emoji, " ", category.label);
    lines.add("Time: ", dateTimeText(report.eventTime));
    lines.add("Context: ", report.context);
    lines.add().add("Error: ", firstCharacters(report.error, kPlainErrorLimit));
    if (report.stackTrace) {
        lines.add().add("Stack: ", firstCharacters(*report.stackTrace, kPlainTraceLimit));
    }
    if (!report.additionalInfo.empty()) {
        lines.add().add("Info:");
        for (const auto& [key, value] : report.additionalInfo) {
            lines.add("  ", key, ": ", value);
        }
    }
    return lines.take();
}

// Count and age are printed as given: a count of 3 and an age of 120 read "Occurrences: 3 times in
// the last 120s".
std::string duplicateSummaryText(ErrorCategory category, int count, std::int64_t ageSeconds, std::string_view error)
{
    const ErrorCategoryLook shown = look(category);
    Lines lines;
    lines.add("⚡ Ferrolin - Duplicate Error Summary").add();
    lines.add("Category: ", shown.emoji, " ", shown.label);
    lines.add("Occurrences: ", std::to_string(count), " times in the last ", std::to_string(ageSeconds), "s");
    lines.add().add("Error: ", firstCharacters(error, kSummaryErrorLimit));
    return lines.take();
}

}  // namespace ferrolin
