#include "services/http/qt_http_client.h"

#include <QNetworkAccessManager>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/loopback_server.h"
#include "fakes/raw_http_server.h"
#include "fakes/task_test_support.h"
#include "services/http/http_error.h"
#include "support/time_scale.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ferrolin {
namespace {

// What the server saw of the last request; handlers run on the server's thread.
class SeenRequest {
public:
    void record(const httplib::Request& request)
    {
        const std::lock_guard lock(mutex_);
        method_ = request.method;
        path_ = request.path;
        probe_ = request.get_header_value("X-Probe");
        contentType_ = request.get_header_value("Content-Type");
        page_ = request.get_param_value("page");
        body_ = request.body;
    }
    [[nodiscard]] std::map<std::string, std::string> fields() const
    {
        const std::lock_guard lock(mutex_);
        return {{"method", method_},           {"path", path_}, {"probe", probe_},
                {"contentType", contentType_}, {"page", page_}, {"body", body_}};
    }

private:
    mutable std::mutex mutex_;
    std::string method_, path_, probe_, contentType_, page_, body_;
};

class QtHttpClientTest : public ::testing::Test {
protected:
    QNetworkAccessManager manager_;
    QtHttpClient client_{&manager_};
};

TEST_F(QtHttpClientTest, EveryVerbCarriesHeadersAndBodyBothWays)
{
    SeenRequest seen;
    const auto answer = [&seen](const httplib::Request& request, httplib::Response& response) {
        seen.record(request);
        response.status = request.method == "POST" ? 201 : 200;
        response.set_header("X-Answer", "from " + request.method);
        response.set_content("answer to " + request.body, "text/plain");
    };
    const LoopbackServer server([&answer](httplib::Server& routes) {
        routes.Get("/items", answer);
        routes.Post("/items", answer);
        routes.Put("/items", answer);
        routes.Patch("/items", answer);
        routes.Delete("/items", answer);
    });

    struct Case {
        std::string method;
        std::string body;
        int status;
    };
    for (const Case& c : {Case{"GET", "", 200}, Case{"POST", R"({"name":"Pro"})", 201}, Case{"PUT", "replace", 200},
                          Case{"PATCH", "patch", 200}, Case{"DELETE", "", 200}, Case{"DELETE", "with body", 200}}) {
        SCOPED_TRACE(c.method + " " + c.body);
        HttpRequest request{.method = c.method,
                            .url = server.baseUrl() + "/items?page=2",
                            .headers = {{"X-Probe", "probe"}, {"Content-Type", "application/json"}},
                            .body = c.body};

        const HttpResponse response = waitFor(client_.send(request));

        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.header("x-answer"), "from " + c.method);
        EXPECT_EQ(response.header("Content-Type"), "text/plain");
        EXPECT_EQ(response.body, "answer to " + c.body);
        const std::map<std::string, std::string> expected{{"method", c.method}, {"path", "/items"},
                                                          {"probe", "probe"},   {"contentType", "application/json"},
                                                          {"page", "2"},        {"body", c.body}};
        EXPECT_EQ(seen.fields(), expected);
    }
}

TEST_F(QtHttpClientTest, ErrorStatusesAreResponses)
{
    const LoopbackServer server([](httplib::Server& routes) {
        routes.Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.status = std::stoi(request.matches[1]);
            response.set_header("Retry-After", "5");
            response.set_content("status body", "text/plain");
        });
    });

    for (const int status : {400, 401, 403, 404, 409, 429, 500, 503}) {
        SCOPED_TRACE(status);
        const HttpResponse response
            = waitFor(client_.send({.url = server.baseUrl() + "/status/" + std::to_string(status)}));

        EXPECT_EQ(response.status, status);
        EXPECT_EQ(response.header("retry-after"), "5");
        EXPECT_EQ(response.body, "status body");
    }
}

