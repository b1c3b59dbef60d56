// The store simulator: App Store Connect, Google Play (token endpoint, Developer and Reporting
// APIs), the exchange-rate service and the maker's remote configuration on 127.0.0.1, over the
// in-process fakes of the test suite, seeded from a catalogue file. Prices written to it are
// kept, so a write shows on the next read. Google Play sells in the seed's regions (every App
// Store territory) and converts prices into each of them at the seed's rates.
//
//   ferrolin-store-simulator --seed seed.json --keys-dir DIR [--latency-ms N]
//       [--fail METHOD:PATH=STATUS[xCOUNT][@PASSED]]... [--record FILE]
//
// A Google Play path may also answer "api-disabled:PROJECT[xCOUNT]": Google's 403 for a Cloud
// project (digits) whose Android Publisher API is not enabled. Any path may answer "lost[xCOUNT]":
// the request is served as usual (a write is kept), and the connection then closes before the
// answer, as when an answer is lost on the way back. "@PASSED" (Google Play paths) lets that many
// such requests pass first.
//
// Apple's public lookup also answers competitor price lookups ("/lookup?id=…&country=…") for
// one competitor app, whose App Store pages are served too: priced in the US, GB and DE, failing
// in FR, with two in-app purchases. A POST to SIMULATOR_COMPETITOR_RAISE raises its GB price
// from 10 to 12.5.
//
// It writes a throw-away App Store key and Google service-account file into DIR, prints the
// environment that points the application at it, and serves until SIGTERM or SIGINT, which end
// it with status 0 even while requests are in flight (those answer 503). --record
// appends every App Store Connect and Google Play request to FILE as one JSON line {"method",
// "url", "body"}, the form the store API reference's request validators read.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_app_icon_lookup.h"
#include "fakes/fake_app_store_connect.h"
#include "fakes/fake_asc_products.h"
#include "fakes/fake_asc_subscription_price_terms.h"
#include "fakes/fake_google_play.h"
#include "fakes/fake_in_app_purchase_prices.h"
#include "fakes/fake_introductory_offer_terms.h"
#include "fakes/fake_public_app_store.h"
#include "fakes/loopback_server.h"
#include "fakes/test_ec_key.h"
#include "fakes/test_rsa_key.h"
#include "foundation/base64.h"
#include "foundation/clock.h"
#include "foundation/json.h"
#include "foundation/text.h"
#include "services/http/http_error.h"
#include "services/support/sleeper.h"
#include "services/support/task_helpers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ferrolin {
namespace {

struct Options {
    std::string seedPath;
    std::string keysDir;
    std::string recordPath;
    int latencyMs = 0;
    std::vector<std::string> failures;
    bool checkOnly = false;
};

[[noreturn]] void usage(const std::string& problem)
{
    std::cerr << "ferrolin-store-simulator: " << problem << "\n"
              << "usage: ferrolin-store-simulator --seed FILE --keys-dir DIR [--latency-ms N]"
                 " [--fail METHOD:PATH=STATUS[xCOUNT][@PASSED]]... [--record FILE]\n"
                 "       (STATUS may be lost; a Google Play path's api-disabled:PROJECT, and PASSED)\n"
                 "       ferrolin-store-simulator --seed FILE --check\n";
    std::exit(2);
}

Options parseOptions(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString name = arguments[i];
        if (name == "--check") {
            options.checkOnly = true;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            usage("missing value of " + name.toStdString());
        }
        const std::string value = arguments[++i].toStdString();
        if (name == "--seed") {
            options.seedPath = value;
        } else if (name == "--keys-dir") {
            options.keysDir = value;
        } else if (name == "--record") {
            options.recordPath = value;
        } else if (name == "--latency-ms") {
            options.latencyMs = std::stoi(value);
        } else if (name == "--fail") {
            options.failures.push_back(value);
        } else {
            usage("unknown option " + name.toStdString());
        }
    }
    if (options.seedPath.empty() || (options.keysDir.empty() && !options.checkOnly)) {
        usage("--seed and --keys-dir are required");
    }
    return options;
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// Serves one in-process fake over HTTP. The fakes run on the Qt event loop; the HTTP server's
// threads hand each request to it and wait for the answer.
class HttpBridge {
public:
    HttpBridge(HttpClient& fake, QObject& loop, int latencyMs)
        : fake_(fake)
        , loop_(loop)
        , latencyMs_(latencyMs)
    {
        auto handler
            = [this](const httplib::Request& request, httplib::Response& response) { serve(request, response); };
        httplib::Server& server = server_.server();
        server.Get(".*", handler);
        server.Post(".*", handler);
        server.Patch(".*", handler);
        server.Put(".*", handler);
        server.Delete(".*", handler);
        server_.start();
    }
    ~HttpBridge() { stop(); }
    HttpBridge(const HttpBridge&) = delete;
    HttpBridge& operator=(const HttpBridge&) = delete;

    [[nodiscard]] std::string baseUrl() const { return server_.baseUrl(); }

    // The next `count` requests of the method to the path (no query) are served, and their
    // answers lost: the connection closes after the head, before the body.
    void loseAnswers(const std::string& method, const std::string& path, int count)
    {
        const std::lock_guard lock(mutex_);
        lost_[{method, path}] += count;
    }

    // Stops serving. Stopping the server waits for its threads, so the requests still in their
    // latency or waiting for the event loop are answered 503 first, and any that come after
    // the same way: the loop that would answer them is the one stopping here, or has ended.
    void stop()
    {
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
            for (auto& [id, answer] : pending_) {
                answer.set_value(closingAnswer());
            }
            pending_.clear();
        }
        closed_.notify_all();
        server_.stop();
    }

private:
    static HttpResponse closingAnswer()
    {
        return HttpResponse{.status = 503, .headers = {}, .body = R"({"error":"The store simulator is stopping."})"};
    }

    QCoro::Task<> forward(HttpRequest request, std::uint64_t id)
    {
        HttpResponse response;
        try {
            response = co_await fake_.send(std::move(request));
        } catch (const HttpError& error) {
            response = HttpResponse{.status = 502, .headers = {}, .body = error.what()};
        } catch (const std::exception& error) {
            response = HttpResponse{.status = 500, .headers = {}, .body = error.what()};
        }
        const std::lock_guard lock(mutex_);
        // Gone when stopping answered it already.
        if (const auto waiting = pending_.find(id); waiting != pending_.end()) {
            waiting->second.set_value(std::move(response));
            pending_.erase(waiting);
        }
    }

    // The fake's answer after the latency, or closingAnswer() once stopping.
    HttpResponse answer(HttpRequest request)
    {
        std::future<HttpResponse> answered;
        std::uint64_t id = 0;
        {
            std::unique_lock lock(mutex_);
            if (latencyMs_ > 0) {
                closed_.wait_for(lock, std::chrono::milliseconds(latencyMs_), [this] { return closing_; });
            }
            if (closing_) {
                return closingAnswer();
            }
            id = ++lastId_;
            answered = pending_[id].get_future();
        }
        QMetaObject::invokeMethod(
            &loop_,
            [this, request = std::move(request), id]() mutable {
                spawn(&loop_, forward(std::move(request), id), "simulating");
            },
            Qt::QueuedConnection);
        return answered.get();
    }

