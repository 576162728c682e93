#pragma once
// For tests of what a module logs.

#include <string>

namespace morvane::support::test {

// Captures everything written to stderr (where log lines go) with the log
// filter at debug, while it lives; the filter returns to info afterwards.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // Ends the capture (once) and returns the text.
    const std::string& text();

private:
    bool done_ = false;
    std::string text_;
};

// Counts the lines of `text` that contain `needle`.
int count_lines_with(const std::string& text, const std::string& needle);

}  // namespace morvane::support::test
