#pragma once

#include "services/http/http_client.h"

class QNetworkAccessManager;

namespace ferrolin {

// HttpClient over QNetworkAccessManager with a total deadline per request.
class QtHttpClient : public HttpClient {
public:
    // The manager is not owned and must outlive the client.
    explicit QtHttpClient(QNetworkAccessManager* manager);
    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request) override;

private:
    QNetworkAccessManager* manager_;
};

}  // namespace ferrolin
