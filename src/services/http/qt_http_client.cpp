#include "services/http/qt_http_client.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

#include <qcoro/qcoronetworkreply.h>

#include "foundation/text.h"
#include "services/http/http_error.h"

namespace ferrolin {

namespace {

// The redirects one request follows before it fails.
constexpr int kMaxRedirects = 10;
// How far Qt's HTTP thread reads an answer ahead of send(), which takes it as it comes: without
// a bound it reads as fast as the network delivers, faster than send() can stop an oversized one.
constexpr qint64 kReadAheadBytes = 1024 * 1024;

QNetworkRequest toQtRequest(const HttpRequest& request)
{
    QNetworkRequest qtRequest(QUrl(QString::fromStdString(request.url)));
    // send() follows redirects itself, each as a request of its own: Qt's own following loses
    // track in a loop after a few hops and finishes the request without an error, as an answer
    // with status 100.
    qtRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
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

// The body of a write, readable once from its start. When the connection a request went out on
// closes before the answer, Qt rewinds the request's upload device and sends the request again on
// a new connection, up to three times. A device that refuses to rewind makes it fail the reply
// with ContentReSendError instead, so a write is never carried out twice without the caller
// knowing. The device is random-access (not sequential), so Qt neither copies it into a buffer of
// its own, which it could rewind, nor loses its Content-Length.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray data)
        : data_(std::move(data))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    [[nodiscard]] qint64 size() const override { return data_.size(); }
    bool reset() override { return false; }
    bool seek(qint64 position) override { return position == read_ && QIODevice::seek(position); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = std::min(maxSize, data_.size() - read_);
        std::memcpy(data, data_.constData() + read_, static_cast<std::size_t>(count));
        read_ += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 read_ = 0;
};

// Qt reports 4xx/5xx answers as reply errors; these codes come from an HTTP status the server
// sent, so the exchange itself succeeded and the caller gets the response.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    return error == QNetworkReply::NoError || error == QNetworkReply::ProxyAuthenticationRequiredError
        || (code >= 201 && code <= 299) || error == QNetworkReply::ProtocolInvalidOperationError
        || (code >= 401 && code <= 499);
}

// Failures that end the request before any byte of it can have left for the server: no
// connection opened (refused, no such host, no proxy or one that refused it), or no TLS session,
// before which Qt writes nothing of the request.
bool failedBeforeSending(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return true;
    default:
        return false;
    }
}

// "scheme://host:port" with the scheme's default port filled in.
QString originOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    return scheme + QLatin1String("://") + url.host().toLower() + QLatin1Char(':')
        + QString::number(url.port(defaultPort));
}

// Releases the reply on every path out of a request, unless the manager has already destroyed it.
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

// What the reply's signals saw while a request waited; the handlers share it with the request.
struct Exchange {
    std::size_t maxBody = kDefaultMaxResponseBytes;
    QByteArray body;
    bool timedOut = false;
    bool tooLarge = false;
};

// Aborts the reply at the total deadline. The timer is a child of the reply so that it outlives
// its own timeout signal: abort() finishes the reply and resumes the request from inside that signal.
QTimer* startDeadline(QNetworkReply* reply, std::chrono::milliseconds left, const std::shared_ptr<Exchange>& exchange)
{
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [exchange, reply] {
        exchange->timedOut = true;
        reply->abort();
    });
    deadline->start(std::max(left, std::chrono::milliseconds(0)));
    return deadline;
}

// Takes the body as it arrives and aborts the reply as soon as it announces or brings more than
// the bound, so that an oversized answer is never held whole.
void boundBody(QNetworkReply* reply, const std::shared_ptr<Exchange>& exchange)
{
    // Qt hands the read-ahead bound to its HTTP thread only once the request has started there:
    // a read has by now, a write starts on the next event-loop turn, before any answer can come.
    reply->setReadBufferSize(kReadAheadBytes);
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(kReadAheadBytes); }, Qt::QueuedConnection);
    const auto overBound = [exchange, reply](qint64 bytes) {
        if (bytes > static_cast<qint64>(exchange->maxBody)) {
            exchange->tooLarge = true;
            reply->abort();
            return true;
        }
        return false;
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [overBound, reply] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid()) {
            (void)overBound(announced.toLongLong());
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [overBound, exchange, reply] {
        const qint64 waiting = reply->bytesAvailable();
        if (!overBound(exchange->body.size() + waiting)) {
            exchange->body.append(reply->read(waiting));
        }
    });
}

HttpResponse toResponse(const QNetworkReply& reply, QByteArray body)
{
    HttpResponse response;
    response.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& [name, value] : reply.rawHeaderPairs()) {
        response.headers.emplace_back(name.toStdString(), value.toStdString());
    }
    response.body = body.toStdString();
    return response;
}

// The error for a reply that ended without a response to give back; the texts name the request
// as the caller sent it, whichever redirect it had reached.
HttpError errorOf(const QNetworkReply& reply, const HttpRequest& original, const Exchange& exchange)
{
    if (exchange.tooLarge) {
        return HttpError::answerTooLarge(original.url, exchange.maxBody);
    }
    const QNetworkReply::NetworkError error = reply.error();
    // Qt ends a request at its inactivity limit as cancelled, and nothing else here cancels one
    // unflagged: that limit is the request's time-out, reached before the deadline's own timer
    // fired when the two end together, as they do for a silent request on a busy machine.
    if (exchange.timedOut || error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
        return HttpError::timedOut(original.url, original.timeout);
    }
    if (error == QNetworkReply::ContentReSendError) {
        return HttpError::networkFailed(original.url,
                                        "the connection closed before the answer, and the request was not sent again");
    }
    const std::string detail = reply.errorString().toStdString();
    if (failedBeforeSending(error)) {
        return HttpError::connectionFailed(original.url, detail);
    }
    return HttpError::networkFailed(original.url, detail);
}

