#include "morvane/support/thread_name.hpp"

#include <pthread.h>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#endif

namespace morvane::support {

namespace {
constexpr std::size_t kMaxOsNameBytes = 15;
}

std::string os_thread_name(std::string_view full_name) {
    if (full_name.size() <= kMaxOsNameBytes) return std::string(full_name);
    std::size_t cut = kMaxOsNameBytes;
    // Step back over UTF-8 continuation bytes so no character is split.
    while (cut > 0 && (static_cast<unsigned char>(full_name[cut]) & 0xC0) == 0x80) --cut;
    return std::string(full_name.substr(0, cut));
}

std::string set_current_thread_name(std::string_view full_name) {
    std::string name = os_thread_name(full_name);
#if defined(__APPLE__)
    if (pthread_setname_np(name.c_str()) != 0) return {};
#else
    if (pthread_setname_np(pthread_self(), name.c_str()) != 0) return {};
#endif
    return name;
}

bool lower_current_thread_priority() {
#if defined(__linux__)
    // On Linux the nice value belongs to the thread, named by its id.
    const auto self = static_cast<id_t>(::gettid());
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, self);
    if (now == -1 && errno != 0) return false;
    return ::setpriority(PRIO_PROCESS, self, std::min(now + kBackgroundNiceStep, 19)) == 0;
#else
    return false;
#endif
}

}  // namespace morvane::support
