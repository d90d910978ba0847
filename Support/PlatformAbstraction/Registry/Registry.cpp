/*
 * Keeps registry hives as ini files, one folder for each hive, and edits them by loading, changing
 * and saving the contents as a whole. Changes go through Modify, which creates the folder if
 * needed, takes a process mutex and then a lock on the folder, and saves only when the change
 * succeeds. The folder comes from an override if one is set, otherwise from environment variables,
 * the home directory or a built-in default. CheckWritable tests access beforehand without creating
 * or locking anything.
 */
#include "Support/PlatformAbstraction/Registry/Registry.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <mutex>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/FileSystemUtils.h"
#include "Support/PlatformAbstraction/Registry/RegistryHiveFile.h"
#include "tools/PrintBuffer.h"

namespace Kelvo::Support
{
    namespace
    {
        constexpr const char* HIVE_FILE_NAME = "registry.ini";
        constexpr const char* USER_SUBDIRECTORY = "kelvo";
        constexpr const char* SYSTEM_DIRECTORY_VARIABLE = "KELVO_SYSTEM_CONFIG_DIR";
        constexpr const char* DEFAULT_SYSTEM_DIRECTORY = "/etc/kelvo";

        /// The overrides of SetHiveDirectory; never destroyed, so that code running at exit
        /// still finds them.
        struct HiveOverrides
        {
            std::mutex m_mutex;
            // Indexed by HiveIndex: 0 for the user, 1 for the machine. An empty text means that no
            // override is set.
            kelvo_string m_directories[2];
        };

        HiveOverrides& GetOverrides()
        {
            static HiveOverrides* const s_overrides = new HiveOverrides();
            return *s_overrides;
        }

        /// Serialises the changes made by this process; the folder lock serialises processes.
        std::mutex& GetWriteMutex()
        {
            static std::mutex* const s_mutex = new std::mutex();
            return *s_mutex;
        }

        int HiveIndex(RegistryHive in_hive)
        {
            return (HIVE_LOCAL_MACHINE == in_hive) ? 1 : 0;
        }

        kelvo_string WithoutFinalSlash(kelvo_string in_path)
        {
            // Stops at one character so that the root survives: "/a//" becomes "/a", "/" stays "/"
            // and an empty text stays empty.
            while ((in_path.size() > 1) && ('/' == in_path.back()))
            {
                in_path.pop_back();
            }
            return in_path;
        }

        // HOME wins when it is set and not empty; otherwise the passwd entry of the effective user
        // is used. The result is empty when neither gives a folder.
        kelvo_string HomeDirectory()
        {
            const char* home = std::getenv("HOME");
            if ((nullptr != home) && ('\0' != home[0]))
            {
                return home;
            }
            struct passwd entry = {};
            struct passwd* found = nullptr;
            char buffer[4096];
            if ((0 == ::getpwuid_r(::geteuid(), &entry, buffer, sizeof(buffer), &found)) && (nullptr != found) &&
                (nullptr != found->pw_dir))
            {
                return found->pw_dir;
            }
            return kelvo_string();
        }

        kelvo_string UserConfigDirectory()
        {
            // The base directory specification ignores relative values.
            const char* configHome = std::getenv("XDG_CONFIG_HOME");
            if ((nullptr != configHome) && ('/' == configHome[0]))
            {
                // XDG_CONFIG_HOME "/home/u/cfg/" gives "/home/u/cfg"; when it is unset and HOME is
                // "/home/u", the result is "/home/u/.config".
                return WithoutFinalSlash(configHome);
            }
            return WithoutFinalSlash(HomeDirectory()) + "/.config";
        }