    void serve(const httplib::Request& request, httplib::Response& response)
    {
        HttpRequest forwarded;
        forwarded.method = request.method;
        forwarded.url = server_.baseUrl() + request.target;
        forwarded.body = request.body;
        for (const auto& [name, value] : request.headers) {
            // cpp-httplib adds the peer's address as headers of its own.
            if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT") {
                forwarded.headers.emplace_back(name, value);
            }
        }
        const HttpResponse result = answer(std::move(forwarded));
        if (takeLost(request.method, request.path)) {
            // A provider that gives nothing ends the connection once the head has gone.
            response.status = result.status;
            response.set_content_provider(std::max<std::size_t>(result.body.size(), 1), "application/json",
                                          [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        response.status = result.status;
        std::string contentType = "application/json";
        for (const auto& [name, value] : result.headers) {
            if (QString::fromStdString(name).compare("content-type", Qt::CaseInsensitive) == 0) {
                contentType = value;
            } else if (QString::fromStdString(name).compare("content-length", Qt::CaseInsensitive) != 0) {
                response.set_header(name, value);
            }
        }
        // cpp-httplib compresses an answer typed exactly "application/json" with brotli at its
        // slowest quality, seconds for each large price-point page; with the charset named
        // (as many servers answer) a large page goes out uncompressed.
        if (contentType == "application/json" && result.body.size() > kUncompressedAbove) {
            contentType = "application/json; charset=utf-8";
        }
        response.set_content(result.body, contentType);
    }

    [[nodiscard]] bool takeLost(const std::string& method, const std::string& path)
    {
        const std::lock_guard lock(mutex_);
        const auto found = lost_.find({method, path});
        if (found == lost_.end() || found->second == 0) {
            return false;
        }
        --found->second;
        return true;
    }

    static constexpr std::size_t kUncompressedAbove = 8 * 1024;

    HttpClient& fake_;
    QObject& loop_;
    int latencyMs_;
    std::mutex mutex_;
    std::condition_variable closed_;                               // notified once closing_
    bool closing_ = false;                                         // under mutex_
    std::map<std::pair<std::string, std::string>, int> lost_;      // under mutex_
    std::uint64_t lastId_ = 0;                                     // under mutex_
    std::map<std::uint64_t, std::promise<HttpResponse>> pending_;  // under mutex_: waiting on the loop
    LoopbackServer server_{};
};

std::string priceText(double price)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", price);
    return text;
}

// A tier's price in a territory's currency, rounded as the stores round prices, as Google's
// converted prices are (FakeGooglePlay::storeRounded): whole units where the currency has no
// others, as no such store ladder has a fraction. generate_seed.py prices the seed the same way,
// so that every seeded price is one of its territory's points.
double storePrice(double usd, const std::string& currency, double rate)
{
    return currency == "USD" ? usd : FakeGooglePlay::storeRounded(usd * rate, currency);
}

// The store price that follows a price of the currency (one of storePrice's roundings).
double nextStorePrice(double price, const std::string& currency)
{
    // Steps small enough never to pass over a rounding band; rate 1 rounds in the currency's
    // own units.
    double value = price;
    for (;;) {
        value += std::max(0.01, value * 0.001);
        const double next = currency == "USD" ? std::round(value * 100) / 100 : storePrice(value, currency, 1);
        if (next > price + 1e-9) {
            return next;
        }
    }
}

// The price points of every App Store territory: the seed's tiers, each priced in the territory's
// currency. Apple has a point of every tier in every territory, for every product.
class PricePointLadders {
public:
    PricePointLadders(const Json& appleSeed, const Json& usdRates)
    {
        std::vector<Tier> tiers;
        for (const auto& [tier, usd] : appleSeed.at("pricePointTiers").items()) {
            tiers.emplace_back(tier, usd.get<double>());
        }
        for (const Json& territory : appleSeed.at("territories")) {
            const Json& currency = territory.at("currency");
            const std::string code = currency.is_string() ? currency.get<std::string>() : "USD";
            if (usdRates.contains(code)) {
                const std::string territoryCode = territory.at("code");
                const double rate = usdRates.at(code).get<double>();
                points_[territoryCode] = ladder(tiers, code, rate);
                currencies_[territoryCode] = Currency{.code = code, .usdRate = rate};
            }
        }
        empty_ = tiers.empty();
    }

    [[nodiscard]] bool empty() const { return empty_; }

    // The price of the tier in the territory; none for a territory, currency or tier not known.
    [[nodiscard]] std::optional<double> priceOf(const std::string& territory, const std::string& tier) const
    {
        const std::vector<Tier>& points = pointsOf(territory);
        const auto found = std::ranges::find(points, tier, &Tier::first);
        return found == points.end() ? std::nullopt : std::optional(found->second);
    }

    // The territory's points as (tier, price), in tier order; none for a territory not known.
    [[nodiscard]] const std::vector<std::pair<std::string, double>>& pointsOf(const std::string& territory) const
    {
        static const std::vector<Tier> none;
        const auto found = points_.find(territory);
        return found == points_.end() ? none : found->second;
    }

    // The territory's first tier at the price; none when no point of the territory has it.
    [[nodiscard]] std::optional<std::string> tierAt(const std::string& territory, double price) const
    {
        for (const auto& [tier, local] : pointsOf(territory)) {
            if (std::abs(local - price) < 1e-6) {
                return tier;
            }
        }
        return std::nullopt;
    }

    // The tier of the territory's point that the base territory's point of the tier equalizes
    // to, as Apple derives an in-app purchase's automatic prices: the base price in US dollars
    // at the seed's rates, priced in the territory's currency as the stores round prices, at the
    // territory's first point of at least that price (its last point above its ladder). Not the
    // same tier: a ladder climbs past the rounding wherever tiers round alike, so in Japan the
    // tier of US$2.99 costs ¥2,400 where US$2.99 is ¥500. The seed's automatic prices are priced
    // the same way (generate_seed.py), and --check refuses any other.
    [[nodiscard]] std::optional<std::string>
    equalizedTier(const std::string& baseTerritory, const std::string& baseTier, const std::string& territory) const
    {
        const std::optional<double> basePrice = priceOf(baseTerritory, baseTier);
        const auto base = currencies_.find(baseTerritory);
        const auto local = currencies_.find(territory);
        const std::vector<Tier>& points = pointsOf(territory);
        if (!basePrice || base == currencies_.end() || local == currencies_.end() || points.empty()) {
            return std::nullopt;
        }
        const double usd = *basePrice / base->second.usdRate;
        const double price = storePrice(usd, local->second.code, local->second.usdRate);
        const auto found
            = std::ranges::find_if(points, [price](const Tier& point) { return point.second > price - 1e-6; });
        return found == points.end() ? points.back().first : found->first;
    }

private:
    using Tier = std::pair<std::string, double>;

    struct Currency {
        std::string code;
        double usdRate = 1.0;  // units per US dollar
    };

    // Apple's prices rise with every tier, so a tier whose rounded price does not pass the tier
    // before it takes the next store price after it; every price the rounding gives is still
    // on the ladder, so the seed's prices stay points.
    static std::vector<Tier> ladder(const std::vector<Tier>& tiers, const std::string& currency, double rate)
    {
        std::vector<Tier> points;
        points.reserve(tiers.size());
        for (const auto& [tier, usd] : tiers) {
            double price = storePrice(usd, currency, rate);
            if (!points.empty() && price <= points.back().second + 1e-9) {
                price = nextStorePrice(points.back().second, currency);
            }
            points.emplace_back(tier, price);
        }
        return points;
    }

