#pragma once
// The two system calls whose behaviour the slot rules depend on and that
// differ between file systems: hard links (refused on FAT-like and some
// network file systems) and flock(2) (refused on some network file systems,
// or needing a descriptor open for writing there). Every use in this
// component goes through this table, so that tests can act out such a file
// system on the local one.

namespace morvane::home::autosave {

struct FileCalls {
    int (*link)(const char* existing, const char* name);
    int (*flock)(int fd, int operation);
};

// The calls in use; the system's own unless a test replaced them.
FileCalls& file_calls();

}  // namespace morvane::home::autosave
