#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fakes/loopback_server.h"

namespace ferrolin {

// Apple's public store lookup and App Store web pages on loopback, in their real formats:
// GET /lookup?id=<app>&country=<market> answers {"resultCount": n, "results": [...]} and
// GET /<market in lower case>/app/id<app> answers the app's HTML page. Markets (upper case)
// without a scripted answer get a lookup without results and a page without in-app purchases,
// as the real services answer for an app that is not sold there. It counts what it serves and
// how many requests of each kind were in flight at once.
class FakePublicAppStore {
public:
    struct Answer {
        int status = 200;
        std::string body{};
        // Never answers; the request is held until the store is destroyed.
        bool stall = false;
    };

    FakePublicAppStore();
    ~FakePublicAppStore();
    FakePublicAppStore(const FakePublicAppStore&) = delete;
    FakePublicAppStore& operator=(const FakePublicAppStore&) = delete;

    [[nodiscard]] std::string baseUrl() const { return server_.baseUrl(); }

    void setLookup(const std::string& market, Answer answer);
    void setPage(const std::string& market, Answer answer);
    // Every request waits until this many requests of its kind are in flight, so that a test sees
    // the most the client ever sends at once; a count never reached holds each for seconds.
    void holdUntilInFlight(int lookups, int pages);

    // A lookup answer with one result: the app priced in the currency, as the lookup gives it.
    [[nodiscard]] static std::string lookupBody(double price, const std::string& currency,
                                                const std::string& formattedPrice = "");
    [[nodiscard]] static std::string emptyLookupBody();
    // An app page whose in-app purchase list holds these (name, price text) rows, markup as is.
    [[nodiscard]] static std::string pageBody(const std::vector<std::pair<std::string, std::string>>& rows);

    // Request targets (path and query as sent), in arrival order.
    [[nodiscard]] std::vector<std::string> targets() const;
    [[nodiscard]] int maxLookupsInFlight() const;
    [[nodiscard]] int maxPagesInFlight() const;
    // Whether a lookup and a page were ever in flight at the same time.
    [[nodiscard]] bool lookupsAndPagesOverlapped() const;

private:
    enum class Kind { lookup, page };

    Answer serve(Kind kind, const std::string& target, const std::string& market);
    // Counts the request in and gives its arrival number among requests of its kind.
    int enter(Kind kind);
    void leave(Kind kind);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Answer> lookups_;
    std::map<std::string, Answer> pages_;
    std::vector<std::string> targets_;
    int lookupHold_ = 0;
    int pageHold_ = 0;
    int lookupsInFlight_ = 0;
    int pagesInFlight_ = 0;
    int lookupArrivals_ = 0;
    int pageArrivals_ = 0;
    int lookupsReleased_ = 0;
    int pagesReleased_ = 0;
    int maxLookups_ = 0;
    int maxPages_ = 0;
    bool overlapped_ = false;
    bool closing_ = false;
    LoopbackServer server_;
};

}  // namespace ferrolin
