/*
 * Turns a setup error code into the resource id of its text and the ODBC installer error to post.
 * Both lookups index one table by the code's number and fall back to a fixed result when the code
 * is out of range. The exception itself carries just the code and an optional detail.
 */
#include "shared-driversupport/Source/GeneralUtils/DSSetupException.h"

#include <odbcinst.h>

namespace Kelvo::DriverSupport
{
    namespace
    {
        /// Per code: the resource id of its text and the installer error posted for it.
        /// Codes 6 and 7 use ids 9110 and 9109, in that order.
        struct SetupErrorRow
        {
            std::uint32_t m_resourceId;
            std::uint32_t m_installerError;
        };

        // The row position is the SetupErrorCode value, so a new code needs its row at the
        // matching index, and reordering rows changes what existing codes report.
        constexpr SetupErrorRow SETUP_ERRORS[] = {
            {9102, ODBC_ERROR_INVALID_HWND},
            {9103, ODBC_ERROR_INVALID_KEYWORD_VALUE},
            {9104, ODBC_ERROR_INVALID_NAME},
            {9105, ODBC_ERROR_INVALID_REQUEST_TYPE},
            {9106, ODBC_ERROR_REQUEST_FAILED},
            {9107, ODBC_ERROR_REQUEST_FAILED},
            {9110, ODBC_ERROR_WRITING_SYSINFO_FAILED},
            {9109, ODBC_ERROR_REQUEST_FAILED},
            {9111, ODBC_ERROR_REQUEST_FAILED},
            {9112, ODBC_ERROR_REQUEST_FAILED},
            {9140, ODBC_ERROR_INVALID_DSN},
            {9141, ODBC_ERROR_INVALID_DSN},
            {9142, ODBC_ERROR_INVALID_KEYWORD_VALUE},
            {9143, ODBC_ERROR_INVALID_KEYWORD_VALUE},
            {9144, ODBC_ERROR_INVALID_KEYWORD_VALUE},
            {9145, ODBC_ERROR_INVALID_DSN},
        };

        constexpr std::int32_t SETUP_ERROR_COUNT = static_cast<std::int32_t>(sizeof(SETUP_ERRORS) / sizeof(SETUP_ERRORS[0]));
    }

    DSSetupException::DSSetupException(SetupErrorCode in_code) :
        std::runtime_error("DSN setup error"),
        m_code(in_code)
    {
    }

    // The detail is not part of what(), which is the same text for all codes; a handler reads it
    // through GetDetail.
    DSSetupException::DSSetupException(SetupErrorCode in_code, const std::string& in_detail) :
        std::runtime_error("DSN setup error"),
        m_code(in_code),
        m_detail(in_detail)
    {
    }

    std::uint32_t DSSetupException::GetInstallerErrorCode(const DSSetupException& in_exception)
    {
        const std::int32_t code = in_exception.GetCode();
        // The enum has a fixed 32-bit type and can hold values without a row, so the range is
        // checked before indexing.
        return ((code >= 0) && (code < SETUP_ERROR_COUNT)) ? SETUP_ERRORS[code].m_installerError : ODBC_ERROR_REQUEST_FAILED;
    }

    std::uint32_t DSSetupException::GetResourceId(std::int32_t in_code)
    {
        // Code 6 gives 9110, while 16 or -1 gives 0.
        return ((in_code >= 0) && (in_code < SETUP_ERROR_COUNT)) ? SETUP_ERRORS[in_code].m_resourceId : 0;
    }
}
