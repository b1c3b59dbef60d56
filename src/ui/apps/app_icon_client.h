#pragma once

#include <map>
#include <memory>
#include <string>

#include "services/http/http_client.h"

namespace ferrolin {

// The client the apps pages load app icons through. It keeps the icons that arrived, up to
// kBudgetBytes, so that a list built again (on every keystroke of the search) shows them at once
// instead of asking the store's image host again; anything but a 200 is asked for again.
class AppIconClient : public HttpClient {
public:
    static constexpr std::size_t kBudgetBytes = 8 * 1024 * 1024;

    // `network` must outlive the client and the requests it sends.
    explicit AppIconClient(HttpClient& network);

    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request) override;

private:
    struct Kept {
        std::map<std::string, HttpResponse> answers;
        std::size_t bytes = 0;
    };

    HttpClient& network_;
    // Shared with the requests under way, which may end after the page that made them is gone.
    std::shared_ptr<Kept> kept_ = std::make_shared<Kept>();
};

}  // namespace ferrolin
