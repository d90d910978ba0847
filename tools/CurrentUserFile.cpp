#include "tools/CurrentUserFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kelvo
{
namespace
{
    int Fail(int in_fd, const char* in_call, int in_error, const char** out_failedCall) noexcept
    {
        if (in_fd >= 0)
        {
            ::close(in_fd);
        }
        if (out_failedCall != nullptr)
        {
            *out_failedCall = in_call;
        }
        errno = in_error;
        return -1;
    }
}

int OpenForCurrentUser(const char* in_path, int in_flags, const char** out_failedCall) noexcept
{
    // Emptying waits for the owner check: another user's file is never truncated.
    const bool truncate = (in_flags & O_TRUNC) != 0;
    const int flags = (in_flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC;
    int fd = -1;
    do
    {
        fd = ::open(in_path, flags, static_cast<mode_t>(KELVO_CURRENT_USER_ONLY));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        return Fail(-1, "open()", errno, out_failedCall);
    }

    struct stat info{};
    if (::fstat(fd, &info) != 0)
    {
        return Fail(fd, "fstat()", errno, out_failedCall);
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
    {
        // Not a file this user owns: its rights are not ours to change.
        return Fail(fd, "fstat()", EPERM, out_failedCall);
    }
    if ((info.st_mode & 07777) != KELVO_CURRENT_USER_ONLY && ::fchmod(fd, KELVO_CURRENT_USER_ONLY) != 0)
    {
        return Fail(fd, "fchmod()", errno, out_failedCall);
    }
    if (truncate && ::ftruncate(fd, 0) != 0)
    {
        return Fail(fd, "ftruncate()", errno, out_failedCall);
    }
    return fd;
}
}
