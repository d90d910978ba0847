#include "shared-thriftextension/Source/WebBasedAuth/WebBrowser.h"

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "shared-thriftextension/Source/thrift/TEError.h"

extern char** environ;

namespace Kelvo::ThriftExtension::WebBrowser
{
    namespace
    {
        constexpr const char* WEB_BROWSER_CLASS = "WebBrowser";
        constexpr const char* WEB_BROWSER_FALLBACK = "xdg-open";

        /// The program and arguments of the first entry of $BROWSER; empty when unset.
        std::vector<std::string> BrowserFromEnvironment()
        {
            std::vector<std::string> words;
            const char* const value = std::getenv("BROWSER");
            if (nullptr == value)
            {
                return words;
            }
            const std::string text(value);
            const std::string entry = text.substr(0, text.find(':'));
            std::string word;
            for (const char character : entry)
            {
                if ((' ' == character) || ('\t' == character))
                {
                    if (!word.empty())
                    {
                        words.push_back(word);
                        word.clear();
                    }
                    continue;
                }
                word.push_back(character);
            }
            if (!word.empty())
            {
                words.push_back(word);
            }
            return words;
        }

        /// Starts the program; 0 or the error number of the start.
        int SpawnBrowser(const std::vector<std::string>& in_words, const std::string& in_url, pid_t& out_pid)
        {
            std::vector<char*> arguments;
            for (const std::string& word : in_words)
            {
                arguments.push_back(const_cast<char*>(word.c_str()));
            }
            arguments.push_back(const_cast<char*>(in_url.c_str()));
            arguments.push_back(nullptr);

            posix_spawn_file_actions_t actions;
            posix_spawnattr_t attributes;
            if (0 != posix_spawn_file_actions_init(&actions))
            {
                return ENOMEM;
            }
            if (0 != posix_spawnattr_init(&attributes))
            {
                posix_spawn_file_actions_destroy(&actions);
                return ENOMEM;
            }
            // An application's descriptors (sockets, files, pipes) stay out of the browser,
            // and the browser starts with default signal handling whatever the caller masked.
            int result = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
            sigset_t none;
            sigset_t defaults;
            sigemptyset(&none);
            sigemptyset(&defaults);
            sigaddset(&defaults, SIGPIPE);
            sigaddset(&defaults, SIGCHLD);
            if (0 == result)
            {
                result = posix_spawnattr_setsigmask(&attributes, &none);
            }
            if (0 == result)
            {
                result = posix_spawnattr_setsigdefault(&attributes, &defaults);
            }
            if (0 == result)
            {
                result = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
            }
            if (0 == result)
            {
                result = posix_spawnp(&out_pid, arguments[0], &actions, &attributes, arguments.data(), environ);
            }
            posix_spawnattr_destroy(&attributes);
            posix_spawn_file_actions_destroy(&actions);
            return result;
        }

        void CheckUrl(const std::string& in_url)
        {
            bool isValid = (0 == in_url.compare(0, 8, "https://")) && (in_url.size() > 8) && (in_url.size() <= MAX_URL_LENGTH);
            for (const char character : in_url)
            {
                const unsigned char byte = static_cast<unsigned char>(character);
                isValid = isValid && (byte >= 0x20) && (0x7F != byte);
            }
            if (!isValid)
            {
                // A refused address is shown only when it is short and printable.
                const bool isShowable = (in_url.size() <= 2048) &&
                                        (in_url.end() == std::find_if(in_url.begin(), in_url.end(), [](char in_c) {
                                             return (static_cast<unsigned char>(in_c) < 0x20) || (0x7F == in_c);
                                         }));
                ThrowTEError(u"TEInvalidURL", {isShowable ? in_url : std::string("(not shown)")});
            }
        }
    }

    void OpenBrowser(std::string in_url, Support::ILogger* in_log)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_log, TE_NAMESPACE, WEB_BROWSER_CLASS);
        Support::TrimLeft(in_url);
        Support::TrimRight(in_url);
        CheckUrl(in_url);

        std::vector<std::vector<std::string>> candidates;
        const std::vector<std::string> configured = BrowserFromEnvironment();
        if (!configured.empty())
        {
            candidates.push_back(configured);
        }
        candidates.push_back({WEB_BROWSER_FALLBACK});

        for (const std::vector<std::string>& candidate : candidates)
        {
            pid_t pid = 0;
            const int result = SpawnBrowser(candidate, in_url, pid);
            if (0 == result)
            {
                KELVO_LOG_INFO(in_log, TE_NAMESPACE, WEB_BROWSER_CLASS, "The default browser is: %s", candidate[0].c_str());
                // Reaped without a SIGCHLD handler of ours; the browser keeps running on its own.
                std::thread([pid] {
                    int status = 0;
                    while ((::waitpid(pid, &status, 0) < 0) && (EINTR == errno))
                    {
                    }
                }).detach();
                return;
            }
            if ((ENOENT != result) && (EACCES != result) && (ENOTDIR != result))
            {
                KELVO_LOG_FATAL(in_log, TE_NAMESPACE, WEB_BROWSER_CLASS, "Failed to start the browser %s: %s",
                                candidate[0].c_str(), std::strerror(result));
                ThrowTEError(u"TEWebBrowserFailedToOpen", {std::strerror(result)});
            }
            KELVO_LOG_INFO(in_log, TE_NAMESPACE, WEB_BROWSER_CLASS, "The browser %s was not found.", candidate[0].c_str());
        }
        KELVO_LOG_FATAL(in_log, TE_NAMESPACE, WEB_BROWSER_CLASS, "No web browser was found.");
        ThrowTEError(u"TENoDefaultWebBrowserFound");
    }
}
