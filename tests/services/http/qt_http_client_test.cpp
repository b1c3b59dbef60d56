#include "services/http/qt_http_client.h"

#include <QNetworkAccessManager>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "fakes/loopback_server.h"
#include "fakes/task_test_support.h"
#include "services/http/http_error.h"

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

TEST_F(QtHttpClientTest, ClosedPortIsAConnectionError)
{
    const BoundPort closed;
    const std::string url = "http://127.0.0.1:" + std::to_string(closed.port()) + "/items";

    try {
        waitFor(client_.send({.url = url}));
        FAIL() << "the request should have failed";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::connection);
        EXPECT_STREQ(error.what(), ("Could not open a connection to " + url + ": Connection refused").c_str());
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

}  // namespace
}  // namespace ferrolin
