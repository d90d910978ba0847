/*
 * Wraps POSIX file and directory calls. Expected outcomes come back as values, other failures as
 * exceptions carrying the system's text; CreateDirectories instead returns errno values and calls
 * itself for the parents. RenameFile tries a plain rename and turns to CopyOver only across file
 * systems, where DescriptorGuard owns the descriptors and WriteAll moves the data. The throwing
 * methods copy errno into a local before they build the message, since that work may change it.
 */
#include "Support/PlatformAbstraction/FileSystemUtils.h"

#include <cerrno>
#include <climits>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Support/Exceptions/ProductException.h"
#include "Support/LocalizableDiagnosticBuilder.h"
#include "Support/PlatformAbstraction/LastErrorText.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::Support
{
    namespace
    {
        // Takes the error as an argument because it may stem from the rename or from any step of
        // CopyOver.
        [[noreturn]] void ThrowRenameFileError(const kelvo_wstring& in_source, const kelvo_wstring& in_dest, int in_error)
        {
            KELVO_THROW(ProductException(LocalizableDiagnosticBuilder(SUPPORT_ERROR, MessageKeys::RenameFileError, 3)
                                             .AddParameter(in_source)
                                             .AddParameter(in_dest)
                                             .AddParameter(GetLastErrorText(in_error))
                                             .Build()));
        }

        // Closes a descriptor on every way out.
        class DescriptorGuard
        {
        public:
            explicit DescriptorGuard(int in_fd) noexcept :
                m_fd(in_fd)
            {
            }

            ~DescriptorGuard()
            {
                // Negative after a failed open and after Close; there is nothing to close then.
                if (m_fd >= 0)
                {
                    ::close(m_fd);
                }
            }

            // A copy would close the same number twice, and by the second time it may belong to
            // another file.
            DescriptorGuard(const DescriptorGuard&) = delete;
            DescriptorGuard& operator=(const DescriptorGuard&) = delete;

            int Get() const noexcept
            {
                return m_fd;
            }

            // Closes now; the errno of a failed close, 0 on success.
            int Close() noexcept
            {
                const int fd = m_fd;
                // Cleared before the close, so the destructor does not try again, even when this
                // close fails.
                m_fd = -1;
                return (0 == ::close(fd)) ? 0 : errno;
            }

        private:
            int m_fd;
        };

        // Writes every byte, resuming after interruptions; errno of a failure, else 0.
        int WriteAll(int in_fd, const char* in_data, std::size_t in_length) noexcept
        {
            while (in_length > 0)
            {
                const ssize_t written = ::write(in_fd, in_data, in_length);
                if (written < 0)
                {
                    if (EINTR == errno)
                    {
                        // Interrupted before a byte was written: the same range is tried again.
                        continue;
                    }
                    return errno;
                }
                // A write may take only part: if 40000 of 65536 bytes went out, the next round
                // starts 40000 further on with 25536 left.
                in_data += written;
                in_length -= static_cast<std::size_t>(written);
            }
            return 0;
        }

        // Copies the source into a new file beside the destination, on the disk and with the
        // source's permission bits, then renames it over the destination: the destination is
        // either the old file or the whole copy, never a part. errno of a failure, else 0.
        int CopyOver(const kelvo_string& in_source, const kelvo_string& in_dest) noexcept
        {
            DescriptorGuard source(::open(in_source.c_str(), O_RDONLY | O_CLOEXEC));
            if (source.Get() < 0)
            {
                return errno;
            }
            struct stat sourceInfo{};
            // Asks the open descriptor, not the path, so the mode belongs to the very file being
            // read.
            if (0 != ::fstat(source.Get(), &sourceInfo))
            {
                return errno;
            }
            // mkostemp replaces the six X in place and so needs a writable, terminated buffer:
            // "/data/a.log" becomes "/data/a.log.XXXXXX". Staying in the destination's directory
            // keeps the final rename within one file system.
            std::vector<char> tempName(in_dest.begin(), in_dest.end());
            for (const char c : kelvo_string(".XXXXXX"))
            {
                tempName.push_back(c);
            }
            tempName.push_back('\0');
            DescriptorGuard target(::mkostemp(tempName.data(), O_CLOEXEC));
            if (target.Get() < 0)
            {
                return errno;
            }
            // Holds the first failure; each later step runs only while it is 0, so the cause is
            // not overwritten.
            int error = 0;
            std::vector<char> chunk(64 * 1024);
            for (;;)
            {
                const ssize_t got = ::read(source.Get(), chunk.data(), chunk.size());
                if (got < 0)
                {
                    if (EINTR == errno)
                    {
                        continue;
                    }
                    error = errno;
                    break;
                }
                if (0 == got)
                {
                    break;
                }
                error = WriteAll(target.Get(), chunk.data(), static_cast<std::size_t>(got));
                if (0 != error)
                {
                    break;
                }
            }
            // mkostemp creates the file for its owner only, so the source's bits are set
            // explicitly; fchmod is not subject to the umask.
            if ((0 == error) && (0 != ::fchmod(target.Get(), sourceInfo.st_mode & 07777)))
            {
                error = errno;
            }
            // The data must be on the disk before the rename, or a crash could leave the
            // destination's name on an incomplete file.
            if ((0 == error) && (0 != ::fsync(target.Get())))
            {
                error = errno;
            }
            if (0 == error)
            {
                // Closed before the rename, because a close can still report a write error and the
                // old destination must survive that.
                error = target.Close();
            }
            if ((0 == error) && (0 != ::rename(tempName.data(), in_dest.c_str())))
            {
                error = errno;
            }
            if (0 != error)
            {
                ::unlink(tempName.data());
                return error;
            }
            // The source goes last, once the destination is complete. A failure here is returned
            // although the destination already holds the copy.
            if (0 != ::unlink(in_source.c_str()))
            {
                return errno;
            }
            return 0;
        }
    }

    int FileSystemUtils::CreateDirectories(const kelvo_string& in_path, unsigned in_mode) noexcept
    {
        struct stat info = {};
        // stat follows symbolic links, so a link to a directory counts as one.
        if (0 == ::stat(in_path.c_str(), &info))
        {
            return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
        }
        const std::size_t slash = in_path.find_last_of('/');
        // Parents come first: "/a/b/c" asks for "/a/b", which asks for "/a". A slash at index 0
        // ends the recursion, as the root needs no creating.
        if ((std::string::npos != slash) && (slash > 0))
        {
            const int error = CreateDirectories(in_path.substr(0, slash), in_mode);
            if (0 != error)
            {
                return error;
            }
        }
        // EEXIST is accepted because the directory may have appeared since the stat, made by
        // another process or by the recursion itself: for "/a/b/" the parent step already creates
        // "/a/b".
        if ((0 != ::mkdir(in_path.c_str(), static_cast<mode_t>(in_mode))) && (EEXIST != errno))
        {
            return errno;
        }
        return 0;
    }

    bool FileSystemUtils::CreateDirectoryW(const kelvo_wstring& in_path)
    {
        if (0 == ::mkdir(in_path.GetAsUTF8().c_str(), 0777))
        {
            return true;
        }
        const int error = errno;
        if (EEXIST == error)
        {
            return false;
        }
        KELVO_THROW(ProductException(LocalizableDiagnosticBuilder(SUPPORT_ERROR, MessageKeys::CannotOpenFile, 2)
                                         .AddParameter(in_path)
                                         .AddParameter(GetLastErrorText(error))
                                         .Build()));
    }

    void FileSystemUtils::CreateParentDirectory(const kelvo_wstring& in_path)
    {
        // Searches from the end for the last slash; an empty path never enters the loop.
        for (std::int32_t i = in_path.GetLength() - 1; i >= 0; --i)
        {
            if (u'/' == in_path.GetConstBuffer()[i])
            {
                // The slash stays in the part: "logs/app.log" gives "logs/", and "/app.log" gives
                // "/" rather than an empty path. The result is ignored, since an existing
                // directory serves as well.
                CreateDirectoryW(in_path.Substr(0, i + 1));
                return;
            }
        }
    }

    kelvo_wstring FileSystemUtils::GetCurrentWorkingDirectory()
    {
        std::vector<char> buffer(PATH_MAX);
        for (;;)
        {
            if (nullptr != ::getcwd(buffer.data(), buffer.size()))
            {
                return kelvo_wstring::CreateFromUTF8(kelvo_string(buffer.data()));
            }
            const int error = errno;
            // ERANGE means the buffer was too small. It doubles until it has reached 1 MiB (from
            // 4096 bytes, eight times); after that ERANGE is thrown like other errors.
            if ((ERANGE == error) && (buffer.size() < (std::size_t{1} << 20)))
            {
                buffer.resize(buffer.size() * 2);
                continue;
            }
            KELVO_THROW(std::runtime_error(
                "FileSystemUtils::GetCurrentWorkingDirectory(): getcwd failed: " + GetLastErrorText(error).GetAsAnsiString()));
        }
    }

    const kelvo_wstring& FileSystemUtils::GetDirectorySeparator()
    {
        // Never destroyed: callers may still ask while static destructors run.
        static const kelvo_wstring* const s_separator = new kelvo_wstring(u"/");
        return *s_separator;
    }

    bool FileSystemUtils::RemoveFile(const kelvo_wstring& in_fileName)
    {
        if (0 == ::unlink(in_fileName.GetAsUTF8().c_str()))
        {
            return true;
        }
        const int error = errno;
        // Also the answer when a directory on the way to the file is missing.
        if (ENOENT == error)
        {
            return false;
        }
        KELVO_THROW(ProductException(LocalizableDiagnosticBuilder(SUPPORT_ERROR, MessageKeys::RemoveFileError, 2)
                                         .AddParameter(in_fileName)
                                         .AddParameter(GetLastErrorText(error))
                                         .Build()));
    }

    void FileSystemUtils::RenameFile(const kelvo_wstring& in_source, const kelvo_wstring& in_dest)
    {
        const kelvo_string source = in_source.GetAsUTF8();
        const kelvo_string dest = in_dest.GetAsUTF8();
        if (0 == ::rename(source.c_str(), dest.c_str()))
        {
            return;
        }
        int error = errno;
        if (EXDEV == error)
        {
            // The copy's result replaces EXDEV, so the exception names what really stopped the
            // move.
            error = CopyOver(source, dest);
            if (0 == error)
            {
                return;
            }
        }
        ThrowRenameFileError(in_source, in_dest, error);
    }

    void FileSystemUtils::SplitFilenameExt(
        const kelvo_wstring& in_basename,
        kelvo_wstring& out_name,
        kelvo_wstring& out_extension)
    {
        // Tested before the outputs are touched; they keep their values when this throws.
        if (-1 != in_basename.Find(GetDirectorySeparator()))
        {
            KELVO_TRACE(1, "'%s' contained a directory separator!", in_basename.GetAsUTF8().c_str());
            KELVO_THROW(std::runtime_error(
                "Kelvo::Support::FileSystemUtils::SplitFilenameExt(): in_basename contained a directory separator!"));
        }
        const std::int32_t dot = in_basename.FindLast(kelvo_wstring(u"."));
        // Covers a missing dot (-1), ".profile" (0) and "a.b" (1), which all stay whole; "ab.c"
        // has its dot at 2 and gives "ab" and ".c".
        if (dot <= 1)
        {
            out_name = in_basename;
            out_extension = kelvo_wstring();
            return;
        }
        // in_basename is read again after this assignment, so out_name must be a different object.
        out_name = in_basename.Substr(0, dot);
        out_extension = in_basename.Substr(dot);
    }
}
