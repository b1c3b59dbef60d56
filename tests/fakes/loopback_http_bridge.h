#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

#include "fakes/loopback_server.h"
#include "services/http/http_client.h"

namespace ferrolin {

// Serves an in-process fake server (an HttpClient that answers on the Qt event loop, such as
// FakeAppStoreConnect or FakeGooglePlay) over real HTTP on 127.0.0.1, so that a client under test
// goes through its whole network stack: the server's threads hand each request to the event loop
// of `loop` and wait for the fake's answer. Every connection carries one request. A transport
// error the fake scripts (HttpError) reaches the client as a connection dropped before the answer
// was complete.
//
// The server can go away part-way (goAwayAt): a store that stops answering, whose port is closed
// from then on, so that a client that tries again finds no server at all.
class LoopbackHttpBridge {
public:
    // `loop` lives on the thread that runs the fake and must outlive the bridge.
    explicit LoopbackHttpBridge(QObject& loop);
    ~LoopbackHttpBridge();
    LoopbackHttpBridge(const LoopbackHttpBridge&) = delete;
    LoopbackHttpBridge& operator=(const LoopbackHttpBridge&) = delete;

    // "http://127.0.0.1:<port>", known from construction on: fakes are usually built with it.
    [[nodiscard]] std::string baseUrl() const { return server_.baseUrl(); }
    // The fake that answers from now on; not owned, and it must outlive the bridge. Until one is
    // set every request is dropped.
    void serve(HttpClient& fake);

    // The `count`-th request from now on whose method is `method` and whose path starts with
    // `pathPrefix` (either empty: any) is the last one: the fake answers it, and with `answered`
    // false its answer is dropped on the way (the fake took the request; the client never hears).
    // The port is closed before that answer leaves, so every later request finds it closed.
    void goAwayAt(std::string method, std::string pathPrefix, int count = 1, bool answered = true);
    [[nodiscard]] bool gone() const;
    // The requests handed to the fake so far.
    [[nodiscard]] int forwarded() const;
    // Whether a request waits for the fake's answer.
    [[nodiscard]] bool busy() const;

private:
    struct State;

    // Hands one request to the fake on the event loop and passes its answer back.
    [[nodiscard]] static QCoro::Task<> forward(std::shared_ptr<State> state, HttpClient* fake, HttpRequest request,
                                               std::uint64_t id);
    void handle(const httplib::Request& request, httplib::Response& response);

    QObject& loop_;
    std::shared_ptr<State> state_;
    LoopbackServer server_{};
};

}  // namespace ferrolin
