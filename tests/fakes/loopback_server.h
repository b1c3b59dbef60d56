#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

namespace ferrolin {

// A real HTTP server on 127.0.0.1 at a port the system chooses, serving on its own thread, so
// that tests exercise the whole QNetworkAccessManager path. Add routes through server() before
// start(), or pass them to the constructor, which then starts at once. start() returns once the
// server accepts connections; the destructor stops it and joins the thread.
class LoopbackServer {
public:
    using Routes = std::function<void(httplib::Server&)>;

    LoopbackServer();
    explicit LoopbackServer(const Routes& routes);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    [[nodiscard]] httplib::Server& server() { return *server_; }
    void start();
    // Stops serving; requests in progress end first. Safe to call twice.
    void stop();

    [[nodiscard]] int port() const { return port_; }
    // "http://127.0.0.1:<port>"
    [[nodiscard]] std::string baseUrl() const;

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<bool> listenEnded_{false};
    int port_ = 0;
};

}  // namespace ferrolin
