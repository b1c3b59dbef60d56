#include "ui/apps/app_icon_client.h"

namespace ferrolin {

AppIconClient::AppIconClient(HttpClient& network)
    : network_(network)
{ }

QCoro::Task<HttpResponse> AppIconClient::send(HttpRequest request)
{
    const std::shared_ptr<Kept> kept = kept_;
    std::string url = request.url;
    if (const auto found = kept->answers.find(url); found != kept->answers.end()) {
        // A copy: a named lvalue given to co_return binds QCoro's forwarding overload, which
        // would move the kept answer out and leave an empty body for the next request.
        HttpResponse answer = found->second;
        co_return answer;
    }
    HttpResponse response = co_await network_.send(std::move(request));
    if (response.status == 200 && kept->bytes + response.body.size() <= kBudgetBytes
        && kept->answers.emplace(std::move(url), response).second) {
        kept->bytes += response.body.size();
    }
    co_return response;
}

}  // namespace ferrolin
