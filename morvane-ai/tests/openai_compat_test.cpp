// The OpenAI-compatible provider against a real HTTP server on the loopback
// interface: the request bytes it sends, and how it reads every kind of
// streamed answer, error response and failure.

#include "morvane/ai/providers/openai_compat.hpp"

#include "loopback_server.hpp"

#include "morvane/support/utf8.hpp"

#include <sys/resource.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace morvane::ai::providers::openai_compat {
namespace {

using nlohmann::json;
using provider::ChatReply;
using provider::ChatRequest;
using provider::FinishReason;
using provider::Message;
using provider::ProviderError;
using provider::ToolCall;
using testing::Exchange;
using ::testing::HasSubstr;
using testing::LoopbackServer;
using ::testing::Not;
using testing::Piece;
using testing::sse_head;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAreArray;

using Clock = std::chrono::steady_clock;

class ProviderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A proxy from the environment must not intercept loopback requests.
        ::setenv("NO_PROXY", "127.0.0.1", 1);
        ::setenv("no_proxy", "127.0.0.1", 1);
    }
};

struct ChatRun {
    std::expected<ChatReply, ProviderError> result;
    std::vector<std::string> deltas;
};

ChatRun run_chat(OpenAiCompatProvider& provider, const ChatRequest& request, std::atomic<bool>& cancel) {
    ChatRun run{std::unexpected(ProviderError{ProviderError::Cancelled{}}), {}};
    run.result = provider.chat(request, cancel, [&](std::string_view fragment) { run.deltas.emplace_back(fragment); });
    return run;
}

ChatRequest simple_request() { return ChatRequest{{Message{Message::User{"hi"}}}, {}}; }

// Event-stream lines of the usual shapes.
std::string data(const json& chunk) { return "data: " + chunk.dump() + "\n\n"; }
std::string content(const std::string& text) {
    return data(json{{"choices", json::array({json{{"delta", json{{"content", text}}}, {"index", 0}}})}});
}
std::string finish(const json& reason) {
    return data(json{{"choices", json::array({json{{"delta", json::object()}, {"finish_reason", reason}}})}});
}
std::string tool_fragment(const json& fields) {
    return data(json{{"choices", json::array({json{{"delta", json{{"tool_calls", json::array({fields})}}}}})}});
}
std::string tool_args(int index, const std::string& arguments) {
    return tool_fragment(json{{"index", index}, {"function", json{{"arguments", arguments}}}});
}
const std::string done = "data: [DONE]\n\n";

ToolCall call(std::string id, std::string name, json arguments) {
    return ToolCall{std::move(id), std::move(name), std::move(arguments)};
}

// ---------------------------------------------------------------------------
// Streamed answers

struct StreamCase {
    std::string name;
    // The whole response, head included, as the pieces the server writes.
    std::vector<Piece> pieces;
    // The expected reply, or else the expected error text.
    std::optional<ChatReply> reply;
    std::vector<std::string> deltas;
    std::string error_prefix;
    std::string error_suffix;
    ProviderLimits limits;
};

std::vector<Piece> sse(std::vector<std::string> bodies, int delay_ms = 0) {
    std::vector<Piece> pieces{{sse_head(), 0}};
    for (std::string& body : bodies) {
        pieces.push_back(Piece{std::move(body), delay_ms});
    }
    return pieces;
}

ChatReply reply_of(std::string text, std::vector<ToolCall> calls, FinishReason reason) {
    return ChatReply{std::move(text), std::move(calls), reason};
}

