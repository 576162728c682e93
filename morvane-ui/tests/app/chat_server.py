#!/usr/bin/env python3
"""A loopback chat endpoint for the session test: answers each chat request
with the next scripted stream of server-sent events, as an OpenAI-compatible
provider streams them, and writes the requests it got to a log.

Usage: chat_server.py PORT_FILE LOG_FILE TEXT_TRACK_ID
       chat_server.py PORT_FILE LOG_FILE --retitle PROJECT WORDS
The first reply calls add_generated for a text clip on the given track at
4 s, or (--retitle) set_generator giving the title of the project file
PROJECT, as saved when the request comes, the text WORDS; the second ends
the turn with a sentence."""
import http.server
import json
import sys

port_file, log_file = sys.argv[1], sys.argv[2]


def event(delta, finish=None):
    choice = {"delta": delta, "index": 0}
    if finish is not None:
        choice["finish_reason"] = finish
    return "data: " + json.dumps({"choices": [choice]}) + "\n\n"


def title_id(project):
    """The id of the first clip whose content holds a title's words and style."""
    def clips(node):
        if isinstance(node, dict):
            if "id" in node and '"style"' in json.dumps(node.get("content")):
                yield node["id"]
            for value in node.values():
                yield from clips(value)
        elif isinstance(node, list):
            for value in node:
                yield from clips(value)
    with open(project) as f:
        return next(clips(json.load(f)))


def tool_call(name, arguments):
    return event({"tool_calls": [{"index": 0, "id": "c1", "type": "function",
                                  "function": {"name": name, "arguments": json.dumps(arguments)}}]})


if sys.argv[3] == "--retitle":
    project, words = sys.argv[4], sys.argv[5]
    # Read when the request comes: the project is saved after the server starts.
    replies = [
        lambda: [event({"content": "Changing the title."}),
                 tool_call("set_generator", {"clip": title_id(project),
                                             "generator": {"type": "text", "content": words}}),
                 event({}, "tool_calls")],
        lambda: [event({"content": "Done."}), event({}, "stop")],
    ]
else:
    track = int(sys.argv[3])
    replies = [
        lambda: [event({"content": "Adding a title."}),
                 tool_call("add_generated", {"track": track, "generator": {"type": "text", "content": "From the agent"},
                                             "start": 4, "duration": 2}),
                 event({}, "tool_calls")],
        lambda: [event({"content": "Added a title at 4 s."}), event({}, "stop")],
    ]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with open(log_file, "a") as log:
            log.write(self.path + " " + body.decode("utf-8", "replace")[:200] + "\n")
        events = replies.pop(0)() if replies else [event({"content": "Done."}), event({}, "stop")]
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.end_headers()
        for text in events:
            self.wfile.write(text.encode())
        self.wfile.write(b"data: [DONE]\n\n")

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(port_file, "w") as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