    std::map<std::string, std::vector<Tier>> points_;  // territory to its points in tier order
    std::map<std::string, Currency> currencies_;       // territory to its currency, of a known rate
    bool empty_ = true;
};

// The base territory of every seeded in-app purchase's price schedule: its prices there are the
// manual prices, every other territory's the automatic ones.
constexpr const char* kBaseTerritory = "USA";

// The App Store side of the seed: apps, in-app purchases (with non-renewing subscriptions),
// subscription groups and subscriptions with their current and scheduled prices and their
// introductory offers, and the subscription price and offer writes (POST and DELETE
// /v1/subscriptionPrices and /v1/subscriptionIntroductoryOffers), kept so that the next read
// shows them.
class AppleCatalogue {
public:
    AppleCatalogue(FakeAppStoreConnect& server, const Json& seed, const PricePointLadders& ladders)
        : server_(server)
        , purchasePrices_(purchasePrices(server, seed, ladders))
        , products_(server)
        , ladders_(ladders)
    {
        for (const Json& territory : seed.at("territories")) {
            // App Store Connect names a currency for every territory; a seed territory without
            // one is priced in US dollars (PricePointLadders), so it is answered as such.
            const Json& currency = territory.at("currency");
            const std::string code = currency.is_string() ? currency.get<std::string>() : "USD";
            territories_.push_back(FakeAscProducts::territory(territory.at("code").get<std::string>(), code));
            products_.addIncludable(territories_.back());
        }
        for (const Json& app : seed.at("apps")) {
            const std::string appId = app.at("id");
            server_.addApp(Json{{"type", "apps"},
                                {"id", appId},
                                {"attributes",
                                 {{"name", app.at("name")},
                                  {"bundleId", app.at("bundleId")},
                                  {"sku", app.at("sku")},
                                  {"primaryLocale", "en-US"}}}});
            // Every app has a price schedule at App Store Connect, whose id is the app's; a seeded
            // app is free, its one manual price at the free point.
            products_.addAppPriceSchedule(appId, appId);
            products_.addAppManualPrice(appId, "USA", "0.0", std::nullopt, std::nullopt);
            for (const Json& purchase : app.value("inAppPurchases", Json::array())) {
                Json resource = FakeAscProducts::inAppPurchase(purchase.at("id").get<std::string>(),
                                                               purchase.at("productId").get<std::string>());
                resource["attributes"]["name"] = purchase.at("name");
                resource["attributes"]["inAppPurchaseType"] = purchase.at("type");
                resource["attributes"]["state"] = "APPROVED";
                products_.addInAppPurchase(appId, resource);
            }
            for (const Json& group : app.value("subscriptionGroups", Json::array())) {
                const std::string groupId = group.at("id");
                products_.addSubscriptionGroup(appId,
                                               Json{{"type", "subscriptionGroups"},
                                                    {"id", groupId},
                                                    {"attributes", {{"referenceName", group.at("referenceName")}}}});
                for (const Json& subscription : group.at("subscriptions")) {
                    addSubscription(groupId, subscription);
                }
            }
        }
        server_.route(
            "GET", "/v1/subscriptions/{id}/pricePoints",
            [this](const FakeAscRequest& request) { return subscriptionPricePoints(request); },
            [this](const FakeAscRequest& request) {
                return subscriptionIds_.contains(request.pathParameters.at("id"));
            });
        server_.route("GET", "/v1/territories", [this](const FakeAscRequest& request) {
            return server_.collectionPage(request, territories_, {});
        });
        server_.route("POST", "/v1/subscriptionPrices",
                      [this](const FakeAscRequest& request) { return createSubscriptionPrice(request); });
        server_.route("DELETE", "/v1/subscriptionPrices/{id}",
                      [this](const FakeAscRequest& request) { return deleteSubscriptionPrice(request); });
        server_.route(
            "GET", "/v1/subscriptions/{id}/introductoryOffers",
            [this](const FakeAscRequest& request) { return introductoryOffers(request); },
            [this](const FakeAscRequest& request) {
                return subscriptionIds_.contains(request.pathParameters.at("id"));
            });
        server_.route("POST", "/v1/subscriptionIntroductoryOffers",
                      [this](const FakeAscRequest& request) { return createIntroductoryOffer(request); });
        server_.route("DELETE", "/v1/subscriptionIntroductoryOffers/{id}",
                      [this](const FakeAscRequest& request) { return deleteIntroductoryOffer(request); });
    }

private:
    // The price schedule of every in-app purchase and non-renewing subscription: the base
    // territory's prices as manual prices, every other territory's as automatic ones, each
    // current price ending where the scheduled one starts. Made before the catalogue's routes,
    // so that the catalogue answers the purchases themselves.
    static std::vector<std::unique_ptr<FakeInAppPurchasePrices>>
    purchasePrices(FakeAppStoreConnect& server, const Json& seed, const PricePointLadders& ladders)
    {
        std::vector<std::unique_ptr<FakeInAppPurchasePrices>> schedules;
        for (const Json& app : seed.at("apps")) {
            for (const Json& purchase : app.value("inAppPurchases", Json::array())) {
                auto schedule = std::make_unique<FakeInAppPurchasePrices>(server, purchase.at("id").get<std::string>(),
                                                                          purchase.at("type").get<std::string>());
                schedule->useStoreFormIds();
                schedule->setLadder([&ladders](const std::string& territory) { return ladders.pointsOf(territory); });
                schedule->setEqualization(
                    [&ladders](const std::string& base, const std::string& tier, const std::string& territory) {
                        return ladders.equalizedTier(base, tier, territory);
                    });
                for (const Json& territory : seed.at("territories")) {
                    const Json& currency = territory.at("currency");
                    schedule->setCurrency(territory.at("code"),
                                          currency.is_string() ? currency.get<std::string>() : "USD");
                }
                const Json scheduled = purchase.value("scheduledPrices", Json::object());
                const Json scheduledPrices = scheduled.value("prices", Json::object());
                const std::optional<std::string> start = scheduled.contains("startDate")
                    ? std::optional(scheduled.at("startDate").get<std::string>())
                    : std::nullopt;
                std::set<std::string> listed;
                const auto add = [&](const std::string& territory, double price, std::optional<std::string> from,
                                     std::optional<std::string> until) {
                    const std::optional<std::string> tier = ladders.tierAt(territory, price);
                    if (!tier) {
                        return;
                    }
                    if (listed.insert(territory + "/" + *tier).second) {
                        schedule->addPricePoint(territory, *tier, price);
                    }
                    FakeInAppPurchasePrices::StoredPrice stored{.territory = territory,
                                                                .pricePointId
                                                                = schedule->pricePointId(territory, *tier),
                                                                .startDate = std::move(from),
                                                                .endDate = std::move(until)};
                    if (territory == kBaseTerritory) {
                        schedule->addManualPrice(std::move(stored));
                    } else {
                        schedule->addAutomaticPrice(std::move(stored));
                    }
                };
                for (const auto& [territory, price] : purchase.at("prices").items()) {
                    const bool changes = scheduledPrices.contains(territory);
                    add(territory, price.get<double>(), std::nullopt, changes ? start : std::nullopt);
                    if (changes) {
                        add(territory, scheduledPrices.at(territory).get<double>(), start, std::nullopt);
                    }
                }
                schedules.push_back(std::move(schedule));
            }
        }
        return schedules;
    }

    void addSubscription(const std::string& groupId, const Json& seed)
    {
        const std::string id = seed.at("id");
        Json resource = FakeAscProducts::subscription(id, seed.at("productId").get<std::string>());
        resource["attributes"]["name"] = seed.at("name");
        resource["attributes"]["subscriptionPeriod"] = seed.at("period");
        resource["attributes"]["state"] = "APPROVED";
        products_.addSubscription(groupId, resource);
        subscriptionIds_.insert(id);
        std::vector<std::string> territories;
        for (const auto& [territory, price] : seed.at("prices").items()) {
            territories.push_back(territory);
            addSeededPrice(id, territory, price.get<double>(), std::nullopt);
        }
        const Json scheduled = seed.value("scheduledPrices", Json::object());
        const Json scheduledPrices = scheduled.value("prices", Json::object());
        for (const auto& [territory, price] : scheduledPrices.items()) {
            addSeededPrice(id, territory, price.get<double>(), scheduled.at("startDate").get<std::string>());
        }
        products_.addPlanAvailability(id, FakeAscProducts::planAvailability(id + "-upfront", "UPFRONT", territories));
        addSeededOffers(id, seed.value("introductoryOffers", Json::object()));
    }

