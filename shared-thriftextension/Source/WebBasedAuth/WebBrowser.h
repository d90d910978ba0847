#pragma once

#include <string>

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::ThriftExtension::WebBrowser
{
    /// The longest sign-in address passed to a browser.
    inline constexpr std::size_t MAX_URL_LENGTH = 16 * 1024;

    /// Opens the sign-in address in the user's browser and returns without waiting for it.
    ///
    /// The address is trimmed and must begin with "https://" (lower case), hold no control
    /// character and be at most MAX_URL_LENGTH bytes ("TEInvalidURL" otherwise). The browser is
    /// the first ':'-separated entry of $BROWSER, split at blanks into program and arguments,
    /// else "xdg-open"; it is started directly (never through a shell) with the address as its
    /// last argument and no descriptor above 2, and reaped in the background. Neither program
    /// found: "TENoDefaultWebBrowserFound"; another start failure: "TEWebBrowserFailedToOpen".
    void OpenBrowser(std::string in_url, Support::ILogger* in_log);
}
