#pragma once
// For tests: a writer killed in the middle of its work, as by SIGKILL, so
// that no destructor or clean-up of it runs.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>

namespace morvane::support::test {

// Runs `work` in a child process that is killed with SIGKILL as soon as it
// writes past `file_size_limit` bytes into any file: the size limit stops
// that write and the signal reporting it ends the child there. Returns the
// child's process id once it is gone, or nothing when the child ended any
// other way.
std::optional<pid_t> kill_when_file_exceeds(std::size_t file_size_limit, const std::function<void()>& work);

}  // namespace morvane::support::test
