// The store simulator binary as scripts/simulate runs it: started on free ports, asked over
// loopback, stopped by a signal.
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "foundation/clock.h"
#include "foundation/json.h"
#include "logic/us_pacific_calendar.h"
#include "services/apple/app_store_connect_client.h"
#include "support/time_scale.h"

#include <signal.h>

namespace ferrolin {
namespace {

constexpr const char* kOfflineMaps = "6400000001";  // the seed's Offline Maps, US$2.99, no scheduled change

Json readJson(const std::string& path)
{
    std::ifstream file(path);
    return parseJson(std::string(std::istreambuf_iterator<char>(file), {}));
}

std::string readText(const std::string& path)
{
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), {}};
}

// A bound on a wait for the simulator, against a hang only: starting it, an answer it gives at
// once and its end take far less, even under the sanitizers on a loaded machine.
int hangBoundMs(std::chrono::seconds bound = std::chrono::seconds(30))
{
    return test::scaledMs(bound);
}

// One simulator process on free ports, its printed environment read; ended by the destructor.
class Simulator {
public:
    explicit Simulator(const QStringList& extra = {})
    {
        process_.setProgram(QStringLiteral(FERROLIN_STORE_SIMULATOR));
        process_.setArguments(QStringList{"--seed", FERROLIN_SIMULATOR_SEED, "--keys-dir", keys_.path()} + extra);
        process_.start();
        QByteArray output;
        while (!output.contains("READY\n") && process_.waitForReadyRead(hangBoundMs())) {
            output += process_.readAllStandardOutput();
        }
        ready_ = output.contains("READY\n");
        for (const QByteArray& line : output.split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0) {
                environment_[line.left(equals).toStdString()] = line.mid(equals + 1).toStdString();
            }
        }
    }
    ~Simulator()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(hangBoundMs());
        }
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] std::string value(const std::string& name) const
    {
        const auto found = environment_.find(name);
        return found == environment_.end() ? std::string() : found->second;
    }
    QProcess& process() { return process_; }

private:
    QTemporaryDir keys_;
    QProcess process_;
    bool ready_ = false;
    std::map<std::string, std::string> environment_;
};

// App Store Connect on the simulator, with a token signed by the key it wrote.
class AppStoreConnect {
public:
    explicit AppStoreConnect(const Simulator& simulator)
        : client_(simulator.value("FERROLIN_APPSTORE_API_BASE"))
        , base_(simulator.value("FERROLIN_APPSTORE_API_BASE"))
    {
        const SystemClock clock;
        const std::string token = AppStoreConnectClient::signToken(
            clock, simulator.value("SIMULATOR_APPLE_ISSUER_ID"), simulator.value("SIMULATOR_APPLE_KEY_ID"),
            readText(simulator.value("SIMULATOR_APPLE_KEY_FILE")));
        client_.set_default_headers({{"Authorization", "Bearer " + token}});
        client_.set_read_timeout(60, 0);
    }

    // The answer's JSON; a failed request or a status other than `expected` fails the test.
    Json get(const std::string& target)
    {
        const httplib::Result answer = client_.Get(target);
        EXPECT_TRUE(answer) << target;
        if (!answer) {
            return Json::object();
        }
        EXPECT_EQ(answer->status, 200) << target << ": " << answer->body;
        return parseJson(answer->body);
    }

    // Every item of a collection and what its pages include, following the next links.
    std::pair<std::vector<Json>, std::vector<Json>> getAll(std::string target)
    {
        std::vector<Json> items;
        std::vector<Json> included;
        for (int page = 0; page < 50 && !target.empty(); ++page) {
            const Json body = get(target);
            for (const Json& item : body.value("data", Json::array())) {
                items.push_back(item);
            }
            for (const Json& item : body.value("included", Json::array())) {
                included.push_back(item);
            }
            const std::string next = body.value("links", Json::object()).value("next", "");
            target = next.starts_with(base_) ? next.substr(base_.size()) : next;
        }
        return {items, included};
    }

    // A new schedule for the purchase: the one base price from now, in the United States.
    void writeBasePrice(const std::string& purchaseId, const std::string& pricePointId)
    {
        writeSchedule(purchaseId, {{pricePointId, std::nullopt}});
    }