TEST_F(QtHttpClientTest, TricklingAnswerFailsAtTheTotalDeadline)
{
    const LoopbackServer server([](httplib::Server& routes) {
        routes.Get("/slow", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                // One byte every 100 ms for 3 s: never idle long enough for an inactivity limit.
                for (int chunk = 0; chunk < 30; ++chunk) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    if (!sink.is_writable() || !sink.write(".", 1)) {
                        return false;
                    }
                }
                sink.done();
                return true;
            });
        });
    });
    const std::string url = server.baseUrl() + "/slow";

    try {
        waitFor(client_.send({.url = url + "?token=abc", .timeout = std::chrono::milliseconds(500)}));
        FAIL() << "the request should have timed out";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::timeout);
        EXPECT_STREQ(error.what(), ("Request to " + url + " timed out after 500 ms").c_str());
    }
}

// A port held bound but not listening: connections to it are refused, and no other program
// can start listening on it while the test runs.
class BoundPort {
public:
    BoundPort()
        : socket_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
            || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "could not bind a loopback port";
        }
        port_ = ntohs(address.sin_port);
    }
    ~BoundPort() { ::close(socket_); }
    BoundPort(const BoundPort&) = delete;
    BoundPort& operator=(const BoundPort&) = delete;

    [[nodiscard]] int port() const { return port_; }

private:
    int socket_;
    int port_ = 0;
};

const HttpHeaders kJson{{"Content-Type", "application/json"}};

// How a failed request ended, as the client reports it.
struct Failure {
    HttpError::Kind kind;
    std::string text;
    bool mayHaveReachedServer;
    bool operator==(const Failure&) const = default;
};

void PrintTo(const Failure& failure, std::ostream* out)
{
    *out << "{kind " << static_cast<int>(failure.kind) << ", \"" << failure.text << "\", may have reached "
         << failure.mayHaveReachedServer << "}";
}

// The failure of the request, or a failure of the test when it succeeded.
Failure failureOf(HttpClient& client, const HttpRequest& request)
{
    try {
        (void)waitFor(client.send(request));
        ADD_FAILURE() << "the request should have failed";
    } catch (const HttpError& error) {
        return Failure{
            .kind = error.kind(), .text = error.what(), .mayHaveReachedServer = error.mayHaveReachedServer()};
    }
    return {};
}