std::vector<StreamCase> stream_cases() {
    std::vector<StreamCase> cases;
    const auto add_reply = [&](std::string name, std::vector<Piece> pieces, ChatReply reply,
                               std::vector<std::string> deltas = {}) {
        StreamCase c;
        c.name = std::move(name);
        c.pieces = std::move(pieces);
        c.reply = std::move(reply);
        c.deltas = std::move(deltas);
        cases.push_back(std::move(c));
    };
    const auto add_error = [&](std::string name, std::vector<Piece> pieces, std::string prefix, std::string suffix = "",
                               ProviderLimits limits = {}) {
        StreamCase c;
        c.name = std::move(name);
        c.pieces = std::move(pieces);
        c.error_prefix = std::move(prefix);
        c.error_suffix = std::move(suffix);
        c.limits = limits;
        cases.push_back(std::move(c));
    };

    add_reply("content_in_order", sse({content("Hel"), content("lo"), content(""), finish("stop"), done}),
              reply_of("Hello", {}, FinishReason::Stop), {"Hel", "lo"});

    {
        // "é" is split between two writes, and so is the line itself.
        const std::string line = content("caf\xC3\xA9!");
        const std::size_t split = line.find("\xA9");
        add_reply("utf8_split_across_writes",
                  sse({line.substr(0, split), line.substr(split), finish("stop"), done}, 40),
                  reply_of("caf\xC3\xA9!", {}, FinishReason::Stop), {"caf\xC3\xA9!"});
    }
    {
        std::string crlf = content("a") + finish("stop") + done;
        std::string converted;
        for (const char c : crlf) {
            if (c == '\n') {
                converted += '\r';
            }
            converted += c;
        }
        add_reply("crlf_line_endings", sse({converted}), reply_of("a", {}, FinishReason::Stop), {"a"});
    }
    add_reply("comments_and_other_fields_skipped",
              sse({": keep-alive\n", "event: message\nid: 7\nretry: 100\n", "Data: {not a data line\n",
                   " data: {not a data line either\n", content("x"), "\n\n", finish("stop"), done}),
              reply_of("x", {}, FinishReason::Stop), {"x"});
    add_reply("done_with_spaces_ends_the_stream",
              sse({content("a"), "data:   [DONE]   \n", "data: {not read\n", content("never")}),
              reply_of("a", {}, FinishReason::Other), {"a"});
    add_reply("done_right_after_the_colon_without_line_feed", sse({content("a"), "data:[DONE]"}),
              reply_of("a", {}, FinishReason::Other), {"a"});
    add_reply("unicode_white_space_around_the_payload",
              sse({"data:\xC2\xA0" + json{{"choices", json::array({json{{"delta", json{{"content", "u"}}}}})}}.dump() +
                       "\xE3\x80\x80\n",
                   finish("stop")}),
              reply_of("u", {}, FinishReason::Stop), {"u"});
    add_reply("only_the_first_choice_is_read",
              sse({data(json{{"choices", json::array({json{{"delta", json{{"content", "first"}}}},
                                                      json{{"delta", json{{"content", "second"}}}}})}}),
                   finish("stop")}),
              reply_of("first", {}, FinishReason::Stop), {"first"});
    add_reply("chunks_without_a_usable_choice_change_nothing",
              sse({data(json{{"choices", json::array()}, {"usage", json{{"total_tokens", 9}}}}),
                   data(json{{"object", "chat.completion.chunk"}}), data(json::array({1, 2})),
                   data(json{{"choices", "none"}}), content("ok"), finish("stop"), done}),
              reply_of("ok", {}, FinishReason::Stop), {"ok"});
    add_reply("finish_reason_last_string_wins_null_keeps_it",
              sse({content("a"), finish("length"), finish(nullptr), done}), reply_of("a", {}, FinishReason::Length),
              {"a"});
    add_reply("unknown_finish_reason_without_calls_is_other", sse({content("a"), finish("content_filter"), done}),
              reply_of("a", {}, FinishReason::Other), {"a"});
    add_reply("close_without_done_after_a_finish_reason", sse({content("a"), finish("stop")}),
              reply_of("a", {}, FinishReason::Stop), {"a"});
    add_reply("done_alone_is_an_empty_answer", sse({done}), reply_of("", {}, FinishReason::Other));

    // Tool calls.
    add_reply("tool_arguments_split_mid_token",
              sse({tool_fragment(json{{"index", 0},
                                      {"id", "call_1"},
                                      {"type", "function"},
                                      {"function", json{{"name", "add_track"}, {"arguments", ""}}}}),
                   tool_args(0, "{\"ki"), tool_args(0, "nd\": \"vid"), tool_args(0, "eo\", \"na"),
                   tool_args(0, "me\":\"B\xC3\xA9"), tool_args(0, "\"}"), finish("tool_calls"), done},
                  10),
              reply_of("", {call("call_1", "add_track", json{{"kind", "video"}, {"name", "B\xC3\xA9"}})},
                       FinishReason::ToolCalls));
    add_reply("calls_addressed_by_index_with_a_gap",
              sse({content("Working."),
                   tool_fragment(json{{"index", 2}, {"id", "c2"}, {"function", json{{"name", "split_clip"}}}}),
                   tool_fragment(json{{"index", 0}, {"id", "c0"}, {"function", json{{"name", "add_marker"}}}}),
                   tool_args(2, "{\"clip_id\":3}"), tool_args(0, "{\"t\":1.5}"), done}),
              reply_of("Working.",
                       {call("c0", "add_marker", json{{"t", 1.5}}), call("", "", json::object()),
                        call("c2", "split_clip", json{{"clip_id", 3}})},
                       FinishReason::ToolCalls),
              {"Working."});
    add_reply(
        "only_index_one_gives_an_empty_first_call",
        sse({tool_fragment(json{{"index", 1}, {"id", "c1"}, {"function", json{{"name", "undo"}}}}),
             finish("tool_calls")}),
        reply_of("", {call("", "", json::object()), call("c1", "undo", json::object())}, FinishReason::ToolCalls));
    add_reply("blank_arguments_become_an_empty_object",
              sse({tool_fragment(json{{"index", 0}, {"function", json{{"name", "a"}}}}),
                   tool_fragment(json{{"index", 1}, {"function", json{{"name", "b"}, {"arguments", "   "}}}}),
                   tool_fragment(json{{"index", 2}, {"function", json{{"name", "c"}, {"arguments", " [1] "}}}}),
                   finish("stop"), done}),
              reply_of("", {call("", "a", json::object()), call("", "b", json::object()), call("", "c", json{1})},
                       FinishReason::Stop));
    add_reply("unknown_finish_reason_with_calls_is_tool_calls",
              sse({tool_fragment(json{{"index", 0}, {"function", json{{"name", "a"}, {"arguments", "{}"}}}}),
                   finish("function_call"), done}),
              reply_of("", {call("", "a", json::object())}, FinishReason::ToolCalls));
    add_reply(
        "repeated_id_and_name_are_concatenated",
        sse({tool_fragment(json{{"index", 0}, {"id", "x"}, {"function", json{{"name", "n"}, {"arguments", "{"}}}}),
             tool_fragment(json{{"index", 0}, {"id", "x"}, {"function", json{{"name", "n"}, {"arguments", "}"}}}}),
             done}),
        reply_of("", {call("xx", "nn", json::object())}, FinishReason::ToolCalls));
    add_reply("index_that_is_no_non_negative_integer_counts_as_zero",
              sse({tool_fragment(json{{"index", -1}, {"function", json{{"arguments", "{\"a\":"}}}}),
                   tool_fragment(json{{"index", 1.5}, {"function", json{{"arguments", "1"}}}}),
                   tool_fragment(json{{"index", "1"}, {"function", json{{"arguments", ",\"b\":"}}}}),
                   tool_fragment(json{{"index", 1.0}, {"function", json{{"arguments", "2"}}}}),
                   tool_fragment(json{{"function", json{{"arguments", "}"}, {"name", 7}}}}), done}),
              reply_of("", {call("", "", json{{"a", 1}, {"b", 2}})}, FinishReason::ToolCalls));

    // Failures.
    add_error("unparseable_arguments",
              sse({tool_fragment(json{{"index", 0}, {"function", json{{"name", "add_track"}, {"arguments", "{"}}}}),
                   finish("tool_calls"), done}),
              "unexpected response from the AI provider: tool call 'add_track' has unparseable arguments: ", ": {");
    add_error("non_utf8_data_line", sse({content("a"), "data: {\"x\":\"\xFF\"}\n", done}),
              "could not reach the AI provider: stream read failed: a line is not valid UTF-8");
    add_error("non_utf8_comment_line", sse({": \xC3\x28\n", content("a"), done}),
              "could not reach the AI provider: stream read failed: a line is not valid UTF-8");
    add_error("empty_data_payload", sse({"data:\n", done}),
              "unexpected response from the AI provider: bad SSE chunk: ", ": ");
    add_error("data_payload_not_json", sse({"data: {\"choices\": [\n", done}),
              "unexpected response from the AI provider: bad SSE chunk: ", ": {\"choices\": [");
    add_error("deeply_nested_chunk", sse({"data: " + std::string(300, '[') + std::string(300, ']') + "\n"}),
              "unexpected response from the AI provider: bad SSE chunk: JSON nested deeper than 256 levels: [[[");
    add_error("close_without_done_or_finish_reason", sse({content("Hel")}),
              "unexpected response from the AI provider: the stream ended before the reply was complete");
    add_error("tool_call_index_above_the_limit", sse({tool_args(256, "{}"), done}),
              "unexpected response from the AI provider: tool-call index 256 is above the limit of 255");
    add_error("non_streaming_json_answer",
              {{testing::http_response(
                    200, "OK", "application/json",
                    R"({"choices":[{"message":{"role":"assistant","content":"hi"},"finish_reason":"stop"}]})"),
                0}},
              "unexpected response from the AI provider: the response (HTTP 200) holds no event stream");
    add_error("html_page",
              {{testing::http_response(200, "OK", "text/html", "<html>\n<body>Log in</body>\n</html>\n"), 0}},
              "unexpected response from the AI provider: the response (HTTP 200) holds no event stream");
    add_error("empty_body", {{testing::http_response(200, "OK", "text/event-stream", ""), 0}},
              "unexpected response from the AI provider: the response (HTTP 200) holds no event stream");
    add_error("comments_only", sse({": ping\n\n", ": ping\n\n"}),
              "unexpected response from the AI provider: the response (HTTP 200) holds no event stream");
    add_error("connection_cut_inside_a_chunked_body",
              {{"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n", 0},
               {"40\r\ndata: {\"choices\":[", 0}},
              "could not reach the AI provider: stream read failed: ");
    {
        ProviderLimits limits;
        limits.max_line_bytes = 64;
        add_error("line_longer_than_the_limit", sse({": " + std::string(40, 'p'), std::string(40, 'p') + "\n"}, 20),
                  "could not reach the AI provider: stream read failed: a line is longer than 64 bytes", "", limits);
    }
    {
        ProviderLimits limits;
        limits.max_reply_bytes = 1000;
        std::vector<std::string> pings(40, ": ping ping ping ping ping\n");
        add_error("reply_larger_than_the_limit", sse(pings),
                  "unexpected response from the AI provider: the streamed reply exceeds 1000 bytes", "", limits);
    }
    return cases;
}

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class StreamTest : public ProviderTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamTest, ReadsTheStream) {
    const StreamCase& c = GetParam();
    LoopbackServer server({Exchange{c.pieces, false}});
    OpenAiCompatProvider provider(server.url("/v1"), "m", std::nullopt, c.limits);
    std::atomic<bool> cancel{false};
    const ChatRun run = run_chat(provider, simple_request(), cancel);
    if (c.reply) {
        ASSERT_TRUE(run.result.has_value()) << run.result.error().display();
        EXPECT_EQ(run.result->content, c.reply->content);
        EXPECT_EQ(run.result->tool_calls, c.reply->tool_calls);
        EXPECT_EQ(run.result->finish, c.reply->finish);
        EXPECT_EQ(run.deltas, c.deltas);
    } else {
        ASSERT_FALSE(run.result.has_value());
        const std::string text = run.result.error().display();
        EXPECT_THAT(text, StartsWith(c.error_prefix));
        if (c.error_suffix.empty()) {
            if (c.error_prefix.back() != ' ' && c.error_prefix.back() != '[') {
                EXPECT_EQ(text, c.error_prefix);
            }
        } else {
            EXPECT_TRUE(text.ends_with(c.error_suffix)) << text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamTest, ::testing::ValuesIn(stream_cases()),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The request on the wire

TEST_F(ProviderTest, ChatRequestBytesWithKeyAndTrailingSlashes) {
    LoopbackServer server({Exchange{sse({content("ok"), finish("stop"), done}), false}});
    OpenAiCompatProvider provider(server.url("/v1///"), "gpt-test", "sk-test-key-123");
    EXPECT_EQ(provider.base_url(), server.url("/v1"));

    json schema{{"type", "object"},
                {"properties", json{{"name", json{{"type", "string"}}}, {"kind", json{{"enum", {"video", "audio"}}}}}},
                {"required", {"kind"}}};
    ChatRequest request;
    request.messages = {
        Message{Message::System{"Rules \"quoted\"\n"}},
        Message{Message::User{"Schneide den Clip \xE2\x80\x93 bitte \xF0\x9F\x8E\xAC"}},
        Message{Message::Assistant{"", {call("call_1", "add_track", json::parse(R"({"name":"B","kind":"video"})"))}}},
        Message{Message::Tool{"call_1", "ok: added track 2"}},
        Message{Message::Assistant{"Done.", {}}},
    };
    request.tools = {wire::ToolSpec{"add_track", "Adds a track.", schema}};

    std::atomic<bool> cancel{false};
    const ChatRun run = run_chat(provider, request, cancel);
    ASSERT_TRUE(run.result.has_value()) << run.result.error().display();

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string expected_body =
        R"({"messages":[{"content":"Rules \"quoted\"\n","role":"system"},)"
        "{\"content\":\"Schneide den Clip \xE2\x80\x93 bitte \xF0\x9F\x8E\xAC\",\"role\":\"user\"},"
        R"({"content":"","role":"assistant","tool_calls":[{"function":{"arguments":"{\"kind\":\"video\",\"name\":\"B\"}","name":"add_track"},"id":"call_1","type":"function"}]},)"
        R"({"content":"ok: added track 2","role":"tool","tool_call_id":"call_1"},)"
        R"({"content":"Done.","role":"assistant"}],)"
        R"("model":"gpt-test","stream":true,)"
        R"("tools":[{"function":{"description":"Adds a track.","name":"add_track","parameters":{"properties":{"kind":{"enum":["video","audio"]},"name":{"type":"string"}},"required":["kind"],"type":"object"}},"type":"function"}]})";
    EXPECT_EQ(requests[0].body, expected_body);
    EXPECT_EQ(requests[0].request_line(), "POST /v1/chat/completions HTTP/1.1");
    EXPECT_THAT(requests[0].header_lines(),
                UnorderedElementsAreArray({"Host: 127.0.0.1:" + std::to_string(server.port()),
                                           std::string("Accept: */*"), std::string("Content-Type: application/json"),
                                           std::string("Authorization: Bearer sk-test-key-123"),
                                           "Content-Length: " + std::to_string(expected_body.size())}));
}

