/*
 * Sends error and info reports to a chat through a bot's HTTP API, redacting the bot token, the
 * chat id and any added secrets from every text before it leaves. logError and logInfo build a
 * redacted report, and report drops it unless a token and chat are set, no rate-limit pause is
 * running, the minimum gap since the last answered post has passed, and its category-plus-error
 * signature is new; accepted reports are sent in a task that runs on its own. Repeats of a
 * signature are only counted, and the flush timer that initialize starts later posts one summary
 * per repeated signature. Each task holds a Liveness token and stops once the logger is gone.
 */
#include "services/chat_bot_error_logger.h"

#include <algorithm>

#include "foundation/clock.h"
#include "foundation/json.h"
#include "foundation/text.h"
#include "services/http/http_client.h"
#include "services/support/secret_redactor.h"
#include "services/support/sleeper.h"

namespace ferrolin {

namespace {

// Only the first 200 characters of an error go into its signature, so two errors that differ only
// after that count as one.
constexpr std::size_t kSignatureLength = 200;
constexpr std::size_t kResponseBodyLimit = 200;
constexpr std::size_t kResponseBodyReadLimit = 64 * 1024;
constexpr std::int64_t kDefaultRetryAfterSeconds = 5;
constexpr std::int64_t kUnreadableRateLimitSeconds = 10;
// The Bot API asks for seconds or minutes; one answer asking for more must not silence reports
// for longer than a day, nor push the pause out of the range of a time.
constexpr std::int64_t kLongestRateLimitSeconds = 86400;

// A blank token or chat id counts as unset, so reportsEnabled stays false for whitespace-only
// input.
[[nodiscard]] std::optional<std::string> nonBlank(std::optional<std::string> value)
{
    if (value && isBlank(*value)) {
        return std::nullopt;
    }
    return value;
}

// The microsecond difference is truncated toward zero: 1999 µs gives 1 ms.
[[nodiscard]] std::int64_t wholeMilliseconds(const DateTime& later, const DateTime& earlier)
{
    return later.differenceMicroseconds(earlier) / 1000;
}

// Text that is not valid UTF-8 gets replacement characters rather than failing the report.
[[nodiscard]] std::string jsonText(const Json& value)
{
    // Compact output with no indentation; non-ASCII text stays UTF-8 rather than being escaped.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// An absent key reads "Unknown"; a value that is not a string is shown as JSON text, so a number 5
// reads "5" and a null reads "null".
[[nodiscard]] std::string lookupValue(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end()) {
        return "Unknown";
    }
    return found->is_string() ? found->get<std::string>() : jsonText(*found);
}

}  // namespace

ChatBotErrorLogger::ChatBotErrorLogger(HttpClient& http, const Clock& clock, Sleeper& sleeper, ReportPlatform platform,
                                       std::string botApiBaseUrl, std::string ipLookupBaseUrl)
    : http_(http)
    , clock_(clock)
    , sleeper_(sleeper)
    , platform_(std::move(platform))
    , botApiBaseUrl_(std::move(botApiBaseUrl))
    , ipLookupBaseUrl_(std::move(ipLookupBaseUrl))
{ }

ChatBotErrorLogger::~ChatBotErrorLogger() = default;

void ChatBotErrorLogger::initialize(std::optional<std::string> botToken, std::optional<std::string> chatId)
{
    // A later call replaces both values, so reports can be switched on or off by initializing
    // again.
    botToken_ = nonBlank(std::move(botToken));
    chatId_ = nonBlank(std::move(chatId));
    try {
        // A failing applicationInfo leaves the application block empty rather than failing
        // initialize.
        application_ = platform_.applicationInfo ? platform_.applicationInfo() : std::nullopt;
    } catch (...) {
        application_.reset();
    }
    // A timer of an earlier initialize sees the new generation when it wakes and ends.
    ++flushGeneration_;
    runFlushTimer(flushGeneration_);
}

void ChatBotErrorLogger::addSecretToRedact(std::string secret)
{
    // Empty secrets are skipped and never reach redactSecrets.
    if (!secret.empty()) {
        extraSecrets_.push_back(std::move(secret));
    }
}

QCoro::Task<> ChatBotErrorLogger::logError(std::string error, std::optional<std::string> stackTrace,
                                           std::string context, ErrorDetails additionalInfo, ErrorCategory category,
                                           ErrorSeverity severity)
{
    try {
        report(redactedReport(std::move(error), std::move(stackTrace), std::move(context), std::move(additionalInfo),
                              category, severity),
               false);
    } catch (...) {
        // Logging never fails its caller.
    }
    co_return;
}

QCoro::Task<> ChatBotErrorLogger::logApiError(std::string error, std::optional<std::string> stackTrace,
                                              std::string context, std::string endpoint, std::optional<int> statusCode,
                                              std::optional<std::string> responseBody)
{
    // Details keep this order: Endpoint, then Status Code, then Response.
    ErrorDetails details{{"Endpoint", std::move(endpoint)}};
    if (statusCode) {
        details.emplace_back("Status Code", std::to_string(*statusCode));
    }
    if (responseBody) {
        // Redacted before it is cut: a cut through a secret would leave a start of it that no
        // rule knows any more. A body is read only so far, which keeps a huge one from stalling
        // the event thread; a secret that starts in the part shown ends well before that.
        const std::string_view readable = std::string_view(*responseBody).substr(0, kResponseBodyReadLimit);
        const std::string redactedBody = redact(readable);
        std::string body = firstCharacters(redactedBody, kResponseBodyLimit);
        // "..." marks either cut: a redacted body longer than 200 characters, or a body longer
        // than the 64 KiB read. A 100 KiB body therefore shows its first 200 redacted characters
        // plus "...".
        if (body.size() < redactedBody.size() || readable.size() < responseBody->size()) {
            body += "...";
        }
        details.emplace_back("Response", std::move(body));
    }
    co_await logError(std::move(error), std::move(stackTrace), std::move(context), std::move(details),
                      ErrorCategory::api, ErrorSeverity::error);
}

QCoro::Task<> ChatBotErrorLogger::logInfo(std::string message, ErrorDetails additionalInfo, std::string context,
                                          bool includeLocation)
{
    try {
        report(redactedReport(std::move(message), std::nullopt, std::move(context), std::move(additionalInfo),
                              ErrorCategory::general, ErrorSeverity::info),
               includeLocation);
    } catch (...) {
        // Logging never fails its caller.
    }
    co_return;
}

bool ChatBotErrorLogger::reportsEnabled() const
{
    return botToken_.has_value() && chatId_.has_value();
}

std::string ChatBotErrorLogger::redact(std::string_view text) const
{
    // The list is rebuilt on each call, so a secret added or a token changed by initialize applies
    // to the very next text.
    std::vector<std::string> secrets = extraSecrets_;
    if (botToken_) {
        secrets.push_back(*botToken_);
    }
    if (chatId_) {
        secrets.push_back(*chatId_);
    }
    return redactSecrets(text, secrets);
}

ChatBotReport ChatBotErrorLogger::redactedReport(std::string error, std::optional<std::string> stackTrace,
                                                 std::string context, ErrorDetails additionalInfo,
                                                 ErrorCategory category, ErrorSeverity severity) const
{
    // Every text field is redacted, including the detail keys below, and the time is taken in
    // local time.
    ChatBotReport report{.eventTime = clock_.now().toLocal(),
                         .error = redact(error),
                         .stackTrace = std::nullopt,
                         .context = redact(context),
                         .additionalInfo = {},
                         .category = category,
                         .severity = severity};
    if (stackTrace) {
        report.stackTrace = redact(*stackTrace);
    }
    for (const auto& [key, value] : additionalInfo) {
        report.additionalInfo.emplace_back(redact(key), redact(value));
    }
    return report;
}

void ChatBotErrorLogger::report(ChatBotReport report, bool includeLocation)
{
    // shouldSend changes state (it records signatures), so it runs only when reports are enabled;
    // reports dropped while disabled leave no trace.
    if (!reportsEnabled() || !shouldSend(report.error, report.category)) {
        return;
    }
    // Runs on its own: a QCoro task whose handle is dropped finishes and frees itself.
    sendReport(std::move(report), includeLocation);
}

// Checks run in order: a running pause, the minimum gap, then the signature. A report dropped by
// the pause or the gap is not recorded, so it is neither counted nor summarized later. Only a new
// signature is recorded, with count 1; each repeat just increments it until the flush removes the
// entry.
bool ChatBotErrorLogger::shouldSend(const std::string& error, ErrorCategory category)
{
    const DateTime now = clock_.now();
    if (rateLimitUntil_) {
        if (now.isBefore(*rateLimitUntil_)) {
            return false;
        }
        rateLimitUntil_.reset();
    }
    // lastSend_ is set only after a post gets an answer, so failed sends do not start the gap.
    if (lastSend_ && wholeMilliseconds(now, *lastSend_) < kMinimumGap.count()) {
        return false;
    }
    std::string signature = std::string(name(category)) + ":" + firstCharacters(error, kSignatureLength);
    const auto seen = std::ranges::find(occurrences_, signature, &Occurrence::signature);
    if (seen != occurrences_.end()) {
        ++seen->count;
        return false;
    }
    occurrences_.push_back(Occurrence{
        .signature = std::move(signature), .firstSeen = now, .count = 1, .error = error, .category = category});
    return true;
}

QCoro::Task<> ChatBotErrorLogger::sendReport(ChatBotReport report, bool includeLocation)
{
    // Taken before the first await, so each resume can tell whether the logger still exists.
    const Liveness::Token alive = liveness_.token();
    ErrorDetails deviceBlock;
    // Only the first report asking for location gathers the device block, even when that lookup
    // comes back empty.
    if (includeLocation && !deviceBlockSent_) {
        // Set before the lookup so that a second report started meanwhile does not gather it too.
        deviceBlockSent_ = true;
        deviceBlock = co_await deviceInfo();
        if (!alive.alive()) {
            co_return;
        }
        // Values such as the IP and city are redacted like the rest of the report; the fixed keys
        // are left as they are.
        for (auto& [key, value] : deviceBlock) {
            value = redact(value);
        }
    }
    std::string text;
    try {
        text = fullReportText(report, application_, deviceBlock);
    } catch (...) {
        co_return;
    }
    const std::optional<HttpResponse> answer = co_await postMessage(std::move(text), true, kReportTimeout);
    // No answer (send failed or reports disabled meanwhile) leaves lastSend_ and any pause
    // unchanged.
    if (!alive.alive() || !answer) {
        co_return;
    }
    lastSend_ = clock_.now();
    if (answer->status == 429) {
        handleRateLimitResponse(answer->body);
        co_return;
    }
    // Any answer other than 200 or 429 sends the report once more as plain text without a parse
    // mode; the answer to that second post is not looked at.
    if (answer->status != 200) {
        std::string plain;
        try {
            plain = plainReportText(report);
        } catch (...) {
            co_return;
        }
        co_await postMessage(std::move(plain), false, kPlainTextTimeout);
    }
}

QCoro::Task<ErrorDetails> ChatBotErrorLogger::deviceInfo()
{
    ErrorDetails block;
    try {
        // If the platform's details throw, the block is returned empty and no IP lookup is made.
        block = platform_.deviceDetails ? platform_.deviceDetails() : ErrorDetails{};
    } catch (...) {
        co_return block;
    }
    const ErrorDetails location = co_await ipBasedLocation();
    block.insert(block.end(), location.begin(), location.end());
    co_return block;
}

// Each failure (a thrown send, a status other than 200, a body that is not a JSON object, a parse
// error) gives empty details, so the report goes out without a location.
QCoro::Task<ErrorDetails> ChatBotErrorLogger::ipBasedLocation()
{
    HttpRequest request{
        .method = "GET", .url = ipLookupBaseUrl_ + "/json/", .headers = {}, .body = {}, .timeout = kIpLookupTimeout};
    HttpResponse response;
    try {
        response = co_await http_.send(std::move(request));
    } catch (...) {
        co_return ErrorDetails{};
    }
    if (response.status != 200) {
        co_return ErrorDetails{};
    }
    try {
        const Json body = parseJson(response.body);
        if (!body.is_object()) {
            co_return ErrorDetails{};
        }
        co_return ErrorDetails{{"IP", lookupValue(body, "ip")},
                               {"City", lookupValue(body, "city")},
                               {"Region", lookupValue(body, "region")},
                               {"Country", lookupValue(body, "country_name")}};
    } catch (...) {
        co_return ErrorDetails{};
    }
}

QCoro::Task<std::optional<HttpResponse>> ChatBotErrorLogger::postMessage(std::string text, bool markdown,
                                                                         std::chrono::milliseconds timeout)
{
    // Checked again at post time because a later initialize may have cleared the token or chat
    // since the report was accepted.
    if (!reportsEnabled()) {
        co_return std::nullopt;
    }
    HttpRequest request;
    try {
        Json body = Json::object();
        body["chat_id"] = *chatId_;
        body["text"] = std::move(text);
        if (markdown) {
            body["parse_mode"] = "MarkdownV2";
        }
        request = HttpRequest{.method = "POST",
                              .url = botApiBaseUrl_ + "/bot" + *botToken_ + "/sendMessage",
                              .headers = {{"Content-Type", "application/json"}},
                              .body = jsonText(body),
                              .timeout = timeout};
    } catch (...) {
        co_return std::nullopt;
    }
    // The request's failures name its URL, which holds the bot token: they are dropped unread.
    try {
        co_return co_await http_.send(std::move(request));
    } catch (...) { }
    co_return std::nullopt;
}

void ChatBotErrorLogger::handleRateLimitResponse(const std::string& body)
{
    const DateTime now = clock_.now();
    try {
        const Json answer = parseJson(body);
        if (!answer.is_object()) {
            throw FormatError("not an object");
        }
        std::int64_t retryAfter = kDefaultRetryAfterSeconds;
        if (const Json* parameters = optionalObject(answer, "parameters")) {
            retryAfter = optionalInt(*parameters, "retry_after").value_or(kDefaultRetryAfterSeconds);
        }
        // retry_after is clamped to 0..86399 and then one second is added, so the pause lasts 1 to
        // 86400 seconds: 30 gives 31 s, 1000000 gives 86400 s, and a missing value gives 6 s.
        rateLimitUntil_ = now.addSeconds(std::clamp(retryAfter, std::int64_t{0}, kLongestRateLimitSeconds - 1) + 1);
    } catch (...) {
        // A body that cannot be read, including a retry_after that optionalInt cannot read, pauses
        // reports for 10 seconds.
        rateLimitUntil_ = now.addSeconds(kUnreadableRateLimitSeconds);
    }
}

// The generation is checked only after each sleep, so a timer replaced by a later initialize may
// sleep one more interval before it ends.
QCoro::Task<> ChatBotErrorLogger::runFlushTimer(std::uint64_t generation)
{
    const Liveness::Token alive = liveness_.token();
    while (true) {
        co_await sleeper_.sleep(kFlushInterval);
        if (!alive.alive() || generation != flushGeneration_) {
            co_return;
        }
        co_await flushDuplicateErrors();
        if (!alive.alive()) {
            co_return;
        }
    }
}

// Entries whose first sighting is at least one flush interval old are removed. Those seen more
// than once become a summary with the count and the age in whole seconds; single ones are dropped
// silently because they were already sent. Summaries are posted one at a time as plain text.
QCoro::Task<> ChatBotErrorLogger::flushDuplicateErrors()
{
    const Liveness::Token alive = liveness_.token();
    if (!reportsEnabled()) {
        co_return;
    }
    const DateTime now = clock_.now();
    std::vector<std::string> summaries;
    // Aged entries leave before the posts so that a repeat logged while they are under way is
    // seen as new rather than counted into a summary already sent.
    std::erase_if(occurrences_, [&](const Occurrence& occurrence) {
        const std::int64_t ageMs = wholeMilliseconds(now, occurrence.firstSeen);
        if (ageMs < std::chrono::duration_cast<std::chrono::milliseconds>(kFlushInterval).count()) {
            return false;
        }
        if (occurrence.count > 1) {
            try {
                summaries.push_back(
                    duplicateSummaryText(occurrence.category, occurrence.count, ageMs / 1000, occurrence.error));
            } catch (...) { }
        }
        return true;
    });
    for (std::string& summary : summaries) {
        co_await postMessage(std::move(summary), false, kPlainTextTimeout);
        // Stops posting the remaining summaries once the logger is gone.
        if (!alive.alive()) {
            co_return;
        }
    }
}

}  // namespace ferrolin
