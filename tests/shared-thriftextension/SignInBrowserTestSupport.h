#pragma once

// A browser stand-in for sign-in tests: a test program started as "$BROWSER" with
// "--kelvo-sign-in-browser <launch file> <CA file>" follows the sign-in the way a browser
// does (redirects, the SAML page's form post, the Oracle Cloud page's fragment forwarding)
// and counts its launches in the launch file, one line each.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <curl/curl.h>

#include "shared-thriftextension/CurlTestSupport.h"

namespace KelvoTest
{
    inline constexpr const char* SIGN_IN_BROWSER_FLAG = "--kelvo-sign-in-browser";

    /// The text between in_open and the next double quote after it, from in_from on.
    inline std::string SignInBrowserQuoted(const std::string& in_text, const std::string& in_open, std::size_t& io_from)
    {
        const std::size_t start = in_text.find(in_open, io_from);
        if (std::string::npos == start)
        {
            io_from = std::string::npos;
            return std::string();
        }
        const std::size_t end = in_text.find('"', start + in_open.size());
        io_from = end;
        return in_text.substr(start + in_open.size(), end - start - in_open.size());
    }

    /// The browser: counts the launch, then follows the sign-in from the address.
    inline void RunSignInBrowser(const std::string& in_launchFile, const std::string& in_caFile, std::string in_url)
    {
        const int launches = ::open(in_launchFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (launches >= 0)
        {
            (void)!::write(launches, "launch\n", 7);
            ::close(launches);
        }
        for (int hop = 0; hop < 10; ++hop)
        {
            const CurlTestPage page = CurlTestFetch(in_url, in_caFile);
            if ((page.m_status >= 300) && (page.m_status < 400) && !page.m_location.empty())
            {
                const std::size_t hash = page.m_location.find('#');
                if (std::string::npos == hash)
                {
                    in_url = page.m_location;
                    continue;
                }
                // What the listener's page script does with the address fragment.
                std::string base = page.m_location.substr(0, hash);
                CurlTestFetch(base, in_caFile);
                if (!base.empty() && ('/' == base.back()))
                {
                    base.pop_back();
                }
                CurlTestFetch(base + "/token?" + page.m_location.substr(hash + 1), in_caFile);
                return;
            }
            std::size_t at = 0;
            const std::string action = SignInBrowserQuoted(page.m_body, "<form method=\"post\" action=\"", at);
            if (action.empty())
            {
                return;
            }
            // The page's form posts itself, as a SAML post binding does.
            std::string body;
            CURL* const curl = curl_easy_init();
            while (std::string::npos != at)
            {
                const std::string name = SignInBrowserQuoted(page.m_body, "name=\"", at);
                if (std::string::npos == at)
                {
                    break;
                }
                const std::string value = SignInBrowserQuoted(page.m_body, "value=\"", at);
                char* const escaped = curl_easy_escape(curl, value.c_str(), static_cast<int>(value.size()));
                body += (body.empty() ? "" : "&") + name + "=" + escaped;
                curl_free(escaped);
            }
            curl_easy_cleanup(curl);
            CurlTestFetch(action, in_caFile, &body);
            return;
        }
    }

    /// For a process of the test program started as the browser: runs it and exits.
    inline void RunSignInBrowserIfAsked(int in_argc, char** in_argv)
    {
        if ((in_argc < 5) || (0 != std::strcmp(in_argv[1], SIGN_IN_BROWSER_FLAG)))
        {
            return;
        }
        RunSignInBrowser(in_argv[2], in_argv[3], in_argv[in_argc - 1]);
        ::_exit(0);
    }

    inline std::string SignInSelfPath()
    {
        char path[4096] = {};
        const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
        return (length > 0) ? std::string(path, static_cast<std::size_t>(length)) : std::string();
    }

    /// The "$BROWSER" value that starts this program as the browser stand-in.
    inline std::string SignInBrowserCommand(const std::string& in_launchFile, const std::string& in_caFile)
    {
        return SignInSelfPath() + " " + SIGN_IN_BROWSER_FLAG + " " + in_launchFile + " " + in_caFile;
    }

    /// How often the browser stand-in was started with the launch file.
    inline int SignInBrowserLaunches(const std::string& in_launchFile)
    {
        std::string text;
        const int file = ::open(in_launchFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (file >= 0)
        {
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(file, buffer, sizeof(buffer))) > 0)
            {
                text.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(file);
        }
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
}
