#pragma once

// Small fixtures of the file tests: a temporary directory, file helpers, queries of a
// recording logger and a way to catch an ErrorException by its message key.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Support/ErrorException.h"
#include "Support/ILogger.h"
#include "Support/KelvoStringUtils.h"
#include "Support/RecordingLogger.h"

namespace KelvoTest
{
    using Kelvo::kelvo_string;

    /// A fresh directory under the system's temporary folder, removed with its content.
    class TempDir
    {
    public:
        TempDir()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-files-XXXXXX").string();
            if (nullptr == ::mkdtemp(pattern.data()))
            {
                throw std::runtime_error("mkdtemp failed");
            }
            m_path = pattern;
        }

        ~TempDir()
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }

        TempDir(const TempDir&) = delete;
        TempDir& operator=(const TempDir&) = delete;

        const std::filesystem::path& Path() const
        {
            return m_path;
        }

        std::string operator/(const std::string& in_name) const
        {
            return (m_path / in_name).string();
        }

    private:
        std::filesystem::path m_path;
    };

    inline std::string ReadAll(const std::string& in_path)
    {
        std::ifstream stream(in_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    inline void WriteAll(const std::string& in_path, const std::string& in_content)
    {
        std::ofstream stream(in_path, std::ios::binary | std::ios::trunc);
        stream << in_content;
    }

    inline mode_t PermissionsOf(const std::string& in_path)
    {
        struct stat info{};
        return (0 == ::lstat(in_path.c_str(), &info)) ? (info.st_mode & 07777) : 0;
    }

    inline bool Exists(const std::string& in_path)
    {
        struct stat info{};
        return 0 == ::lstat(in_path.c_str(), &info);
    }

    /// True when another open file description can take the lock (exclusive or shared) now.
    inline bool LockableElsewhere(const std::string& in_path, bool in_exclusive)
    {
        const int fd = ::open(in_path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
        {
            return false;
        }
        struct flock range{};
        range.l_type = in_exclusive ? F_WRLCK : F_RDLCK;
        range.l_whence = SEEK_SET;
        const bool lockable = (0 == ::fcntl(fd, F_OFD_SETLK, &range));
        ::close(fd);
        return lockable;
    }

    /// What a caught ErrorException said: its message key and parameters as UTF-8.
    struct CaughtError
    {
        bool m_caught = false;
        std::string m_key;
        std::vector<std::string> m_parameters;
    };

    inline CaughtError CatchErrorException(const std::function<void()>& in_body)
    {
        CaughtError result;
        try
        {
            in_body();
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            result.m_caught = true;
            result.m_key = e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
            for (const Kelvo::Support::kelvo_wstring& parameter : e.GetMessageParameters())
            {
                result.m_parameters.push_back(parameter.GetAsUTF8());
            }
        }
        return result;
    }

    /// The message key of the ErrorException that the body throws; "" when none is thrown.
    inline std::string ThrownKey(const std::function<void()>& in_body)
    {
        return CatchErrorException(in_body).m_key;
    }

    /// The messages a logger recorded through an operation ("LogError", "LogWarning", ...).
    inline std::vector<std::string> Messages(const RecordingLogger& in_log, const std::string& in_operation)
    {
        std::vector<std::string> messages;
        for (const RecordingLogger::Entry& entry : in_log.Entries())
        {
            if (entry.m_operation == in_operation)
            {
                messages.push_back(entry.m_message);
            }
        }
        return messages;
    }

    /// True when a message recorded through the operation contains the text.
    inline bool Logged(const RecordingLogger& in_log, const std::string& in_operation, const std::string& in_text)
    {
        for (const std::string& message : Messages(in_log, in_operation))
        {
            if (std::string::npos != message.find(in_text))
            {
                return true;
            }
        }
        return false;
    }
}
