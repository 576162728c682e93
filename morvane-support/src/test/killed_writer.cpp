/*
 * Runs work in a forked child that is killed once it writes past a file size limit, and returns
 * the child's pid only if it died that way.
 */
#include "morvane/support/test/killed_writer.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace morvane::support::test {

std::optional<pid_t> kill_when_file_exceeds(std::size_t file_size_limit, const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        struct sigaction action {};
        // SIGKILL ends the child at once, with no destructors run or stream buffers flushed.
        action.sa_handler = [](int) { ::kill(::getpid(), SIGKILL); };
        ::sigaction(SIGXFSZ, &action, nullptr);
        const rlimit limit{file_size_limit, file_size_limit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
        work();
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        // A signal can interrupt the wait, which is then repeated.
        if (errno != EINTR) return std::nullopt;
    }
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) return std::nullopt;
    return child;
}

}  // namespace morvane::support::test
