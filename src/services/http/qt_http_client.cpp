#include "services/http/qt_http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>

#include <qcoro/qcoronetworkreply.h>

#include "services/http/http_error.h"

namespace ferrolin {

namespace {

QNetworkRequest toQtRequest(const HttpRequest& request)
{
    QNetworkRequest qtRequest(QUrl(QString::fromStdString(request.url)));
    // Each redirect is checked in send(): the headers, the bearer token among them, go along.
    qtRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // Only an inactivity limit; the total deadline is enforced separately in send().
    qtRequest.setTransferTimeout(static_cast<int>(request.timeout.count()));
    for (const auto& [name, value] : request.headers) {
        const QByteArray key = QByteArray::fromStdString(name);
        const QByteArray text = QByteArray::fromStdString(value);
        // QNetworkRequest keeps one value per name, so repeated headers are folded as HTTP allows.
        qtRequest.setRawHeader(key, qtRequest.hasRawHeader(key) ? qtRequest.rawHeader(key) + ", " + text : text);
    }
    return qtRequest;
}

// Qt reports 4xx/5xx answers as reply errors; these codes come from an HTTP status the server
// sent, so the exchange itself succeeded and the caller gets the response.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    return error == QNetworkReply::NoError || error == QNetworkReply::ProxyAuthenticationRequiredError
        || (code >= 201 && code <= 299) || error == QNetworkReply::ProtocolInvalidOperationError
        || (code >= 401 && code <= 499);
}

HttpResponse toResponse(QNetworkReply& reply)
{
    HttpResponse response;
    response.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& [name, value] : reply.rawHeaderPairs()) {
        response.headers.emplace_back(name.toStdString(), value.toStdString());
    }
    response.body = reply.readAll().toStdString();
    return response;
}

// "scheme://host:port" with the scheme's default port filled in.
QString originOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    return scheme + QLatin1String("://") + url.host().toLower() + QLatin1Char(':')
        + QString::number(url.port(defaultPort));
}

// Releases the reply on every path out of send(), unless the manager has already destroyed it.
class ReplyRelease {
public:
    explicit ReplyRelease(QNetworkReply* reply)
        : reply_(reply)
    { }
    ReplyRelease(const ReplyRelease&) = delete;
    ReplyRelease& operator=(const ReplyRelease&) = delete;
    ~ReplyRelease()
    {
        if (reply_) {
            reply_->deleteLater();
        }
    }

private:
    QPointer<QNetworkReply> reply_;
};

}  // namespace

QtHttpClient::QtHttpClient(QNetworkAccessManager* manager)
    : manager_(manager)
{ }

QCoro::Task<HttpResponse> QtHttpClient::send(HttpRequest request)
{
    const QPointer<QNetworkReply> reply = start(request);
    const ReplyRelease release(reply);

    // The timer is a child of the reply so that it outlives its own timeout signal: abort()
    // finishes the reply and resumes this coroutine from inside that signal.
    const auto timedOut = std::make_shared<bool>(false);
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [timedOut, target = reply.data()] {
        *timedOut = true;
        target->abort();
    });
    deadline->start(request.timeout);

    // A redirect within the origin is followed; one that leaves it would hand the request's
    // headers to another host, so the request fails instead.
    const auto refusedOrigin = std::make_shared<QString>();
    const QString origin = originOf(QUrl(QString::fromStdString(request.url)));
    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [origin, refusedOrigin, target = reply.data()](const QUrl& to) {
                         const QUrl resolved = target->url().resolved(to);
                         if (originOf(resolved) == origin) {
                             emit target->redirectAllowed();
                             return;
                         }
                         *refusedOrigin = originOf(resolved);
                         target->abort();
                     });

    QNetworkReply* awaited = reply.data();
    co_await awaited;

    if (!reply) {
        throw HttpError::networkFailed(request.url, "the request was cancelled");
    }
    deadline->stop();
    if (!refusedOrigin->isEmpty()) {
        throw HttpError::networkFailed(request.url,
                                       "redirect to another origin refused (" + refusedOrigin->toStdString() + ")");
    }
    const QNetworkReply::NetworkError error = reply->error();
    if (*timedOut || error == QNetworkReply::TimeoutError) {
        throw HttpError::timedOut(request.url, request.timeout);
    }
    const bool hasStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (error == QNetworkReply::NoError || (hasStatus && isHttpStatusError(error))) {
        co_return toResponse(*reply);
    }
    const std::string detail = reply->errorString().toStdString();
    if (error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::HostNotFoundError) {
        throw HttpError::connectionFailed(request.url, detail);
    }
    throw HttpError::networkFailed(request.url, detail);
}

QNetworkReply* QtHttpClient::start(const HttpRequest& request)
{
    const QNetworkRequest qtRequest = toQtRequest(request);
    const QByteArray body = QByteArray::fromStdString(request.body);
    const std::string& method = request.method;
    if (method == "GET" && body.isEmpty()) {
        return manager_->get(qtRequest);
    }
    if (method == "HEAD" && body.isEmpty()) {
        return manager_->head(qtRequest);
    }
    if (method == "DELETE" && body.isEmpty()) {
        return manager_->deleteResource(qtRequest);
    }
    if (method == "POST") {
        return manager_->post(qtRequest, body);
    }
    if (method == "PUT") {
        return manager_->put(qtRequest, body);
    }
    return manager_->sendCustomRequest(qtRequest, QByteArray::fromStdString(method), body);
}

}  // namespace ferrolin
