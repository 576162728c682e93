/*
 * Runs one blocking HTTP request at a time by driving libcurl's multi interface from a loop in
 * `perform`. Each round moves data, looks for a reason to end, then waits briefly. The callbacks
 * run inside that loop on the same thread and share a `Transfer` on its stack, so they need no
 * lock. The sink's answers, recorded there, stop the request or restart the idle time-out. The
 * handles are shared by successive requests, so two calls to `perform` on one client must not
 * overlap, and a sink must not start another.
 */
#include "providers/openai_compat/http_client.hpp"

#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <mutex>

namespace morvane::ai::providers::openai_compat {

namespace {

using Clock = std::chrono::steady_clock;

// How often a silent transfer wakes up to look at the cancel flag and the
// time-outs.
constexpr int poll_interval_ms = 50;

// libcurl's global set-up has to come before its other calls, and `call_once` keeps it to a single
// run even when several threads create clients.
void global_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// State shared by the loop and the libcurl callbacks for one request. It must outlive the time the
// easy handle is attached, since libcurl holds a raw pointer to it. `stopped` is set both when the
// sink asks to stop and when it throws; `failure` tells the two apart.
struct Transfer {
    CURL* easy = nullptr;
    const BodySink* sink = nullptr;
    long status = 0;
    bool response_started = false;
    bool stopped = false;
    Clock::time_point last_progress;
    std::exception_ptr failure;
};

std::size_t on_header(char*, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->response_started = true;
    // libcurl treats any other count as a write error and aborts the transfer.
    return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    transfer->response_started = true;
    if (transfer->stopped) {
        return 0;
    }
    // The status is fetched with the first piece of body, when the headers are already in, and
    // kept for later pieces.
    if (transfer->status == 0) {
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &transfer->status);
    }
    // No exception may cross libcurl's C frames: keep it and rethrow later.
    try {
        switch ((*transfer->sink)(transfer->status, std::string_view(data, bytes))) {
            // Accepting 0 bytes of a piece makes libcurl abort with a write error. The loop checks
            // `stopped` first, so this does not surface as a transport failure.
            case SinkAction::Stop: transfer->stopped = true; return 0;
            case SinkAction::Progress: transfer->last_progress = Clock::now(); break;
            case SinkAction::Continue: break;
        }
    } catch (...) {
        transfer->failure = std::current_exception();
        transfer->stopped = true;
        return 0;
    }
    return bytes;
}

// The error buffer holds the more specific message when libcurl filled it; otherwise the generic
// text for the code is used.
std::string describe(CURLcode code, const char* error_buffer) {
    if (error_buffer != nullptr && error_buffer[0] != '\0') {
        return error_buffer;
    }
    return curl_easy_strerror(code);
}

}  // namespace

// Members are destroyed in reverse order, so the easy handle is cleaned up before the multi
// handle, as libcurl asks.
struct HttpClient::Handles {
    std::unique_ptr<CURLM, MultiDeleter> multi;
    std::unique_ptr<CURL, EasyDeleter> easy;
};

// Global initialisation must precede both handles. If creating one fails it stays null, and
// `perform` reports that instead of the constructor.
HttpClient::HttpClient(HttpTimeouts timeouts) : timeouts_(timeouts), handles_(std::make_unique<Handles>()) {
    global_init_once();
    handles_->multi.reset(curl_multi_init());
    handles_->easy.reset(curl_easy_init());
}

// Defaulted here because `unique_ptr` needs the complete `Handles` type to destroy it.
HttpClient::~HttpClient() = default;