    // A new schedule for the purchase, based in the United States: each manual price at its point
    // from its start day (none: from now) on.
    void writeSchedule(const std::string& purchaseId,
                       const std::vector<std::pair<std::string, std::optional<std::string>>>& manualPrices)
    {
        const Json purchase{{"type", "inAppPurchases"}, {"id", purchaseId}};
        Json references = Json::array();
        Json included = Json::array();
        for (const auto& [pricePointId, startDate] : manualPrices) {
            const std::string id = "${price-" + std::to_string(references.size()) + "}";
            references.push_back({{"type", "inAppPurchasePrices"}, {"id", id}});
            Json price{{"type", "inAppPurchasePrices"},
                       {"id", id},
                       {"relationships",
                        {{"inAppPurchaseV2", {{"data", purchase}}},
                         {"inAppPurchasePricePoint",
                          {{"data", {{"type", "inAppPurchasePricePoints"}, {"id", pricePointId}}}}}}}};
            if (startDate) {
                price["attributes"] = {{"startDate", *startDate}};
            }
            included.push_back(std::move(price));
        }
        const Json body{{"data",
                         {{"type", "inAppPurchasePriceSchedules"},
                          {"relationships",
                           {{"inAppPurchase", {{"data", purchase}}},
                            {"baseTerritory", {{"data", {{"type", "territories"}, {"id", "USA"}}}}},
                            {"manualPrices", {{"data", references}}}}}}},
                        {"included", included}};
        const httplib::Result answer = client_.Post("/v1/inAppPurchasePriceSchedules", body.dump(), "application/json");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 201) << answer->body;
    }

    // The status and JSON of a POST.
    std::pair<int, Json> post(const std::string& target, const Json& body)
    {
        const httplib::Result answer = client_.Post(target, body.dump(), "application/json");
        EXPECT_TRUE(answer) << target;
        if (!answer) {
            return {-1, Json::object()};
        }
        return {answer->status, parseJson(answer->body)};
    }

private:
    httplib::Client client_;
    std::string base_;
};

// The customer price of each territory's price, as the schedule list answers it.
std::map<std::string, double> pricesByTerritory(AppStoreConnect& store, const std::string& scheduleId,
                                                const std::string& relationship)
{
    const auto [prices, included] = store.getAll("/v1/inAppPurchasePriceSchedules/" + scheduleId + "/" + relationship
                                                 + "?include=inAppPurchasePricePoint,territory&limit=200");
    std::map<std::string, double> points;
    for (const Json& point : included) {
        if (point.at("type") == "inAppPurchasePricePoints") {
            points[point.at("id")] = std::stod(point.at("attributes").at("customerPrice").get<std::string>());
        }
    }
    std::map<std::string, double> byTerritory;
    for (const Json& price : prices) {
        const Json& relationships = price.at("relationships");
        const std::string point = relationships.at("inAppPurchasePricePoint").at("data").at("id");
        byTerritory[relationships.at("territory").at("data").at("id")] = points.at(point);
    }
    return byTerritory;
}

// The id of the seed's first subscription (Pro Monthly).
std::string seededSubscriptionId()
{
    return readJson(FERROLIN_SIMULATOR_SEED)
        .at("apple")
        .at("apps")
        .at(0)
        .at("subscriptionGroups")
        .at(0)
        .at("subscriptions")
        .at(0)
        .at("id");
}

// A write of a new base price leaves every other territory at the automatic price that price
// equalizes to, and writing the old price back gives the seed's prices again, as App Store
// Connect derives them: Japan at ¥500 for US$2.99, not the price of the same rung on its ladder.
TEST(StoreSimulatorTest, WritingTheBasePriceBackReadsTheSeedsAutomaticPrices)
{
    const Simulator simulator;
    ASSERT_TRUE(simulator.ready());
    AppStoreConnect store(simulator);
    const Json seed = readJson(FERROLIN_SIMULATOR_SEED);
    std::map<std::string, double> seeded;
    for (const auto& [territory, price] :
         seed.at("apple").at("apps").at(0).at("inAppPurchases").at(0).at("prices").items()) {
        if (territory != "USA") {
            seeded[territory] = price.get<double>();
        }
    }
    ASSERT_EQ(seeded.at("JPN"), 500.0);

    const std::string scheduleId
        = store.get(std::string("/v2/inAppPurchases/") + kOfflineMaps + "/iapPriceSchedule").at("data").at("id");
    EXPECT_EQ(pricesByTerritory(store, scheduleId, "automaticPrices"), seeded);
    std::map<double, std::string> usPoints;
    for (const Json& point : store
                                 .getAll(std::string("/v2/inAppPurchases/") + kOfflineMaps
                                         + "/pricePoints?filter[territory]=USA&limit=8000")
                                 .first) {
        usPoints[std::stod(point.at("attributes").at("customerPrice").get<std::string>())] = point.at("id");
    }
    ASSERT_TRUE(usPoints.contains(2.99) && usPoints.contains(3.99));

    ASSERT_NO_FATAL_FAILURE(store.writeBasePrice(kOfflineMaps, usPoints.at(3.99)));
    const std::map<std::string, double> raised = pricesByTerritory(store, scheduleId, "automaticPrices");
    EXPECT_EQ(raised.size(), seeded.size());
    EXPECT_EQ(raised.at("JPN"), 700.0);  // US$3.99 at ¥155

    ASSERT_NO_FATAL_FAILURE(store.writeBasePrice(kOfflineMaps, usPoints.at(2.99)));
    EXPECT_EQ(pricesByTerritory(store, scheduleId, "automaticPrices"), seeded);
    EXPECT_EQ(pricesByTerritory(store, scheduleId, "manualPrices"), (std::map<std::string, double>{{"USA", 2.99}}));
}

