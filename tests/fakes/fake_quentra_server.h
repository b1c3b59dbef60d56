#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json.h"
#include "services/http/http_client.h"

namespace ferrolin {

// The maker's service in its wire format, as a FakeHttpClient handler:
// POST <api>/api/client/logs checks "x-api-key" and "Content-Type", records the JSON body and
// answers 201 {"id": …}; GET <api>/api/client/remote-config answers 200 {"config": …}; a wrong
// key answers 401, a body that is not JSON 400, all as {"error", "details"}. The legacy web host
// serves GET <web>/ppp-config.json.
class FakeQuentraServer {
public:
    FakeQuentraServer(std::string apiBaseUrl, std::string webBaseUrl, std::string apiKey);

    [[nodiscard]] bool serves(const HttpRequest& request) const;
    [[nodiscard]] HttpResponse answer(const HttpRequest& request);

    // The value of "config" (an empty object until set).
    void setRemoteConfig(Json config) { remoteConfig_ = std::move(config); }
    // The legacy document's answer: 200 with this body, or another status.
    void setLegacyDocument(int status, std::string body);
    // The next request to the service gets this answer as it stands.
    void answerNext(HttpResponse response) { scripted_.push_back(std::move(response)); }

    [[nodiscard]] const std::vector<Json>& logs() const { return logs_; }
    [[nodiscard]] int remoteConfigRequests() const { return remoteConfigRequests_; }
    [[nodiscard]] int legacyRequests() const { return legacyRequests_; }

private:
    [[nodiscard]] HttpResponse answerService(const HttpRequest& request, const std::string& path);

    std::string apiBaseUrl_;
    std::string webBaseUrl_;
    std::string apiKey_;
    Json remoteConfig_ = Json::object();
    int legacyStatus_ = 200;
    std::string legacyBody_ = R"({"isGooglePlayOpen":true})";
    std::deque<HttpResponse> scripted_;
    std::vector<Json> logs_;
    int remoteConfigRequests_ = 0;
    int legacyRequests_ = 0;
    int nextId_ = 1;
};

// A refusal in the service's form: {"error": error, "details": details} (details left out when
// null).
[[nodiscard]] HttpResponse quentraFailure(int status, const std::string& error, const Json& details = nullptr);

}  // namespace ferrolin