TEST_F(ProviderTest, ChatRequestWithoutKeyOrToolsHasNoAuthorizationAndNoToolsMember) {
    LoopbackServer server({Exchange{sse({content("ok"), finish("stop"), done}), false}});
    OpenAiCompatProvider provider(server.url("/"), "local-model", std::nullopt);
    std::atomic<bool> cancel{false};
    ASSERT_TRUE(run_chat(provider, simple_request(), cancel).result.has_value());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].request_line(), "POST /chat/completions HTTP/1.1");
    const std::string body = R"({"messages":[{"content":"hi","role":"user"}],"model":"local-model","stream":true})";
    EXPECT_EQ(requests[0].body, body);
    EXPECT_THAT(requests[0].header_lines(),
                UnorderedElementsAreArray({"Host: 127.0.0.1:" + std::to_string(server.port()),
                                           std::string("Accept: */*"), std::string("Content-Type: application/json"),
                                           "Content-Length: " + std::to_string(body.size())}));
}

TEST_F(ProviderTest, EmptyKeyIsStillSentAsBearer) {
    LoopbackServer server({Exchange{sse({finish("stop")}), false}});
    OpenAiCompatProvider provider(server.url(), "m", std::string());
    std::atomic<bool> cancel{false};
    ASSERT_TRUE(run_chat(provider, simple_request(), cancel).result.has_value());
    const auto lines = server.requests().at(0).header_lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("Authorization: Bearer"); }),
              1);
}

