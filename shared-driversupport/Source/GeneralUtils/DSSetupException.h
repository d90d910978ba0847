#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Kelvo::DriverSupport
{
    /// The setup error of the configuration entry points: a code 0 to 15 that selects the
    /// text (DSStringResources::GetTextForEnumValue) and the installer error posted for it,
    /// and an optional detail shown after that text (the key concerned, the real cause).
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
            SETUP_INVALID_LOG_FILE_SIZE = 9,
            SETUP_EMPTY_DSN_NAME = 10,
            SETUP_DSN_NAME_TOO_LONG = 11,
            SETUP_UNSTORABLE_CHARACTER = 12,
            SETUP_VALUE_TOO_LONG = 13,
            SETUP_KEY_NOT_READ_AS_GIVEN = 14,
            SETUP_DSN_NAME_NOT_READ_AS_GIVEN = 15
        };

        explicit DSSetupException(SetupErrorCode in_code);

        /// The detail is plain text for the user: it must hold no secret.
        DSSetupException(SetupErrorCode in_code, const std::string& in_detail);

        /// What follows the code's text; empty when there is nothing to add.
        const std::string& GetDetail() const noexcept
        {
            return m_detail;
        }

        SetupErrorCode GetCode() const noexcept
        {
            return m_code;
        }

        /// The ODBC installer error of the exception's code: ODBC_ERROR_INVALID_HWND (3),
        /// ODBC_ERROR_INVALID_KEYWORD_VALUE (8), ODBC_ERROR_INVALID_NAME (7),
        /// ODBC_ERROR_INVALID_REQUEST_TYPE (5), ODBC_ERROR_WRITING_SYSINFO_FAILED (19) for
        /// codes 0, 1, 2, 3 and 6; ODBC_ERROR_INVALID_DSN (9) for 10 and 11,
        /// ODBC_ERROR_INVALID_KEYWORD_VALUE (8) for 12 and 13; ODBC_ERROR_REQUEST_FAILED (11)
        /// for every other code.
        static std::uint32_t GetInstallerErrorCode(const DSSetupException& in_exception);

        /// The string resource id of the code's text; 0 for a code outside 0 to 15.
        static std::uint32_t GetResourceId(std::int32_t in_code);

    private:
        SetupErrorCode m_code;
        std::string m_detail;
    };
}