    // The subscription's live offers: one configuration, one price per territory, in effect
    // since before today.
    void addSeededOffers(const std::string& subscriptionId, const Json& seed)
    {
        Json attributes = Json::object();
        for (const char* key : {"offerMode", "duration", "numberOfPeriods", "targetSubscriptionPlanType"}) {
            if (seed.contains(key)) {
                attributes[key] = seed.at(key);
            }
        }
        const Json prices = seed.value("prices", Json::object());
        for (const auto& [territory, price] : prices.items()) {
            const std::optional<std::string> tier = ladders_.tierAt(territory, price.get<double>());
            if (!tier) {
                continue;
            }
            const std::string point = pricePoint(subscriptionId, territory, *tier, price.get<double>());
            const Json data{{"attributes", attributes},
                            {"relationships",
                             {{"subscriptionPricePoint",
                               FakeAppStoreConnect::toOneRelationship("subscriptionPricePoints", point)}}}};
            offers_.push_back(
                OfferOf{.subscriptionId = subscriptionId,
                        .resource = introductoryOfferResource(nextOfferId(subscriptionId), data, territory)});
        }
    }

    void addSeededPrice(const std::string& subscriptionId, const std::string& territory, double price,
                        const std::optional<std::string>& startDate)
    {
        // The seed check has made sure that every seeded price is a point of its territory.
        const std::optional<std::string> tier = ladders_.tierAt(territory, price);
        if (!tier) {
            return;
        }
        const std::string pointId = pricePoint(subscriptionId, territory, *tier, price);
        products_.addSubscriptionPrice(
            subscriptionId,
            FakeAscProducts::subscriptionPrice(nextPriceId(subscriptionId), territory, pointId, startDate, {}));
    }

    // The id of a subscription's point of the tier in the territory, in the form App Store
    // Connect answers today, so that the ladder export can read the tier out of it.
    std::string pointId(const std::string& subscriptionId, const std::string& territory, const std::string& tier)
    {
        std::string id = base64Encode(compactText(Json{{"s", subscriptionId}, {"t", territory}, {"p", tier}}));
        points_.try_emplace(id, SimulatedPoint{.subscriptionId = subscriptionId, .territory = territory, .tier = tier});
        return id;
    }

    // The point's id; the point is includable from its first use.
    std::string pricePoint(const std::string& subscriptionId, const std::string& territory, const std::string& tier,
                           double price)
    {
        const std::string id = pointId(subscriptionId, territory, tier);
        if (listedPoints_.insert(id).second) {
            products_.addIncludable(pointResource(id, territory, price));
        }
        return id;
    }

    static Json pointResource(const std::string& id, const std::string& territory, double price)
    {
        Json point = FakeAscProducts::subscriptionPricePoint(id, territory, priceText(price));
        point["attributes"]["proceeds"] = priceText(price * 0.85);
        return point;
    }

    // Every point of every tier of the territories filter[territory] names (all without it),
    // with the territories when asked for.
    HttpResponse subscriptionPricePoints(const FakeAscRequest& request)
    {
        const std::string subscriptionId = request.pathParameters.at("id");
        const std::optional<std::string> filter = request.queryValue("filter[territory]");
        const std::vector<std::string> named = filter ? split(*filter, ",") : std::vector<std::string>{};
        const std::vector<std::string> includes = split(request.queryValue("include").value_or(""), ",");
        const bool withTerritories = std::ranges::find(includes, std::string("territory")) != includes.end();
        std::vector<Json> items;
        std::vector<Json> included;
        for (const Json& territory : territories_) {
            const std::string code = territory.at("id");
            if (filter && std::ranges::find(named, code) == named.end()) {
                continue;
            }
            for (const auto& [tier, price] : ladders_.pointsOf(code)) {
                items.push_back(pointResource(pointId(subscriptionId, code, tier), code, price));
                FakeAppStoreConnect::keepRequestedFields(items.back(), request);
            }
            if (withTerritories) {
                included.push_back(territory);
                FakeAppStoreConnect::keepRequestedFields(included.back(), request);
            }
        }
        return server_.collectionPage(request, items, included);
    }

    std::string nextPriceId(const std::string& subscriptionId)
    {
        return subscriptionId + "-price-" + std::to_string(++priceCount_);
    }

    // One price of one territory and plan type from its start date, the territory the point's.
    // A price of the same territory, plan type and start takes the place of the one before. A
    // start on or before today and a MONTHLY price outside the MONTHLY plan are refused, as App
    // Store Connect refuses them.
    HttpResponse createSubscriptionPrice(const FakeAscRequest& request)
    {
        const Json body = request.jsonBody();
        const Json& data = body.at("data");
        const Json& relationships = data.at("relationships");
        const std::string subscriptionId = relationships.at("subscription").at("data").at("id");
        const std::string pointId = relationships.at("subscriptionPricePoint").at("data").at("id");
        if (!subscriptionIds_.contains(subscriptionId)) {
            return FakeAppStoreConnect::errorResponse(
                409, "ENTITY_ERROR.NOT_FOUND", "There is a problem with the request entity",
                "The resource 'subscriptions' with id '" + subscriptionId + "' was not found.",
                Json{{"pointer", "/data/relationships/subscription"}});
        }
        const auto found = points_.find(pointId);
        const SimulatedPoint* point
            = found != points_.end() && found->second.subscriptionId == subscriptionId ? &found->second : nullptr;
        const std::optional<double> price = point ? ladders_.priceOf(point->territory, point->tier) : std::nullopt;
        if (!price) {
            return FakeAppStoreConnect::errorResponse(
                409, "ENTITY_ERROR.NOT_FOUND", "There is a problem with the request entity",
                "The resource 'subscriptionPricePoints' with id '" + pointId + "' was not found.",
                Json{{"pointer", "/data/relationships/subscriptionPricePoint"}});
        }
        if (std::optional<HttpResponse> refused
            = subscriptionPriceTermsRefusal(data, point->territory, server_.today(),
                                            products_.planAvailableIn(subscriptionId, "MONTHLY", point->territory))) {
            return *refused;
        }
        const Json attributes = data.value("attributes", Json::object());
        std::optional<std::string> startDate;
        if (attributes.contains("startDate") && attributes.at("startDate").is_string()) {
            startDate = attributes.at("startDate").get<std::string>();
        }
        const std::string planType = attributes.value("planType", "UPFRONT");
        for (const Json& existing : std::vector<Json>(products_.subscriptionPrices(subscriptionId))) {
            const Json& existingAttributes = existing.at("attributes");
            const std::optional<std::string> existingStart = existingAttributes.contains("startDate")
                ? std::optional(existingAttributes.at("startDate").get<std::string>())
                : std::nullopt;
            if (territoryOf(existing) == point->territory && existingStart == startDate
                && existingAttributes.value("planType", "UPFRONT") == planType) {
                products_.removeSubscriptionPrice(existing.at("id"));
            }
        }
        pricePoint(subscriptionId, point->territory, point->tier, *price);
        Json created = FakeAscProducts::subscriptionPrice(nextPriceId(subscriptionId), point->territory, pointId,
                                                          startDate, planType);
        created["attributes"]["preserved"] = attributes.value("preserveCurrentPrice", false);
        products_.addSubscriptionPrice(subscriptionId, created);
        return FakeAppStoreConnect::jsonResponse(201, Json{{"data", created}});
    }

    // Only prices that start after today can go; a price in effect stays.
    HttpResponse deleteSubscriptionPrice(const FakeAscRequest& request)
    {
        const std::string id = request.pathParameters.at("id");
        for (const std::string& subscriptionId : subscriptionIds_) {
            for (const Json& price : products_.subscriptionPrices(subscriptionId)) {
                if (price.at("id") != id) {
                    continue;
                }
                const Json& attributes = price.at("attributes");
                const std::string start
                    = attributes.contains("startDate") ? attributes.at("startDate").get<std::string>() : "";
                if (start.empty() || start <= server_.today().value_or("")) {
                    return FakeAppStoreConnect::errorResponse(409, "ENTITY_ERROR",
                                                              "There is a problem with the request entity",
                                                              "Only future price changes can be deleted.");
                }
                products_.removeSubscriptionPrice(id);
                return HttpResponse{.status = 204, .headers = {}, .body = {}};
            }
        }
        return FakeAppStoreConnect::resourceNotFoundResponse("subscriptionPrices");
    }

