/*
 * Runs a loopback TCP server for tests that reads HTTP requests straight off raw sockets and lets
 * the plan decide, per request, whether to send a fixed 200 "ok" answer, reset, close or hold the
 * connection. The constructor binds an ephemeral port and starts an accept thread, and each
 * accepted connection gets its own thread running serve. Per-method arrival counts live in
 * arrivals_ under mutex_ and are shared by all connections. Every loop waits through waitReadable,
 * so setting stopping_ in the destructor ends every thread within one poll slice before they are
 * joined.
 */
#include "services/http/raw_http_server.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ferrolin {

namespace {

// How long one wait for a socket lasts before the server looks whether it should stop.
constexpr int kPollSliceMs = 20;

// Content-Length 2 matches the "ok" body, so a client can tell where the answer ends and send
// another request on the same connection.
constexpr std::string_view kAnswer = "HTTP/1.1 200 OK\r\n"
                                     "Content-Type: text/plain\r\n"
                                     "Content-Length: 2\r\n"
                                     "\r\n"
                                     "ok";

// Casting each byte to unsigned char keeps std::tolower defined for bytes above 127.
std::string lowered(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The Content-Length of a request head, 0 when it has none.
std::size_t contentLength(std::string_view head)
{
    // Lowering the whole head makes the header name match in any case, and the leading "\r\n" in
    // kName ties the match to the start of a header line rather than to text inside another
    // header's value.
    const std::string lower = lowered(head);
    constexpr std::string_view kName = "\r\ncontent-length:";
    const std::size_t at = lower.find(kName);
    if (at == std::string::npos) {
        return 0;
    }
    // std::stoull skips the blank after the colon and stops at the first non-digit, so
    // "content-length: 12\r\nhost: x" gives 12. A value with no digits throws instead.
    return static_cast<std::size_t>(std::stoull(lower.substr(at + kName.size())));
}

// Loops because one send may take only part of the bytes, and gives up silently on an error.
// MSG_NOSIGNAL makes a peer-closed socket return an error instead of raising SIGPIPE.
void sendAll(int socket, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// A close that sends RST rather than FIN: the connection ends as one broken by the network.
void resetOnClose(int socket)
{
    // With l_onoff 1 and l_linger 0, the later ::close in serve discards unsent data and sends the
    // RST.
    const linger abortive{.l_onoff = 1, .l_linger = 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive));
}

}  // namespace

RawHttpServer::RawHttpServer(Plan plan)
    : plan_(std::move(plan))
    , listener_(::socket(AF_INET, SOCK_STREAM, 0))
{
    // The zeroed sin_port of 0 lets bind pick a free port, which getsockname then reads back into
    // address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(listener_, 16) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The failure is nonfatal, so the constructor carries on and still starts the acceptor.
        ADD_FAILURE() << "could not listen on a loopback port";
    }
    port_ = ntohs(address.sin_port);
    // The thread starts last, so listener_ and port_ are already set when acceptLoop reads them.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

RawHttpServer::~RawHttpServer()
{
    // The acceptor is joined before servers_ is walked, so no server thread can be added after the
    // loop begins.
    stopping_ = true;
    acceptor_.join();
    for (std::thread& server : servers_) {
        server.join();
    }
    ::close(listener_);
}

std::string RawHttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

// Counts requests fully read for this exact method text, across every connection, and gives 0 for
// a method never seen.
int RawHttpServer::arrivals(const std::string& method) const
{
    const std::lock_guard lock(mutex_);
    const auto found = arrivals_.find(method);
    return found == arrivals_.end() ? 0 : found->second;
}

// Returns true once poll reports any event, including a peer close, which the following recv sees
// as 0. It returns false only once stopping_ is set. A poll error just starts another slice.
bool RawHttpServer::waitReadable(int socket) const
{
    while (!stopping_) {
        pollfd watched{.fd = socket, .events = POLLIN, .revents = 0};
        if (::poll(&watched, 1, kPollSliceMs) > 0) {
            return true;
        }
    }
    return false;
}

void RawHttpServer::acceptLoop()
{
    while (waitReadable(listener_)) {
        const int socket = ::accept(listener_, nullptr, nullptr);
        if (socket >= 0) {
            // A failed accept is skipped, and the loop goes back to waiting.
            ++connections_;
            // Only this thread adds servers, and the destructor joins it before it reads them.
            servers_.emplace_back([this, socket] { serve(socket); });
        }
    }
}

// pending outlives each call, so bytes of a pipelined next request stay buffered for the next
// call. For example, a head of 40 bytes before "\r\n\r\n" with Content-Length 5 gives total 49.
// Exactly those 49 bytes are erased, and the request line's method is returned. It returns an
// empty string on stop, peer close or a receive error.
std::string RawHttpServer::readRequest(int socket, std::string& pending) const
{
    std::size_t headEnd = std::string::npos;
    std::size_t total = 0;
    char chunk[16384];
    while (true) {
        // The head end is searched for only until found, and total is fixed from then on.
        if (headEnd == std::string::npos && (headEnd = pending.find("\r\n\r\n")) != std::string::npos) {
            total = headEnd + 4 + contentLength(std::string_view(pending).substr(0, headEnd));
        }
        if (headEnd != std::string::npos && pending.size() >= total) {
            break;
        }
        if (!waitReadable(socket)) {
            return {};
        }
        const ssize_t received = ::recv(socket, chunk, sizeof(chunk), 0);
        if (received <= 0) {
            return {};
        }
        pending.append(chunk, static_cast<std::size_t>(received));
    }
    std::string method = pending.substr(0, pending.find(' '));
    pending.erase(0, total);
    return method;
}

void RawHttpServer::serve(int socket)
{
    std::string pending;
    bool open = true;
    while (open) {
        const std::string method = readRequest(socket, pending);
        if (method.empty()) {
            break;
        }
        int arrival = 0;
        {
            const std::lock_guard lock(mutex_);
            // Arrivals are numbered from 1 per method over all connections, so the plan sees 2 for
            // the second GET even when it comes on a new connection. The plan itself runs outside
            // the lock.
            arrival = ++arrivals_[method];
        }
        switch (plan_(method, arrival)) {
        case Act::answer:
            sendAll(socket, kAnswer);
            break;
        case Act::reset:
            // Ending the loop reaches the ::close below, which now sends RST.
            resetOnClose(socket);
            open = false;
            break;
        case Act::close:
            // A plain close, which ends the connection with a normal FIN.
            open = false;
            break;
        case Act::hold:
            // Whatever else comes is left unread, until the client closes or the server stops.
            while (waitReadable(socket)) {
                char sink[4096];
                if (::recv(socket, sink, sizeof(sink), 0) <= 0) {
                    break;
                }
            }
            open = false;
            break;
        }
    }
    ::close(socket);
}

}  // namespace ferrolin