bool isRead(const std::string& method)
{
    return method == "GET" || method == "HEAD";
}

// Every request goes out through here; the caller owns the returned reply.
QNetworkReply* startRequest(QNetworkAccessManager& manager, const HttpRequest& request)
{
    const QNetworkRequest qtRequest = toQtRequest(request);
    const QByteArray body = QByteArray::fromStdString(request.body);
    const QByteArray method = QByteArray::fromStdString(request.method);
    // Reads may go out again on a new connection, as Qt does; see OneShotBody for every other method.
    if (isRead(request.method)) {
        if (!body.isEmpty()) {
            return manager.sendCustomRequest(qtRequest, method, body);
        }
        return method == "GET" ? manager.get(qtRequest) : manager.head(qtRequest);
    }
    auto* upload = new OneShotBody(body);
    QNetworkReply* reply = method == "POST" ? manager.post(qtRequest, upload)
        : method == "PUT"                   ? manager.put(qtRequest, upload)
                                            : manager.sendCustomRequest(qtRequest, method, upload);
    upload->setParent(reply);
    return reply;
}

// One request of a redirect chain, without following its redirect, within what is left of the
// original request's deadline.
QCoro::Task<HttpResponse> sendOnce(QPointer<QNetworkAccessManager> manager, HttpRequest hop, HttpRequest original,
                                   std::chrono::steady_clock::time_point deadlineAt)
{
    if (!manager) {
        throw HttpError::networkFailed(original.url, "the request was cancelled");
    }
    const QPointer<QNetworkReply> reply = startRequest(*manager, hop);
    const ReplyRelease release(reply);
    const auto exchange = std::make_shared<Exchange>();
    exchange->maxBody = hop.maxResponseBytes.value_or(kDefaultMaxResponseBytes);
    QTimer* deadline = startDeadline(
        reply, std::chrono::ceil<std::chrono::milliseconds>(deadlineAt - std::chrono::steady_clock::now()), exchange);
    boundBody(reply, exchange);

    QNetworkReply* awaited = reply.data();
    co_await awaited;

    if (!reply) {
        throw HttpError::networkFailed(original.url, "the request was cancelled");
    }
    deadline->stop();
    const QNetworkReply::NetworkError error = reply->error();
    const bool hasStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (!(error == QNetworkReply::NoError || (hasStatus && isHttpStatusError(error))) || exchange->timedOut
        || exchange->tooLarge) {
        throw errorOf(*reply, original, *exchange);
    }
    exchange->body.append(reply->readAll());
    if (exchange->body.size() > static_cast<qint64>(exchange->maxBody)) {
        throw HttpError::answerTooLarge(original.url, exchange->maxBody);
    }
    co_return toResponse(*reply, std::move(exchange->body));
}

// The request that follows the response's redirect, if it is one to follow. 301, 302 and 303 are
// followed with a GET (a HEAD stays a HEAD), as browsers do; 307 and 308 ask for the same request
// again elsewhere, which a write never is: its 307 or 308 is its answer.
std::optional<HttpRequest> redirectOf(const HttpRequest& hop, const HttpResponse& response)
{
    const int status = response.status;
    const bool keepsMethod = status == 307 || status == 308;
    const std::string location = response.header("Location");
    if (location.empty() || !(keepsMethod || status == 301 || status == 302 || status == 303)
        || (keepsMethod && !isRead(hop.method))) {
        return std::nullopt;
    }
    HttpRequest next = hop;
    next.url = QUrl(QString::fromStdString(hop.url))
                   .resolved(QUrl::fromEncoded(QByteArray::fromStdString(location)))
                   .toString(QUrl::FullyEncoded)
                   .toStdString();
    if (!keepsMethod) {
        next.method = hop.method == "HEAD" ? "HEAD" : "GET";
        next.body.clear();
        std::erase_if(next.headers, [](const auto& header) { return toLowerAscii(header.first) == "content-type"; });
    }
    return next;
}

}  // namespace

QtHttpClient::QtHttpClient(QNetworkAccessManager* manager)
    : manager_(manager)
{ }

QCoro::Task<HttpResponse> QtHttpClient::send(HttpRequest request)
{
    const QPointer<QNetworkAccessManager> manager(manager_);
    const auto deadlineAt = std::chrono::steady_clock::now() + request.timeout;
    // A redirect within the origin is followed; one that leaves it would hand the request's
    // headers, the bearer token among them, to another host, so the request fails instead.
    const QString origin = originOf(QUrl(QString::fromStdString(request.url)));
    HttpRequest hop = request;
    for (int redirects = 0;; ++redirects) {
        HttpResponse response = co_await sendOnce(manager, hop, request, deadlineAt);
        std::optional<HttpRequest> next = redirectOf(hop, response);
        if (!next) {
            co_return response;
        }
        const QString target = originOf(QUrl(QString::fromStdString(next->url)));
        if (target != origin) {
            throw HttpError::networkFailed(request.url,
                                           "redirect to another origin refused (" + target.toStdString() + ")");
        }
        if (redirects == kMaxRedirects) {
            throw HttpError::tooManyRedirects(request.url);
        }
        hop = std::move(*next);
    }
}

}  // namespace ferrolin
