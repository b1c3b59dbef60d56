/*
 * Fakes the maker's service for a FakeHttpClient. serves() claims requests under the API or web
 * base URL, and answer() routes them. API paths go through answerService, which checks the key
 * first, then hands out scripted answers in order, then falls back to the built-in remote-config
 * and logs endpoints. The web host serves only the legacy document, and anything else gets an HTML
 * 404. Counters and the recorded log bodies let a test check what the client sent.
 */
#include "fakes/fake_quentra_server.h"

#include "foundation/text.h"

namespace ferrolin {

namespace {

HttpResponse jsonAnswer(int status, const Json& body)
{
    return HttpResponse{.status = status, .headers = {{"Content-Type", "application/json"}}, .body = body.dump()};
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    // A text shorter than the prefix compares unequal, and an empty prefix matches any text.
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

HttpResponse quentraFailure(int status, const std::string& error, const Json& details)
{
    Json body = Json::object();
    body["error"] = error;
    if (!details.is_null()) {
        body["details"] = details;
    }
    return jsonAnswer(status, body);
}

FakeQuentraServer::FakeQuentraServer(std::string apiBaseUrl, std::string webBaseUrl, std::string apiKey)
    : apiBaseUrl_(std::move(apiBaseUrl))
    , webBaseUrl_(std::move(webBaseUrl))
    , apiKey_(std::move(apiKey))
{ }

void FakeQuentraServer::setLegacyDocument(int status, std::string body)
{
    legacyStatus_ = status;
    legacyBody_ = std::move(body);
}

bool FakeQuentraServer::serves(const HttpRequest& request) const
{
    return startsWith(request.url, apiBaseUrl_ + "/") || startsWith(request.url, webBaseUrl_ + "/");
}

HttpResponse FakeQuentraServer::answer(const HttpRequest& request)
{
    if (startsWith(request.url, apiBaseUrl_ + "/")) {
        // The path keeps its leading slash, e.g. "<api>/api/client/logs" gives "/api/client/logs".
        return answerService(request, request.url.substr(apiBaseUrl_.size()));
    }
    if (request.method == "GET" && request.url == webBaseUrl_ + "/ppp-config.json") {
        ++legacyRequests_;
        return HttpResponse{
            .status = legacyStatus_, .headers = {{"Content-Type", "application/json"}}, .body = legacyBody_};
    }
    return HttpResponse{.status = 404, .headers = {{"Content-Type", "text/html"}}, .body = "<h1>Not Found</h1>"};
}

HttpResponse FakeQuentraServer::answerService(const HttpRequest& request, const std::string& path)
{
    // The key is checked before scripted answers, so a request with a wrong key never consumes
    // one. An empty header is reported as "missing" and any other mismatch as "invalid".
    if (request.header("x-api-key") != apiKey_) {
        Json details = Json::object();
        details["x-api-key"] = request.header("x-api-key").empty() ? "missing" : "invalid";
        return quentraFailure(401, "Unauthorized", details);
    }
    if (!scripted_.empty()) {
        HttpResponse response = std::move(scripted_.front());
        scripted_.pop_front();
        return response;
    }
    if (request.method == "GET" && path == "/api/client/remote-config") {
        ++remoteConfigRequests_;
        Json body = Json::object();
        body["config"] = remoteConfig_;
        return jsonAnswer(200, body);
    }
    if (request.method == "POST" && path == "/api/client/logs") {
        // The media type is lower-cased and matched by prefix, so "Application/JSON;
        // charset=utf-8" passes.
        if (!startsWith(toLowerAscii(request.header("Content-Type")), "application/json")) {
            Json details = Json::object();
            details["Content-Type"] = "must be application/json";
            return quentraFailure(415, "Unsupported Media Type", details);
        }
        Json body;
        try {
            body = parseJson(request.body);
        } catch (const std::exception&) {
            return quentraFailure(400, "Bad Request", Json{{"body", "invalid JSON"}});
        }
        logs_.push_back(body);
        Json created = Json::object();
        // Ids count from 1 per server, and only stored logs use one, so the first accepted log is
        // "log_1".
        created["id"] = "log_" + std::to_string(nextId_++);
        return jsonAnswer(201, created);
    }
    return quentraFailure(404, "Not Found");
}

}  // namespace ferrolin
