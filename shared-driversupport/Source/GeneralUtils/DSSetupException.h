#pragma once

#include <cstdint>
#include <stdexcept>

namespace Kelvo::DriverSupport
{
    /// The setup error of the configuration entry points: a code 0 to 9 that selects the
    /// text (DSStringResources::GetTextForEnumValue) and the installer error posted for it.
    /// The DSN configuration code raises it; this is the least of it the support library
    /// needs until that code is here.
    class DSSetupException : public std::runtime_error
    {
    public:
        enum SetupErrorCode : std::int32_t
        {
            SETUP_INVALID_HWND = 0,
            SETUP_INVALID_KEYWORD_VALUE = 1,
            SETUP_INVALID_NAME = 2,
            SETUP_INVALID_REQUEST_TYPE = 3,
            SETUP_REQUEST_FAILED = 4,
            SETUP_DRIVER_SPECIFIC = 5,
            SETUP_WRITING_REGISTRY_FAILED = 6,
            SETUP_INVALID_DSN_CHARACTERS = 7,
            SETUP_INVALID_LOG_FILE_COUNT = 8,
            SETUP_INVALID_LOG_FILE_SIZE = 9
        };

        explicit DSSetupException(SetupErrorCode in_code);

        SetupErrorCode GetCode() const noexcept
        {
            return m_code;
        }

        /// The ODBC installer error of the exception's code: ODBC_ERROR_INVALID_HWND (3),
        /// ODBC_ERROR_INVALID_KEYWORD_VALUE (8), ODBC_ERROR_INVALID_NAME (7),
        /// ODBC_ERROR_INVALID_REQUEST_TYPE (5), ODBC_ERROR_WRITING_SYSINFO_FAILED (19) for
        /// codes 0, 1, 2, 3 and 6; ODBC_ERROR_REQUEST_FAILED (11) for every other code.
        static std::uint32_t GetInstallerErrorCode(const DSSetupException& in_exception);

        /// The string resource id of the code's text; 0 for a code outside 0 to 9.
        static std::uint32_t GetResourceId(std::int32_t in_code);

    private:
        SetupErrorCode m_code;
    };
}
