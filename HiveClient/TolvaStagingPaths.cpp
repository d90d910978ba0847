/*
 * Confines local files to allowed folders, accepts only https URLs, and stores files so that the
 * target changes only at the final rename. CheckLocalPath resolves links before comparing folders
 * and returns the resolved path for the caller to use. A staged file is created beside its target,
 * filled by Write, possibly emptied by Restart, and put in place by Commit. Write and Restart
 * record a failure as text instead of raising it, and Commit raises what is still recorded.
 */
#include "HiveClient/TolvaStagingPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "Support/ErrorException.h"
#include "Support/KelvoStringUtils.h"
#include "Support/LocalizableString.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr int STAGING_MAX_LINK_HOPS = 40;

        [[noreturn]] void StagingThrow(const char16_t* in_key, const std::string& in_parameter)
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(in_key),
                                          {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(in_parameter))});
        }

        /// Whether the path lies in the folder or below it, both canonical.
        bool StagingIsUnder(const std::filesystem::path& in_path, const std::filesystem::path& in_folder)
        {
            // Compares whole path components, not characters: /data/in/a lies under /data/in, but
            // /data/input does not. The folder itself also counts as under it, while a path that
            // runs out first, such as /data, does not.
            auto folder = in_folder.begin();
            auto part = in_path.begin();
            for (; folder != in_folder.end(); ++folder, ++part)
            {
                if ((part == in_path.end()) || (*part != *folder))
                {
                    return false;
                }
            }
            return true;
        }
    }

    std::string TolvaStagingPaths::CheckLocalPath(const std::string& in_localPath, const std::vector<kelvo_string>& in_allowed)
    {
        namespace fs = std::filesystem;
        fs::path canonical;
        try
        {
            // Resolves every link of the folder and, when it exists, of the file itself: a
            // link placed in an allowed folder may not lead out of it.
            fs::path path = fs::absolute(fs::path(in_localPath));
            // A link whose target does not exist yet is not resolved by weakly_canonical:
            // follow such links by hand (as the kernel would, up to its own limit).
            for (int hops = 0; fs::is_symlink(fs::symlink_status(path)); ++hops)
            {
                // Up to 40 links are followed; if the path is still a link after that, the check
                // raises, so a loop of links cannot run forever.
                if (hops >= STAGING_MAX_LINK_HOPS)
                {
                    StagingThrow(u"TolvaAllowedPathsCheckingError", "too many levels of links: " + in_localPath);
                }
                const fs::path target = fs::read_symlink(path);
                // A relative target counts from the link's own folder, not the working directory:
                // /data/in/a pointing to ../b becomes /data/in/../b, which weakly_canonical then
                // reduces to /data/b.
                path = target.is_absolute() ? target : (path.parent_path() / target);
            }
            canonical = fs::weakly_canonical(path);
            for (const kelvo_string& entry : in_allowed)
            {
                kelvo_string trimmed = entry;
                Support::TrimLeft(trimmed);
                Support::TrimRight(trimmed);
                // Blank and missing folders are skipped, since fs::canonical raises on a path that
                // does not exist and one stale entry would then end the check before later entries
                // are tried.
                if (trimmed.empty() || !fs::exists(fs::path(trimmed)))
                {
                    continue;
                }
                if (StagingIsUnder(canonical, fs::canonical(fs::absolute(fs::path(trimmed)))))
                {
                    return canonical.string();
                }
            }
        }
        catch (const fs::filesystem_error& e)
        {
            StagingThrow(u"TolvaAllowedPathsCheckingError", e.what());
        }
        // Reached when no entry matched, so an empty list of folders refuses every path.
        StagingThrow(u"TolvaQorinVolumeOPerationLocalFilePathNotAllowed", in_localPath);
    }

    void TolvaStagingPaths::CheckUrl(const std::string& in_url)
    {
        if (!Support::StartsWithNoCase(in_url.data(), in_url.size(), "https://", 8))
        {
            // Only the scheme is named: the rest of a signed URL is a credential.
            StagingThrow(u"TolvaStagingUrlNotHttps", in_url.substr(0, in_url.find(':')));
        }
    }

    void TolvaStagingPaths::WriteFileAtomically(const std::string& in_path, const std::string& in_body)
    {
        TolvaStagedFile file(in_path);
        // The result can be ignored here because a failed write stays recorded and makes Commit
        // raise.
        file.Write(in_body.data(), in_body.size());
        file.Commit();
    }

    TolvaStagedFile::TolvaStagedFile(const std::string& in_target) : m_target(in_target)
    {
        const std::filesystem::path target(in_target);
        // The temporary file shares the target's folder because rename cannot move a file between
        // file systems; the random UUID keeps parallel transfers to one target apart.
        m_temporary = (target.parent_path() / ("." + target.filename().string() + "." +
                                               boost::uuids::to_string(boost::uuids::random_generator()()) + ".part"))
                          .string();
        // O_EXCL makes the open fail if the name already exists, even as a link, so no existing
        // file is opened or truncated.
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0)
        {
            StagingThrow(u"TolvaAllowedPathsCheckingError",
                         std::string("cannot create ") + m_temporary + ": " + std::strerror(errno));
        }
    }

    TolvaStagedFile::~TolvaStagedFile()
    {
        // After Commit the descriptor is -1, so only a file never committed is closed and removed
        // here.
        if (0 <= m_fd)
        {
            ::close(m_fd);
            ::unlink(m_temporary.c_str());
        }
    }

    bool TolvaStagedFile::Restart()
    {
        // Truncating does not move the file offset; without the seek, the next write would land at
        // the old position and leave a gap of zeros before it.
        if ((m_fd < 0) || (0 != ::ftruncate(m_fd, 0)) || (0 != ::lseek(m_fd, 0, SEEK_SET)))
        {
            m_error = std::string("cannot rewrite ") + m_temporary + ": " + std::strerror(errno);
            return false;
        }
        // Dropping the earlier error lets Write accept data again and Commit succeed.
        m_error.clear();
        return true;
    }

    bool TolvaStagedFile::Write(const char* in_data, std::size_t in_size)
    {
        // Once a write has failed, later ones are refused until Restart, so no data can follow a
        // gap.
        if (!m_error.empty() || (m_fd < 0))
        {
            return false;
        }
        std::size_t written = 0;
        while (written < in_size)
        {
            // The system may take fewer bytes than offered: if 4096 of 10000 are written, the next
            // turn offers the remaining 5904. A call interrupted by a signal is simply repeated.
            const ssize_t count = ::write(m_fd, in_data + written, in_size - written);
            if ((count < 0) && (EINTR == errno))
            {
                continue;
            }
            if (count <= 0)
            {
                m_error = std::string("cannot write ") + m_temporary + ": " + std::strerror(errno);
                return false;
            }
            written += static_cast<std::size_t>(count);
        }
        return true;
    }

    void TolvaStagedFile::Commit()
    {
        if (!m_error.empty())
        {
            StagingThrow(u"TolvaAllowedPathsCheckingError", m_error);
        }
        // The data is synced before the rename, so the target's name is not given to content that
        // has yet to reach the disk. The close runs even when the sync failed.
        const bool isSynced = 0 == ::fsync(m_fd);
        const bool isClosed = 0 == ::close(m_fd);
        // Cleared before anything can raise, so that the destructor does not close the same
        // descriptor number twice.
        m_fd = -1;
        if (!isSynced || !isClosed || (0 != ::rename(m_temporary.c_str(), m_target.c_str())))
        {
            // Saved first because unlink may overwrite errno.
            const int error = errno;
            ::unlink(m_temporary.c_str());
            StagingThrow(u"TolvaAllowedPathsCheckingError", std::string("cannot store ") + m_target + ": " + std::strerror(error));
        }
    }
}
