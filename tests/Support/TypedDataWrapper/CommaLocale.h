/*
 * Compiles a German locale with the localedef tool, points LOCPATH at the result and switches the
 * whole process to it for the lifetime of one object. The constructor does all the work and
 * reports a failed step only through IsActive(), so a test asks that before it counts on a decimal
 * comma. The destructor returns the process to the "C" locale and deletes the folder.
 */
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

extern char** environ;

namespace Kelvo::Support::Testing
{
    /// Builds a German locale (decimal comma) into a private folder with localedef, so
    /// the test does not depend on the locales installed on the machine.
    class CommaLocale
    {
    public:
        CommaLocale()
        {
            // The process id in the name keeps test processes that run at the same time out of
            // each other's folder.
            m_folder = std::filesystem::temp_directory_path() /
                ("kelvo-locale-" + std::to_string(static_cast<long>(::getpid())));
            std::filesystem::create_directories(m_folder);
            const std::string target = (m_folder / "de_DE.UTF-8").string();
            const char* arguments[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(), nullptr};
            pid_t child = 0;
            if (0 != ::posix_spawnp(&child, "localedef", nullptr, nullptr, const_cast<char**>(arguments), environ))
            {
                return;
            }
            int status = 0;
            // The wait comes before setlocale() because the locale files are complete only once
            // localedef has exited.
            if ((child != ::waitpid(child, &status, 0)) || !WIFEXITED(status) || (0 != WEXITSTATUS(status)))
            {
                return;
            }
            ::setenv("LOCPATH", m_folder.c_str(), 1);
            m_active = (nullptr != std::setlocale(LC_ALL, "de_DE.UTF-8"));
        }

        ~CommaLocale()
        {
            std::setlocale(LC_ALL, "C");
            ::unsetenv("LOCPATH");
            std::error_code ignored;
            // The error_code overload does not throw on a failed delete; an exception leaving a
            // destructor would end the program.
            std::filesystem::remove_all(m_folder, ignored);
        }

        bool IsActive() const
        {
            return m_active;
        }

    private:
        std::filesystem::path m_folder;
        bool m_active = false;
    };
}