TEST(QtHttpClientFailure, SaysWhetherTheRequestMayHaveReachedTheServer)
{
    // A held request can only end at its deadline, so that one is short; a dropped connection must
    // end as a network failure on any machine, so its deadline is far beyond a slow machine's need.
    const auto held = test::scaledBound(std::chrono::milliseconds(300));
    const auto dropped = test::scaledBound(std::chrono::seconds(60));
    const std::string ms = std::to_string(held.count()) + " ms";
    const std::string closedText = "the connection closed before the answer, and the request was not sent again";
    struct Case {
        std::string name;
        RawHttpServer::Act act;
        std::chrono::milliseconds deadline;
        HttpError::Kind kind;
        std::string text;
        bool mayHaveReachedServer;
    };
    for (const Case& c : {Case{"reset after reading the request", RawHttpServer::Act::reset, dropped,
                               HttpError::Kind::network, "Network error for {url}: " + closedText, true},
                          Case{"closed after reading the request", RawHttpServer::Act::close, dropped,
                               HttpError::Kind::network, "Network error for {url}: " + closedText, true},
                          Case{"no answer within the deadline", RawHttpServer::Act::hold, held,
                               HttpError::Kind::timeout, "Request to {url} timed out after " + ms, true}}) {
        SCOPED_TRACE(c.name);
        const RawHttpServer server([&c](const std::string&, int) { return c.act; });
        QNetworkAccessManager manager;
        QtHttpClient client(&manager);
        const std::string url = server.baseUrl() + "/items";

        const Failure failure = failureOf(
            client, {.method = "POST", .url = url + "?page=1", .headers = kJson, .body = "{}", .timeout = c.deadline});

        std::string text = c.text;
        text.replace(text.find("{url}"), 5, url);
        EXPECT_EQ(failure, (Failure{.kind = c.kind, .text = text, .mayHaveReachedServer = c.mayHaveReachedServer}));
        EXPECT_EQ(server.arrivals("POST"), 1);
    }

    // A port held bound but not listening refuses the connection: nothing can have arrived.
    const BoundPort closed;
    const std::string url = "http://127.0.0.1:" + std::to_string(closed.port()) + "/items";
    QNetworkAccessManager manager;
    QtHttpClient client(&manager);
    for (const std::string method : {"GET", "POST"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(
            failureOf(client, {.method = method, .url = url, .headers = kJson, .body = method == "POST" ? "{}" : ""}),
            (Failure{.kind = HttpError::Kind::connection,
                     .text = "Could not open a connection to " + url + ": Connection refused",
                     .mayHaveReachedServer = false}));
    }
}

// Qt sends a request again on a new connection when the one it went out on closes before the
// answer; for a write that would carry it out twice.
TEST(QtHttpClientFailure, AWriteReachesTheServerAtMostOnce)
{
    struct Case {
        std::string method;
        bool keptAlive;  // sent on a connection that served a GET before
        RawHttpServer::Act drop;
    };
    std::vector<Case> cases;
    for (const std::string method : {"POST", "PUT", "PATCH", "DELETE"}) {
        for (const bool keptAlive : {false, true}) {
            for (const RawHttpServer::Act drop : {RawHttpServer::Act::close, RawHttpServer::Act::reset}) {
                cases.push_back(Case{.method = method, .keptAlive = keptAlive, .drop = drop});
            }
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + (c.keptAlive ? " on a kept-alive connection" : " on a new connection")
                     + (c.drop == RawHttpServer::Act::close ? ", closed" : ", reset"));
        const RawHttpServer server(
            [&c](const std::string& method, int) { return method == "GET" ? RawHttpServer::Act::answer : c.drop; });
        QNetworkAccessManager manager;
        QtHttpClient client(&manager);
        if (c.keptAlive) {
            EXPECT_EQ(waitFor(client.send({.url = server.baseUrl() + "/items"})).body, "ok");
        }

        const Failure failure = failureOf(client,
                                          {.method = c.method,
                                           .url = server.baseUrl() + "/items/1",
                                           .headers = kJson,
                                           .body = c.method == "DELETE" ? "" : "{}"});

        EXPECT_EQ(failure.kind, HttpError::Kind::network);
        EXPECT_TRUE(failure.mayHaveReachedServer);
        EXPECT_EQ(server.arrivals(c.method), 1);
        EXPECT_EQ(server.connections(), 1);
    }
}

// What the server saw of each request's Authorization header, by path.
class SeenAuthorization {
public:
    void record(const httplib::Request& request)
    {
        const std::lock_guard lock(mutex_);
        seen_[request.path] = request.get_header_value("Authorization");
    }
    [[nodiscard]] std::map<std::string, std::string> byPath() const
    {
        const std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> seen_;
};

TEST(QtHttpClient, RedirectsAreFollowedOnlyWithinTheOrigin)
{
    SeenAuthorization seenByOther;
    const LoopbackServer other([&seenByOther](httplib::Server& routes) {
        routes.Get("/collect", [&seenByOther](const httplib::Request& request, httplib::Response& response) {
            seenByOther.record(request);
            response.set_content("collected", "text/plain");
        });
    });
    SeenAuthorization seenByOwn;
    const LoopbackServer own([&seenByOwn, &other](httplib::Server& routes) {
        routes.Get("/moved", [&seenByOwn](const httplib::Request& request, httplib::Response& response) {
            seenByOwn.record(request);
            response.set_redirect("/here", 302);
        });
        routes.Get("/here", [&seenByOwn](const httplib::Request& request, httplib::Response& response) {
            seenByOwn.record(request);
            response.set_content("here", "text/plain");
        });
        routes.Get("/away", [&seenByOwn, &other](const httplib::Request& request, httplib::Response& response) {
            seenByOwn.record(request);
            response.set_redirect(other.baseUrl() + "/collect", 302);
        });
        routes.Get("/away-after-a-hop", [&seenByOwn](const httplib::Request& request, httplib::Response& response) {
            seenByOwn.record(request);
            response.set_redirect("/away", 307);
        });
    });
    // Declared after the servers, so that its connections close before the servers stop and
    // no server waits out a kept-alive connection of a refused redirect.
    QNetworkAccessManager manager;
    QtHttpClient client(&manager);
    const auto send = [&client, &own](const std::string& path) {
        return waitFor(
            client.send({.url = own.baseUrl() + path + "?token=abc", .headers = {{"Authorization", "Bearer t0k3n"}}}));
    };

    const HttpResponse followed = send("/moved");
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "here");

    for (const std::string path : {"/away", "/away-after-a-hop"}) {
        SCOPED_TRACE(path);
        try {
            (void)send(path);
            ADD_FAILURE() << "the redirect should have been refused";
        } catch (const HttpError& error) {
            EXPECT_EQ(error.kind(), HttpError::Kind::network);
            EXPECT_EQ(std::string(error.what()),
                      "Network error for " + own.baseUrl() + path
                          + ": redirect to another origin refused (http://127.0.0.1:" + std::to_string(other.port())
                          + ")");
        }
    }
    EXPECT_TRUE(seenByOther.byPath().empty());
    const std::map<std::string, std::string> expected{{"/moved", "Bearer t0k3n"},
                                                      {"/here", "Bearer t0k3n"},
                                                      {"/away", "Bearer t0k3n"},
                                                      {"/away-after-a-hop", "Bearer t0k3n"}};
    EXPECT_EQ(seenByOwn.byPath(), expected);
}

// Serves `/sized/<n>` (with Content-Length) and `/chunked/<n>` (without) as n bytes, written as
// the client takes them, and counts the bytes that went out.
class StreamingAnswers {
public:
    void route(httplib::Server& routes)
    {
        routes.Get(R"(/sized/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            response.set_content_provider(
                std::stoull(request.matches[1]), "application/octet-stream",
                [this](std::size_t, std::size_t length, httplib::DataSink& sink) { return write(sink, length); });
        });
        routes.Get(R"(/chunked/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            response.set_chunked_content_provider(
                "application/octet-stream",
                [this, left = std::stoull(request.matches[1])](std::size_t, httplib::DataSink& sink) mutable {
                    if (left == 0) {
                        sink.done();
                        return true;
                    }
                    const std::size_t length = std::min<std::size_t>(left, kChunk.size());
                    left -= length;
                    return write(sink, length);
                });
        });
    }
    [[nodiscard]] std::size_t written() const { return written_; }

