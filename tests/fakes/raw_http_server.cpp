/*
 * Serves raw HTTP/1.1 over POSIX sockets for tests. The constructor binds a loopback listener and
 * starts acceptLoop, which gives each accepted connection its own serve thread. serve reads whole
 * requests through readRequest and records each one's method count and body under mutex_. It then
 * asks plan_ what to do: answer, close, reset, hold, or relay over a fresh upstream connection.
 * Every blocking wait goes through waitReadable, which polls in short slices and gives up once
 * stopping_ is set. That lets the destructor set the flag, join the acceptor and then every
 * connection thread, and only then close the listener.
 */
#include "fakes/raw_http_server.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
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

// Its Content-Length of 2 matches the two-byte body "ok", so a client reading by length knows
// where the answer ends and can send its next request on the same connection.
constexpr std::string_view kAnswer = "HTTP/1.1 200 OK\r\n"
                                     "Content-Type: text/plain\r\n"
                                     "Content-Length: 2\r\n"
                                     "\r\n"
                                     "ok";

// A lower-case copy, so that header names compare without regard to case; each char passes through
// unsigned char because std::tolower takes only unsigned char values or EOF.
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
    // The search runs on the lowered head and begins at a line break, so only a header name at the
    // start of a line matches, never text in the request line. std::stoull skips the blank after
    // the colon and stops at the CR: "...\r\ncontent-length: 12\r\n" gives 12.
    const std::string lower = lowered(head);
    constexpr std::string_view kName = "\r\ncontent-length:";
    const std::size_t at = lower.find(kName);
    if (at == std::string::npos) {
        return 0;
    }
    return static_cast<std::size_t>(std::stoull(lower.substr(at + kName.size())));
}

void sendAll(int socket, std::string_view bytes)
{
    // Loops because send may take only part of the bytes. MSG_NOSIGNAL keeps a peer that has
    // already closed from raising SIGPIPE, and an error or zero return just stops sending.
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
    // SO_LINGER switched on with a zero time makes the later close drop any unsent data and send
    // RST.
    const linger abortive{.l_onoff = 1, .l_linger = 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive));
}

// The request with "Connection: close" in place of whatever its head said of the connection, so
// that the server it goes to ends its answer by closing.
std::string closingRequest(const std::string& request)
{
    const std::size_t headEnd = request.find("\r\n\r\n");
    std::string head = request.substr(0, headEnd);
    std::string kept;
    std::size_t start = 0;
    // Splits the head at each CRLF. The last line runs to head.size(), after which start becomes
    // head.size() + 2 and the loop ends. For example, "GET / HTTP/1.1\r\nConnection:
    // keep-alive\r\nHost: x" keeps "GET / HTTP/1.1\r\nHost: x\r\n", and then "Connection:
    // close\r\n\r\n" and the body follow.
    while (start <= head.size()) {
        const std::size_t end = std::min(head.find("\r\n", start), head.size());
        const std::string line = head.substr(start, end - start);
        if (!lowered(line).starts_with("connection:")) {
            kept += line + "\r\n";
        }
        start = end + 2;
    }
    return kept + "Connection: close\r\n\r\n" + request.substr(headEnd + 4);
}

// The port of "http://127.0.0.1:<port>"; 0 without one.
int portOf(const std::string& baseUrl)
{
    const std::size_t colon = baseUrl.rfind(':');
    return colon == std::string::npos || baseUrl.find("://") == colon ? 0 : std::stoi(baseUrl.substr(colon + 1));
}

}  // namespace

RawHttpServer::RawHttpServer(Plan plan, std::string upstream)
    : plan_(std::move(plan))
    , upstreamPort_(upstream.empty() ? 0 : portOf(upstream))
    , listener_(::socket(AF_INET, SOCK_STREAM, 0))
{
    // The zeroed address leaves the port at 0, so the system picks one; getsockname then writes
    // the chosen port back into the same address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(listener_, 16) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // ADD_FAILURE records a non-fatal gtest failure and does not return, so construction
        // carries on.
        ADD_FAILURE() << "could not listen on a loopback port";
    }
    port_ = ntohs(address.sin_port);
    // The acceptor starts last, once port_ is set and the socket listens.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

