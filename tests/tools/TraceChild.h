#pragma once

// Helpers for tests of the process-wide trace: the trace stream is opened once per
// process and never replaced, so each such test runs its body in a forked child.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <regex.h>
#include <sys/wait.h>
#include <unistd.h>

namespace KelvoTest
{
    struct ChildResult
    {
        int code;  // exit code, or 128 + signal number
        pid_t pid; // the child's process id (its main thread's id)
    };

    // Runs in_body in a forked child; its stderr goes to in_stderrPath when given.
    // The child's exit code is in_body's result.
    inline ChildResult RunInChild(const std::function<int()>& in_body, const std::string& in_stderrPath = "")
    {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            if (!in_stderrPath.empty())
            {
                const int fd = ::open(in_stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                if (fd < 0 || ::dup2(fd, 2) < 0)
                {
                    ::_exit(120);
                }
                ::close(fd);
            }
            int code = 121;
            try
            {
                code = in_body();
            }
            catch (...)
            {
                code = 122;
            }
            std::fflush(nullptr);
            ::_exit(code);
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return ChildResult{code, pid};
    }

    inline std::string ReadFile(const std::filesystem::path& in_path)
    {
        std::ifstream stream(in_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    // Lines of a text, each without its "\n"; a last line without "\n" is kept.
    inline std::vector<std::string> SplitLines(const std::string& in_text)
    {
        std::vector<std::string> lines;
        std::string::size_type start = 0;
        while (start < in_text.size())
        {
            const std::string::size_type end = in_text.find('\n', start);
            if (end == std::string::npos)
            {
                lines.push_back(in_text.substr(start));
                break;
            }
            lines.push_back(in_text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    // True when the whole text matches a POSIX extended expression; out_groups
    // receives the whole match and each group.
    inline bool MatchesWhole(const std::string& in_text, const std::string& in_pattern,
                             std::vector<std::string>* out_groups = nullptr)
    {
        regex_t expression;
        if (::regcomp(&expression, ("^(" + in_pattern + ")$").c_str(), REG_EXTENDED) != 0)
        {
            return false;
        }
        std::vector<regmatch_t> groups(expression.re_nsub + 1);
        const bool matched = ::regexec(&expression, in_text.c_str(), groups.size(), groups.data(), 0) == 0;
        if (matched && out_groups != nullptr)
        {
            out_groups->clear();
            // Group 1 is the added outer group: skip it so that numbering follows in_pattern.
            for (std::size_t i = 0; i < groups.size(); ++i)
            {
                if (i == 1)
                {
                    continue;
                }
                out_groups->push_back(groups[i].rm_so < 0 ? std::string()
                                                          : in_text.substr(static_cast<std::size_t>(groups[i].rm_so),
                                                                           static_cast<std::size_t>(groups[i].rm_eo - groups[i].rm_so)));
            }
        }
        ::regfree(&expression);
        return matched;
    }

    // A fresh directory removed with its content at the end of the scope.
    class TempDirectory
    {
    public:
        TempDirectory()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-trace-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr)
            {
                std::abort();
            }
            m_path = pattern;
        }
        ~TempDirectory()
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
        TempDirectory(const TempDirectory&) = delete;
        TempDirectory& operator=(const TempDirectory&) = delete;

        const std::filesystem::path& Path() const { return m_path; }
        std::string operator/(const std::string& in_name) const { return (m_path / in_name).string(); }

    private:
        std::filesystem::path m_path;
    };
}