    std::string nextOfferId(const std::string& subscriptionId)
    {
        return subscriptionId + "-offer-" + std::to_string(++offerCount_);
    }

    // The subscription's offers (filter[territory] honoured) with their price points and
    // territories when asked for.
    HttpResponse introductoryOffers(const FakeAscRequest& request)
    {
        const std::string subscriptionId = request.pathParameters.at("id");
        const std::optional<std::string> filter = request.queryValue("filter[territory]");
        const std::vector<std::string> named = filter ? split(*filter, ",") : std::vector<std::string>{};
        const std::vector<std::string> includes = split(request.queryValue("include").value_or(""), ",");
        const auto included = [&includes](const char* name) {
            return std::ranges::find(includes, std::string(name)) != includes.end();
        };
        std::vector<Json> items;
        std::vector<Json> related;
        std::set<std::string> seen;
        for (const OfferOf& offer : offers_) {
            const std::string territory = territoryOf(offer.resource);
            if (offer.subscriptionId != subscriptionId
                || (filter && std::ranges::find(named, territory) == named.end())) {
                continue;
            }
            items.push_back(offer.resource);
            FakeAppStoreConnect::keepRequestedFields(items.back(), request);
            const std::string pointId = ascRelatedId(offer.resource.at("relationships"), "subscriptionPricePoint");
            const auto point = points_.find(pointId);
            if (included("subscriptionPricePoint") && point != points_.end() && seen.insert("p/" + pointId).second) {
                const std::optional<double> price = ladders_.priceOf(point->second.territory, point->second.tier);
                related.push_back(pointResource(pointId, point->second.territory, price.value_or(0.0)));
                FakeAppStoreConnect::keepRequestedFields(related.back(), request);
            }
            const auto listed = std::ranges::find_if(
                territories_, [&territory](const Json& known) { return known.at("id") == territory; });
            if (included("territory") && listed != territories_.end() && seen.insert("t/" + territory).second) {
                related.push_back(*listed);
                FakeAppStoreConnect::keepRequestedFields(related.back(), request);
            }
        }
        return server_.collectionPage(request, items, related);
    }

    // One offer of one territory and plan type: the subscription's own price point of that
    // territory (a free trial may go without one), on the terms App Store Connect holds to.
    HttpResponse createIntroductoryOffer(const FakeAscRequest& request)
    {
        const Json body = request.jsonBody();
        const Json& data = body.at("data");
        const Json relationships = data.value("relationships", Json::object());
        const std::string subscriptionId = ascRelatedId(relationships, "subscription");
        const std::string territory = ascRelatedId(relationships, "territory");
        const std::string pointId = ascRelatedId(relationships, "subscriptionPricePoint");
        if (!subscriptionIds_.contains(subscriptionId)) {
            return ascEntityError(409, "ENTITY_ERROR.NOT_FOUND",
                                  "The resource 'subscriptions' with id '" + subscriptionId + "' was not found.",
                                  "/data/relationships/subscription");
        }
        const bool freeTrial = data.value("attributes", Json::object()).value("offerMode", "") == "FREE_TRIAL";
        if (!pointId.empty() || !freeTrial) {
            const auto found = points_.find(pointId);
            if (found == points_.end() || found->second.subscriptionId != subscriptionId) {
                return ascEntityError(409, "ENTITY_ERROR.NOT_FOUND",
                                      "The resource 'subscriptionPricePoints' with id '" + pointId + "' was not found.",
                                      "/data/relationships/subscriptionPricePoint");
            }
            if (found->second.territory != territory) {
                return ascEntityError(409, "ENTITY_ERROR.RELATIONSHIP.INVALID",
                                      "The price point '" + pointId + "' is not a price point of the territory '"
                                          + territory + "'.",
                                      "/data/relationships/territory");
            }
            const std::optional<double> price = ladders_.priceOf(territory, found->second.tier);
            pricePoint(subscriptionId, territory, found->second.tier, price.value_or(0.0));
        }
        std::vector<Json> ofSubscription;
        for (const OfferOf& offer : offers_) {
            if (offer.subscriptionId == subscriptionId) {
                ofSubscription.push_back(offer.resource);
            }
        }
        if (std::optional<HttpResponse> refused
            = introductoryOfferTermsRefusal(data, territory, ofSubscription, server_.today().value_or(""))) {
            return *refused;
        }
        offers_.push_back(OfferOf{.subscriptionId = subscriptionId,
                                  .resource = introductoryOfferResource(nextOfferId(subscriptionId), data, territory)});
        return FakeAppStoreConnect::jsonResponse(201, Json{{"data", offers_.back().resource}});
    }

    HttpResponse deleteIntroductoryOffer(const FakeAscRequest& request)
    {
        const std::string id = request.pathParameters.at("id");
        const auto found
            = std::ranges::find_if(offers_, [&id](const OfferOf& offer) { return offer.resource.at("id") == id; });
        if (found == offers_.end()) {
            return FakeAppStoreConnect::resourceNotFoundResponse("subscriptionIntroductoryOffers");
        }
        offers_.erase(found);
        return HttpResponse{.status = 204, .headers = {}, .body = {}};
    }

    static std::string territoryOf(const Json& price)
    {
        return price.at("relationships").at("territory").at("data").at("id").get<std::string>();
    }

    struct SimulatedPoint {
        std::string subscriptionId;
        std::string territory;
        std::string tier;
    };

    struct OfferOf {
        std::string subscriptionId;
        Json resource;  // as listed
    };

    FakeAppStoreConnect& server_;
    std::vector<std::unique_ptr<FakeInAppPurchasePrices>> purchasePrices_;
    FakeAscProducts products_;
    const PricePointLadders& ladders_;
    std::set<std::string> subscriptionIds_;
    std::set<std::string> listedPoints_;
    std::map<std::string, SimulatedPoint> points_;  // by id
    std::vector<Json> territories_;                 // the seed's, as the API answers them
    std::vector<OfferOf> offers_;                   // introductory offers, in the order made
    int priceCount_ = 0;
    int offerCount_ = 0;
};

// The seed's Google regions as the fake converts into them: each currency at the seed's rate.
std::vector<FakeGooglePlay::Region> googleRegions(const Json& seed, const Json& usdRates)
{
    std::vector<FakeGooglePlay::Region> regions;
    for (const Json& region : seed.value("regions", Json::array())) {
        const std::string currency = region.at("currencyCode");
        regions.push_back(FakeGooglePlay::Region{.code = region.at("regionCode"),
                                                 .currency = currency,
                                                 .usdRate = usdRates.value(currency, 0.0),
                                                 .taxRate = region.value("taxRate", 0.0)});
    }
    return regions;
}

void seedGoogle(FakeGooglePlay& google, const Json& seed, const Json& usdRates)
{
    google.setRegions(googleRegions(seed, usdRates));
    for (const Json& package : seed.at("packages")) {
        const std::string name = package.at("packageName").get<std::string>();
        google.addApp(name, package.at("displayName").get<std::string>());
        google.addPackage(name);
        google.setStorePage(name, FakeGooglePlay::storePageHtml(package.at("displayName").get<std::string>(), ""));
        for (const Json& subscription : package.value("subscriptions", Json::array())) {
            google.addSubscription(name, subscription);
        }
        for (const Json& product : package.value("oneTimeProducts", Json::array())) {
            google.addOneTimeProduct(name, product);
        }
    }
}

// Failures queued for the exchange-rate service, which answers on its server's own thread.
class RateFailures {
public:
    void add(const std::string& method, const std::string& path, int status)
    {
        const std::lock_guard lock(mutex_);
        queued_[{method, path}].push_back(status);
    }

