#pragma once
// For tests that check real files byte for byte: a fixture with a fresh
// temporary directory per test, whole-file reads and writes, permission bits.

#include "morvane/support/test/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::support::test {

class TempDirTest : public ::testing::Test {
protected:
    const std::filesystem::path& dir() const { return temp_.path(); }

private:
    TempDir temp_;
};

// The file's bytes; empty when it cannot be read.
std::string read_bytes(const std::filesystem::path& path);

// The samples of a file of raw 32-bit floats in the machine's byte order, as
// `ffmpeg -f f32le` writes the sound a test compares against; a file that
// cannot be opened fails the test.
std::vector<float> read_f32(const std::filesystem::path& path);

// What a shell command the test runs (ffprobe and the like) prints on its
// standard output; empty when it cannot be started.
std::string command_output(const std::string& command);

// Creates or truncates the file.
void write_bytes(const std::filesystem::path& path, std::string_view bytes);

// The file's permission bits (with set-id and sticky bits); 0xFFFF when it
// cannot be examined.
unsigned permission_bits(const std::filesystem::path& path);

}  // namespace morvane::support::test
