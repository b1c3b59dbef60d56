#include "services/google/google_authorized_client.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include "foundation/json.h"
#include "foundation/text.h"
#include "services/google/google_api_exception.h"
#include "services/google/google_token_cache.h"

namespace ferrolin {
namespace {

std::string withQuery(std::string url, const UrlQuery& query)
{
    char separator = '?';
    for (const auto& [key, value] : query) {
        url += separator + GoogleAuthorizedClient::escapePathParameter(key) + "="
            + GoogleAuthorizedClient::escapePathParameter(value);
        separator = '&';
    }
    return url;
}

}  // namespace

GoogleAuthorizedClient::GoogleAuthorizedClient(HttpClient& http, std::shared_ptr<GoogleTokenCache> tokens,
                                               GoogleServiceAccount account, GoogleApiEndpoints endpoints)
    : http_(http)
    , tokens_(std::move(tokens))
    , account_(std::move(account))
    , endpoints_(std::move(endpoints))
{ }

QCoro::Task<> GoogleAuthorizedClient::authorize(bool fresh)
{
    if (fresh) {
        co_await tokens_->freshAccessToken(account_);
    } else {
        co_await tokens_->accessToken(account_);
    }
}

QCoro::Task<HttpResponse> GoogleAuthorizedClient::send(HttpRequest request)
{
    const Liveness::Token alive = liveness_.token();
    const std::string token = co_await tokens_->accessToken(account_);
    alive.check();
    request.headers.emplace_back("Authorization", "Bearer " + token);
    if (!request.body.empty()) {
        request.headers.emplace_back("Content-Type", "application/json; charset=UTF-8");
    }
    co_return co_await http_.send(std::move(request));
}

QCoro::Task<Json> GoogleAuthorizedClient::getJson(std::string url)
{
    HttpRequest request{.method = "GET", .url = std::move(url)};
    const HttpResponse response = co_await send(std::move(request));
    if (response.status < 200 || response.status > 299) {
        throw GoogleApiException::fromResponse("Google Play API request failed", response.status, response.body);
    }
    co_return isBlank(response.body) ? Json::object() : parseJson(response.body);
}

std::string GoogleAuthorizedClient::androidPublisherUrl(std::string_view packageName, std::string_view rest,
                                                        const UrlQuery& query) const
{
    return withQuery(endpoints_.androidPublisherBaseUrl + "/androidpublisher/v3/applications/"
                         + escapePathParameter(packageName) + std::string(rest),
                     query);
}

std::string GoogleAuthorizedClient::reportingUrl(std::string_view method, const UrlQuery& query) const
{
    return withQuery(endpoints_.reportingBaseUrl + "/v1beta1/" + std::string(method), query);
}

std::string GoogleAuthorizedClient::escapePathParameter(std::string_view value)
{
    return QUrl::toPercentEncoding(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()))).toStdString();
}

}  // namespace ferrolin
