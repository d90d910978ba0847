#pragma once

#include <cstdint>

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DSI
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

        /// The installer's configuration modes (SQLGetConfigMode).
        static constexpr std::uint16_t MODE_BOTH_DSN = 0;
        static constexpr std::uint16_t MODE_USER_DSN = 1;
        static constexpr std::uint16_t MODE_SYSTEM_DSN = 2;

        /// SQLWritePrivateProfileString with UTF-8 texts: in_value null removes the key,
        /// in_key null removes the section. False when the installer refused.
        static bool WritePrivateProfileString(
            const char* in_section,
            const char* in_key,
            const char* in_value,
            const char* in_fileName,
            Support::ILogger* in_logger);

        /// SQLValidDSN: false for a name the installer refuses (empty, too long, or holding
        /// one of []{}(),;?*=!@\).
        static bool ValidDSN(const char* in_dsn, Support::ILogger* in_logger);

        /// SQLWriteDSNToIni: adds the DSN to the data sources of the current mode and makes
        /// its section hold only the driver. False when the installer refused.
        static bool WriteDSNToIni(const char* in_dsn, const char* in_driver, Support::ILogger* in_logger);

        /// SQLRemoveDSNFromIni. False when the installer refused.
        static bool RemoveDSNFromIni(const char* in_dsn, Support::ILogger* in_logger);

        /// SQLGetConfigMode: false when the installer could not say (also without the library).
        static bool GetConfigMode(std::uint16_t& out_mode, Support::ILogger* in_logger);

        /// SQLPostInstallerError: records an installer error code and its UTF-8 message for
        /// the application's SQLInstallerError. False when the installer refused.
        static bool PostInstallerError(std::uint32_t in_errorCode, const char* in_message, Support::ILogger* in_logger);

        /// How many calls reached the installer in this process.
        static std::uint64_t GetCallCount();
    };
}