// Every point of a currency the stores price in whole units is a whole amount, on both ladders
// (yen, tenge, rupees, dollars of Taiwan: no ¥44.99 as no App Store ladder has one); the others
// keep their cents below 200 units.
TEST(StoreSimulatorTest, LaddersKeepEachCurrencysPrecision)
{
    const Simulator simulator;
    ASSERT_TRUE(simulator.ready());
    AppStoreConnect store(simulator);
    const std::string subscriptionId = seededSubscriptionId();
    struct Case {
        const char* territory;
        bool wholeUnits;
    };
    const Case cases[]
        = {{"JPN", true}, {"KAZ", true}, {"PAK", true}, {"TWN", true}, {"GBR", false}, {"TUR", false}, {"HUN", false}};
    const std::string ladders[] = {"/v1/subscriptions/" + subscriptionId + "/pricePoints",
                                   std::string("/v2/inAppPurchases/") + kOfflineMaps + "/pricePoints"};
    for (const Case& c : cases) {
        for (const std::string& ladder : ladders) {
            SCOPED_TRACE(std::string(c.territory) + " " + ladder);
            const std::vector<Json> points
                = store.getAll(ladder + "?filter[territory]=" + c.territory + "&limit=8000").first;
            ASSERT_GT(points.size(), 100U);
            std::vector<double> fractional;
            for (const Json& point : points) {
                const double price = std::stod(point.at("attributes").at("customerPrice").get<std::string>());
                if (price != std::floor(price)) {
                    fractional.push_back(price);
                }
            }
            if (c.wholeUnits) {
                EXPECT_TRUE(fractional.empty()) << fractional.front();
            } else {
                EXPECT_FALSE(fractional.empty());
                EXPECT_TRUE(std::ranges::all_of(fractional, [](double price) { return price < 200; }));
            }
        }
    }
}

// A territory whose manual price starts on a later day sells at the automatic price of the base
// price until that day, as App Store Connect has it: it never goes without a price in between.
TEST(StoreSimulatorTest, AManualPriceFromALaterDayLeavesTheTerritoryAtItsAutomaticPriceUntilThen)
{
    const Simulator simulator;
    ASSERT_TRUE(simulator.ready());
    AppStoreConnect store(simulator);
    const std::string purchase = std::string("/v2/inAppPurchases/") + kOfflineMaps;
    const std::string scheduleId = store.get(purchase + "/iapPriceSchedule").at("data").at("id");
    const auto pointAt = [&store, &purchase](const std::string& territory, double price) {
        for (const Json& point :
             store.getAll(purchase + "/pricePoints?filter[territory]=" + territory + "&limit=8000").first) {
            if (std::stod(point.at("attributes").at("customerPrice").get<std::string>()) == price) {
                return point.at("id").get<std::string>();
            }
        }
        ADD_FAILURE() << "no point at " << price << " in " << territory;
        return std::string();
    };
    const std::string later = "2099-01-01";
    ASSERT_NO_FATAL_FAILURE(
        store.writeSchedule(kOfflineMaps, {{pointAt("USA", 2.99), std::nullopt}, {pointAt("JPN", 800), later}}));

    // Japan: US$2.99's automatic ¥500 until the later day, its own ¥800 from then on.
    const std::string list = "/v1/inAppPurchasePriceSchedules/" + scheduleId;
    const auto japan = [&store, &list](const std::string& relationship) {
        std::vector<std::pair<std::string, std::string>> intervals;
        for (const Json& price : store.getAll(list + "/" + relationship + "?filter[territory]=JPN&limit=200").first) {
            const Json& attributes = price.at("attributes");
            const auto day = [&attributes](const char* key) {
                return attributes.contains(key) && attributes.at(key).is_string()
                    ? attributes.at(key).get<std::string>()
                    : std::string();
            };
            intervals.emplace_back(day("startDate"), day("endDate"));
        }
        return intervals;
    };
    EXPECT_EQ(japan("automaticPrices"), (std::vector<std::pair<std::string, std::string>>{{"", later}}));
    EXPECT_EQ(japan("manualPrices"), (std::vector<std::pair<std::string, std::string>>{{later, ""}}));
    EXPECT_EQ(pricesByTerritory(store, scheduleId, "automaticPrices").at("JPN"), 500.0);
    EXPECT_EQ(pricesByTerritory(store, scheduleId, "manualPrices").at("JPN"), 800.0);
}

