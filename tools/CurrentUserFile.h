#pragma once

// Opening a file that only the current user may read and write: logs, traces and event
// files can receive setting values, socket dumps and whatever a connection saw. Every
// such file of the system is opened here, so that none misses a check.

namespace Kelvo
{
    // Permission bits of a file for the current user alone.
    inline constexpr unsigned KELVO_CURRENT_USER_ONLY = 0600;

    // Opens in_path with the open(2) flags in_flags (an access mode, O_CREAT, O_APPEND,
    // O_TRUNC, ...) for the current user alone. The path is never followed through a
    // symbolic link; a new file is made with mode 0600; an existing one is taken only when
    // it is a regular file that the effective user owns, and its permission bits become
    // 0600 before anything is written (and before O_TRUNC empties it), so a file planted
    // with looser rights never keeps them. The descriptor is close-on-exec.
    //
    // Returns the descriptor, or -1 with errno set (EPERM for a file of another user or
    // of another kind); out_failedCall, when given, then names the call that failed
    // ("open()", "fstat()", "fchmod()" or "ftruncate()").
    int OpenForCurrentUser(const char* in_path, int in_flags, const char** out_failedCall = nullptr) noexcept;
}
