// Run: startup_bench [runs]   (under a display: xvfb-run -a -s '-screen 0 1920x1080x24')
//
// Time from starting the program to its launch screen, as a new user sees
// it: each run starts the real program with a fresh, empty home directory
// (no settings, no recent projects, no caches) and a `--script` that waits
// for the launch screen's "New" card and then closes the window. The
// program's script runner prints each step as it begins, and starts the
// first one (a no-op) once the window has shown its first frame, so the
// line times give:
//  - first frame: the window's first frame is on screen;
//  - launch screen: the "New" card was seen shown, when the step after the
//    wait begins (the wait polls every 25 ms, so this is up to 25 ms late);
//  - exit: the program has closed its window and ended.
// The runs' medians are printed with each run; the first run also pays for
// reading the program and its libraries from disk when they are not cached.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Run {
    std::optional<double> first_frame_ms, launch_ms;
    double exit_ms = 0;
    int status = -1;
};

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Starts the program in `home` and reads its output until it ends, stamping
// the script runner's step lines as they arrive.
Run start_once(const fs::path& home, const fs::path& script, std::string& log) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return {};
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) return {};
    if (pid == 0) {
        ::dup2(pipe_fds[1], STDOUT_FILENO);
        ::dup2(pipe_fds[1], STDERR_FILENO);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        if (::chdir(home.c_str()) != 0) ::_exit(126);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CACHE_HOME");
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::execl(MORVANE_PROGRAM, MORVANE_PROGRAM, "--size", "1600x1000", "--script", script.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe_fds[1]);

    Run run;
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        const double now = ms_since(start);
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
            const std::string line = pending.substr(0, eol);
            log += line + "\n";
            if (!run.first_frame_ms && line.starts_with("script: line 1: ")) run.first_frame_ms = now;
            if (!run.launch_ms && line.starts_with("script: line 3: ")) run.launch_ms = now;
        }
    }
    ::close(pipe_fds[0]);
    ::waitpid(pid, &run.status, 0);
    run.exit_ms = ms_since(start);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "startup_bench needs a display: run it under xvfb-run -a\n");
        return 1;
    }
    const fs::path dir = fs::temp_directory_path() / ("morvane_startup_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path script = dir / "launch.script";
    {
        std::ofstream out(script);
        out << "sleep 0\nwait launch_screen/new_card.visible == true 20000\nquit\n";
    }

    std::printf("%-4s %14s %16s %10s\n", "run", "first frame ms", "launch screen ms", "exit ms");
    std::vector<double> first, launch, ended;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        const fs::path home = dir / ("home_" + std::to_string(i));
        fs::create_directories(home / "runtime");
        fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        std::string log;
        const Run run = start_once(home, script, log);
        fs::remove_all(home);
        if (!run.first_frame_ms || !run.launch_ms || !WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
            std::fprintf(stderr, "run %d: the program did not show its launch screen and quit cleanly:\n%s", i + 1,
                         log.c_str());
            ++failed;
            continue;
        }
        first.push_back(*run.first_frame_ms);
        launch.push_back(*run.launch_ms);
        ended.push_back(run.exit_ms);
        std::printf("%-4d %14.0f %16.0f %10.0f\n", i + 1, *run.first_frame_ms, *run.launch_ms, run.exit_ms);
        std::fflush(stdout);
    }
    fs::remove_all(dir);
    if (first.empty()) return 1;
    std::printf("%-4s %14.0f %16.0f %10.0f\n", "med", median(first), median(launch), median(ended));
    return failed == 0 ? 0 : 1;
}
