#pragma once

#include <cstdint>

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::ODBC
{
    /// The ODBC installer library (unixODBC's libodbcinst), loaded at the first use and kept
    /// for the life of the process. The driver library does not link it: the installer is
    /// found the way the driver manager finds it, at run time.
    class ODBCInstaller
    {
    public:
        /// The installer's file names of the two configuration files.
        static constexpr const char* ODBC_INI = "odbc.ini";
        static constexpr const char* ODBCINST_INI = "odbcinst.ini";

        ODBCInstaller() = delete;

        /// SQLGetPrivateProfileString: a section's key list (in_key null: keys each ended by
        /// a NUL, the list by an empty key) or one key's value, as UTF-8 bytes into a buffer
        /// of in_bufferLength bytes, "" as the default. Returns the installer's count of
        /// bytes written (without the last NUL), negative on failure. A missing library or
        /// function throws.
        static int GetPrivateProfileString(
            const char* in_section,
            const char* in_key,
            char* out_buffer,
            int in_bufferLength,
            const char* in_fileName,
            Support::ILogger* in_logger);

        /// How many calls reached the installer in this process.
        static std::uint64_t GetCallCount();
    };
}
