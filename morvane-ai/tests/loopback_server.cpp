#include "loopback_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace morvane::ai::testing {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t max_request_bytes = 4 << 20;

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1'000'000));
}

int loopback_socket(std::uint16_t& port, int backlog) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0) {
        ::close(fd);
        throw std::runtime_error("bind or listen failed");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// Waits for the socket to become readable; false on time-out.
bool wait_readable(int fd, int timeout_ms) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, timeout_ms) > 0;
}

// True when the peer has closed its side (or the socket failed).
bool peer_closed(int fd) {
    char byte = 0;
    const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

}  // namespace

std::string CapturedRequest::request_line() const { return head.substr(0, head.find("\r\n")); }

std::vector<std::string> CapturedRequest::header_lines() const {
    std::vector<std::string> lines;
    std::size_t pos = head.find("\r\n");
    while (pos != std::string::npos && pos + 2 < head.size()) {
        const std::size_t next = head.find("\r\n", pos + 2);
        lines.push_back(head.substr(pos + 2, next - pos - 2));
        pos = next;
    }
    return lines;
}

LoopbackServer::LoopbackServer(std::vector<Exchange> exchanges, std::chrono::milliseconds lifetime) {
    listener_ = loopback_socket(port_, 16);
    thread_ = std::thread(&LoopbackServer::run, this, std::move(exchanges), Clock::now() + lifetime);
}

LoopbackServer::~LoopbackServer() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

std::string LoopbackServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<CapturedRequest> LoopbackServer::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackServer::run(std::vector<Exchange> exchanges, Clock::time_point deadline) {
    for (const Exchange& exchange : exchanges) {
        int client = -1;
        while (!stopping_ && Clock::now() < deadline) {
            if (wait_readable(listener_, std::min(50, remaining_ms(deadline)))) {
                client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    break;
                }
            }
        }
        if (client < 0) {
            return;
        }
        const int yes = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        serve(client, exchange, deadline);
        ::close(client);
    }
}

bool LoopbackServer::serve(int client, const Exchange& exchange, Clock::time_point deadline) {
    // Read the head, then as many body bytes as Content-Length announces.
    std::string data;
    std::size_t head_end = std::string::npos;
    std::size_t body_length = 0;
    char buffer[8192];
    while (!stopping_ && Clock::now() < deadline && data.size() < max_request_bytes) {
        if (head_end != std::string::npos && data.size() >= head_end + 4 + body_length) {
            break;
        }
        if (!wait_readable(client, std::min(50, remaining_ms(deadline)))) {
            continue;
        }
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return false;
        }
        data.append(buffer, static_cast<std::size_t>(got));
        if (head_end == std::string::npos && (head_end = data.find("\r\n\r\n")) != std::string::npos) {
            std::string lower = data.substr(0, head_end);
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (const std::size_t at = lower.find("\r\ncontent-length:"); at != std::string::npos) {
                body_length = std::stoul(lower.substr(at + 17));
            }
        }
    }
    if (head_end == std::string::npos) {
        return false;
    }
    {
        const std::lock_guard lock(mutex_);
        requests_.push_back(CapturedRequest{data.substr(0, head_end + 2), data.substr(head_end + 4)});
    }

    for (const Piece& piece : exchange.pieces) {
        if (piece.delay_ms > 0) {
            // Sleep in small steps so a client that gave up is noticed.
            const auto until = Clock::now() + std::chrono::milliseconds(piece.delay_ms);
            while (Clock::now() < until && !stopping_) {
                if (wait_readable(client, std::min(10, remaining_ms(until))) && peer_closed(client)) {
                    return false;
                }
            }
        }
        std::size_t sent = 0;
        while (sent < piece.bytes.size()) {
            const ssize_t put = ::send(client, piece.bytes.data() + sent, piece.bytes.size() - sent, MSG_NOSIGNAL);
            if (put <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(put);
        }
    }
    if (exchange.hold_open) {
        while (!stopping_ && Clock::now() < deadline) {
            if (wait_readable(client, std::min(50, remaining_ms(deadline))) && peer_closed(client)) {
                break;
            }
        }
    }
    return true;
}

std::uint16_t closed_port() {
    std::uint16_t port = 0;
    const int fd = loopback_socket(port, 1);
    ::close(fd);
    return port;
}

FullBacklogListener::FullBacklogListener() {
    listener_ = loopback_socket(port_, 0);
    // Connect until an attempt no longer completes: from then on the kernel
    // drops further connection requests to this socket.
    for (int i = 0; i < 64 && !full_; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port_);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers_.push_back(fd);
        pollfd entry{fd, POLLOUT, 0};
        if (::poll(&entry, 1, 200) == 0) {
            full_ = true;
        }
    }
}

FullBacklogListener::~FullBacklogListener() {
    for (const int fd : fillers_) {
        ::close(fd);
    }
    ::close(listener_);
}

std::string sse_head() {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
           "Connection: close\r\n\r\n";
}

std::string http_response(int status, const std::string& reason, const std::string& content_type,
                          const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + content_type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace morvane::ai::testing