    // The status the next request of the method and path answers instead of the rates, if any.
    [[nodiscard]] std::optional<int> take(const std::string& method, const std::string& path)
    {
        const std::lock_guard lock(mutex_);
        const auto found = queued_.find({method, path});
        if (found == queued_.end() || found->second.empty()) {
            return std::nullopt;
        }
        const int status = found->second.front();
        found->second.erase(found->second.begin());
        return status;
    }

private:
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::vector<int>> queued_;
};

// The services whose requests a --fail may fail.
struct FailureTargets {
    FakeAppStoreConnect& apple;
    FakeGooglePlay& google;
    RateFailures& rates;
    HttpBridge& appleBridge;
    HttpBridge& googleBridge;
};

// "METHOD:PATH=STATUS", "METHOD:PATH=STATUSxCOUNT" or either with "@PASSED": the next COUNT
// requests (default 1) of the method and path answer the status, on whichever service owns the
// path, in that service's error for it (App Store Connect's code for the status:
// RATE_LIMIT_EXCEEDED for 429, …), once PASSED of them (Google Play only) were answered as usual.
// STATUS "lost": they are served, and their answers lost.
void addFailure(const std::string& spec, const FailureTargets& to)
{
    const auto colon = spec.find(':');
    const auto equals = spec.rfind('=');
    if (colon == std::string::npos || equals == std::string::npos || equals < colon) {
        usage("bad --fail " + spec);
    }
    const std::string method = spec.substr(0, colon);
    const std::string path = spec.substr(colon + 1, equals - colon - 1);
    std::string answer = spec.substr(equals + 1);
    int passed = 0;
    if (const auto at = answer.find('@'); at != std::string::npos) {
        passed = std::stoi(answer.substr(at + 1));
        answer.resize(at);
    }
    const auto times = answer.find('x');
    const std::string kind = answer.substr(0, times);
    const int count = times == std::string::npos ? 1 : std::stoi(answer.substr(times + 1));
    const bool isApple = path.starts_with("/v1/") || path.starts_with("/v2/") || path.starts_with("/v3/");
    const bool isRates = path.starts_with("/v6/");
    if ((isApple || isRates) && passed > 0) {
        usage("bad --fail " + spec);
    }
    FakeAppStoreConnect& apple = to.apple;
    FakeGooglePlay& google = to.google;
    if (kind == "lost") {
        if (isRates || passed > 0) {
            usage("bad --fail " + spec);
        }
        (isApple ? to.appleBridge : to.googleBridge).loseAnswers(method, path, count);
        return;
    }
    constexpr std::string_view kApiDisabled = "api-disabled:";
    if (kind.starts_with(kApiDisabled)) {
        const std::string project = kind.substr(kApiDisabled.size());
        if (isApple || isRates || project.empty()
            || !std::all_of(project.begin(), project.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            usage("bad --fail " + spec);
        }
        for (int i = 0; i < count; ++i) {
            // The first scripted answer lets the requests pass; the others follow it at once.
            google.failNext(method, path, FakeGooglePlay::apiDisabled(project), i == 0 ? passed : 0);
        }
        return;
    }
    const int status = std::stoi(kind);
    for (int i = 0; i < count; ++i) {
        if (isRates) {
            to.rates.add(method, path, status);
        } else if (isApple) {
            apple.failNext(method, path, status);
        } else {
            google.failNext(method, path,
                            FakeGooglePlay::apiError(status, "Internal error encountered.", "backendError"),
                            i == 0 ? passed : 0);
        }
    }
}

// Rates of any listed base, crossed through the US dollar table of the seed.
Json ratesAnswer(const Json& usdRates, const std::string& base)
{
    if (!usdRates.contains(base)) {
        return Json{{"result", "error"}, {"error-type", "unsupported-code"}};
    }
    const double baseRate = usdRates.at(base).get<double>();
    Json rates = Json::object();
    for (const auto& [currency, rate] : usdRates.items()) {
        rates[currency] = rate.get<double>() / baseRate;
    }
    return Json{{"result", "success"},
                {"base_code", base},
                {"time_last_update_unix", 1765670401},
                {"time_next_update_unix", 1765756801},
                {"rates", rates}};
}

// The problems of one App Store product's seeded prices: a territory without a current price, a
// price that is not one of its territory's points.
void checkApplePrices(const Json& product, const Json& territories, const PricePointLadders& ladders,
                      std::vector<std::string>& problems)
{
    const std::string name = product.at("productId");
    const Json& prices = product.at("prices");
    for (const Json& territory : territories) {
        if (!prices.contains(territory.at("code"))) {
            problems.push_back(name + " has no price in " + territory.at("code").get<std::string>());
        }
    }
    const auto checkPoint = [&](const std::string& territory, double price) {
        if (!ladders.tierAt(territory, price)) {
            problems.push_back(name + ": " + priceText(price) + " is not a price point of " + territory);
        }
    };
    for (const auto& [territory, price] : prices.items()) {
        checkPoint(territory, price.get<double>());
    }
    const Json scheduled = product.value("scheduledPrices", Json::object());
    const Json scheduledPrices = scheduled.value("prices", Json::object());
    for (const auto& [territory, price] : scheduledPrices.items()) {
        checkPoint(territory, price.get<double>());
    }
    const Json offers = product.value("introductoryOffers", Json::object());
    const Json offerPrices = offers.value("prices", Json::object());
    for (const auto& [territory, price] : offerPrices.items()) {
        checkPoint(territory, price.get<double>());
    }
}

// The problems of one in-app purchase's seeded automatic prices: a price, current or scheduled,
// other than the one its base price equalizes to, so that the schedule a write derives would
// not read as seeded after the base price is written back.
void checkAutomaticPrices(const Json& purchase, const PricePointLadders& ladders, std::vector<std::string>& problems)
{
    const std::string name = purchase.at("productId");
    const Json scheduled = purchase.value("scheduledPrices", Json::object());
    const Json scheduledPrices = scheduled.value("prices", Json::object());
    for (const Json& prices : {purchase.at("prices"), scheduledPrices}) {
        if (!prices.contains(kBaseTerritory)) {
            continue;
        }
        const double basePrice = prices.at(kBaseTerritory).get<double>();
        const std::optional<std::string> baseTier = ladders.tierAt(kBaseTerritory, basePrice);
        if (!baseTier) {
            continue;  // not a point: checkApplePrices says so
        }
        for (const auto& [territory, price] : prices.items()) {
            if (territory == kBaseTerritory) {
                continue;
            }
            const std::optional<std::string> tier = ladders.equalizedTier(kBaseTerritory, *baseTier, territory);
            const std::optional<double> automatic = tier ? ladders.priceOf(territory, *tier) : std::nullopt;
            if (!automatic) {
                problems.push_back(name + ": " + territory + " has no point that " + priceText(basePrice) + " in "
                                   + kBaseTerritory + " equalizes to");
            } else if (std::abs(*automatic - price.get<double>()) > 1e-6) {
                problems.push_back(name + ": " + priceText(price.get<double>()) + " in " + territory
                                   + " is not the automatic price " + priceText(*automatic) + " that "
                                   + priceText(basePrice) + " in " + kBaseTerritory + " equalizes to");
            }
        }
    }
}

// The amount of a seeded Google Money value.
double googleAmount(const Json& money)
{
    const double units = std::stod(money.value("units", std::string("0")));
    return units + money.value("nanos", 0) / 1e9;
}

// The problems of one Google base plan's or purchase option's regional prices: a region without
// a price, a price in another currency than its region's, a region Google does not sell in, a
// price other than the one the Play Console fills in from the US price when a product is made
// (FakeGooglePlay::convertedPrice, which generate_seed.py follows).
void checkGooglePrices(const std::string& name, const Json& configs, const std::vector<FakeGooglePlay::Region>& regions,
                       std::vector<std::string>& problems)
{
    std::map<std::string, Json> prices;  // by region
    for (const Json& config : configs) {
        prices[config.at("regionCode").get<std::string>()] = config.value("price", Json::object());
    }
    const auto us = prices.find("US");
    const std::optional<double> usd = us != prices.end() && us->second.value("currencyCode", "") == "USD"
        ? std::optional(googleAmount(us->second))
        : std::nullopt;
    for (const FakeGooglePlay::Region& region : regions) {
        const auto priced = prices.find(region.code);
        if (priced == prices.end()) {
            problems.push_back(name + " has no price in " + region.code);
            continue;
        }
        const std::string currency = priced->second.value("currencyCode", "");
        const double amount = googleAmount(priced->second);
        if (currency != region.currency) {
            problems.push_back(name + ": the price in " + region.code + " is in " + currency + ", not "
                               + region.currency);
        } else if (usd && std::abs(amount - FakeGooglePlay::convertedPrice(*usd, region)) > 1e-6) {
            problems.push_back(name + ": " + priceText(amount) + " " + currency + " in " + region.code
                               + " is not the converted US price "
                               + priceText(FakeGooglePlay::convertedPrice(*usd, region)));
        }
        prices.erase(priced);
    }
    for (const auto& [code, price] : prices) {
        problems.push_back(name + " has a price in " + code + ", where Google Play does not sell");
    }
}

// What makes the seed unfit for a realistic run: a territory without price points, a product
// without a price in a territory or with a price that is no point there, a Google product
// without a price in one of the Google regions, a currency without a rate.
std::vector<std::string> seedProblems(const Json& seed, const PricePointLadders& ladders)
{
    std::vector<std::string> problems;
    const Json& apple = seed.at("apple");
    if (ladders.empty()) {
        problems.push_back("no price point tiers");
    }
    for (const Json& territory : apple.at("territories")) {
        const std::string code = territory.at("code");
        if (!ladders.empty() && !ladders.priceOf(code, apple.at("pricePointTiers").begin().key())) {
            problems.push_back(code + " has no price points (no rate for its currency)");
        }
    }
    for (const Json& app : apple.at("apps")) {
        for (const Json& purchase : app.value("inAppPurchases", Json::array())) {
            checkApplePrices(purchase, apple.at("territories"), ladders, problems);
            checkAutomaticPrices(purchase, ladders, problems);
        }
        for (const Json& group : app.value("subscriptionGroups", Json::array())) {
            for (const Json& subscription : group.at("subscriptions")) {
                checkApplePrices(subscription, apple.at("territories"), ladders, problems);
            }
        }
    }
    const Json& google = seed.at("google");
    const std::vector<FakeGooglePlay::Region> regions = googleRegions(google, seed.at("rates").at("USD"));
    if (regions.empty()) {
        problems.push_back("no Google Play regions");
    }
    for (const FakeGooglePlay::Region& region : regions) {
        if (region.usdRate <= 0) {
            problems.push_back("Google region " + region.code + " has no rate for " + region.currency);
        }
    }
    for (const Json& package : google.at("packages")) {
        for (const Json& subscription : package.value("subscriptions", Json::array())) {
            for (const Json& plan : subscription.at("basePlans")) {
                checkGooglePrices(subscription.at("productId").get<std::string>() + "/"
                                      + plan.at("basePlanId").get<std::string>(),
                                  plan.value("regionalConfigs", Json::array()), regions, problems);
            }
        }
        for (const Json& product : package.value("oneTimeProducts", Json::array())) {
            for (const Json& option : product.at("purchaseOptions")) {
                checkGooglePrices(
                    product.at("productId").get<std::string>() + "/" + option.at("purchaseOptionId").get<std::string>(),
                    option.value("regionalPricingAndAvailabilityConfigs", Json::array()), regions, problems);
            }
        }
    }
    return problems;
}

// The public lookup's one address serves two fakes: competitor price lookups (by app id) go to
// the public store's own server, icon lookups (by bundle id) to the App Store Connect fake.
class LookupRouter : public HttpClient {
public:
    LookupRouter(HttpClient& icons, const FakePublicAppStore& competitors)
        : icons_(icons)
        , competitors_(competitors.baseUrl())
    { }

    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        const std::size_t hostEnd = request.url.find('/', request.url.find("//") + 2);
        const std::string target = hostEnd == std::string::npos ? "/" : request.url.substr(hostEnd);
        const bool competitorLookup = target.starts_with("/lookup?")
            && (target.find("?id=") != std::string::npos || target.find("&id=") != std::string::npos);
        if (!competitorLookup) {
            co_return co_await icons_.send(std::move(request));
        }
        // The store answers on a thread of its own, so a blocking call cannot wait on this loop.
        httplib::Client client(competitors_);
        const httplib::Result answer = client.Get(target);
        if (!answer) {
            co_return HttpResponse{.status = 502, .headers = {}, .body = "public store unreachable"};
        }
        co_return HttpResponse{.status = answer->status, .headers = {}, .body = answer->body};
    }

private:
    HttpClient& icons_;
    std::string competitors_;
};

// The competitor app's lookup answer in one market, its artwork on the simulator's own lookup
// address (which has none, so the application shows its placeholder).
std::string competitorLookup(double price, const std::string& currency, const std::string& formatted,
                             const std::string& artworkBase)
{
    std::string body = FakePublicAppStore::lookupBody(price, currency, formatted);
    const std::string foreign = "https://is1.example";
    for (std::size_t at = body.find(foreign); at != std::string::npos; at = body.find(foreign, at)) {
        body.replace(at, foreign.size(), artworkBase);
        at += artworkBase.size();
    }
    return body;
}

void seedCompetitor(FakePublicAppStore& store, const std::string& artworkBase)
{
    store.setLookup("US", {.body = competitorLookup(9.99, "USD", "$9.99", artworkBase)});
    store.setLookup("GB", {.body = competitorLookup(10.0, "GBP", "\u00a310.00", artworkBase)});
    store.setLookup("DE", {.body = competitorLookup(8.99, "EUR", "8,99 \u20ac", artworkBase)});
    store.setLookup("FR", {.status = 500, .body = "{}"});
    store.setPage("US", {.body = FakePublicAppStore::pageBody({{"Gems", "$4.99"}, {"Pro Upgrade", "$19.99"}})});
    store.setPage("GB",
                  {.body = FakePublicAppStore::pageBody({{"Gems", "\u00a34.49"}, {"Pro Upgrade", "\u00a317.99"}})});
    store.setPage("DE",
                  {.body = FakePublicAppStore::pageBody({{"Gems", "5,49 \u20ac"}, {"Pro Upgrade", "21,99 \u20ac"}})});
}

// SIGTERM and SIGINT reach the event loop through a socket pair, since a write is about all a
// signal handler may do: the loop reads it and stops the servers itself.
int signalSockets[2] = {-1, -1};  // written by the handler, read by the loop

void onStopSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // Non-blocking: a full socket already holds a stop.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
    errno = saved;
}

