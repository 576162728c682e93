/*
 * File and shell helpers for tests: they read a file as bytes or floats, write one, fetch its mode
 * bits and collect what a command prints.
 */
#include "morvane/support/test/files.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace morvane::support::test {

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<float> read_f32(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    EXPECT_TRUE(in) << path.filename().string();
    // Opening at the end makes tellg give the file's size. The division drops a trailing partial
    // float: 10 bytes make 2 floats.
    std::vector<float> out(static_cast<std::size_t>(in.tellg()) / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * sizeof(float)));
    return out;
}

void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

unsigned permission_bits(const std::filesystem::path& path) {
    struct stat st {};
    // 0xFFFF lies above 07777, so a failed stat cannot be mistaken for a real mode.
    if (::stat(path.c_str(), &st) != 0) return 0xFFFF;
    // The mask drops the file type and keeps the setuid, setgid and sticky bits.
    return st.st_mode & 07777;
}

std::string command_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

}  // namespace morvane::support::test
