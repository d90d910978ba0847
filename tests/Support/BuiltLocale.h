#pragma once

// A C library locale built by the test with localedef into a private folder and made the
// process's locale for the scope, so that a test of locale independence does not depend on
// the locales installed on the machine. Back to the C locale at the end.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

extern char** environ;

namespace KelvoTest
{
    class BuiltLocale
    {
    public:
        /// in_source: the locale definition ("de_DE", "tr_TR"); the locale is named
        /// <source>.UTF-8.
        explicit BuiltLocale(const std::string& in_source)
        {
            m_folder = std::filesystem::temp_directory_path() /
                ("kelvo-locale-" + in_source + "-" + std::to_string(static_cast<long>(::getpid())));
            std::filesystem::create_directories(m_folder);
            const std::string name = in_source + ".UTF-8";
            const std::string target = (m_folder / name).string();
            const char* arguments[] = {"localedef", "-i", in_source.c_str(), "-f", "UTF-8", target.c_str(), nullptr};
            pid_t child = 0;
            if (0 != ::posix_spawnp(&child, "localedef", nullptr, nullptr, const_cast<char**>(arguments), environ))
            {
                return;
            }
            int status = 0;
            if ((child != ::waitpid(child, &status, 0)) || !WIFEXITED(status) || (0 != WEXITSTATUS(status)))
            {
                return;
            }
            ::setenv("LOCPATH", m_folder.c_str(), 1);
            m_active = (nullptr != std::setlocale(LC_ALL, name.c_str()));
        }

        ~BuiltLocale()
        {
            std::setlocale(LC_ALL, "C");
            ::unsetenv("LOCPATH");
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }

        BuiltLocale(const BuiltLocale&) = delete;
        BuiltLocale& operator=(const BuiltLocale&) = delete;

        bool IsActive() const
        {
            return m_active;
        }

    private:
        std::filesystem::path m_folder;
        bool m_active = false;
    };
}
