#include "fakes/loopback_server.h"

#include <chrono>
#include <stdexcept>

namespace ferrolin {

LoopbackServer::LoopbackServer()
    : server_(std::make_unique<httplib::Server>())
{
    // Closing each connection after its answer keeps stop() quick: an idle kept-alive
    // connection would hold a worker until the keep-alive time-out.
    server_->set_keep_alive_max_count(1);
}

LoopbackServer::LoopbackServer(const Routes& routes)
    : LoopbackServer()
{
    routes(*server_);
    start();
}

LoopbackServer::~LoopbackServer()
{
    stop();
}

void LoopbackServer::start()
{
    if (thread_.joinable()) {
        return;
    }
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("LoopbackServer could not bind to 127.0.0.1");
    }
    listenEnded_ = false;
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        listenEnded_ = true;
    });
    // The socket already listens after binding, but stop() only takes effect once the accept
    // loop runs, so wait for it.
    while (!server_->is_running() && !listenEnded_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (listenEnded_) {
        thread_.join();
        throw std::runtime_error("LoopbackServer stopped serving at once");
    }
}

void LoopbackServer::stop()
{
    if (!thread_.joinable()) {
        return;
    }
    server_->stop();
    thread_.join();
}

std::string LoopbackServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

}  // namespace ferrolin
