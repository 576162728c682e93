/*
 * Talks to a server that offers `/chat/completions` and `/models` under a configured base URL. A
 * chat sends one JSON body and feeds the streamed answer to a `StreamReader`, while the body of a
 * status of 400 or above goes to an `ErrorBody`. Afterwards the way the transfer ended, the status
 * and the reader's state are examined in that order to choose a reply or a `ProviderError`. The
 * connection test reads the whole model list up to a bound and counts its entries. Both remove the
 * API key from server and transport text before logging or returning it.
 */
#include "morvane/ai/providers/openai_compat.hpp"

#include "providers/openai_compat/http_client.hpp"
#include "providers/openai_compat/text.hpp"
#include "providers/openai_compat/wire_format.hpp"

#include "morvane/support/log.hpp"
#include "morvane/support/utf8.hpp"

#include <fmt/format.h>

#include <utility>

namespace morvane::ai::providers::openai_compat {

namespace log = morvane::support::log;
using provider::ChatReply;
using provider::ProviderError;

namespace {

constexpr std::string_view log_target = "morvane_ai::providers::openai_compat";

// How much of an error body the message shows.
constexpr std::size_t chat_error_body_bytes = 500;
constexpr std::size_t models_error_body_bytes = 200;

// Request paths are added with their own leading slash, so a base ending in "/v1//" becomes "/v1"
// and gives "/v1/chat/completions".
std::string trim_trailing_slashes(std::string url) {
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

// Collects an error response's body up to a bound; only its start is shown.
struct ErrorBody {
    std::size_t limit_bytes;
    std::string bytes;
    bool truncated = false;

    SinkAction add(std::string_view piece) {
        // Cannot wrap around, since no branch lets `bytes` grow beyond the limit. With a limit of
        // 10 and 8 bytes held, a 5-byte piece adds 2 and stops the transfer; a 2-byte piece fits
        // exactly and is not counted as truncated.
        const std::size_t room = limit_bytes - bytes.size();
        if (piece.size() > room) {
            bytes.append(piece.substr(0, room));
            truncated = true;
            return SinkAction::Stop;
        }
        bytes.append(piece);
        return SinkAction::Continue;
    }

    // The body as text; a body cut by our bound may end inside a character,
    // which does not make it unreadable.
    std::string text() const {
        const std::size_t valid = support::valid_utf8_prefix(bytes);
        // A UTF-8 character has at most 4 bytes, so a cut inside one leaves at most 3 stray bytes
        // at the end. More than that, or any invalid bytes in a body we did not cut, makes it
        // unreadable.
        const bool readable = valid == bytes.size() || (truncated && bytes.size() - valid < 4);
        if (!readable) {
            return "<unreadable error body>";
        }
        return bytes.substr(0, valid);
    }
};

// Why a transfer ended before any response arrived.
std::string connection_failure(const TransferResult& transfer, const ProviderLimits& limits) {
    // The time-out ends carry no text of their own, so the wording comes from the configured
    // limits. A connect time-out is a libcurl failure and takes the default branch.
    switch (transfer.end) {
        case TransferEnd::IdleTimeout: return fmt::format("no response for {}", duration_text(limits.idle_timeout_ms));
        case TransferEnd::DeadlineExceeded:
            return fmt::format("no response for {}", duration_text(limits.request_timeout_ms));
        default: return transfer.error;
    }
}

// Why a chat transfer ended while its event stream was being read.
std::string stream_failure(const TransferResult& transfer, const ProviderLimits& limits) {
    // The idle limit counts from the last complete event, not the last byte, and the message says
    // so.
    switch (transfer.end) {
        case TransferEnd::IdleTimeout:
            return fmt::format("no complete event for {}", duration_text(limits.idle_timeout_ms));
        case TransferEnd::DeadlineExceeded:
            return fmt::format("the response took longer than {}", duration_text(limits.request_timeout_ms));
        default: return transfer.error;
    }
}

// Why the model listing ended unread; its body counts as one unit, so an
// idle time-out runs from the request's start.
std::string listing_failure(const TransferResult& transfer, const ProviderLimits& limits) {
    switch (transfer.end) {
        case TransferEnd::IdleTimeout:
            return fmt::format("the body did not arrive within {}", duration_text(limits.idle_timeout_ms));
        case TransferEnd::DeadlineExceeded:
            return fmt::format("the body did not arrive within {}", duration_text(limits.request_timeout_ms));
        default: return transfer.error;
    }
}

}  // namespace

// The time-outs are handed to the HTTP client once, here; the size and depth limits are read from
// `limits_` on each request.
OpenAiCompatProvider::OpenAiCompatProvider(std::string base_url, std::string model, std::optional<std::string> api_key,
                                           ProviderLimits limits)
    : base_url_(trim_trailing_slashes(std::move(base_url))),
      model_(std::move(model)),
      api_key_(std::move(api_key)),
      limits_(limits),
      http_(std::make_unique<HttpClient>(
          HttpTimeouts{limits.connect_timeout_ms, limits.idle_timeout_ms, limits.request_timeout_ms})) {}

OpenAiCompatProvider::~OpenAiCompatProvider() = default;
// Moving takes the HTTP client along and leaves the source without one, so a moved-from provider
// must not be asked to chat or test the connection.
OpenAiCompatProvider::OpenAiCompatProvider(OpenAiCompatProvider&&) noexcept = default;
OpenAiCompatProvider& OpenAiCompatProvider::operator=(OpenAiCompatProvider&&) noexcept = default;

std::string OpenAiCompatProvider::redact(std::string text) const {
    // A server may echo the key back (in an error body, say); it must not
    // reach an error text that is shown or logged.
    if (api_key_) {
        return redact_secret(std::move(text), *api_key_);
    }
    return text;
}

// Blocks until the reply is complete or an error is known. The checks after the transfer go from
// the outside in: no response, error status, broken stream, incomplete reply. Reordering them
// would let a vaguer error hide a more precise one.
std::expected<ChatReply, ProviderError> OpenAiCompatProvider::chat(const provider::ChatRequest& request,
                                                                   const std::atomic<bool>& cancel,
                                                                   const provider::DeltaSink& on_delta) {
    const std::string url = fmt::format("{}/chat/completions", base_url_);
    HttpRequest http_request;
    http_request.method = HttpMethod::Post;
    http_request.url = url;
    http_request.headers.push_back("Content-Type: application/json");
    // Without a key the header is left out entirely.
    if (api_key_) {
        http_request.headers.push_back(fmt::format("Authorization: Bearer {}", *api_key_));
    }
    http_request.body = to_compact_text(request_body(model_, request));
    // Checked before anything is sent; a body of exactly the limit still passes. This error holds
    // just two numbers, so it needs no redaction.
    if (http_request.body.size() > limits_.max_request_bytes) {
        const ProviderError error{ProviderError::RequestTooLarge{http_request.body.size(), limits_.max_request_bytes}};
        log::warn(log_target, "chat failed", {log::field("error", error.display())});
        return std::unexpected(error);
    }

    // Logs counts and sizes, not the conversation itself.
    log::debug(log_target, "chat request",
               {log::field("url", url_for_display(url)), log::field("messages", request.messages.size()),
                log::field("tools", request.tools.size()), log::field("body_bytes", http_request.body.size())});

    // The reader gets the cancel flag as well, so it can be consulted while a piece is being
    // processed, not just between pieces.
    StreamReader reader(limits_, cancel, on_delta);
    ErrorBody error_body{limits_.max_error_body_bytes, {}};
    const TransferResult transfer = http_->perform(
        http_request,
        [&](long status, std::string_view bytes) {
            // An error response is not an event stream, so it is collected apart and never reaches
            // the reader.
            if (status >= 400) {
                return error_body.add(bytes);
            }
            // Comparing the event count tells a piece that completed an event from one that did
            // not. If the count stays at 3 the idle time-out keeps running; if it goes to 4 it
            // starts over.
            const std::uint64_t events_before = reader.events();
            // Any state but `Reading` means the reader is finished, well or badly. The transfer
            // then ends as `Stopped`, and the state is sorted out after the switch below.
            if (reader.feed(bytes) != StreamReader::State::Reading) {
                return SinkAction::Stop;
            }
            return reader.events() != events_before ? SinkAction::Progress : SinkAction::Continue;
        },
        &cancel);

    // Common exit for errors after the transfer: redacts, logs, then wraps. The text of an `Http`
    // error is not touched here, so it has to be redacted where it is built. A cancel is the
    // user's choice and is logged at debug level rather than as a warning.
    const auto failed = [&](ProviderError error) -> std::expected<ChatReply, ProviderError> {
        if (auto* text = std::get_if<ProviderError::Unreachable>(&error.value)) {
            text->text = redact(std::move(text->text));
        } else if (auto* bad = std::get_if<ProviderError::BadResponse>(&error.value)) {
            bad->text = redact(std::move(bad->text));
        }
        if (error.is<ProviderError::Cancelled>()) {
            log::debug(log_target, "chat cancelled");
        } else {
            log::warn(log_target, "chat failed", {log::field("error", error.display())});
        }
        return std::unexpected(std::move(error));
    };

    switch (transfer.end) {
        case TransferEnd::Cancelled: return failed(ProviderError{ProviderError::Cancelled{}});
        case TransferEnd::IdleTimeout:
        case TransferEnd::DeadlineExceeded:
        case TransferEnd::Failed:
            // The response had begun with a status below 400, so the fault lies in reading the
            // stream and not in reaching the server.
            if (transfer.response_started && transfer.status < 400) {
                return failed(ProviderError{ProviderError::Unreachable{
                    fmt::format("stream read failed: {}", stream_failure(transfer, limits_))}});
            }
            if (!transfer.response_started) {
                return failed(ProviderError{ProviderError::Unreachable{
                    fmt::format("{}: {}", url_for_display(url), connection_failure(transfer, limits_))}});
            }
            break;  // an error response cut short still reports its status
        case TransferEnd::Complete:
        case TransferEnd::Stopped: break;
    }

    if (transfer.status >= 400) {
        // The error stores 16 bits, so a larger status is capped instead of wrapping: 70000
        // becomes 65535, not 4464.
        const auto status = static_cast<std::uint16_t>(transfer.status > 65535 ? 65535 : transfer.status);
        return failed(ProviderError{
            ProviderError::Http{status, cut_error_body(redact(error_body.text()), chat_error_body_bytes)}});
    }

    // Tells the reader that no more bytes follow, and must come before its state is read, since
    // that can change it. After `Stopped` the reader had already finished by itself.
    if (transfer.end == TransferEnd::Complete) {
        reader.finish_body();
    }
    if (reader.state() == StreamReader::State::Failed) {
        return failed(reader.error());
    }
    if (!reader.saw_data_line()) {
        // A server that ignored "stream", an HTML page or a redirect: an
        // empty reply here would pass for an answer that said nothing.
        return failed(ProviderError{
            ProviderError::BadResponse{fmt::format("the response (HTTP {}) holds no event stream", transfer.status)}});
    }
    // Either sign of completion is enough: a stream that gave a finish reason but closed without
    // reaching `Done` is accepted.
    if (reader.state() != StreamReader::State::Done && !reader.saw_finish_reason()) {
        return failed(ProviderError{ProviderError::BadResponse{"the stream ended before the reply was complete"}});
    }

    auto reply = reader.reply();
    // Assembling the reply can still fail, and goes through `failed` so that it is redacted and
    // logged like the rest.
    if (!reply) {
        return failed(std::move(reply.error()));
    }
    log::debug(
        log_target, "chat reply",
        {log::field("finish", provider::to_string(reply->finish)), log::field("content_bytes", reply->content.size()),
         log::field("tool_calls", reply->tool_calls.size())});
    return reply;
}

// Passes no cancel flag, so it blocks until the response ends or a time-out strikes. Its sink
// never reports progress, which makes the shorter of the idle and overall time-outs the limit for
// the whole listing.
std::expected<std::string, ProviderError> OpenAiCompatProvider::test_connection() {
    const std::string url = fmt::format("{}/models", base_url_);
    HttpRequest http_request;
    http_request.method = HttpMethod::Get;
    http_request.url = url;
    if (api_key_) {
        http_request.headers.push_back(fmt::format("Authorization: Bearer {}", *api_key_));
    }

    ErrorBody error_body{limits_.max_error_body_bytes, {}};
    std::string body;
    bool too_large = false;
    const TransferResult transfer = http_->perform(
        http_request,
        [&](long status, std::string_view bytes) {
            if (status >= 400) {
                return error_body.add(bytes);
            }
            // Checked before appending, so `body` never exceeds the bound. `too_large` is needed
            // because `Stopped` alone does not say why the reading ended.
            if (body.size() + bytes.size() > limits_.max_models_bytes) {
                too_large = true;
                return SinkAction::Stop;
            }
            body.append(bytes);
            return SinkAction::Continue;
        },
        nullptr);

    const auto failed = [&](ProviderError error) -> std::expected<std::string, ProviderError> {
        if (auto* text = std::get_if<ProviderError::Unreachable>(&error.value)) {
            text->text = redact(std::move(text->text));
        } else if (auto* bad = std::get_if<ProviderError::BadResponse>(&error.value)) {
            bad->text = redact(std::move(bad->text));
        }
        log::warn(log_target, "connection test failed", {log::field("error", error.display())});
        return std::unexpected(std::move(error));
    };

    if (transfer.end != TransferEnd::Complete && transfer.end != TransferEnd::Stopped && !transfer.response_started) {
        return failed(ProviderError{ProviderError::Unreachable{
            fmt::format("{}: {}", url_for_display(url), connection_failure(transfer, limits_))}});
    }
    // Looked at before the way the transfer ended, so an error response that was cut short still
    // reports its status.
    if (transfer.status >= 400) {
        const auto status = static_cast<std::uint16_t>(transfer.status > 65535 ? 65535 : transfer.status);
        return failed(ProviderError{
            ProviderError::Http{status, cut_error_body(redact(error_body.text()), models_error_body_bytes)}});
    }
    // Has to precede the next check, where a `Stopped` transfer would yield a message without a
    // reason.
    if (too_large) {
        return failed(ProviderError{ProviderError::Unreachable{
            fmt::format("reading /models: the body is larger than {} bytes", limits_.max_models_bytes)}});
    }
    if (transfer.end != TransferEnd::Complete) {
        return failed(ProviderError{
            ProviderError::Unreachable{fmt::format("reading /models: {}", listing_failure(transfer, limits_))}});
    }
    if (!support::is_valid_utf8(body)) {
        return failed(ProviderError{ProviderError::Unreachable{"reading /models: the body is not valid UTF-8"}});
    }
    const auto listing = parse_json(body, limits_.max_json_depth);
    if (!listing) {
        return failed(
            ProviderError{ProviderError::BadResponse{fmt::format("bad /models response: {}", listing.error())}});
    }
    // Stays 0 when the root is not an object or "data" is not an array. The test passes even so,
    // since any JSON the parser accepts counts as an answer; a "data" array of two entries gives
    // 2.
    std::size_t count = 0;
    if (listing->is_object()) {
        const auto data = listing->find("data");
        if (data != listing->end() && data->is_array()) {
            count = data->size();
        }
    }
    log::info(log_target, "connection test passed", {log::field("models", count)});
    // With nothing counted the message leaves the number out, because 0 may also mean that the
    // list had another form.
    if (count == 0) {
        return std::string("Connected.");
    }
    if (count == 1) {
        return std::string("Connected \u00b7 1 model available.");
    }
    return fmt::format("Connected \u00b7 {} models available.", count);
}

}  // namespace morvane::ai::providers::openai_compat