RawHttpServer::~RawHttpServer()
{
    // Set first so that every waitReadable loop ends within one poll slice. The acceptor is joined
    // before servers_ is read, because only the acceptor appends to it.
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

int RawHttpServer::arrivals(const std::string& method) const
{
    const std::lock_guard lock(mutex_);
    const auto found = arrivals_.find(method);
    return found == arrivals_.end() ? 0 : found->second;
}

std::vector<std::string> RawHttpServer::bodies(const std::string& method) const
{
    const std::lock_guard lock(mutex_);
    const auto found = bodies_.find(method);
    // A copy taken under the lock, so the caller's vector stays fixed while more requests arrive.
    return found == bodies_.end() ? std::vector<std::string>{} : found->second;
}

std::string RawHttpServer::relay(const std::string& request) const
{
    // Each relayed request gets a new upstream connection and goes out with Connection: close. The
    // upstream therefore ends its answer by closing, and the read loop can take end of stream as
    // the end of the answer. With no upstream port, a failed connect, or a stop, the result is
    // empty.
    const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(upstreamPort_));
    std::string answer;
    if (upstream >= 0 && upstreamPort_ != 0
        && ::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        sendAll(upstream, closingRequest(request));
        char chunk[16384];
        while (waitReadable(upstream)) {
            const ssize_t received = ::recv(upstream, chunk, sizeof(chunk), 0);
            if (received <= 0) {
                break;
            }
            answer.append(chunk, static_cast<std::size_t>(received));
        }
    }
    if (upstream >= 0) {
        ::close(upstream);
    }
    return answer;
}

bool RawHttpServer::waitReadable(int socket) const
{
    // Polls in kPollSliceMs slices, so stopping_ is checked at least every 20 ms. End of stream
    // and socket errors also count as ready, and the recv that follows then returns 0 or less.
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
            // Counts accepted sockets; each is served until serve closes it.
            ++connections_;
            // Only this thread adds servers, and the destructor joins it before it reads them.
            servers_.emplace_back([this, socket] { serve(socket); });
        }
    }
}

std::string RawHttpServer::readRequest(int socket, std::string& pending) const
{
    // pending carries bytes read past one request over to the next call, for a client that sends
    // several requests back to back. Once the blank line is found, total is the head plus 4 plus
    // the Content-Length. A 100-byte head with Content-Length 5 needs 109 bytes, and anything
    // beyond that stays in pending.
    std::size_t headEnd = std::string::npos;
    std::size_t total = 0;
    char chunk[16384];
    while (true) {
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
    std::string request = pending.substr(0, total);
    pending.erase(0, total);
    return request;
}

void RawHttpServer::serve(int socket)
{
    std::string pending;
    bool open = true;
    while (open) {
        const std::string request = readRequest(socket, pending);
        if (request.empty()) {
            break;
        }
        // The method is the text up to the first space, e.g. "POST" from "POST /x HTTP/1.1". The
        // count and body are stored under mutex_ before plan_ runs, so they are visible before any
        // answer is sent. arrival is 1 for the first request of each method.
        const std::string method = request.substr(0, request.find(' '));
        int arrival = 0;
        {
            const std::lock_guard lock(mutex_);
            arrival = ++arrivals_[method];
            bodies_[method].push_back(request.substr(request.find("\r\n\r\n") + 4));
        }
        switch (plan_(method, arrival)) {
        // The connection stays open, and the loop reads the next request from it.
        case Act::answer:
            sendAll(socket, kAnswer);
            break;
        case Act::reset:
            // Only sets the linger; the close at the end of serve then sends the RST.
            resetOnClose(socket);
            open = false;
            break;
        case Act::close:
            open = false;
            break;
        case Act::relay:
            // An empty relay result means the upstream gave no answer, so the client sees a reset
            // instead.
            if (const std::string answer = relay(request); !answer.empty()) {
                sendAll(socket, answer);
            } else {
                resetOnClose(socket);
            }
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
