#include "fakes/loopback_http_bridge.h"

#include <QMetaObject>
#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "foundation/text.h"
#include "services/http/http_error.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

struct LoopbackHttpBridge::State {
    struct Departure {
        std::string method;
        std::string pathPrefix;
        int remaining = 1;
        bool answered = true;
    };

    std::mutex mutex;
    HttpClient* fake = nullptr;
    bool closing = false;
    bool gone = false;
    int forwarded = 0;
    std::optional<Departure> departure;
    std::uint64_t lastId = 0;
    // Requests waiting on the event loop; an empty answer drops the connection.
    std::map<std::uint64_t, std::promise<std::optional<HttpResponse>>> pending;

    void answer(std::uint64_t id, std::optional<HttpResponse> response)
    {
        const std::lock_guard lock(mutex);
        // Gone when closing answered it already.
        if (const auto waiting = pending.find(id); waiting != pending.end()) {
            waiting->second.set_value(std::move(response));
            pending.erase(waiting);
        }
    }
};

QCoro::Task<> LoopbackHttpBridge::forward(std::shared_ptr<State> state, HttpClient* fake, HttpRequest request,
                                          std::uint64_t id)
{
    std::optional<HttpResponse> response;
    try {
        response = co_await fake->send(std::move(request));
    } catch (const HttpError&) {
        // A transport failure the fake scripts: the connection ends without an answer.
    } catch (const std::exception& error) {
        response = HttpResponse{.status = 500, .headers = {}, .body = error.what()};
    }
    state->answer(id, std::move(response));
}

namespace {

// Sends the status line and headers, then closes the connection before the body: the client
// sees a connection that broke off, not an answer.
void dropConnection(httplib::Response& response)
{
    response.status = 200;
    response.set_content_provider(1, "application/json",
                                  [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
}

}  // namespace

LoopbackHttpBridge::LoopbackHttpBridge(QObject& loop)
    : loop_(loop)
    , state_(std::make_shared<State>())
{
    const auto handler
        = [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); };
    httplib::Server& server = server_.server();
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Patch(".*", handler);
    server.Put(".*", handler);
    server.Delete(".*", handler);
    server_.start();
}

LoopbackHttpBridge::~LoopbackHttpBridge()
{
    bool gone = false;
    {
        const std::lock_guard lock(state_->mutex);
        state_->closing = true;
        gone = state_->gone;
        for (auto& [id, waiting] : state_->pending) {
            waiting.set_value(std::nullopt);
        }
        state_->pending.clear();
    }
    // A bridge that went away stopped its server from a request's thread: the accept loop ends
    // once that request is done, and stopping it again before then would find no socket.
    while (gone && server_.server().is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server_.stop();
}

void LoopbackHttpBridge::serve(HttpClient& fake)
{
    const std::lock_guard lock(state_->mutex);
    state_->fake = &fake;
}

void LoopbackHttpBridge::goAwayAt(std::string method, std::string pathPrefix, int count, bool answered)
{
    const std::lock_guard lock(state_->mutex);
    state_->departure = State::Departure{
        .method = std::move(method), .pathPrefix = std::move(pathPrefix), .remaining = count, .answered = answered};
}

bool LoopbackHttpBridge::gone() const
{
    const std::lock_guard lock(state_->mutex);
    return state_->gone;
}

int LoopbackHttpBridge::forwarded() const
{
    const std::lock_guard lock(state_->mutex);
    return state_->forwarded;
}

bool LoopbackHttpBridge::busy() const
{
    const std::lock_guard lock(state_->mutex);
    return !state_->pending.empty();
}

void LoopbackHttpBridge::handle(const httplib::Request& request, httplib::Response& response)
{
    std::future<std::optional<HttpResponse>> answered;
    std::uint64_t id = 0;
    HttpClient* fake = nullptr;
    bool last = false;
    bool deliver = true;
    {
        const std::lock_guard lock(state_->mutex);
        if (state_->closing || state_->gone || state_->fake == nullptr) {
            dropConnection(response);
            return;
        }
        fake = state_->fake;
        ++state_->forwarded;
        if (std::optional<State::Departure>& departure = state_->departure; departure
            && (departure->method.empty() || departure->method == request.method)
            && startsWith(request.path, departure->pathPrefix) && --departure->remaining == 0) {
            last = true;
            deliver = departure->answered;
            departure.reset();
        }
        id = ++state_->lastId;
        answered = state_->pending[id].get_future();
    }
    HttpRequest forwarded{.method = request.method, .url = baseUrl() + request.target, .body = request.body};
    for (const auto& [name, value] : request.headers) {
        // cpp-httplib adds the peer's address as headers of its own.
        if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT") {
            forwarded.headers.emplace_back(name, value);
        }
    }
    QMetaObject::invokeMethod(
        &loop_,
        [state = state_, fake, forwarded = std::move(forwarded), id, loop = &loop_]() mutable {
            spawn(loop, forward(state, fake, std::move(forwarded), id), "serving a loopback request");
        },
        Qt::QueuedConnection);
    const std::optional<HttpResponse> result = answered.get();
    if (last) {
        {
            const std::lock_guard lock(state_->mutex);
            state_->gone = true;
        }
        // Closes the listening socket before this answer leaves; the accept loop ends on its own.
        server_.server().stop();
    }
    if (!result || !deliver) {
        dropConnection(response);
        return;
    }
    response.status = result->status;
    std::string contentType = "application/json";
    for (const auto& [name, value] : result->headers) {
        const std::string lower = toLowerAscii(name);
        if (lower == "content-type") {
            contentType = value;
        } else if (lower != "content-length") {
            response.set_header(name, value);
        }
    }
    // cpp-httplib compresses an answer typed exactly "application/json" (brotli, when built
    // with it); naming the charset keeps the body as the fake wrote it.
    if (contentType == "application/json") {
        contentType = "application/json; charset=utf-8";
    }
    response.set_content(result->body, contentType);
}

}  // namespace ferrolin