// Sets up the socket pair and the handlers of SIGTERM and SIGINT.
void catchStopSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0) {
        throw std::runtime_error(std::string("cannot make the signal sockets: ") + std::strerror(errno));
    }
    for (const int socket : signalSockets) {
        ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
        ::fcntl(socket, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction action { };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // The servers' threads may take a signal in a call of their own, which then goes on.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace
}  // namespace ferrolin

int main(int argc, char** argv)
{
    using namespace ferrolin;
    QCoreApplication application(argc, argv);
    const Options options = parseOptions(QCoreApplication::arguments());
    if (!options.recordPath.empty()) {
        // Both fakes append to the one file, from the one event-loop thread.
        qputenv("FERROLIN_FAKE_ASC_RECORD", QByteArray::fromStdString(options.recordPath));
        qputenv("FERROLIN_FAKE_GOOGLE_RECORD", QByteArray::fromStdString(options.recordPath));
    }
    std::ifstream seedFile(options.seedPath);
    if (!seedFile) {
        usage("cannot read " + options.seedPath);
    }
    const Json seed = parseJson(std::string(std::istreambuf_iterator<char>(seedFile), {}));
    const PricePointLadders ladders(seed.at("apple"), seed.at("rates").at("USD"));
    const std::vector<std::string> problems = seedProblems(seed, ladders);
    for (const std::string& problem : problems) {
        std::cerr << "seed: " << problem << "\n";
    }
    if (options.checkOnly || !problems.empty()) {
        return problems.empty() ? 0 : 1;
    }

    SystemClock clock;
    TimerSleeper sleeper;
    QObject loop;

    // Each service learns its own address only once its port is known, so the servers start
    // first and the fakes answer through a forwarding client set up after.
    struct Forward : HttpClient {
        HttpClient* target = nullptr;
        QCoro::Task<HttpResponse> send(HttpRequest request) override
        {
            co_return co_await target->send(std::move(request));
        }
    };
    Forward appleForward;
    Forward googleForward;
    HttpBridge appleBridge(appleForward, loop, options.latencyMs);
    HttpBridge googleBridge(googleForward, loop, options.latencyMs);
    // The public store pages have a host of their own at Google, and the fake tells them apart by it.
    HttpBridge playWebBridge(googleForward, loop, options.latencyMs);
    // Apple's public store lookup, which the application asks for app icons and competitor
    // prices; answered at once.
    Forward lookupForward;
    HttpBridge lookupBridge(lookupForward, loop, 0);

    FakeAppStoreConnect apple(sleeper, appleBridge.baseUrl());
    apple.setClock(clock);
    appleForward.target = &apple;
    // It knows no app, so it answers every lookup without icons.
    const FakeAppIconLookup lookup(apple, lookupBridge.baseUrl());
    FakePublicAppStore competitors;
    seedCompetitor(competitors, lookupBridge.baseUrl() + "/artwork");
    LookupRouter lookupRouter(apple, competitors);
    lookupForward.target = &lookupRouter;
    GoogleApiEndpoints endpoints{.tokenUrl = googleBridge.baseUrl() + "/token",
                                 .androidPublisherBaseUrl = googleBridge.baseUrl(),
                                 .reportingBaseUrl = googleBridge.baseUrl(),
                                 .playStoreWebBaseUrl = playWebBridge.baseUrl()};
    FakeGooglePlay google(clock, endpoints);
    googleForward.target = &google;

    AppleCatalogue catalogue(apple, seed.at("apple"), ladders);
    seedGoogle(google, seed.at("google"), seed.at("rates").at("USD"));
    RateFailures rateFailures;
    const FailureTargets failureTargets{.apple = apple,
                                        .google = google,
                                        .rates = rateFailures,
                                        .appleBridge = appleBridge,
                                        .googleBridge = googleBridge};
    for (const std::string& failure : options.failures) {
        addFailure(failure, failureTargets);
    }

    const Json rates = seed.at("rates").at("USD");
    LoopbackServer ratesServer([&rates, &rateFailures](httplib::Server& server) {
        server.Get(R"(/v6/latest/([A-Za-z]+))",
                   [&rates, &rateFailures](const httplib::Request& request, httplib::Response& response) {
                       if (const std::optional<int> status = rateFailures.take("GET", request.path)) {
                           response.status = *status;
                           response.set_content(R"({"result":"error","error-type":"internal-error"})",
                                                "application/json");
                           return;
                       }
                       response.set_content(ratesAnswer(rates, request.matches[1].str()).dump(), "application/json");
                   });
    });

    // The maker's own service and web host, which the application asks for its remote
    // configuration at start-up and sends usage events to: every switch at its default.
    std::atomic<int> loggedEvents = 0;
    LoopbackServer makerServer([&loggedEvents, &competitors, &lookupBridge](httplib::Server& server) {
        server.Post(
            "/simulator/competitor/raise",
            [&competitors, &lookupBridge](const httplib::Request&, httplib::Response& response) {
                competitors.setLookup(
                    "GB", {.body = competitorLookup(12.5, "GBP", "\u00a312.50", lookupBridge.baseUrl() + "/artwork")});
                response.status = 204;
            });
        server.Get("/ppp-config.json", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"isGooglePlayOpen":true})", "application/json");
        });
        server.Get("/api/client/remote-config", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"config":{"isGooglePlayOpen":true}})", "application/json");
        });
        server.Post("/api/client/logs", [&loggedEvents](const httplib::Request&, httplib::Response& response) {
            response.status = 201;
            response.set_content(Json{{"id", "simulated-log-" + std::to_string(++loggedEvents)}}.dump(),
                                 "application/json");
        });
    });

    // The throw-away credentials the application signs with.
    const TestEcKey appleKey = TestEcKey::generateP256();
    const std::string keyId = "SIMKEY0001";
    const std::string issuerId = "57246542-96fe-1a63-e053-0824d011072a";
    apple.addApiKey(keyId, issuerId, appleKey.publicPem);
    const TestRsaKey googleKey = TestRsaKey::generate();
    const std::string clientEmail = "ferrolin-simulator@simulator-project.iam.gserviceaccount.com";
    google.addServiceAccount(clientEmail, googleKey.publicPem);
    const std::string applePath = options.keysDir + "/AuthKey_" + keyId + ".p8";
    const std::string googlePath = options.keysDir + "/service-account.json";
    writeFile(applePath, appleKey.privatePem);
    writeFile(googlePath,
              Json{{"type", "service_account"},
                   {"project_id", "simulator-project"},
                   {"private_key_id", "0123456789abcdef"},
                   {"private_key", googleKey.privatePem},
                   {"client_email", clientEmail},
                   {"client_id", "100000000000000000001"},
                   {"token_uri", endpoints.tokenUrl}}
                  .dump(2));

    // Stopping happens on the loop, before it ends: the bridges answer the requests still waiting
    // for it, and every server's threads end, so that the process ends while requests are in flight.
    catchStopSignals();
    QSocketNotifier stopSignal(signalSockets[1], QSocketNotifier::Read);
    QObject::connect(&stopSignal, &QSocketNotifier::activated, &application, [&] {
        stopSignal.setEnabled(false);
        makerServer.stop();
        ratesServer.stop();
        appleBridge.stop();
        googleBridge.stop();
        playWebBridge.stop();
        lookupBridge.stop();
        QCoreApplication::quit();
    });

    std::cout << "FERROLIN_APPSTORE_API_BASE=" << appleBridge.baseUrl() << "\n"
              << "FERROLIN_APPSTORE_LOOKUP_BASE=" << lookupBridge.baseUrl() << "\n"
              << "FERROLIN_APPSTORE_WEB_BASE=" << competitors.baseUrl() << "\n"
              << "FERROLIN_GOOGLE_API_BASE=" << googleBridge.baseUrl() << "\n"
              << "FERROLIN_GOOGLE_PLAY_WEB_BASE=" << playWebBridge.baseUrl() << "\n"
              << "FERROLIN_GOOGLE_TOKEN_URI=" << endpoints.tokenUrl << "\n"
              << "FERROLIN_RATES_API_BASE=" << ratesServer.baseUrl() << "\n"
              << "FERROLIN_QUENTRA_API_BASE=" << makerServer.baseUrl() << "\n"
              << "FERROLIN_REMOTE_CONFIG_BASE=" << makerServer.baseUrl() << "\n"
              << "SIMULATOR_APPLE_KEY_ID=" << keyId << "\n"
              << "SIMULATOR_APPLE_ISSUER_ID=" << issuerId << "\n"
              << "SIMULATOR_APPLE_KEY_FILE=" << applePath << "\n"
              << "SIMULATOR_GOOGLE_KEY_FILE=" << googlePath << "\n"
              << "SIMULATOR_COMPETITOR_RAISE=" << makerServer.baseUrl() << "/simulator/competitor/raise\n"
              << "READY" << std::endl;

    return QCoreApplication::exec();
}