// A subscription price from today or earlier (US Pacific days, as App Store Connect counts them)
// and a MONTHLY price where the subscription has no MONTHLY plan are refused with the store's 409,
// and nothing is stored; a price from tomorrow on is taken.
TEST(StoreSimulatorTest, RefusesSubscriptionPricesAsAppStoreConnectDoes)
{
    const Simulator simulator;
    ASSERT_TRUE(simulator.ready());
    AppStoreConnect store(simulator);
    const std::string subscriptionId = seededSubscriptionId();
    const std::string prices = "/v1/subscriptions/" + subscriptionId + "/prices?filter[territory]=USA&limit=200";
    const std::size_t seeded = store.getAll(prices).first.size();
    const std::vector<Json> points
        = store.getAll("/v1/subscriptions/" + subscriptionId + "/pricePoints?filter[territory]=USA&limit=8000").first;
    ASSERT_FALSE(points.empty());
    const std::string pointId = points.back().at("id");
    const auto body = [&](const std::string& startDate, const std::string& planType) {
        return Json{{"data",
                     {{"type", "subscriptionPrices"},
                      {"attributes", {{"startDate", startDate}, {"planType", planType}}},
                      {"relationships",
                       {{"subscription", {{"data", {{"type", "subscriptions"}, {"id", subscriptionId}}}}},
                        {"subscriptionPricePoint", {{"data", {{"type", "subscriptionPricePoints"}, {"id", pointId}}}}},
                        {"territory", {{"data", {{"type", "territories"}, {"id", "USA"}}}}}}}}}};
    };
    const DateTime now = DateTime::nowUtc();
    const std::string today = usPacificToday(now);
    const std::string tomorrow = calendarDateText(usPacificDay(now).addDays(1));
    const std::string yesterday = calendarDateText(usPacificDay(now).addDays(-1));
    struct Case {
        std::string name;
        std::string startDate;
        std::string planType;
        std::string detail;
    };
    const std::vector<Case> cases{
        {"a start today", today, "UPFRONT", "The startDate must be on or after " + tomorrow + "."},
        {"a start in the past", yesterday, "UPFRONT", "The startDate must be on or after " + tomorrow + "."},
        {"a MONTHLY price without a MONTHLY plan", tomorrow, "MONTHLY",
         "A MONTHLY price can only be set where the subscription's MONTHLY plan is available; it is not available "
         "in USA."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [status, answer] = store.post("/v1/subscriptionPrices", body(c.startDate, c.planType));
        // A run across US Pacific midnight judges another day; it proves nothing either way.
        if (usPacificToday(DateTime::nowUtc()) != today) {
            GTEST_SKIP() << "the US Pacific day changed during the test";
        }
        ASSERT_EQ(status, 409) << answer.dump();
        const Json& error = answer.at("errors").at(0);
        EXPECT_EQ(error.at("status"), "409");
        EXPECT_EQ(error.at("code"), "ENTITY_ERROR.ATTRIBUTE.INVALID");
        EXPECT_EQ(error.at("detail"), c.detail);
    }
    EXPECT_EQ(store.getAll(prices).first.size(), seeded);

    const auto [status, answer] = store.post("/v1/subscriptionPrices", body(tomorrow, "UPFRONT"));
    EXPECT_EQ(status, 201) << answer.dump();
    EXPECT_EQ(answer.at("data").at("attributes").at("startDate"), tomorrow);
}

// --check refuses a seed whose automatic prices are not what their base price equalizes to,
// current or scheduled, and passes the shipped seed.
TEST(StoreSimulatorTest, CheckRefusesAutomaticPricesOtherThanTheBasePricesEqualization)
{
    struct Case {
        const char* name;
        std::size_t purchase;  // of the first app
        const char* prices;    // "prices", or the scheduled change's
        double japan;          // 0: left as seeded
        const char* problem;
    };
    const Case cases[] = {
        {"as shipped", 0, "prices", 0, nullptr},
        {"current", 0, "prices", 2400,
         "seed: com.example.trailnote.maps: 2400.00 in JPN is not the automatic price 500.00 that 2.99 in USA "
         "equalizes to\n"},
        {"scheduled", 1, "scheduled", 2400,
         "seed: com.example.trailnote.season: 2400.00 in JPN is not the automatic price 2100.00 that 12.99 in USA "
         "equalizes to\n"},
    };
    const QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json seed = readJson(FERROLIN_SIMULATOR_SEED);
        Json& purchase = seed.at("apple").at("apps").at(0).at("inAppPurchases").at(c.purchase);
        if (c.japan > 0) {
            Json& prices = std::string(c.prices) == "prices" ? purchase.at("prices")
                                                             : purchase.at("scheduledPrices").at("prices");
            prices["JPN"] = c.japan;
        }
        const QString path = folder.filePath(QString::fromUtf8(c.name) + ".json");
        std::ofstream(path.toStdString()) << seed.dump();
        QProcess check;
        check.start(QStringLiteral(FERROLIN_STORE_SIMULATOR), {"--seed", path, "--check"});
        ASSERT_TRUE(check.waitForFinished(hangBoundMs(std::chrono::seconds(60))));
        EXPECT_EQ(check.exitCode(), c.problem ? 1 : 0);
        EXPECT_EQ(check.readAllStandardError().toStdString(), c.problem ? c.problem : "");
    }
}

