/*
 * Runs a local HTTP server that answers public lookups and App Store pages per market from
 * scripted answers, falling back to an empty lookup or a bare page. Each request is recorded and
 * then held in serve until as many requests of its kind are in flight as holdUntilInFlight asked
 * for, which lets a test see how many the client sends at once. The peak counts and whether
 * lookups and pages ever overlapped are kept as well. All state sits behind mutex_, since the
 * handlers run on the server's threads, and the destructor wakes every held or stalled request
 * before stopping the server.
 */
#include "fakes/fake_public_app_store.h"

#include <algorithm>

#include "foundation/json.h"
#include "foundation/text.h"
#include "support/time_scale.h"

namespace ferrolin {

namespace {

// Against a hang only: a test holds exactly as many requests as the client sends at once, and a
// batch that took longer than this to arrive would be let go before the count was reached.
constexpr auto kLongestHold = std::chrono::seconds(10);
// A stall waits only for closing, with this unscaled bound, unlike the hold, which is scaled.
constexpr auto kLongestStall = std::chrono::seconds(10);

}  // namespace

FakePublicAppStore::FakePublicAppStore()
{
    // The market is the country parameter as sent, while pages upper-case their path segment.
    server_.server().Get("/lookup", [this](const httplib::Request& request, httplib::Response& response) {
        const Answer answer = serve(Kind::lookup, request.target, request.get_param_value("country"));
        response.status = answer.status;
        response.set_content(answer.body, "text/javascript; charset=utf-8");
    });
    server_.server().Get(
        R"(/([^/]+)/app/id(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            // A path such as /gb/app/id123 is answered for the market "GB".
            const Answer answer = serve(Kind::page, request.target, toUpperAscii(request.matches[1].str()));
            response.status = answer.status;
            response.set_content(answer.body, "text/html; charset=utf-8");
        });
    server_.start();
}

FakePublicAppStore::~FakePublicAppStore()
{
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock so that a waiting request cannot miss it between its check and its
        // wait.
        closing_ = true;
    }
    changed_.notify_all();
    // Waiters are woken first, so held and stalled requests return instead of waiting out their
    // bounds.
    server_.stop();
}

void FakePublicAppStore::setLookup(const std::string& market, Answer answer)
{
    const std::lock_guard lock(mutex_);
    lookups_[market] = std::move(answer);
}

void FakePublicAppStore::setPage(const std::string& market, Answer answer)
{
    const std::lock_guard lock(mutex_);
    pages_[market] = std::move(answer);
}

void FakePublicAppStore::holdUntilInFlight(int lookups, int pages)
{
    const std::lock_guard lock(mutex_);
    // A hold of 1 or less lets each request through at once, because its own arrival already
    // reaches the count.
    lookupHold_ = lookups;
    pageHold_ = pages;
}

std::string FakePublicAppStore::lookupBody(double price, const std::string& currency, const std::string& formattedPrice)
{
    Json result = Json::object();
    result["trackName"] = "Sketch Pad";
    result["artistName"] = "Pencil Works";
    result["artworkUrl100"] = "https://is1.example/100.png";
    result["artworkUrl512"] = "https://is1.example/512.png";
    result["price"] = price;
    result["currency"] = currency;
    result["formattedPrice"] = formattedPrice;
    return compactText(Json{{"resultCount", 1}, {"results", Json::array({result})}});
}

std::string FakePublicAppStore::emptyLookupBody()
{
    return "\n\n\n{\n \"resultCount\":0,\n \"results\": []\n}\n\n\n";
}

std::string FakePublicAppStore::pageBody(const std::vector<std::pair<std::string, std::string>>& rows)
{
    std::string html = "<!DOCTYPE html><html><body><section class=\"l-content-width section\">"
                       "<h2 class=\"section__headline\">In-App Purchases</h2><ul class=\"list-with-numbers\">";
    for (const auto& [name, price] : rows) {
        html += "<li class=\"list-with-numbers__item\">\n  <div class=\"text-pair large-6\">\n    <span>" + name
            + "</span>\n    <span>" + price + "</span>\n  </div>\n</li>";
    }
    return html + "</ul></section></body></html>";
}

FakePublicAppStore::Answer FakePublicAppStore::serve(Kind kind, const std::string& target, const std::string& market)
{
    std::unique_lock lock(mutex_);
    targets_.push_back(target);
    const std::map<std::string, Answer>& script = kind == Kind::lookup ? lookups_ : pages_;
    const auto scripted = script.find(market);
    Answer answer;
    if (scripted != script.end()) {
        answer = scripted->second;
    } else {
        answer.body = kind == Kind::lookup ? emptyLookupBody() : "<html><body><h1>An app</h1></body></html>";
    }
    // Arrival numbers count from 1 for each kind.
    const int arrival = enter(kind);
    changed_.notify_all();
    const int& released = kind == Kind::lookup ? lookupsReleased_ : pagesReleased_;
    // A request waits until its kind's release mark reaches its arrival number, the scaled bound
    // passes, or the store closes.
    changed_.wait_for(lock, test::scaledBound(kLongestHold), [&] { return closing_ || released >= arrival; });
    // A stall holds the answer even after release, until closing or its bound.
    if (answer.stall) {
        changed_.wait_for(lock, kLongestStall, [this] { return closing_; });
    }
    leave(kind);
    return answer;
}

// Requests of a kind are let go together once enough of them are in flight: the first one to
// leave lowers the count, so the count itself cannot be the condition for the others.
int FakePublicAppStore::enter(Kind kind)
{
    const bool lookup = kind == Kind::lookup;
    int& inFlight = lookup ? lookupsInFlight_ : pagesInFlight_;
    int& arrivals = lookup ? lookupArrivals_ : pageArrivals_;
    int& released = lookup ? lookupsReleased_ : pagesReleased_;
    int& most = lookup ? maxLookups_ : maxPages_;
    most = std::max(most, ++inFlight);
    // Once set, the overlap flag stays true for the life of the store.
    overlapped_ = overlapped_ || (lookupsInFlight_ > 0 && pagesInFlight_ > 0);
    // Reaching the hold sets the release mark to this arrival's number, freeing it and every
    // earlier waiter. With a hold of 3, arrivals 1 and 2 wait at mark 0, then arrival 3 sets the
    // mark to 3 and all three pass.
    if (inFlight >= (lookup ? lookupHold_ : pageHold_)) {
        released = arrivals + 1;
    }
    return ++arrivals;
}

void FakePublicAppStore::leave(Kind kind)
{
    // Only the in-flight count drops; the release mark stays, so requests already let go do not
    // wait again.
    --(kind == Kind::lookup ? lookupsInFlight_ : pagesInFlight_);
}

std::vector<std::string> FakePublicAppStore::targets() const
{
    const std::lock_guard lock(mutex_);
    return targets_;
}

int FakePublicAppStore::maxLookupsInFlight() const
{
    const std::lock_guard lock(mutex_);
    return maxLookups_;
}

int FakePublicAppStore::maxPagesInFlight() const
{
    const std::lock_guard lock(mutex_);
    return maxPages_;
}

bool FakePublicAppStore::lookupsAndPagesOverlapped() const
{
    const std::lock_guard lock(mutex_);
    return overlapped_;
}

}  // namespace ferrolin
