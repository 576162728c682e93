#pragma once
// The provider's HTTP transport over libcurl: one easy handle and one multi
// handle (which keeps the connection pool) per provider, reused for every
// request. The body is handed to a sink as it arrives, never buffered whole.
//
// Security settings are fixed here rather than left to the caller:
// redirects are never followed (the bearer token must reach only the
// configured base URL), only http and https are spoken, and TLS peer and
// host verification stay on.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::ai::providers::openai_compat {

enum class HttpMethod { Get, Post };

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    // Complete header lines, "Name: value".
    std::vector<std::string> headers;
    std::string body;
};

enum class SinkAction {
    // Keep reading; these bytes completed nothing the caller counts as
    // progress.
    Continue,
    // Keep reading; these bytes completed at least one unit of the answer (a
    // stream event), so the idle time-out starts over. Counting units rather
    // than bytes keeps a server that drips a byte now and then from holding
    // the request open.
    Progress,
    // Stop reading.
    Stop,
};

// Called with the final response status and each piece of the body, on the
// thread that called `perform`.
using BodySink = std::function<SinkAction(long status, std::string_view bytes)>;

enum class TransferEnd {
    // The server sent the whole response.
    Complete,
    // The sink asked to stop reading.
    Stopped,
    // The cancel flag was seen set.
    Cancelled,
    // No piece reported progress for the idle time-out, counted from the
    // start of the request or from the last progress.
    IdleTimeout,
    // The whole request took longer than its overall time-out.
    DeadlineExceeded,
    // A transport failure; see `error`.
    Failed,
};

struct TransferResult {
    TransferEnd end = TransferEnd::Failed;
    // The final status, 0 when no response arrived.
    long status = 0;
    // True once any part of a response (a header line) arrived; tells a
    // failure to reach the server from a failure while reading its answer.
    bool response_started = false;
    // The client's description of a transport failure; empty for the other
    // ends, which the caller words itself.
    std::string error;
};

struct HttpTimeouts {
    std::int64_t connect_timeout_ms = 10'000;
    std::int64_t idle_timeout_ms = 120'000;
    std::int64_t request_timeout_ms = 600'000;
};

class HttpClient {
public:
    explicit HttpClient(HttpTimeouts timeouts);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Runs one request to its end. `cancel` (may be null) is polled while
    // the server is silent as well as after each piece of data, so a stop
    // takes effect within a fraction of a second. Exceptions thrown by the
    // sink are rethrown after the transfer has been torn down.
    TransferResult perform(const HttpRequest& request, const BodySink& sink, const std::atomic<bool>* cancel);

private:
    struct Handles;
    HttpTimeouts timeouts_;
    std::unique_ptr<Handles> handles_;
};

}  // namespace morvane::ai::providers::openai_compat
