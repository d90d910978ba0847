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
        /// in_source: the locale definition ("de_DE", "tr_TR"); in_charmap its character set
        /// ("UTF-8", "ISO-8859-9"); the locale is named <source>.<charmap>.
        explicit BuiltLocale(const std::string& in_source, const std::string& in_charmap = "UTF-8")
        {
            m_folder = std::filesystem::temp_directory_path() /
                ("kelvo-locale-" + in_source + "-" + in_charmap + "-" + std::to_string(static_cast<long>(::getpid())));
            std::filesystem::create_directories(m_folder);
            const std::string name = in_source + "." + in_charmap;
            m_name = name;
            const std::string target = (m_folder / name).string();
            const char* arguments[] = {"localedef", "-i", in_source.c_str(), "-f", in_charmap.c_str(), target.c_str(), nullptr};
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

        /// The name the locale is selected by (LC_ALL, setlocale).
        const std::string& GetName() const
        {
            return m_name;
        }

    private:
        std::filesystem::path m_folder;
        std::string m_name;
        bool m_active = false;
    };
}