        /// Holds an exclusive lock on the hive's folder while a change runs.
        class FolderLock
        {
        public:
            // Waits until the lock is free. A failed open or flock does not throw but leaves its
            // errno for GetError, which the caller must check before relying on the lock.
            explicit FolderLock(const kelvo_string& in_directory) :
                m_fd(::open(in_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
            {
                m_error = (m_fd < 0) ? errno : 0;
                // A signal may interrupt the wait, so EINTR tries again; another error is stored
                // in m_error, which ends the loop.
                while ((0 == m_error) && (0 != ::flock(m_fd, LOCK_EX)))
                {
                    if (EINTR != errno)
                    {
                        m_error = errno;
                    }
                }
            }

            ~FolderLock()
            {
                if (m_fd >= 0)
                {
                    // Closing the descriptor releases the lock.
                    ::close(m_fd);
                }
            }

            // A copy would close the same descriptor twice, and the first close could release the
            // lock too early.
            FolderLock(const FolderLock&) = delete;
            FolderLock& operator=(const FolderLock&) = delete;

            int GetError() const
            {
                return m_error;
            }

        private:
            int m_fd;
            // Zero while the lock is held, otherwise the errno of the step that failed.
            int m_error;
        };

        /// Runs a change on the hive's contents and writes them back when it succeeds.
        RegistryResult Modify(RegistryHive in_hive, const std::function<RegistryResult(RegistryHiveFile&)>& in_change)
        {
            const bool isUser = (HIVE_CURRENT_USER == in_hive);
            const kelvo_string directory = Registry::GetHiveDirectory(in_hive);
            const kelvo_string filePath = Registry::GetHiveFilePath(in_hive);

            // Held until the return, so in_change must not start another Modify: the mutex is not
            // recursive and the thread would wait for itself.
            std::lock_guard<std::mutex> guard(GetWriteMutex());
            int error = FileSystemUtils::CreateDirectories(directory, isUser ? 0700 : 0755);
            // Taken before the load and kept through the save. Otherwise two processes could load
            // the same contents, and the later save would drop the earlier change. If creating the
            // folder failed, that error takes precedence over the lock's.
            FolderLock lock(directory);
            if (0 == error)
            {
                error = lock.GetError();
            }
            if (0 != error)
            {
                // Folder trouble is reported as ACCESS_DENIED or FAILED and nothing else, so that
                // callers do not mistake a missing folder for the NOT_FOUND of a key or value.
                return RegistryResult::Make(
                    (RegistryStatus::ACCESS_DENIED == GetRegistryStatusOfError(error)) ? RegistryStatus::ACCESS_DENIED
                                                                                      : RegistryStatus::FAILED,
                    FormatString("Cannot use the folder \"%s\": %s", directory.c_str(), kelvo_strerror(error).c_str()));
            }

            RegistryHiveFile contents;
            RegistryResult result = contents.Load(filePath);
            // A missing file starts empty; a file that cannot be read is never overwritten.
            if (!result.IsSuccess() && (RegistryStatus::NOT_FOUND != result.m_status))
            {
                return result;
            }
            result = in_change(contents);
            // A refused change leaves the file as it was, since only the contents in memory were
            // touched.
            if (!result.IsSuccess())
            {
                return result;
            }
            return contents.Save(filePath, isUser ? 0600 : 0644);
        }
    }

    const char* Registry::GetHiveName(RegistryHive in_hive)
    {
        return (HIVE_LOCAL_MACHINE == in_hive) ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
    }

    kelvo_string Registry::GetHiveDirectory(RegistryHive in_hive)
    {
        {
            // The inner block frees the mutex before the environment is read. The text is returned
            // by value, copied while the lock is still held, so a later SetHiveDirectory cannot
            // disturb it.
            HiveOverrides& overrides = GetOverrides();
            std::lock_guard<std::mutex> guard(overrides.m_mutex);
            const kelvo_string& directory = overrides.m_directories[HiveIndex(in_hive)];
            if (!directory.empty())
            {
                return directory;
            }
        }
        if (HIVE_CURRENT_USER == in_hive)
        {
            return UserConfigDirectory() + "/" + USER_SUBDIRECTORY;
        }
        const char* systemDirectory = std::getenv(SYSTEM_DIRECTORY_VARIABLE);
        // A variable that is set but empty counts as unset and leads to the built-in folder.
        if ((nullptr != systemDirectory) && ('\0' != systemDirectory[0]))
        {
            return WithoutFinalSlash(systemDirectory);
        }
        return DEFAULT_SYSTEM_DIRECTORY;
    }

