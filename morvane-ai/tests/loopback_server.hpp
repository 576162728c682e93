#pragma once
// A small HTTP server on 127.0.0.1 for the provider tests. It serves one
// scripted exchange per accepted connection: it captures the request (head
// and body) and then writes the script's byte pieces, each after its delay,
// so tests choose exactly where the client's reads are split. The server
// thread gives up on its own after a deadline, so a failing test never
// hangs.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace morvane::ai::testing {

struct Piece {
    std::string bytes;
    // Pause before this piece is written.
    int delay_ms = 0;
};

struct Exchange {
    std::vector<Piece> pieces;
    // After the last piece, keep the connection open (silent) until the
    // client closes it or the hold ends, instead of closing at once.
    bool hold_open = false;
};

struct CapturedRequest {
    std::string head;  // request line and headers, up to the blank line
    std::string body;

    std::string request_line() const;
    // Header lines in arrival order, without their CRLF.
    std::vector<std::string> header_lines() const;
};

class LoopbackServer {
public:
    explicit LoopbackServer(std::vector<Exchange> exchanges,
                            std::chrono::milliseconds lifetime = std::chrono::seconds(10));
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string url(const std::string& path = "") const;

    std::vector<CapturedRequest> requests() const;

private:
    void run(std::vector<Exchange> exchanges, std::chrono::steady_clock::time_point deadline);
    bool serve(int client, const Exchange& exchange, std::chrono::steady_clock::time_point deadline);

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<CapturedRequest> requests_;
    std::thread thread_;
};

// A port on 127.0.0.1 that nothing listens on.
std::uint16_t closed_port();

// A listening socket whose accept queue is full, so a further connection
// attempt hangs until the client's connect time-out.
class FullBacklogListener {
public:
    FullBacklogListener();
    ~FullBacklogListener();
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;

    std::uint16_t port() const { return port_; }
    bool full() const { return full_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    bool full_ = false;
    std::vector<int> fillers_;
};

// Response heads and bodies.
std::string sse_head();
std::string http_response(int status, const std::string& reason, const std::string& content_type,
                          const std::string& body);

}  // namespace morvane::ai::testing