TEST_F(ProviderTest, BaseUrlLosesOnlyTrailingSlashes) {
    EXPECT_EQ(OpenAiCompatProvider("http://h/v1/ ", "m", std::nullopt).base_url(), "http://h/v1/ ");
    EXPECT_EQ(OpenAiCompatProvider("http://h/v1///", "m", std::nullopt).base_url(), "http://h/v1");
    EXPECT_EQ(OpenAiCompatProvider("///", "m", std::nullopt).base_url(), "");
    EXPECT_EQ(OpenAiCompatProvider("http://h", " m ", std::nullopt).model(), " m ");
}

TEST_F(ProviderTest, LargeBodyIsSentWithoutWaitingForContinue) {
    LoopbackServer server({Exchange{sse({finish("stop")}), false}});
    OpenAiCompatProvider provider(server.url(), "m", std::nullopt);
    ChatRequest request{{Message{Message::User{std::string(300'000, 'x')}}}, {}};
    std::atomic<bool> cancel{false};
    ASSERT_TRUE(run_chat(provider, request, cancel).result.has_value());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_GT(requests[0].body.size(), 300'000u);
    for (const std::string& line : requests[0].header_lines()) {
        EXPECT_THAT(line, Not(StartsWith("Expect")));
    }
}

TEST_F(ProviderTest, OneProviderServesSeveralRequests) {
    // The handle is reused: the GET must not inherit the POST's body or
    // headers.
    LoopbackServer server(
        {Exchange{sse({content("one"), finish("stop")}), false},
         Exchange{{{testing::http_response(200, "OK", "application/json", R"({"data":[]})"), 0}}, false},
         Exchange{sse({content("two"), finish("stop")}), false}});
    OpenAiCompatProvider provider(server.url(), "m", "sk-test-key-123");
    std::atomic<bool> cancel{false};
    EXPECT_EQ(run_chat(provider, simple_request(), cancel).result->content, "one");
    EXPECT_EQ(provider.test_connection(), "Connected.");
    EXPECT_EQ(run_chat(provider, simple_request(), cancel).result->content, "two");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].request_line(), "GET /models HTTP/1.1");
    EXPECT_EQ(requests[1].body, "");
    EXPECT_THAT(
        requests[1].header_lines(),
        UnorderedElementsAreArray({"Host: 127.0.0.1:" + std::to_string(server.port()), std::string("Accept: */*"),
                                   std::string("Authorization: Bearer sk-test-key-123")}));
    EXPECT_EQ(requests[2].request_line(), "POST /chat/completions HTTP/1.1");
}

// ---------------------------------------------------------------------------
// Error responses

struct HttpErrorCase {
    std::string name;
    int status;
    std::string body;
    std::string shown;
};

std::vector<HttpErrorCase> http_error_cases() {
    const std::string a499(499, 'a');
    const std::string a498(498, 'a');
    return {
        // Byte 500 falls inside "é" (bytes 499 and 500).
        {"unauthorized_cut_inside_two_byte_character", 401, a499 + "\xC3\xA9" + std::string(499, 'z'), a499 + "\u2026"},
        // Byte 500 falls inside "€" (bytes 498 to 500).
        {"server_error_cut_inside_three_byte_character", 500, a498 + "\xE2\x82\xAC" + std::string(500, 'z'),
         a498 + "\u2026"},
        {"body_of_exactly_the_limit_stays", 500, std::string(500, 'q'), std::string(500, 'q')},
        {"empty_body", 404, "", ""},
        {"body_is_not_trimmed", 429, "  slow down \n", "  slow down \n"},
        {"unreadable_body", 400, "bad \xFF\xFE", "<unreadable error body>"},
        {"key_echoed_by_the_server_is_hidden", 401, "Incorrect API key provided: sk-test-key-123.",
         "Incorrect API key provided: [redacted]."},
        {"body_beyond_the_read_bound", 502, std::string(100'000, 'x'), std::string(500, 'x') + "\u2026"},
        {"one_line_of_a_mebibyte", 500, std::string(1 << 20, 'x'), std::string(500, 'x') + "\u2026"},
    };
}

void PrintTo(const HttpErrorCase& c, std::ostream* out) { *out << c.name; }

class HttpErrorTest : public ProviderTest, public ::testing::WithParamInterface<HttpErrorCase> {};

TEST_P(HttpErrorTest, ChatReportsStatusAndCutBody) {
    const HttpErrorCase& c = GetParam();
    LoopbackServer server({Exchange{{{testing::http_response(c.status, "Error", "text/plain", c.body), 0}}, false}});
    OpenAiCompatProvider provider(server.url("/v1"), "m", "sk-test-key-123");
    std::atomic<bool> cancel{false};
    const ChatRun run = run_chat(provider, simple_request(), cancel);
    ASSERT_FALSE(run.result.has_value());
    const ProviderError expected{ProviderError::Http{static_cast<std::uint16_t>(c.status), c.shown}};
    EXPECT_EQ(run.result.error(), expected);
    EXPECT_EQ(run.result.error().display(),
              "the AI provider returned HTTP " + std::to_string(c.status) + ": " + c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpErrorTest, ::testing::ValuesIn(http_error_cases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(ProviderTest, RedirectIsNotFollowed) {
    // The bearer token must not travel to another address.
    LoopbackServer elsewhere({Exchange{sse({content("leak"), finish("stop")}), false}}, std::chrono::seconds(2));
    LoopbackServer server(
        {Exchange{{{"HTTP/1.1 307 Temporary Redirect\r\nLocation: " + elsewhere.url("/v1/chat/completions") +
                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                    0}},
                  false}});
    OpenAiCompatProvider provider(server.url("/v1"), "m", "sk-test-key-123");
    std::atomic<bool> cancel{false};
    const ChatRun run = run_chat(provider, simple_request(), cancel);
    ASSERT_FALSE(run.result.has_value());
    EXPECT_EQ(run.result.error().display(),
              "unexpected response from the AI provider: the response (HTTP 307) holds no event stream");
    EXPECT_TRUE(elsewhere.requests().empty());
}

// ---------------------------------------------------------------------------
// Transport failures, time-outs and cancelling

TEST_F(ProviderTest, ClosedPortIsUnreachableWithTheUrl) {
    const std::uint16_t port = testing::closed_port();
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/v1";
    OpenAiCompatProvider provider(base, "m", "sk-test-key-123");
    std::atomic<bool> cancel{false};
    const ChatRun run = run_chat(provider, simple_request(), cancel);
    ASSERT_FALSE(run.result.has_value());
    ASSERT_TRUE(run.result.error().is<ProviderError::Unreachable>());
    EXPECT_THAT(run.result.error().display(),
                StartsWith("could not reach the AI provider: " + base + "/chat/completions: "));
    EXPECT_THAT(run.result.error().display(), Not(HasSubstr("sk-test-key-123")));

    const auto listing = provider.test_connection();
    ASSERT_FALSE(listing.has_value());
    EXPECT_THAT(listing.error().display(), StartsWith("could not reach the AI provider: " + base + "/models: "));
}

TEST_F(ProviderTest, CredentialsAndQueryOfTheBaseUrlStayOutOfErrors) {
    const std::uint16_t port = testing::closed_port();
    OpenAiCompatProvider provider("http://user:hunter2@127.0.0.1:" + std::to_string(port) + "/v1?token=abc", "m",
                                  std::nullopt);
    std::atomic<bool> cancel{false};
    const std::string text = run_chat(provider, simple_request(), cancel).result.error().display();
    EXPECT_THAT(text,
                StartsWith("could not reach the AI provider: http://127.0.0.1:" + std::to_string(port) + "/v1: "));
    EXPECT_THAT(text, Not(HasSubstr("hunter2")));
    EXPECT_THAT(text, Not(HasSubstr("token")));
}

TEST_F(ProviderTest, ConnectTimeOutWhenTheBacklogIsFull) {
    testing::FullBacklogListener listener;
    if (!listener.full()) {
        GTEST_SKIP() << "could not fill the accept queue of a loopback socket here";
    }
    ProviderLimits limits;
    limits.connect_timeout_ms = 300;
    const std::string base = "http://127.0.0.1:" + std::to_string(listener.port());
    OpenAiCompatProvider provider(base, "m", std::nullopt, limits);
    std::atomic<bool> cancel{false};
    const auto start = Clock::now();
    const ChatRun run = run_chat(provider, simple_request(), cancel);
    ASSERT_FALSE(run.result.has_value());
    EXPECT_THAT(run.result.error().display(),
                StartsWith("could not reach the AI provider: " + base + "/chat/completions: "));
    EXPECT_THAT(run.result.error().display(), ::testing::ContainsRegex("[Tt]ime(d)? ?out"));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST_F(ProviderTest, CancelWhileTheServerHoldsTheNextLine) {
    LoopbackServer server({Exchange{sse({content("first")}), true}});
    OpenAiCompatProvider provider(server.url(), "m", std::nullopt);
    std::atomic<bool> cancel{false};
    std::vector<std::string> deltas;
    const auto start = Clock::now();
    const auto result = provider.chat(simple_request(), cancel, [&](std::string_view fragment) {
        deltas.emplace_back(fragment);
        cancel = true;  // as the user interface would, from its own thread
    });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ProviderError{ProviderError::Cancelled{}});
    EXPECT_EQ(result.error().display(), "cancelled");
    EXPECT_EQ(deltas, std::vector<std::string>{"first"});
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST_F(ProviderTest, CancelFromAnotherThreadBeforeTheServerAnswers) {
    LoopbackServer server({Exchange{{}, true}});
    OpenAiCompatProvider provider(server.url(), "m", std::nullopt);
    std::atomic<bool> cancel{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        cancel = true;
    });
    const ChatRun run = run_chat(provider, simple_request(), cancel);
    stopper.join();
    ASSERT_FALSE(run.result.has_value());
    EXPECT_TRUE(run.result.error().is<ProviderError::Cancelled>());
}

TEST_F(ProviderTest, LineArrivingAfterCancelIsDiscarded) {
    LoopbackServer server({Exchange{sse({content("late"), finish("stop"), done}), false}});
    OpenAiCompatProvider provider(server.url(), "m", std::nullopt);
    std::atomic<bool> cancel{true};
    const ChatRun run = run_chat(provider, simple_request(), cancel);
    ASSERT_FALSE(run.result.has_value());
    EXPECT_TRUE(run.result.error().is<ProviderError::Cancelled>());
    EXPECT_TRUE(run.deltas.empty());
}

// A server that answers too slowly, in every way it can: each case ends by
// the idle time-out (no complete event for that long) or by the request's
// overall deadline, well before the server would have finished.
struct TimeOutCase {
    std::string name;
    Exchange exchange;
    std::int64_t idle_timeout_ms;
    std::int64_t request_timeout_ms;
    // The error's display text; "{url}" stands for the request URL.
    std::string text;
    std::vector<std::string> deltas;
    // At most this many deltas when `deltas` is empty.
    std::size_t max_deltas = 0;
};

// One byte every `delay_ms`, for as long as the test server lives.
std::vector<Piece> drip(const std::string& head, const std::string& bytes, int delay_ms) {
    std::vector<Piece> pieces{{head, 0}};
    for (const char c : bytes) {
        pieces.push_back(Piece{std::string(1, c), delay_ms});
    }
    return pieces;
}

std::vector<TimeOutCase> time_out_cases() {
    std::vector<std::string> steady(100, content("x"));
    return {
        {"silent_after_connect", Exchange{{}, true}, 300, 60'000,
         "could not reach the AI provider: {url}: no response for 300 ms"},
        {"silent_after_connect_until_the_deadline", Exchange{{}, true}, 60'000, 400,
         "could not reach the AI provider: {url}: no response for 400 ms"},
        {"silent_after_headers", Exchange{sse({}), true}, 300, 60'000,
         "could not reach the AI provider: stream read failed: no complete event for 300 ms"},
        {"silent_after_a_first_event",
         Exchange{sse({content("partial")}), true},
         300,
         60'000,
         "could not reach the AI provider: stream read failed: no complete event for 300 ms",
         {"partial"}},
        // A byte every 20 ms never completes an event within 300 ms; counted
        // in bytes it would hold the request for the whole drip.
        {"drip_of_one_event", Exchange{drip(sse_head(), content(std::string(400, 'd')), 20), true}, 300, 60'000,
         "could not reach the AI provider: stream read failed: no complete event for 300 ms"},
        {"drip_of_comments", Exchange{drip(sse_head(), ": " + std::string(400, '.') + "\n", 20), true}, 300, 60'000,
         "could not reach the AI provider: stream read failed: no complete event for 300 ms"},
        // Complete events every 100 ms for 10 s: only the deadline ends it.
        {"steady_events_past_the_deadline",
         Exchange{sse(steady, 100), true},
         300,
         1'000,
         "could not reach the AI provider: stream read failed: the response took longer than 1 s",
         {},
         11},
    };
}

void PrintTo(const TimeOutCase& c, std::ostream* out) { *out << c.name; }

class TimeOutTest : public ProviderTest, public ::testing::WithParamInterface<TimeOutCase> {};

TEST_P(TimeOutTest, EndsInBoundedTime) {
    const TimeOutCase& c = GetParam();
    LoopbackServer server({c.exchange}, std::chrono::seconds(15));
    ProviderLimits limits;
    limits.idle_timeout_ms = c.idle_timeout_ms;
    limits.request_timeout_ms = c.request_timeout_ms;
    OpenAiCompatProvider provider(server.url("/v1"), "m", std::nullopt, limits);
    std::atomic<bool> cancel{false};
    const auto start = Clock::now();
    const ChatRun run = run_chat(provider, simple_request(), cancel);
    const auto elapsed = Clock::now() - start;
    ASSERT_FALSE(run.result.has_value());
    std::string text = c.text;
    if (const std::size_t at = text.find("{url}"); at != std::string::npos) {
        text.replace(at, 5, server.url("/v1") + "/chat/completions");
    }
    EXPECT_EQ(run.result.error().display(), text);
    if (c.max_deltas == 0) {
        EXPECT_EQ(run.deltas, c.deltas);
    } else {
        EXPECT_LE(run.deltas.size(), c.max_deltas);
    }
    const auto limit = std::chrono::milliseconds(std::min(c.idle_timeout_ms, c.request_timeout_ms));
    EXPECT_GE(elapsed, limit);
    EXPECT_LT(elapsed, limit + std::chrono::milliseconds(1'500));
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeOutTest, ::testing::ValuesIn(time_out_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(ProviderDefaults, TimeOutsAUserWouldWaitFor) {
    // Long enough for a local model to read a long prompt, short enough that
    // a dead server does not hold the agent for many minutes.
    const ProviderLimits limits;
    EXPECT_EQ(limits.idle_timeout_ms, 120'000);
    EXPECT_EQ(limits.request_timeout_ms, 600'000);
    EXPECT_LT(limits.connect_timeout_ms, limits.idle_timeout_ms);
    EXPECT_LT(limits.idle_timeout_ms, limits.request_timeout_ms);
}

TEST_F(ProviderTest, ListingThatNeverArrivesEndsByTheIdleTimeOut) {
    // The listing is one unit: a body dripped byte by byte does not restart
    // the time-out.
    const std::string body = R"({"data":[)" + std::string(200, ' ') + "]}";
    LoopbackServer server({Exchange{drip("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                             std::to_string(body.size()) + "\r\n\r\n",
                                         body, 20),
                                    true}},
                          std::chrono::seconds(15));
    ProviderLimits limits;
    limits.idle_timeout_ms = 300;
    OpenAiCompatProvider provider(server.url(), "m", std::nullopt, limits);
    const auto start = Clock::now();
    const auto listing = provider.test_connection();
    ASSERT_FALSE(listing.has_value());
    EXPECT_EQ(listing.error().display(),
              "could not reach the AI provider: reading /models: the body did not arrive within 300 ms");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

// ---------------------------------------------------------------------------
// Server data in error texts and the size of what is read and sent

// Each error quotes at most a few hundred bytes of what the server sent, cut
// on a character boundary and marked with "…".
struct QuoteCase {
    std::string name;
    std::vector<Piece> pieces;
    std::string prefix;
};

std::vector<QuoteCase> quote_cases() {
    const std::string lead = "unexpected response from the AI provider: ";
    // Just under the one-line bound of 1 MiB.
    const std::string megabyte_line = "data: {\"choices\": \"" + std::string((1 << 20) - 40, 'a') + "\n";
    const std::string accents = "data: [" + [] {
        std::string e;
        for (int i = 0; i < 300'000; ++i) e += "\xC3\xA9";
        return e;
    }() + "\n";
    const auto arguments = [](const std::string& text) {
        return tool_fragment(json{{"index", 0}, {"function", json{{"name", "add_track"}, {"arguments", text}}}});
    };
    return {
        {"chunk_of_a_mebibyte", sse({megabyte_line}), lead + "bad SSE chunk: "},
        {"chunk_cut_between_two_byte_characters", sse({accents}), lead + "bad SSE chunk: "},
        {"unparseable_arguments_of_200_kib", sse({arguments("{\"a\": " + std::string(200'000, '1') + "x}"), done}),
         lead + "tool call 'add_track' has unparseable arguments: "},
        // The parser's own message quotes the whole unterminated string.
        {"unterminated_string_in_the_arguments", sse({arguments("{\"" + std::string(200'000, 'k')), done}),
         lead + "tool call 'add_track' has unparseable arguments: "},
        {"long_tool_name",
         sse({tool_fragment(json{{"index", 0},
                                 {"function", json{{"name", std::string(100'000, 'n')},
                                                   {"arguments", "{" + std::string(1'000, ' ') + "x"}}}}),
              done}),
         lead + "tool call '" + std::string(100, 'n') + "\u2026' has unparseable arguments: "},
    };
}

void PrintTo(const QuoteCase& c, std::ostream* out) { *out << c.name; }

class QuoteTest : public ProviderTest, public ::testing::WithParamInterface<QuoteCase> {};

TEST_P(QuoteTest, ErrorQuotesOnlyTheStartOfTheServerData) {
    const QuoteCase& c = GetParam();
    LoopbackServer server({Exchange{c.pieces, false}});
    OpenAiCompatProvider provider(server.url(), "m", std::nullopt);
    std::atomic<bool> cancel{false};
    const ChatRun run = run_chat(provider, simple_request(), cancel);
    ASSERT_FALSE(run.result.has_value());
    const std::string text = run.result.error().display();
    EXPECT_THAT(text, StartsWith(c.prefix));
    EXPECT_LE(text.size(), 1'200u) << text.substr(0, 2'000);
    EXPECT_TRUE(text.ends_with("\u2026")) << text;
    EXPECT_TRUE(support::is_valid_utf8(text));
}

INSTANTIATE_TEST_SUITE_P(Cases, QuoteTest, ::testing::ValuesIn(quote_cases()),
                         [](const auto& info) { return info.param.name; });

// The peak resident memory of this process so far.
std::size_t peak_rss_bytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

TEST_F(ProviderTest, ArgumentsBeyondTheirBoundEndTheReadEarly) {
    // 10 MiB of arguments for one call, streamed the way models stream them.
    std::vector<std::string> bodies{tool_fragment(
        json{{"index", 0}, {"id", "c"}, {"function", json{{"name", "add_marker"}, {"arguments", "{\"label\":\""}}}})};
    for (int i = 0; i < 160; ++i) {
        bodies.push_back(tool_args(0, std::string(64 << 10, 'z')));
    }
    bodies.push_back(tool_args(0, "\"}"));
    bodies.push_back(done);
    LoopbackServer server({Exchange{sse(std::move(bodies)), false}});
    OpenAiCompatProvider provider(server.url(), "m", std::nullopt);
    std::atomic<bool> cancel{false};
    const std::size_t rss_before = peak_rss_bytes();
    const auto start = Clock::now();
    const ChatRun run = run_chat(provider, simple_request(), cancel);
    ASSERT_FALSE(run.result.has_value());
    EXPECT_EQ(run.result.error().display(),
              "unexpected response from the AI provider: the arguments of tool call 'add_marker' exceed 262144 bytes");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    EXPECT_LT(peak_rss_bytes() - rss_before, std::size_t{32} << 20);
}

TEST_F(ProviderTest, RequestLargerThanTheBoundIsNotSent) {
    LoopbackServer server({Exchange{sse({finish("stop")}), false}}, std::chrono::seconds(2));
    ProviderLimits limits;
    limits.max_request_bytes = 1'000;
    OpenAiCompatProvider provider(server.url(), "m", std::nullopt, limits);
    std::atomic<bool> cancel{false};
    const ChatRequest fits{{Message{Message::User{std::string(900, 'x')}}}, {}};
    ASSERT_TRUE(run_chat(provider, fits, cancel).result.has_value());
    ASSERT_EQ(server.requests().size(), 1u);
    const std::size_t sent = server.requests()[0].body.size();
    EXPECT_LE(sent, 1'000u);

    const ChatRequest too_large{{Message{Message::User{std::string(1'000 - sent + 900 + 1, 'x')}}}, {}};
    const ChatRun run = run_chat(provider, too_large, cancel);
    ASSERT_FALSE(run.result.has_value());
    EXPECT_EQ(run.result.error(), (ProviderError{ProviderError::RequestTooLarge{1'001, 1'000}}));
    EXPECT_EQ(run.result.error().display(),
              "the request to the AI provider is too large: 1001 bytes, the limit is 1000");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ProviderTest, ExceptionFromTheDeltaSinkReachesTheCaller) {
    LoopbackServer server({Exchange{sse({content("a"), finish("stop")}), false}});
    OpenAiCompatProvider provider(server.url(), "m", std::nullopt);
    std::atomic<bool> cancel{false};
    EXPECT_THROW(
        provider.chat(simple_request(), cancel, [](std::string_view) { throw std::runtime_error("sink failed"); }),
        std::runtime_error);
}

// ---------------------------------------------------------------------------
// Connection test

struct ListingCase {
    std::string name;
    std::string response;
    std::string text;        // the success text, or
    std::string error_text;  // the error's display text (a prefix when it ends in ": ")
};

std::vector<ListingCase> listing_cases() {
    const auto ok = [](const std::string& body) { return testing::http_response(200, "OK", "application/json", body); };
    const std::string b199(199, 'b');
    return {
        {"empty_data", ok(R"({"data":[],"object":"list"})"), "Connected.", ""},
        {"no_data", ok(R"({"object":"list"})"), "Connected.", ""},
        {"one_model", ok(R"({"data":[{"id":"m1"}]})"), "Connected \u00b7 1 model available.", ""},
        {"three_models", ok(R"({"data":[{"id":"a"},{"id":"b"},{"id":"c"}]})"), "Connected \u00b7 3 models available.",
         ""},
        {"data_not_an_array", ok(R"({"data":{"id":"a"}})"), "Connected.", ""},
        {"array_body", ok(R"([1,2,3])"), "Connected.", ""},
        {"number_body", ok("42"), "Connected.", ""},
        {"not_json", ok("<html>hi</html>"), "", "unexpected response from the AI provider: bad /models response: "},
        {"not_utf8", ok("{\"data\":[\"\xFF\"]}"), "",
         "could not reach the AI provider: reading /models: the body is not valid UTF-8"},
        {"forbidden_cut_at_200", testing::http_response(403, "Forbidden", "text/plain", std::string(300, 'b')), "",
         "the AI provider returned HTTP 403: " + std::string(200, 'b') + "\u2026"},
        {"cut_inside_a_character", testing::http_response(401, "Unauthorized", "text/plain", b199 + "\xC3\xA9 more"),
         "", "the AI provider returned HTTP 401: " + b199 + "\u2026"},
    };
}

void PrintTo(const ListingCase& c, std::ostream* out) { *out << c.name; }

class ListingTest : public ProviderTest, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(ListingTest, CountsModelsOrReportsTheFailure) {
    const ListingCase& c = GetParam();
    LoopbackServer server({Exchange{{{c.response, 0}}, false}});
    OpenAiCompatProvider provider(server.url("/v1/"), "m", std::nullopt);
    const auto result = provider.test_connection();
    if (c.error_text.empty()) {
        ASSERT_TRUE(result.has_value()) << result.error().display();
        EXPECT_EQ(*result, c.text);
    } else {
        ASSERT_FALSE(result.has_value());
        if (c.error_text.ends_with(": ")) {
            EXPECT_THAT(result.error().display(), StartsWith(c.error_text));
            EXPECT_GT(result.error().display().size(), c.error_text.size());
        } else {
            EXPECT_EQ(result.error().display(), c.error_text);
        }
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].request_line(), "GET /v1/models HTTP/1.1");
    EXPECT_THAT(
        requests[0].header_lines(),
        UnorderedElementsAreArray({"Host: 127.0.0.1:" + std::to_string(server.port()), std::string("Accept: */*")}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ListingTest, ::testing::ValuesIn(listing_cases()),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Texts and the wire form of single messages

TEST(ProviderErrorText, EveryVariantHasItsFixedText) {
    EXPECT_EQ((ProviderError{ProviderError::NotConfigured{"no model"}}).display(), "AI is not configured: no model");
    EXPECT_EQ((ProviderError{ProviderError::Unreachable{"x"}}).display(), "could not reach the AI provider: x");
    EXPECT_EQ((ProviderError{ProviderError::Http{401, "nope"}}).display(), "the AI provider returned HTTP 401: nope");
    EXPECT_EQ((ProviderError{ProviderError::BadResponse{"y"}}).display(),
              "unexpected response from the AI provider: y");
    EXPECT_EQ((ProviderError{ProviderError::Cancelled{}}).display(), "cancelled");
    EXPECT_EQ((ProviderError{ProviderError::RequestTooLarge{9'000'001, 8'388'608}}).display(),
              "the request to the AI provider is too large: 9000001 bytes, the limit is 8388608");
}

TEST(WireForm, MessagesAreCompactAndSorted) {
    EXPECT_EQ(to_compact_text(to_openai(Message{Message::Assistant{"", {}}})), R"({"content":"","role":"assistant"})");
    EXPECT_EQ(
        to_compact_text(to_openai(Message{Message::Assistant{"", {call("", "f", json::array({1, "\xC3\xA9"}))}}})),
        "{\"content\":\"\",\"role\":\"assistant\",\"tool_calls\":[{\"function\":{\"arguments\":\"[1,\\\"\xC3\xA9\\\"]\","
        "\"name\":\"f\"},\"id\":\"\",\"type\":\"function\"}]}");
    EXPECT_EQ(to_compact_text(to_openai(Message{Message::Tool{"c", "\x01"}})),
              R"({"content":"\u0001","role":"tool","tool_call_id":"c"})");
}

}  // namespace
}  // namespace morvane::ai::providers::openai_compat