    kelvo_string Registry::GetHiveFilePath(RegistryHive in_hive)
    {
        return GetHiveDirectory(in_hive) + "/" + HIVE_FILE_NAME;
    }

    void Registry::SetHiveDirectory(RegistryHive in_hive, const kelvo_string& in_directory)
    {
        HiveOverrides& overrides = GetOverrides();
        std::lock_guard<std::mutex> guard(overrides.m_mutex);
        // An empty directory stays empty here and so removes the override: the next lookup uses
        // the environment and defaults again.
        overrides.m_directories[HiveIndex(in_hive)] = WithoutFinalSlash(in_directory);
    }

    RegistryResult Registry::CheckWritable(RegistryHive in_hive)
    {
        // A change writes a new file into the folder and renames it over the old one: the
        // nearest existing folder must take files, and an existing file must be writable.
        kelvo_string folder = GetHiveDirectory(in_hive);
        // Climbs one level at a time while the folder is missing: if only "/a" exists, "/a/b/c"
        // becomes "/a/b" and then "/a". Errors other than ENOENT end the climb and are left to the
        // check below.
        while ((0 != ::access(folder.c_str(), F_OK)) && (ENOENT == errno) && (folder.size() > 1))
        {
            const std::size_t slash = folder.rfind('/');
            folder = ((kelvo_string::npos == slash) || (0 == slash)) ? kelvo_string("/") : folder.substr(0, slash);
        }
        const kelvo_string filePath = GetHiveFilePath(in_hive);
        for (const kelvo_string& path : {folder, filePath})
        {
            // ENOENT is no obstacle, because the first change creates a missing hive file.
            if ((0 != ::access(path.c_str(), W_OK)) && (ENOENT != errno))
            {
                // Saved at once, because the calls that build the message may change errno.
                const int error = errno;
                return RegistryResult::Make(GetRegistryStatusOfError(error),
                                            FormatString("Cannot write \"%s\": %s", path.c_str(), kelvo_strerror(error).c_str()));
            }
        }
        return RegistryResult::Success();
    }

    RegistryResult Registry::CreateKey(RegistryHive in_hive, const kelvo_wstring& in_path)
    {
        // Capturing by reference is enough, as Modify runs the change before it returns.
        return Modify(in_hive, [&in_path](RegistryHiveFile& io_contents) { return io_contents.CreateKey(in_path); });
    }

    RegistryResult Registry::SetValue(RegistryHive in_hive, const kelvo_wstring& in_path, const RegistryValue& in_value)
    {
        return Modify(in_hive, [&](RegistryHiveFile& io_contents) { return io_contents.SetValue(in_path, in_value); });
    }

    RegistryResult Registry::DeleteValue(RegistryHive in_hive, const kelvo_wstring& in_path, const kelvo_wstring& in_name)
    {
        return Modify(in_hive, [&](RegistryHiveFile& io_contents) {
            // Turning false into NOT_FOUND also makes Modify return before saving, so deleting an
            // absent value does not rewrite the file.
            return io_contents.DeleteValue(in_path, in_name)
                       ? RegistryResult::Success()
                       : RegistryResult::Make(RegistryStatus::NOT_FOUND,
                                              "No value \"" + in_name.GetAsUTF8() + "\" in \"" + in_path.GetAsUTF8() + "\"");
        });
    }

    RegistryResult Registry::DeleteKey(RegistryHive in_hive, const kelvo_wstring& in_path)
    {
        return Modify(in_hive, [&in_path](RegistryHiveFile& io_contents) {
            // As with DeleteValue, an absent key gives NOT_FOUND and the file is not saved.
            return io_contents.DeleteKey(in_path)
                       ? RegistryResult::Success()
                       : RegistryResult::Make(RegistryStatus::NOT_FOUND, "No key \"" + in_path.GetAsUTF8() + "\"");
        });
    }
}
