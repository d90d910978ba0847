/*
 * Runs OpenForCurrentUser through a table of cases, each in its own temporary directory. A case
 * plants something at the path, opens it with the umask cleared, and then checks either the
 * refusal (errno and the name of the failing call) or the opened file (close-on-exec flag,
 * permissions and contents).
 */
#include "tools/CurrentUserFile.h"

#include "TraceChild.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Kelvo;
using KelvoTest::ReadFile;
using KelvoTest::TempDirectory;

namespace
{
    // Makes a file with the given bytes and permission bits, whatever the umask.
    void Plant(const std::string& in_path, const std::string& in_contents, mode_t in_mode)
    {
        // O_EXCL makes planting fail if the path already exists. The final mode is set by fchmod
        // below, since the umask applies to the mode given to open but not to fchmod.
        const int fd = ::open(in_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << in_path;
        ASSERT_EQ(static_cast<ssize_t>(in_contents.size()), ::write(fd, in_contents.data(), in_contents.size()));
        ASSERT_EQ(0, ::fchmod(fd, in_mode));
        ASSERT_EQ(0, ::close(fd));
    }

    mode_t ModeOf(const std::string& in_path)
    {
        // lstat does not follow a symbolic link, so the mode is that of the path itself. The mask
        // drops the file type bits and keeps the permissions.
        struct stat info{};
        EXPECT_EQ(0, ::lstat(in_path.c_str(), &info)) << in_path;
        return info.st_mode & 07777;
    }
}

TEST(CurrentUserFileTest, OpensTheUsersOwnRegularFilesOnly)
{
    enum class Planted
    {
        NOTHING,
        LOOSE_FILE,  // "old" with mode 0666
        LINK,        // a symbolic link to a loose file
        DIRECTORY
    };
    struct Case
    {
        const char* name;
        Planted planted;
        int flags;
        int expectedErrno;           // 0: opens
        const char* expectedCall;    // the failing call
        const char* expectedContents;
    };
    // Opening a directory with O_RDONLY succeeds by itself, so that refusal is expected one step
    // later, at fstat(). Refused cases have null contents, which the loop never reads.
    const Case cases[] = {
        {"new file", Planted::NOTHING, O_WRONLY | O_CREAT | O_APPEND, 0, "", "new"},
        {"loose file appended, made private", Planted::LOOSE_FILE, O_WRONLY | O_CREAT | O_APPEND, 0, "", "oldnew"},
        {"loose file emptied, made private", Planted::LOOSE_FILE, O_RDWR | O_CREAT | O_TRUNC, 0, "", "new"},
        {"symbolic link refused", Planted::LINK, O_WRONLY | O_CREAT | O_APPEND, ELOOP, "open()", nullptr},
        {"directory refused", Planted::DIRECTORY, O_RDONLY, EPERM, "fstat()", nullptr},
        {"missing file without O_CREAT", Planted::NOTHING, O_WRONLY, ENOENT, "open()", nullptr},
    };
    for (const Case& c : cases)
    {
        TempDirectory dir;
        const std::string path = dir / "file";
        const std::string linked = dir / "linked";
        switch (c.planted)
        {
        case Planted::NOTHING:
            break;
        case Planted::LOOSE_FILE:
            Plant(path, "old", 0666);
            break;
        case Planted::LINK:
            Plant(linked, "old", 0666);
            ASSERT_EQ(0, ::symlink(linked.c_str(), path.c_str()));
            break;
        case Planted::DIRECTORY:
            ASSERT_EQ(0, ::mkdir(path.c_str(), 0700));
            break;
        }

        // With a umask of 0 nothing hides a creation mode that is too wide. The old mask is put
        // back right after the call.
        const mode_t old = ::umask(0);
        const char* failedCall = "";
        errno = 0;
        const int fd = OpenForCurrentUser(path.c_str(), c.flags, &failedCall);
        // Saved at once, before later calls can overwrite it.
        const int error = errno;
        ::umask(old);

        if (c.expectedErrno != 0)
        {
            EXPECT_EQ(-1, fd) << c.name;
            EXPECT_EQ(c.expectedErrno, error) << c.name;
            EXPECT_STREQ(c.expectedCall, failedCall) << c.name;
            // A refusal must also leave the link's target alone, with neither its contents nor its
            // mode changed.
            if (c.planted == Planted::LINK)
            {
                EXPECT_EQ("old", ReadFile(linked)) << c.name;
                EXPECT_EQ(0666u, ModeOf(linked)) << c.name;
            }
            continue;
        }
        ASSERT_GE(fd, 0) << c.name;
        EXPECT_EQ(FD_CLOEXEC, ::fcntl(fd, F_GETFD) & FD_CLOEXEC) << c.name;
        // Writing shows what the flags did to "old": O_APPEND gives "oldnew", O_TRUNC gives just
        // "new".
        EXPECT_EQ(3, ::write(fd, "new", 3)) << c.name;
        EXPECT_EQ(0, ::close(fd));
        EXPECT_EQ(KELVO_CURRENT_USER_ONLY, ModeOf(path)) << c.name;
        EXPECT_EQ(c.expectedContents, ReadFile(path)) << c.name;
    }
}