TransferResult HttpClient::perform(const HttpRequest& request, const BodySink& sink, const std::atomic<bool>* cancel) {
    TransferResult result;
    CURLM* multi = handles_->multi.get();
    CURL* easy = handles_->easy.get();
    if (multi == nullptr || easy == nullptr) {
        result.error = "the HTTP client could not be created";
        return result;
    }

    // Options of an earlier request must not leak into this one; the
    // connection pool survives the reset.
    curl_easy_reset(easy);

    Transfer transfer;
    transfer.easy = easy;
    transfer.sink = &sink;
    const Clock::time_point started = Clock::now();
    transfer.last_progress = started;

    char error_buffer[CURL_ERROR_SIZE] = {};
    Slist headers;
    for (const std::string& line : request.headers) {
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    }
    if (request.method == HttpMethod::Post) {
        // Without this, libcurl waits for "100 Continue" before sending a
        // large body, which many servers never send.
        headers.reset(curl_slist_append(headers.release(), "Expect:"));
    }

    CURLcode set = CURLE_OK;
    // Keeps the first error and skips the options after it, so a single check at the end is
    // enough. `curl_easy_setopt` is variadic and does not convert arguments, which is why numbers
    // are passed as long or `curl_off_t`.
    const auto option = [&](CURLoption name, auto value) {
        if (set == CURLE_OK) {
            set = curl_easy_setopt(easy, name, value);
        }
    };
    option(CURLOPT_ERRORBUFFER, error_buffer);
    option(CURLOPT_URL, request.url.c_str());
    option(CURLOPT_PROTOCOLS_STR, "http,https");
    option(CURLOPT_FOLLOWLOCATION, 0L);
    option(CURLOPT_SSL_VERIFYPEER, 1L);
    option(CURLOPT_SSL_VERIFYHOST, 2L);
    option(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connect_timeout_ms));
    // Keeps libcurl from using signals for time-outs, which does not suit a program with several
    // threads.
    option(CURLOPT_NOSIGNAL, 1L);
    option(CURLOPT_HTTPHEADER, headers.get());
    if (request.method == HttpMethod::Post) {
        option(CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes. libcurl does not copy `POSTFIELDS`,
        // so `request.body` must stay unchanged until the transfer ends.
        option(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        option(CURLOPT_POSTFIELDS, request.body.data());
    } else {
        option(CURLOPT_HTTPGET, 1L);
    }
    option(CURLOPT_HEADERFUNCTION, &on_header);
    option(CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
    option(CURLOPT_WRITEFUNCTION, &on_body);
    option(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    if (set != CURLE_OK) {
        result.error = describe(set, error_buffer);
        return result;
    }

    if (const CURLMcode added = curl_multi_add_handle(multi, easy); added != CURLM_OK) {
        result.error = curl_multi_strerror(added);
        return result;
    }
    // Removing the handle also drops a connection left mid-response, so an
    // abandoned stream is never reused.
    struct Attached {
        CURLM* multi;
        CURL* easy;
        ~Attached() { curl_multi_remove_handle(multi, easy); }
    };

    {
        // The inner scope detaches the handle before the header list, the error buffer and
        // `transfer` go away, and before any stored exception is rethrown.
        const Attached attached{multi, easy};
        const auto idle_limit = std::chrono::milliseconds(timeouts_.idle_timeout_ms);
        const auto deadline = started + std::chrono::milliseconds(timeouts_.request_timeout_ms);
        for (;;) {
            int running = 0;
            const CURLMcode performed = curl_multi_perform(multi, &running);
            if (performed != CURLM_OK) {
                result.end = TransferEnd::Failed;
                result.error = curl_multi_strerror(performed);
                break;
            }
            bool done = false;
            CURLcode done_code = CURLE_OK;
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    done = true;
                    done_code = message->data.result;
                }
            }
            // Tested before `done`, because a stop also finishes the transfer with a write error.
            // A finished transfer in turn wins over a cancel or time-out noticed in the same
            // round.
            if (transfer.stopped) {
                result.end = TransferEnd::Stopped;
                break;
            }
            if (done) {
                if (done_code == CURLE_OK) {
                    result.end = TransferEnd::Complete;
                } else {
                    result.end = TransferEnd::Failed;
                    result.error = describe(done_code, error_buffer);
                }
                break;
            }
            if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
                result.end = TransferEnd::Cancelled;
                break;
            }
            const Clock::time_point now = Clock::now();
            if (now >= deadline) {
                result.end = TransferEnd::DeadlineExceeded;
                break;
            }
            // Only `Progress` moves `last_progress`. With an idle limit of 120 s and the last
            // progress at 30 s, the request ends at about 150 s, even if bytes answered with
            // `Continue` kept arriving.
            if (now - transfer.last_progress >= idle_limit) {
                result.end = TransferEnd::IdleTimeout;
                break;
            }
            // Returns early when the connection has activity, otherwise after the poll interval,
            // so the checks above also run while the server is silent.
            const CURLMcode polled = curl_multi_poll(multi, nullptr, 0, poll_interval_ms, nullptr);
            if (polled != CURLM_OK) {
                result.end = TransferEnd::Failed;
                result.error = curl_multi_strerror(polled);
                break;
            }
        }
        // A response without a body never reaches `on_body`, so its status is fetched here.
        if (transfer.status == 0) {
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer.status);
        }
    }
    // The buffer is local while the easy handle lives on, so the handle must not keep pointing at
    // it.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);

    if (transfer.failure) {
        std::rethrow_exception(transfer.failure);
    }
    result.status = transfer.status;
    result.response_started = transfer.response_started;
    return result;
}

}  // namespace morvane::ai::providers::openai_compat
