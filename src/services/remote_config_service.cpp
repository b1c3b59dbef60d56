/*
 * Resolves the remote configuration for callers and keeps the last good answer. loadConfig first
 * answers from the in-memory copy while it is younger than an hour, then asks the Quentra source,
 * and only when that gives nothing tries the legacy JSON document over HTTP. Every successful
 * fetch goes through remember, which refreshes the in-memory copy with its time, the stored_ copy
 * and, when a store was given, the text kept on disk. current answers without awaiting anything,
 * from those copies or the built-in default. Liveness tokens stop a fetch that outlives the
 * service from touching its members.
 */
#include "services/remote_config_service.h"

#include <chrono>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "services/http/http_client.h"
#include "services/quentra_service.h"
#include "services/support/key_value_store.h"

namespace ferrolin {

namespace {

constexpr std::string_view kLogName = "RemoteConfig";
// One hour in microseconds, compared against Clock differences in loadConfig.
constexpr std::int64_t kCacheLifetimeMicros = 3600LL * 1000000LL;
constexpr std::chrono::milliseconds kLegacyTimeout{10000};
constexpr const char* kLegacyPath = "/ppp-config.json";
constexpr const char* kStoredConfigKey = "remote_config";

// A stored configuration that no longer reads (another version wrote it, the file was edited)
// is as good as none: the default stands in until the next fetch.
std::optional<RemoteConfig> readStored(const KeyValueStore& store)
{
    // No stored text, including when nothing was ever remembered, simply means no stored
    // configuration.
    const std::optional<std::string> text = store.getString(kStoredConfigKey);
    if (!text) {
        return std::nullopt;
    }
    try {
        const Json json = parseJson(*text);
        // Valid JSON that is not an object is dropped without a log line; a parse error or a
        // non-boolean field throws and is logged below.
        if (!json.is_object()) {
            return std::nullopt;
        }
        return RemoteConfig::fromJson(json);
    } catch (const std::exception& error) {
        logWarning(kLogName, "Ignoring the stored config: " + errorText(error));
    }
    return std::nullopt;
}

}  // namespace

RemoteConfig RemoteConfig::fromJson(const Json& json)
{
    // A missing or null field keeps the default true, so {} reads as a configuration with the
    // Google Play switch on.
    return {.isGooglePlayOpen = optionalBool(json, "isGooglePlayOpen").value_or(true)};
}

Json RemoteConfig::toJson() const
{
    Json json = Json::object();
    json["isGooglePlayOpen"] = isGooglePlayOpen;
    return json;
}

RemoteConfigService::RemoteConfigService(QuentraRemoteConfigSource& quentra, HttpClient& http, const Clock& clock,
                                         std::string legacyBaseUrl)
    : quentra_(quentra)
    , http_(http)
    , clock_(clock)
    , legacyBaseUrl_(std::move(legacyBaseUrl))
{ }

RemoteConfigService::RemoteConfigService(QuentraRemoteConfigSource& quentra, HttpClient& http, const Clock& clock,
                                         std::string legacyBaseUrl, KeyValueStore* store)
    : quentra_(quentra)
    , http_(http)
    , clock_(clock)
    , legacyBaseUrl_(std::move(legacyBaseUrl))
    , store_(store)
{
    if (store_ != nullptr) {
        // The stored configuration is read only here, once; the constructor without a store leaves
        // store_ null, so nothing is read or persisted.
        stored_ = readStored(*store_);
    }
}

RemoteConfigService::~RemoteConfigService() = default;

QCoro::Task<RemoteConfig> RemoteConfigService::getConfig()
{
    const std::optional<RemoteConfig> loaded = co_await loadConfig();
    // When every source failed, the caller gets RemoteConfig{}, that is isGooglePlayOpen true.
    co_return loaded.value_or(RemoteConfig{});
}

QCoro::Task<std::optional<RemoteConfig>> RemoteConfigService::loadConfig()
{
    if (cached_) {
        // The cached entry is reused only while strictly younger than the lifetime; at exactly one
        // hour it is fetched again.
        const std::int64_t age = clock_.now().differenceMicroseconds(cached_->at);
        if (age < kCacheLifetimeMicros) {
            // Integer division gives whole minutes, so an age of 1,500,000,000 microseconds logs
            // as 25m.
            logInfo(kLogName, "Using cached config (age: " + std::to_string(age / 60000000LL) + "m)");
            std::optional<RemoteConfig> config = cached_->config;
            co_return config;
        }
    }

    const Liveness::Token alive = liveness_.token();
    std::optional<RemoteConfig> fromService = co_await fetchFromService();
    // If the service was destroyed during the first fetch, the legacy fetch is not started;
    // otherwise a result from the service ends the search.
    if (!alive.alive() || fromService) {
        co_return fromService;
    }
    std::optional<RemoteConfig> legacy = co_await fetchLegacy();
    co_return legacy;
}

QCoro::Task<std::optional<RemoteConfig>> RemoteConfigService::fetchFromService()
{
    const Liveness::Token alive = liveness_.token();
    logInfo(kLogName, "Fetching remote config from Quentra");
    try {
        const Json config = co_await quentra_.getRemoteConfig();
        if (!alive.alive()) {
            co_return std::nullopt;
        }
        // An empty answer from the source counts as no configuration, so the legacy document is
        // tried next.
        if (config.empty()) {
            logInfo(kLogName, "Quentra config is empty. Falling back to legacy config URL.");
            co_return std::nullopt;
        }
        // The value is taken from the source's own accessor rather than from the JSON just
        // returned; a missing value again reads as true.
        const RemoteConfig fetched{.isGooglePlayOpen = quentra_.isGooglePlayOpenRemoteConfig().value_or(true)};
        remember(fetched);
        logInfo(kLogName, "Quentra remote config fetched successfully: " + compactText(fetched.toJson()));
        std::optional<RemoteConfig> result = fetched;
        co_return result;
    } catch (const std::exception& error) {
        logWarning(kLogName,
                   "Error fetching config from Quentra: " + errorText(error) + ". Falling back to legacy config URL.");
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<RemoteConfig>> RemoteConfigService::fetchLegacy()
{
    const Liveness::Token alive = liveness_.token();
    const std::string url = legacyBaseUrl_ + kLegacyPath;
    logInfo(kLogName, "Fetching remote config from " + url);
    try {
        HttpRequest request;
        request.method = "GET";
        request.url = url;
        request.timeout = kLegacyTimeout;
        const HttpResponse response = co_await http_.send(std::move(request));
        // Anything other than exactly 200, a redirect or 204 included, is treated as no
        // configuration.
        if (response.status != 200) {
            logWarning(kLogName,
                       "Failed to fetch config: HTTP " + std::to_string(response.status) + ", using defaults");
            co_return std::nullopt;
        }
        const Json body = parseJson(response.body);
        if (!body.is_object()) {
            // Thrown so that the catch below logs the wrong type together with "using defaults".
            throw TypeError("Expected a JSON object but found " + std::string(body.type_name()));
        }
        const RemoteConfig fetched = RemoteConfig::fromJson(body);
        // The fetched value is still returned when the service has gone, but only a live service
        // records it.
        if (alive.alive()) {
            remember(fetched);
        }
        logInfo(kLogName, "Legacy remote config fetched successfully: " + compactText(fetched.toJson()));
        std::optional<RemoteConfig> result = fetched;
        co_return result;
    } catch (const std::exception& error) {
        logWarning(kLogName, "Error fetching remote config: " + errorText(error) + ", using defaults");
    }
    co_return std::nullopt;
}

QCoro::Task<RemoteConfig> RemoteConfigService::refresh()
{
    // Only the in-memory copy is dropped, so current() keeps answering from stored_ while the new
    // fetch runs.
    clearCache();
    RemoteConfig config = co_await getConfig();
    co_return config;
}

RemoteConfig RemoteConfigService::current() const
{
    // No age check here: an in-memory copy older than an hour is still what current() reports.
    if (cached_) {
        return cached_->config;
    }
    return stored_.value_or(RemoteConfig{});
}

void RemoteConfigService::remember(const RemoteConfig& config)
{
    // The time recorded here is what the one-hour check in loadConfig measures against.
    cached_ = Cached{config, clock_.now()};
    stored_ = config;
    if (store_ == nullptr) {
        return;
    }
    try {
        // The same compact JSON form that readStored parses on the next start.
        store_->setString(kStoredConfigKey, compactText(config.toJson()));
    } catch (const std::exception& error) {
        // The configuration still applies for this run; only the next start goes without it.
        logWarning(kLogName, "Could not store the config: " + errorText(error));
    }
}

void RemoteConfigService::clearCache()
{
    cached_.reset();
    logInfo(kLogName, "Config cache cleared");
}

}  // namespace ferrolin
