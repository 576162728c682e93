/*
 * Collects what is logged to stderr during a test, with the filter at debug. The first text()
 * call, at the latest the destructor's, ends the capture and sets the filter to info.
 */
#include "morvane/support/test/log_capture.hpp"

#include "morvane/support/log.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace morvane::support::test {

LogCapture::LogCapture() {
    log::set_filter(log::Filter("debug"));
    ::testing::internal::CaptureStderr();
}

LogCapture::~LogCapture() { text(); }

const std::string& LogCapture::text() {
    // A gtest capture can be fetched once, so later calls return the stored text.
    if (!done_) {
        done_ = true;
        text_ = ::testing::internal::GetCapturedStderr();
        log::set_filter(log::Filter("info"));
    }
    return text_;
}

int count_lines_with(const std::string& text, const std::string& needle) {
    std::istringstream in(text);
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find(needle) != std::string::npos) ++count;
    }
    return count;
}

}  // namespace morvane::support::test
