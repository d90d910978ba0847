#pragma once

#include <string>

#include "Support/ConnectionSetting.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverSupport
{
    using Support::kelvo_wstring;

    /// A DSN definition file: one "key=value" line per setting, ended by CR LF, in the
    /// application's ANSI encoding, keys in ascending order without regard to case; no header,
    /// sections or comments.
    class DSDSNDefinitionFile
    {
    public:
        /// Keys that never go into a file: the DSN's name, its driver, the driver-wide logging
        /// keys and the password.
        static bool IsExportExcludedKey(const kelvo_wstring& in_key);

        /// Keys a file may not set: the name, the driver library and its setup library (a
        /// file must not decide which code the driver manager loads) and the test hooks.
        static bool IsImportRefusedKey(const kelvo_wstring& in_key);

        /// Writes every setting but the excluded ones. The file is readable by the current
        /// user only (a symbolic link is not followed); an existing one is replaced. An
        /// ErrorException when it cannot be written.
        static void Write(const std::string& in_path, const Support::ConnectionSettingMap& in_settings);

        /// Reads a file: lines end at LF with an optional CR before it; a line without "=" is
        /// skipped; the key is what comes before the first "=" (nothing trimmed); the first
        /// of keys equal without regard to case wins. A refused key is left out with a
        /// warning that names it. An ErrorException when the file cannot be read.
        static Support::ConnectionSettingMap Read(const std::string& in_path, Support::ILogger* in_logger);
    };
}