private:
    bool write(httplib::DataSink& sink, std::size_t length)
    {
        const std::size_t part = std::min(length, kChunk.size());
        if (!sink.write(kChunk.data(), part)) {
            return false;
        }
        written_ += part;
        return true;
    }

    inline static const std::string kChunk = std::string(64 * 1024, 'x');
    std::atomic<std::size_t> written_{0};
};

TEST(QtHttpClientAnswerBound, AnAnswerOverItsBoundFailsWithoutBeingReadWhole)
{
    constexpr std::size_t kMegabyte = 1024 * 1024;
    constexpr std::size_t kHuge = 256 * kMegabyte;
    struct Case {
        std::string path;
        std::optional<std::size_t> bound;
        std::string failure;  // empty: the whole answer comes back
    };
    for (const Case& c : {
             Case{"/sized/" + std::to_string(kMegabyte), kMegabyte, ""},
             Case{"/sized/" + std::to_string(kMegabyte + 1), kMegabyte, "1 MB"},
             Case{"/chunked/" + std::to_string(kMegabyte), kMegabyte, ""},
             Case{"/chunked/" + std::to_string(kMegabyte + 1), kMegabyte, "1 MB"},
             Case{"/sized/" + std::to_string(kHuge), kMegabyte, "1 MB"},
             Case{"/chunked/" + std::to_string(kHuge), kMegabyte, "1 MB"},
             Case{"/sized/" + std::to_string(kDefaultMaxResponseBytes + 1), std::nullopt, "32 MB"},
             Case{"/sized/" + std::to_string(3 * kMegabyte + 513), 3 * kMegabyte + 512, "3146240 bytes"},
         }) {
        SCOPED_TRACE(c.path);
        StreamingAnswers answers;
        const LoopbackServer server([&answers](httplib::Server& routes) { answers.route(routes); });
        QNetworkAccessManager manager;
        QtHttpClient client(&manager);
        const std::string url = server.baseUrl() + c.path;
        const HttpRequest request{.url = url + "?page=1", .maxResponseBytes = c.bound};
        const std::size_t size = std::stoull(c.path.substr(c.path.rfind('/') + 1));

        if (c.failure.empty()) {
            const HttpResponse response = waitFor(client.send(request));
            EXPECT_EQ(response.status, 200);
            EXPECT_EQ(response.body, std::string(size, 'x'));
            continue;
        }
        EXPECT_EQ(failureOf(client, request),
                  (Failure{.kind = HttpError::Kind::network,
                           .text = "The answer from " + url + " is larger than " + c.failure,
                           .mayHaveReachedServer = true}));
        // Read no further than the bound and what the sockets hold on the way.
        if (size == kHuge) {
            EXPECT_LT(answers.written(), kHuge / 4);
        }
    }
}

