#pragma once

#include <map>
#include <optional>
#include <string>

#include "fakes/fake_app_store_connect.h"
#include "services/hosts.h"

namespace ferrolin {

// Apple's public store lookup by bundle id, served through the fake App Store Connect's
// HttpClient: GET /lookup?bundleId=<id>&limit=1 answers {"resultCount", "results": [{"bundleId",
// "artworkUrl512", "artworkUrl100", …}]} in the lookup's own shape, with no result for a bundle id
// it does not know. Other paths answer 404.
class FakeAppIconLookup {
public:
    struct Artwork {
        std::optional<std::string> url512 = std::nullopt;
        std::optional<std::string> url100 = std::nullopt;
    };

    // The server is not owned and must outlive this object.
    explicit FakeAppIconLookup(FakeAppStoreConnect& server, std::string baseUrl = std::string(kAppStoreLookupBaseUrl));

    void addApp(const std::string& bundleId, Artwork artwork) { apps_[bundleId] = std::move(artwork); }

private:
    [[nodiscard]] HttpResponse answer(const FakeAscRequest& request) const;

    std::map<std::string, Artwork> apps_;
};

}  // namespace ferrolin
