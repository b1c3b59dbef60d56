/*
 * Answers the store's public lookup for the fake App Store Connect. The constructor registers
 * answer() as the handler of one origin, and answer() builds a lookup document from the apps that
 * addApp() stored, giving artwork members only where a URL was set.
 */
#include "fakes/fake_app_icon_lookup.h"

#include <utility>

#include "foundation/json.h"

namespace ferrolin {

FakeAppIconLookup::FakeAppIconLookup(FakeAppStoreConnect& server, std::string baseUrl)
{
    server.serveOrigin(std::move(baseUrl), [this](const FakeAscRequest& request) { return answer(request); });
}

HttpResponse FakeAppIconLookup::answer(const FakeAscRequest& request) const
{
    // Any method other than GET, or any other path, gets a plain-text 404 page rather than a JSON
    // document.
    if (request.raw.method != "GET" || request.path != "/lookup") {
        return HttpResponse{.status = 404, .headers = {{"Content-Type", "text/html"}}, .body = "Not Found"};
    }
    Json results = Json::array();
    // A bundle id that was never added leaves results empty, so resultCount is 0.
    const auto app = apps_.find(request.queryValue("bundleId").value_or(""));
    if (app != apps_.end()) {
        Json result{{"wrapperType", "software"}, {"kind", "software"}, {"bundleId", app->first}};
        if (app->second.url512) {
            result["artworkUrl512"] = *app->second.url512;
        }
        if (app->second.url100) {
            result["artworkUrl100"] = *app->second.url100;
        }
        results.push_back(std::move(result));
    }
    // resultCount is taken from the array itself, so it is always 0 or 1.
    const Json body{{"resultCount", results.size()}, {"results", results}};
    return HttpResponse{
        .status = 200, .headers = {{"Content-Type", "text/javascript; charset=utf-8"}}, .body = compactText(body)};
}

}  // namespace ferrolin