TEST(QtHttpClientRedirects, ARedirectLoopIsAnError)
{
    std::atomic<int> served{0};
    const LoopbackServer server([&served](httplib::Server& routes) {
        routes.Get("/here", [&served](const httplib::Request&, httplib::Response& response) {
            ++served;
            response.set_redirect("/there", 302);
        });
        routes.Get("/there", [&served](const httplib::Request&, httplib::Response& response) {
            ++served;
            response.set_redirect("/here", 307);
        });
    });
    QNetworkAccessManager manager;
    QtHttpClient client(&manager);
    const std::string url = server.baseUrl() + "/here";

    EXPECT_EQ(failureOf(client, {.url = url + "?page=1"}),
              (Failure{.kind = HttpError::Kind::network,
                       .text = "Too many redirects for " + url,
                       .mayHaveReachedServer = true}));
    // The request and the ten redirects followed.
    EXPECT_EQ(served, 11);
}

// A 307 or 308 asks for the same request again elsewhere; for a write that would be a second send.
TEST(QtHttpClientRedirects, AWriteIsNotSentAgainWhereARedirectPoints)
{
    std::atomic<int> sentAgain{0};
    const LoopbackServer server([&sentAgain](httplib::Server& routes) {
        routes.Post("/temporary", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/target", 307);
        });
        routes.Post("/permanent", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/target", 308);
        });
        routes.Post("/see-other", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/target", 303);
        });
        routes.Post("/target", [&sentAgain](const httplib::Request&, httplib::Response& response) {
            ++sentAgain;
            response.set_content("written again", "text/plain");
        });
        routes.Get("/target", [](const httplib::Request& request, httplib::Response& response) {
            const std::string type = request.has_header("Content-Type") ? "a type" : "no type";
            response.set_content("read with " + type + " and " + std::to_string(request.body.size()) + " bytes",
                                 "text/plain");
        });
    });
    QNetworkAccessManager manager;
    QtHttpClient client(&manager);

    struct Case {
        std::string path;
        int status;
        std::string body;
    };
    for (const Case& c : {Case{"/temporary", 307, ""}, Case{"/permanent", 308, ""},
                          Case{"/see-other", 200, "read with no type and 0 bytes"}}) {
        SCOPED_TRACE(c.path);
        const HttpResponse response = waitFor(
            client.send({.method = "POST", .url = server.baseUrl() + c.path, .headers = kJson, .body = "{}"}));

        EXPECT_EQ(response.status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(response.body, c.body);
        }
    }
    EXPECT_EQ(sentAgain, 0);
}

}  // namespace
}  // namespace ferrolin
