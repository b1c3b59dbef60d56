#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "services/http/http_client.h"

namespace ferrolin {

// The Bot API's "sendMessage" as a FakeHttpClient handler: POST <base>/bot<token>/sendMessage
// with a JSON body {"chat_id", "text", "parse_mode"}. It answers as the service does: 200
// {"ok": true, "result": {…}}; 400 "Bad Request: can't parse entities: …" when a MarkdownV2
// text breaks the format's rules (unescaped reserved characters, unclosed entities, a lone
// backtick in a code block); 400 for an empty chat or text and for a text over 4096 characters;
// 401 for another token. Every request that reached the method is recorded.
class FakeTelegramBotApi {
public:
    struct Message {
        std::string chatId;
        std::string text;
        std::optional<std::string> parseMode;
        bool operator==(const Message&) const = default;
    };

    FakeTelegramBotApi(std::string baseUrl, std::string token);

    [[nodiscard]] bool serves(const HttpRequest& request) const;
    [[nodiscard]] HttpResponse answer(const HttpRequest& request);

    // The next request is answered 429 "Too Many Requests: retry after N", with
    // "parameters": {"retry_after": N} when given.
    void limitNext(int retryAfterSeconds, bool withParameters = true);
    // The next request gets this answer as it stands.
    void answerNext(HttpResponse response);

    [[nodiscard]] const std::vector<Message>& messages() const { return messages_; }
    [[nodiscard]] std::vector<std::string> texts() const;

private:
    std::string baseUrl_;
    std::string token_;
    std::deque<HttpResponse> scripted_;
    std::vector<Message> messages_;
    int nextMessageId_ = 1;
};

// Why a MarkdownV2 text would be refused ("can't parse entities: …"), or none when it is sound.
[[nodiscard]] std::optional<std::string> markdownV2Problem(const std::string& text);

// An IP-geolocation service as a FakeHttpClient handler: GET <base>/json/ answers 200 with
// {"ip", "city", "region", "country_name", …} of the configured location, or the configured
// failing status.
class FakeIpLookup {
public:
    explicit FakeIpLookup(std::string baseUrl);

    [[nodiscard]] bool serves(const HttpRequest& request) const;
    [[nodiscard]] HttpResponse answer(const HttpRequest& request);
    void failWith(int status) { failingStatus_ = status; }
    [[nodiscard]] int requestCount() const { return requests_; }

private:
    std::string baseUrl_;
    std::optional<int> failingStatus_;
    int requests_ = 0;
};

}  // namespace ferrolin
