/*
 * Creates, on first use, the one Quentra client that sends usage events and fetches remote
 * configuration. initialize reads the API key, reuses or creates the stored anonymous user id,
 * makes a new session id and builds the base payload from the usage context. logEvent and
 * getRemoteConfig call it first, so the client appears lazily; without a key it stays null and
 * each entry point returns early. isGooglePlayOpenRemoteConfig only reads the configuration the
 * client fetched last.
 */
#include "quentra_client/quentra_usage_service.h"

#include <QCoreApplication>
#include <QLocale>
#include <QVariant>

#include "foundation/crypto.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "quentra_client/quentra.h"
#include "services/support/key_value_store.h"
#include "services/support/report_platform.h"

namespace ferrolin {

namespace {

constexpr std::string_view kLogName = "QuentraService";

}  // namespace

QuentraUsageContext systemQuentraUsageContext()
{
    QuentraUsageContext context;
    context.appVersion = QCoreApplication::applicationVersion().toStdString();
    if (const QCoreApplication* application = QCoreApplication::instance()) {
        context.buildNumber = application->property(kBuildNumberProperty).toString().toStdString();
    }
    const QLocale locale = QLocale::system();
    context.languageCode = QLocale::languageToCode(locale.language()).toStdString();
    // AnyTerritory means the locale names no country, so countryCode stays empty and the payload
    // later leaves out "country".
    if (locale.territory() != QLocale::AnyTerritory) {
        context.countryCode = QLocale::territoryToCode(locale.territory()).toStdString();
    }
    return context;
}

QuentraUsageService::QuentraUsageService(HttpClient& http, KeyValueStore& preferences, const Clock& clock,
                                         std::optional<std::string> apiKey,
                                         std::function<QuentraUsageContext()> context, std::string baseUrl)
    : http_(http)
    , preferences_(preferences)
    , clock_(clock)
    , apiKey_(std::move(apiKey))
    , context_(std::move(context))
    , baseUrl_(std::move(baseUrl))
{ }

QuentraUsageService::~QuentraUsageService() = default;

void QuentraUsageService::initialize()
{
    // The flag is set before any work, so a missing key or a throw below is never retried: later
    // calls return here with client_ as it was left.
    if (initialized_) {
        return;
    }
    initialized_ = true;

    // A key of only whitespace counts as missing.
    const std::string apiKey = apiKey_ ? trim(*apiKey_) : std::string();
    if (apiKey.empty()) {
        logInfo(kLogName, "QUENTRA_API_KEY is missing. Falling back to legacy remote config.");
        return;
    }

    // A stored id is trimmed and reused, so one installation keeps its user id across launches; a
    // missing or blank one is replaced by a new UUID and written back before the client exists, so
    // a failing write leaves no client.
    std::string userId = trim(preferences_.getString(kQuentraUserIdKey).value_or(""));
    if (userId.empty()) {
        userId = uuidV4();
        preferences_.setString(kQuentraUserIdKey, userId);
    }
    // The session id is never stored, so each initialisation starts a new session.
    std::string sessionId = uuidV4();

    const QuentraUsageContext context = context_ ? context_() : QuentraUsageContext{};
    Json basePayload = Json::object();
    basePayload["platform"] = "macos";
    basePayload["app_version"] = context.appVersion;
    basePayload["build_number"] = context.buildNumber;
    basePayload["language"] = context.languageCode;
    if (!context.countryCode.empty()) {
        basePayload["country"] = context.countryCode;
    }

    client_ = std::make_unique<Quentra>(http_, clock_, apiKey, std::move(basePayload), std::move(sessionId),
                                        std::move(userId), baseUrl_);
    logInfo(kLogName, "Quentra initialized for remote config");
}

Json QuentraUsageService::buildEventPayload(QuentraEvent event, std::optional<StorePlatform> storePlatform,
                                            std::optional<EntityType> entityType,
                                            std::optional<int> affectedTerritoryCount)
{
    // With only a territory count of 3, the payload holds event_name, "platform": "macos" and
    // "affected_territory_count": 3; an absent option adds no key at all rather than null.
    Json payload = Json::object();
    payload["event_name"] = std::string(name(event));
    payload["platform"] = "macos";
    if (storePlatform) {
        payload["store_platform"] = std::string(name(*storePlatform));
    }
    if (entityType) {
        payload["entity_type"] = std::string(name(*entityType));
    }
    if (affectedTerritoryCount) {
        payload["affected_territory_count"] = *affectedTerritoryCount;
    }
    return payload;
}

QCoro::Task<> QuentraUsageService::logEvent(QuentraEvent event, std::optional<StorePlatform> storePlatform,
                                            std::optional<EntityType> entityType,
                                            std::optional<int> affectedTerritoryCount)
{
    // Taken before the try, so both catch clauses can name the event in the warning.
    const std::string eventName(name(event));
    try {
        initialize();
        // Without a key the event is dropped silently, with no warning.
        if (!client_) {
            co_return;
        }
        Json payload = buildEventPayload(event, storePlatform, entityType, affectedTerritoryCount);
        // Nothing of this object is read after the wait: the service may be gone by then.
        co_await client_->writeLog(std::move(payload), eventName);
    } catch (const std::exception& error) {
        // Every failure, including one from initialize, ends as a warning, so the task always
        // completes normally.
        logWarning(kLogName, "Failed to send privacy-safe event: " + eventName + ": " + errorText(error));
    } catch (...) {
        logWarning(kLogName, "Failed to send privacy-safe event: " + eventName + ": Unknown error");
    }
}

QCoro::Task<Json> QuentraUsageService::getRemoteConfig()
{
    // A throw from initialize is not caught here, unlike in logEvent, and reaches the awaiting
    // caller.
    initialize();
    if (!client_) {
        co_return Json::object();
    }
    // Nothing of this object is read after the wait: the service may be gone by then.
    Json config = co_await client_->getRemoteConfig();
    co_return config;
}

std::optional<bool> QuentraUsageService::isGooglePlayOpenRemoteConfig() const
{
    if (!client_ || !client_->lastRemoteConfig()) {
        return std::nullopt;
    }
    const Json* value = presentValue(*client_->lastRemoteConfig(), "isGooglePlayOpen");
    // A missing key, or a value of another kind such as the text "true", also reads as unknown
    // rather than false.
    if (value == nullptr || !value->is_boolean()) {
        return std::nullopt;
    }
    return value->get<bool>();
}

}  // namespace ferrolin
