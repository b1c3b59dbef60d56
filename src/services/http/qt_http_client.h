#pragma once

#include "services/http/http_client.h"

class QNetworkAccessManager;

namespace ferrolin {

// HttpClient over QNetworkAccessManager with a total deadline per request, redirects included.
// Redirects within the request's origin are followed, 10 at most: 301, 302 and 303 with a GET (a
// HEAD stays a HEAD), 307 and 308 with the same request, except for a write, whose 307 or 308 is
// returned as its answer rather than sent again. A redirect to another origin fails the request.
class QtHttpClient : public HttpClient {
public:
    // The manager is not owned and must outlive the client.
    explicit QtHttpClient(QNetworkAccessManager* manager);
    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request) override;

private:
    QNetworkAccessManager* manager_;
};

}  // namespace ferrolin