// A price write sent by hand over a socket of its own, so that the test knows when the simulator
// has taken it in: the request asks to go on (Expect: 100-continue), and the simulator's answer
// to that comes from the thread that then reads and serves it.
class HeldWrite {
public:
    explicit HeldWrite(const std::string& base)
    {
        const QUrl url(QString::fromStdString(base));
        socket_.connectToHost(url.host(), static_cast<quint16>(url.port()));
        EXPECT_TRUE(socket_.waitForConnected(hangBoundMs())) << socket_.errorString().toStdString();
        socket_.write("POST /v1/inAppPurchasePriceSchedules HTTP/1.1\r\nHost: " + url.authority().toUtf8()
                      + "\r\nContent-Type: application/json\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n");
        EXPECT_TRUE(socket_.waitForBytesWritten(hangBoundMs()));
    }

    // The simulator's first answer: whether it took the write in and asked for its body.
    bool takenIn()
    {
        const QByteArray answer = readHead();
        if (!answer.startsWith("HTTP/1.1 100")) {
            ADD_FAILURE() << "answered " << answer.toStdString();
            return false;
        }
        socket_.write("{}");
        return socket_.waitForBytesWritten(hangBoundMs());
    }

    // The status of the write's answer; 0 when none came.
    int status()
    {
        const QList<QByteArray> line = readHead().split(' ');
        return line.size() > 1 ? line[1].toInt() : 0;
    }

private:
    QByteArray readHead()
    {
        while (!received_.contains("\r\n\r\n")
               && (socket_.bytesAvailable() > 0 || socket_.waitForReadyRead(hangBoundMs()))) {
            received_ += socket_.readAll();
        }
        const qsizetype end = received_.indexOf("\r\n\r\n");
        if (end < 0) {
            return received_;
        }
        QByteArray head = received_.left(end);
        received_.remove(0, end + 4);
        return head;
    }

    QTcpSocket socket_;
    QByteArray received_;
};

// SIGTERM (what scripts/simulate sends once the application ends) and SIGINT end the simulator with
// status 0 while a price write waits in its latency, the write answered 503: it does not wait
// the two minutes out, nor for an event loop that has ended.
TEST(StoreSimulatorTest, ASignalEndsItWhileAWriteIsInFlight)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        Simulator simulator({"--latency-ms", "120000"});
        ASSERT_TRUE(simulator.ready());
        HeldWrite write(simulator.value("FERROLIN_APPSTORE_API_BASE"));
        // Only a write the simulator has taken in is answered; one still queued for its connection
        // would end in a refused connection, not the 503 expected below.
        ASSERT_TRUE(write.takenIn());
        QElapsedTimer sinceSignal;
        sinceSignal.start();
        ASSERT_EQ(::kill(static_cast<pid_t>(simulator.process().processId()), signal), 0);
        // A deadline against a hang, far below the write's latency; the exit takes well under a second.
        const bool ended = simulator.process().waitForFinished(hangBoundMs());
        if (!ended) {
            simulator.process().kill();  // so that the write ends too
        }
        ASSERT_TRUE(ended) << "still running " << sinceSignal.elapsed() << " ms after the signal";
        EXPECT_EQ(simulator.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(simulator.process().exitCode(), 0);
        EXPECT_EQ(write.status(), 503);
    }
}

}  // namespace
}  // namespace ferrolin
