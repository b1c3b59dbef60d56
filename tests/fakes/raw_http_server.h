#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ferrolin {

// A bare HTTP/1.1 server on 127.0.0.1, at a port the system chooses, for what a server library
// will not do on request: read a request whole and then drop the connection without a word, reset
// it, or hold it unanswered. It can also stand in front of another server, passing requests on to
// it until the plan drops one. Each connection is served on a thread of its own and may carry
// several requests (an answer keeps it alive). Every request is counted once it has been read whole
// (head and Content-Length body), before the server acts on it. The destructor ends every
// connection and joins the threads.
class RawHttpServer {
public:
    enum class Act {
        answer,  // 200 with a short body, the connection kept alive
        close,   // the connection closed (FIN) without an answer
        reset,   // the connection reset (RST) without an answer
        hold,    // no answer until the client gives up or the server stops
        // Passed whole to the server behind (see the constructor) on a connection of its own, and
        // that server's answer passed back; the connection then closes, so that it carries one
        // request. Reset when the server behind gives no answer.
        relay,
    };
    // What to do with the request of `method`, the `arrival`-th of that method (from 1).
    using Plan = std::function<Act(const std::string& method, int arrival)>;

    // `upstream`: "http://127.0.0.1:<port>", the server a relayed request goes to.
    explicit RawHttpServer(Plan plan, std::string upstream = {});
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    // "http://127.0.0.1:<port>"
    [[nodiscard]] std::string baseUrl() const;
    // How many requests of the method were read whole.
    [[nodiscard]] int arrivals(const std::string& method) const;
    [[nodiscard]] int connections() const { return connections_; }
    // The bodies of the requests of the method read whole, in the order they arrived.
    [[nodiscard]] std::vector<std::string> bodies(const std::string& method) const;

private:
    void acceptLoop();
    void serve(int socket);
    // The next request read whole from the socket (head and body); empty when the connection ended
    // first or the server stops.
    [[nodiscard]] std::string readRequest(int socket, std::string& pending) const;
    // The answer of the server behind to the request, as its bytes came; empty when none came.
    [[nodiscard]] std::string relay(const std::string& request) const;
    [[nodiscard]] bool waitReadable(int socket) const;

    Plan plan_;
    int upstreamPort_ = 0;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::map<std::string, int> arrivals_;
    std::map<std::string, std::vector<std::string>> bodies_;
    std::vector<std::thread> servers_;
    std::thread acceptor_;
};

}  // namespace ferrolin
