/*
 * Wraps QuentraNetworkClient with the two calls the application makes of the service, each
 * catching every exception and answering a fallback. getRemoteConfig stores the fetched config
 * only while its liveness token reports alive. writeLog builds its body through logRequest,
 * merging the base payload and a local time stamp.
 */
#include "quentra_client/quentra.h"

#include "foundation/clock.h"

namespace ferrolin {

Quentra::Quentra(HttpClient& http, const Clock& clock, std::string apiKey, Json basePayload, std::string sessionId,
                 std::string userId, std::string baseUrl)
    : network_(http, std::move(apiKey), std::move(baseUrl))
    , clock_(clock)
    , basePayload_(std::move(basePayload))
    , sessionId_(std::move(sessionId))
    , userId_(std::move(userId))
{ }

Quentra::~Quentra() = default;

QCoro::Task<Json> Quentra::getRemoteConfig()
{
    // The token is taken before the co_await so that the store into lastRemoteConfig_ after the
    // request happens only while the token still reports alive.
    const Liveness::Token alive = liveness_.token();
    try {
        std::function<RemoteConfigResponseModel(const Json&)> convert = &RemoteConfigResponseModel::fromJson;
        const RemoteConfigResponseModel response
            = co_await network_.request(std::string("/api/client/remote-config"), convert, RequestMethod::get);
        if (alive.alive()) {
            lastRemoteConfig_ = response.config;
        }
        // The fetched config is returned even when the token no longer reports alive and nothing
        // was kept.
        Json config = response.config;
        co_return config;
    } catch (...) { }
    co_return Json::object();
}

AddLogRequestModel Quentra::logRequest(const Json& payload, std::string title, const std::string& localTime) const
{
    // A non-object payload is dropped entirely. Base payload entries then overwrite same-named
    // ones, and localTime is written last, so it wins over both.
    Json merged = payload.is_object() ? payload : Json::object();
    for (const auto& [key, value] : basePayload_.items()) {
        merged[key] = value;
    }
    merged["localTime"] = localTime;
    return AddLogRequestModel{.title = std::move(title),
                              .platform = QuentraPlatform::macos,
                              .userId = userId_,
                              .sessionId = sessionId_,
                              .logType = "product_event",
                              .payload = std::move(merged)};
}

QCoro::Task<std::optional<std::string>> Quentra::writeLog(Json payload, std::string title)
{
    try {
        // Local wall-clock time: a local DateTime writes no zone designator.
        const std::string localTime = clock_.now().toLocal().toIso8601String();
        const AddLogRequestModel body = logRequest(payload, std::move(title), localTime);
        std::function<CreateResourceResponseModel(const Json&)> convert = &CreateResourceResponseModel::fromJson;
        std::optional<Json> data = body.toJson();
        const CreateResourceResponseModel created
            = co_await network_.request(std::string("/api/client/logs"), convert, RequestMethod::post, std::move(data));
        std::optional<std::string> id = created.id;
        co_return id;
    } catch (...) { }
    co_return std::nullopt;
}

}  // namespace ferrolin
