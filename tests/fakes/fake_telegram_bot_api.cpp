/*
 * Fakes two HTTP services for tests, a Bot API sendMessage endpoint and an IP-geolocation lookup;
 * each claims its requests by URL prefix in serves() and builds an HttpResponse in answer(). The
 * Telegram fake records every well-addressed JSON POST. It then answers from its queue of scripted
 * responses if there are any, and otherwise checks chat, text and length, running MarkdownV2 texts
 * through a reader that copies the service's parser and error wording. Both fakes build error
 * bodies in the Bot API's {ok, error_code, description} shape.
 */
#include "fakes/fake_telegram_bot_api.h"

#include <algorithm>
#include <string_view>

#include "foundation/json.h"
#include "foundation/text.h"

namespace ferrolin {

namespace {

HttpResponse jsonAnswer(int status, const Json& body)
{
    return HttpResponse{.status = status, .headers = {{"Content-Type", "application/json"}}, .body = body.dump()};
}

// Mirrors the Bot API error body: the same status is both the HTTP status and error_code.
HttpResponse refusal(int status, const std::string& description)
{
    Json body = Json::object();
    body["ok"] = false;
    body["error_code"] = status;
    body["description"] = description;
    return jsonAnswer(status, body);
}

// Names the entity a marker token opens, for the "Can't find end of … entity" messages; any other
// token, which in practice is "||", is a spoiler.
std::string entityName(std::string_view marker)
{
    if (marker == "*") {
        return "Bold";
    }
    if (marker == "_") {
        return "Italic";
    }
    if (marker == "__") {
        return "Underline";
    }
    if (marker == "~") {
        return "Strikethrough";
    }
    return "Spoiler";
}

// False only for UTF-8 continuation bytes (10xxxxxx), so counting the bytes where it holds counts
// code points: "é" as C3 A9 adds 1, not 2.
bool startsCharacter(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// Reads the text as the Bot API does and counts the characters left after the markup.
class MarkdownV2Reader {
public:
    // Holds a view, so the text must outlive the reader; markdownV2Problem keeps its argument
    // alive for the single call.
    explicit MarkdownV2Reader(std::string_view text)
        : text_(text)
    { }

    // The first problem found wins. An unclosed entity is reported by the innermost one still
    // open. The 4096 limit applies only once the markup is sound and counts the characters left
    // after escapes and markers are dropped.
    std::optional<std::string> read()
    {
        while (at_ < text_.size()) {
            if (auto problem = step()) {
                return problem;
            }
        }
        if (!open_.empty()) {
            return "Can't find end of " + entityName(open_.back().first) + " entity at byte offset "
                + std::to_string(open_.back().second);
        }
        if (length_ > 4096) {
            return std::string("message is too long");
        }
        return std::nullopt;
    }

private:
    std::optional<std::string> step()
    {
        const char c = text_[at_];
        if (c == '\\') {
            // An escape needs a following ASCII byte from 1 to 126; a trailing backslash, or one
            // before any other byte, is itself reported as reserved. The two bytes count as one
            // visible character.
            if (at_ + 1 >= text_.size() || text_[at_ + 1] < 1 || text_[at_ + 1] > 126) {
                return reserved('\\');
            }
            ++length_;
            at_ += 2;
            return std::nullopt;
        }
        // The triple fence is tested first so that "```" opens a pre block rather than three
        // inline code spans.
        if (text_.substr(at_, 3) == "```") {
            return code("```", "Pre");
        }
        if (c == '`') {
            return code("`", "Code");
        }
        if (c == '*' || c == '_' || c == '~' || c == '|') {
            return marker(c);
        }
        // Outside code these have no markup meaning for this reader, so a text using link syntax
        // is refused as well.
        if (std::string_view("[]()>#+-=.!{}").find(c) != std::string_view::npos) {
            return reserved(c);
        }
        if (startsCharacter(c)) {
            ++length_;
        }
        ++at_;
        return std::nullopt;
    }

    // Inside code only a backslash escapes and only the closing fence ends it; a lone
    // backtick inside a pre block is refused.
    std::optional<std::string> code(std::string_view fence, const std::string& entity)
    {
        // start keeps the fence's byte offset for the error. Markers and reserved characters
        // inside are plain text, and code never enters open_, so it may sit inside bold and the
        // like. Example: in "```a`b```" the three bytes at the lone backtick are "`b`", not the
        // fence, giving "Can't find end of Pre entity at byte offset 0".
        const std::size_t start = at_;
        std::size_t at = at_ + fence.size();
        while (at < text_.size()) {
            if (text_[at] == '\\') {
                // Skips the escaped byte unchecked; a backslash at the very end steps past the
                // text, and the loop ends in the unclosed-code error.
                at += 2;
                ++length_;
                continue;
            }
            if (text_[at] == '`') {
                if (text_.substr(at, fence.size()) == fence) {
                    at_ = at + fence.size();
                    return std::nullopt;
                }
                return "Can't find end of " + entity + " entity at byte offset " + std::to_string(start);
            }
            if (startsCharacter(text_[at])) {
                ++length_;
            }
            ++at;
        }
        return "Can't find end of " + entity + " entity at byte offset " + std::to_string(start);
    }

    // '_' and '|' pair with a following twin into "__" (underline) and "||" (spoiler); a single
    // '|' is reserved, while '*' and '~' are always one-byte tokens.
    std::optional<std::string> marker(char c)
    {
        std::string token(1, c);
        if ((c == '_' || c == '|') && at_ + 1 < text_.size() && text_[at_ + 1] == c) {
            token += c;
        } else if (c == '|') {
            return reserved('|');
        }
        // Only the innermost open entity may close. A token open further down means the entities
        // cross, and the innermost one is reported: in "*a _b* c_" the second '*' finds "_" on top
        // and answers Italic at byte offset 3. Any other token opens, with its byte offset.
        if (!open_.empty() && open_.back().first == token) {
            open_.pop_back();
        } else if (std::ranges::any_of(open_, [&](const auto& entry) { return entry.first == token; })) {
            return "Can't find end of " + entityName(open_.back().first) + " entity at byte offset "
                + std::to_string(open_.back().second);
        } else {
            open_.emplace_back(token, at_);
        }
        at_ += token.size();
        return std::nullopt;
    }

    static std::string reserved(char c)
    {
        return std::string("Character '") + c + "' is reserved and must be escaped with the preceding '\\'";
    }

    std::string_view text_;
    std::size_t at_ = 0;
    // Visible characters so far, compared against 4096.
    std::size_t length_ = 0;
    // Stack of open marker tokens, each with the byte offset where it opened.
    std::vector<std::pair<std::string, std::size_t>> open_;
};

}  // namespace

std::optional<std::string> markdownV2Problem(const std::string& text)
{
    return MarkdownV2Reader(text).read();
}

FakeTelegramBotApi::FakeTelegramBotApi(std::string baseUrl, std::string token)
    : baseUrl_(std::move(baseUrl))
    , token_(std::move(token))
{ }

// Any URL under the base is claimed, so wrong paths and tokens reach answer() and get its 404 or
// 401.
bool FakeTelegramBotApi::serves(const HttpRequest& request) const
{
    return startsWith(request.url, baseUrl_ + "/");
}

void FakeTelegramBotApi::limitNext(int retryAfterSeconds, bool withParameters)
{
    // The body comes from refusal() and is reparsed to add the parameters object. Scripted answers
    // queue in order, and each one serves one request.
    HttpResponse response = refusal(429, "Too Many Requests: retry after " + std::to_string(retryAfterSeconds));
    if (withParameters) {
        Json body = parseJson(response.body);
        body["parameters"] = Json{{"retry_after", retryAfterSeconds}};
        response.body = body.dump();
    }
    scripted_.push_back(std::move(response));
}

void FakeTelegramBotApi::answerNext(HttpResponse response)
{
    scripted_.push_back(std::move(response));
}

std::vector<std::string> FakeTelegramBotApi::texts() const
{
    std::vector<std::string> result;
    for (const Message& message : messages_) {
        result.push_back(message.text);
    }
    return result;
}

// Order matters: path and token are checked first, the message is recorded before the queue is
// consulted, and a scripted answer overrides every check below, so messages() also holds refused
// and scripted messages.
HttpResponse FakeTelegramBotApi::answer(const HttpRequest& request)
{
    const std::string prefix = baseUrl_ + "/bot";
    const std::string method = "/sendMessage";
    if (!startsWith(request.url, prefix) || !endsWith(request.url, method)) {
        return refusal(404, "Not Found");
    }
    // The token is the text between "/bot" and "/sendMessage"; <base>/bot123:abc/sendMessage
    // yields "123:abc".
    if (request.url.substr(prefix.size(), request.url.size() - prefix.size() - method.size()) != token_) {
        return refusal(401, "Unauthorized");
    }
    // Header names match case-insensitively and the value need only contain application/json, so a
    // charset suffix passes. A non-POST or non-JSON request is refused as if it had no text.
    const bool json = std::ranges::any_of(request.headers, [](const auto& header) {
        return toLowerAscii(header.first) == "content-type" && contains(header.second, "application/json");
    });
    if (request.method != "POST" || !json) {
        return refusal(400, "Bad Request: message text is empty");
    }
    const Json body = parseJson(request.body);
    Message message{.chatId = body.value("chat_id", std::string()),
                    .text = body.value("text", std::string()),
                    .parseMode = optionalString(body, "parse_mode")};
    messages_.push_back(message);
    if (!scripted_.empty()) {
        HttpResponse scripted = std::move(scripted_.front());
        scripted_.pop_front();
        return scripted;
    }
    if (message.chatId.empty()) {
        return refusal(400, "Bad Request: chat_id is empty");
    }
    if (message.text.empty()) {
        return refusal(400, "Bad Request: message text is empty");
    }
    // MarkdownV2 texts get the reader's verdict, which includes its own check on visible length;
    // any other text is too long when cutting it to its first 4096 characters shortens it.
    if (message.parseMode == "MarkdownV2") {
        if (const auto problem = markdownV2Problem(message.text)) {
            return refusal(400, "Bad Request: can't parse entities: " + *problem);
        }
    } else if (firstCharacters(message.text, 4096).size() < message.text.size()) {
        return refusal(400, "Bad Request: message is too long");
    }
    Json result = Json::object();
    // Ids advance only for accepted messages; refusals and scripted answers leave them untouched.
    // The date is a fixed value.
    result["message_id"] = nextMessageId_++;
    result["chat"] = Json{{"id", message.chatId}, {"type", "private"}};
    result["date"] = 1700000000;
    result["text"] = message.text;
    Json answer = Json::object();
    answer["ok"] = true;
    answer["result"] = result;
    return jsonAnswer(200, answer);
}

FakeIpLookup::FakeIpLookup(std::string baseUrl)
    : baseUrl_(std::move(baseUrl))
{ }

bool FakeIpLookup::serves(const HttpRequest& request) const
{
    return startsWith(request.url, baseUrl_ + "/");
}

HttpResponse FakeIpLookup::answer(const HttpRequest& request)
{
    // Every request is counted, including refused ones and those answered with the failing status.
    ++requests_;
    // Only the exact GET <base>/json/ is served; this 404 is plain text, not the JSON error shape.
    if (request.method != "GET" || request.url != baseUrl_ + "/json/") {
        return HttpResponse{.status = 404, .headers = {}, .body = "Not Found"};
    }
    // Once failWith has been called, every later matching request gets that status; nothing here
    // clears it.
    if (failingStatus_) {
        return refusal(*failingStatus_, "Service unavailable");
    }
    Json body = Json::object();
    body["ip"] = "203.0.113.7";
    body["city"] = "Lisbon";
    body["region"] = "Lisbon";
    body["country_code"] = "PT";
    body["country_name"] = "Portugal";
    return jsonAnswer(200, body);
}

}  // namespace ferrolin
