#include "ODBC/CInterface/CInterfaceUtilities.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "ODBC/Common/OutputLength.h"
#include "ODBC/Task/CallGuards.h"
#include "ODBC/CInterface/CallFrame.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/Environment/Environment.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::ODBC
{
    using Support::kelvo_wstring;

    namespace
    {
        std::int32_t DriverManagerCodeUnit()
        {
            return Support::EncodingInfo::GetNumBytesInCodeUnit(kelvo_wstring::GetDriverManagerEncoding());
        }

        /// The longest prefix (in UTF-16 code units, whole characters only) of a text whose
        /// encoding takes at most in_maxBytes bytes.
        std::int32_t FitPrefix(const kelvo_wstring& in_text, std::int64_t in_maxBytes)
        {
            const char16_t* const units = in_text.GetConstBuffer();
            const std::int32_t length = in_text.GetLength();
            std::int64_t used = 0;
            std::int32_t position = 0;
            while (position < length)
            {
                const bool pair = (position + 1 < length) && (units[position] >= 0xD800) && (units[position] <= 0xDBFF) &&
                                  (units[position + 1] >= 0xDC00) && (units[position + 1] <= 0xDFFF);
                const std::int32_t width = pair ? 2 : 1;
                const std::int64_t bytes =
                    static_cast<std::int64_t>(in_text.Substr(position, width).GetAsAnsiString().size());
                if (used + bytes > in_maxBytes)
                {
                    break;
                }
                used += bytes;
                position += width;
            }
            return position;
        }
    }

    SQLINTEGER ConvertAnsiToSQLWCHAR(
        const char* in_source,
        SQLINTEGER in_sourceLength,
        SQLWCHAR* out_buffer,
        SQLINTEGER in_bufferLength,
        bool in_lengthInBytes,
        bool* out_truncated)
    {
        if (nullptr == in_source)
        {
            return 0;
        }
        const kelvo_wstring text(in_source, in_sourceLength);
        return CInterfaceUtilities::GetODBCStringConverter().ConvertWStringToSQLWCHARString(
            text, out_buffer, in_bufferLength, in_lengthInBytes, out_truncated);
    }

    void CopySQLWCHARAsAnsi(
        const SQLWCHAR* in_source,
        SQLSMALLINT in_sourceLength,
        char* out_buffer,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_length,
        bool in_lengthInBytes,
        Support::EncodingType /* in_connectionEncoding */,
        bool* out_truncated)
    {
        if (nullptr == out_buffer)
        {
            return;
        }
        kelvo_wstring text;
        CInterfaceUtilities::GetODBCStringConverter().ConvertSQLWCHARCharsToWString(
            in_source, in_sourceLength, in_lengthInBytes, text, false);
        const kelvo_string encoded = text.GetAsAnsiString();
        // Computed wide: a length near the 16-bit limit must not wrap into an overrun.
        const std::int64_t fullLength = static_cast<std::int64_t>(encoded.size());
        const std::int64_t capacity = std::max<std::int64_t>(in_bufferLength, 0);
        const bool truncated = (fullLength + 1 > capacity);
        if (nullptr != out_truncated)
        {
            *out_truncated = truncated;
        }
        std::int64_t written = -1;
        if ((0 != capacity) && !truncated)
        {
            std::memcpy(out_buffer, encoded.data(), static_cast<std::size_t>(fullLength));
            out_buffer[fullLength] = '\0';
        }
        else if (0 != capacity)
        {
            // Cut between characters: the longest prefix whose encoding fits before the NUL.
            const std::int32_t units = FitPrefix(text, capacity - 1);
            const kelvo_string prefix = text.Substr(0, units).GetAsAnsiString();
            std::memcpy(out_buffer, prefix.data(), prefix.size());
            out_buffer[prefix.size()] = '\0';
            written = static_cast<std::int64_t>(prefix.size());
        }
        if (nullptr != out_length)
        {
            *out_length = TextOutputLength(fullLength, written);
        }
    }

    SQLINTEGER CInterfaceUtilities::CopySQLWCHARBufferFromDriverManager(
        const SQLWCHAR* in_source,
        SQLINTEGER in_length,
        OwnedSQLWCHARArray& io_copy)
    {
        const std::int32_t unit = DriverManagerCodeUnit();
        if (nullptr == in_source)
        {
            io_copy.m_array.reset(new std::uint8_t[0]);
            io_copy.m_length = 0;
            return 0;
        }
        std::int64_t byteCount = 0;
        if (SQL_NTS == in_length)
        {
            byteCount = Support::EncodingInfo::GetNullTerminatedStringLength(in_source, kelvo_wstring::GetDriverManagerEncoding());
            KELVO_ASSERT_MSG(0 == (byteCount % unit), "%s", "0 == (numberBytes % codeUnitByteSize)");
        }
        else
        {
            KELVO_ASSERT_MSG(0 <= in_length, "%s", "0 <= in_length");
            byteCount = static_cast<std::int64_t>(in_length) * unit;
        }
        KELVO_ASSERT_MSG(byteCount <= std::numeric_limits<std::int32_t>::max(), "%s", "byteCount fits");
        if (!io_copy.m_array || (io_copy.m_length != byteCount))
        {
            io_copy.m_array.reset(new std::uint8_t[static_cast<std::size_t>(byteCount)]);
            io_copy.m_length = static_cast<std::int32_t>(byteCount);
        }
        if (0 == byteCount)
        {
            return 0;
        }
        std::memcpy(io_copy.m_array.get(), in_source, static_cast<std::size_t>(byteCount));
        return static_cast<SQLINTEGER>(byteCount / unit);
    }

    SQLINTEGER CInterfaceUtilities::MeasureStatementText(const SQLWCHAR* in_source, SQLINTEGER in_length)
    {
        KELVO_ASSERT_MSG((SQL_NTS == in_length) || (0 <= in_length), "%s", "SQL_NTS or a length");
        if (nullptr == in_source)
        {
            return 0;
        }
        const std::size_t unit = static_cast<std::size_t>(DriverManagerCodeUnit());
        const std::size_t limit = (SQL_NTS == in_length) ? static_cast<std::size_t>(std::numeric_limits<SQLINTEGER>::max())
                                                         : static_cast<std::size_t>(in_length);
        const auto* const bytes = reinterpret_cast<const unsigned char*>(in_source);
        const unsigned char zero[4] = {};
        std::size_t count = 0;
        while ((count < limit) && (0 != std::memcmp(bytes + count * unit, zero, unit)))
        {
            ++count;
        }
        return static_cast<SQLINTEGER>(count);
    }

    void CopySQLWCHARBufferToApplication(
        const OwnedSQLWCHARArray& in_stored,
        SQLINTEGER in_storedLength,
        void* out_buffer,
        SQLINTEGER in_bufferLength,
        bool in_lengthInBytes,
        bool* out_truncated,
        bool in_addTerminator)
    {
        const std::int64_t unit = DriverManagerCodeUnit();
        const std::int64_t terminator = in_addTerminator ? unit : 0;
        std::int64_t capacity = 0;
        if ((nullptr != out_buffer) && (in_bufferLength > 0))
        {
            capacity = in_lengthInBytes ? in_bufferLength : static_cast<std::int64_t>(in_bufferLength) * unit;
        }
        const std::int64_t storedBytes = in_lengthInBytes ? in_storedLength : static_cast<std::int64_t>(in_storedLength) * unit;
        const std::int64_t needed = storedBytes + terminator;
        auto* const output = static_cast<std::uint8_t*>(out_buffer);
        if (capacity < needed)
        {
            if (nullptr != out_truncated)
            {
                *out_truncated = true;
            }
            if (capacity < terminator)
            {
                return;
            }
            // Whole code units only: an odd byte capacity never leaves half a unit behind.
            const std::int64_t textBytes = ((capacity - terminator) / unit) * unit;
            if (textBytes > 0)
            {
                std::memcpy(output, in_stored.m_array.get(), static_cast<std::size_t>(textBytes));
            }
            if (in_addTerminator)
            {
                std::memset(output + textBytes, 0, static_cast<std::size_t>(terminator));
            }
            return;
        }
        if (nullptr != out_truncated)
        {
            *out_truncated = false;
        }
        if (needed > 0)
        {
            // The stored array holds the terminator after the text.
            std::memcpy(output, in_stored.m_array.get(), static_cast<std::size_t>(storedBytes));
            if (in_addTerminator)
            {
                std::memset(output + storedBytes, 0, static_cast<std::size_t>(terminator));
            }
        }
    }

    DiagManager* GetDiagManagerForHandle(Driver& in_driver, SQLSMALLINT in_handleType, SQLHANDLE in_handle)
    {
        switch (in_handleType)
        {
            case SQL_HANDLE_ENV:
            {
                Environment* const environment = in_driver.GetEnvironment(in_handle);
                return (nullptr == environment) ? nullptr : &environment->GetDiagManager();
            }
            case SQL_HANDLE_DBC:
            case SQL_HANDLE_STMT:
            case SQL_HANDLE_DESC:
                return GetCallFrame().GetDiagManager(in_handleType, in_handle);
            default:
                return nullptr;
        }
    }

    void CInterfaceUtilities::LogInvalidHandle(SQLSMALLINT in_handleType, const char* in_function)
    {
        ODBC::LogInvalidHandle(in_handleType, in_function);
    }

    namespace
    {
        void LogInvalidDiagHandle(const char* in_function, const char* in_callerFunction)
        {
            try
            {
                Support::ILogger* const log = DriverSingleton::GetInstanceUnlocked()->GetDriverLog();
                if (nullptr != log)
                {
                    log->LogError(
                        "Kelvo::ODBC", "CInterfaceUtilities", in_function, "%s called with an Invalid Handle.",
                        in_callerFunction);
                }
                KELVO_TRACE(1, "%s called with an Invalid Handle.", in_callerFunction);
            }
            catch (...)
            {
                // A failing log must not replace what the caller is doing; the trace keeps it.
                KELVO_TRACE(1, "Exception thrown during %s", "ERROR_LOG");
            }
        }
    }

    SQLRETURN CInterfaceUtilities::DoGetDiagRecW(
        SQLSMALLINT in_handleType,
        SQLHANDLE in_handle,
        SQLSMALLINT in_recNumber,
        SQLWCHAR* out_sqlState,
        SQLINTEGER* out_nativeError,
        SQLWCHAR* out_messageText,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_textLength,
        const char* in_callerFunction)
    {
        KELVO_ASSERT_MSG(nullptr != in_callerFunction, "%s", "in_callerFunc");
        DiagManager* const diagnostics =
            GetDiagManagerForHandle(*DriverSingleton::GetInstanceUnlocked(), in_handleType, in_handle);
        if (nullptr == diagnostics)
        {
            LogInvalidDiagHandle("DoGetDiagRecW", in_callerFunction);
            return SQL_INVALID_HANDLE;
        }
        return diagnostics->SQLGetDiagRecW(
            in_recNumber, out_sqlState, out_nativeError, out_messageText, in_bufferLength, out_textLength);
    }

    SQLRETURN CInterfaceUtilities::DoGetDiagFieldW(
        SQLSMALLINT in_handleType,
        SQLHANDLE in_handle,
        SQLSMALLINT in_recNumber,
        SQLSMALLINT in_diagIdentifier,
        SQLPOINTER out_diagInfo,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_stringLength,
        const char* in_callerFunction)
    {
        KELVO_ASSERT_MSG(nullptr != in_callerFunction, "%s", "in_callerFunc");
        if ((SQL_HANDLE_STMT != in_handleType) &&
            ((SQL_DIAG_DYNAMIC_FUNCTION == in_diagIdentifier) || (SQL_DIAG_DYNAMIC_FUNCTION_CODE == in_diagIdentifier) ||
             (SQL_DIAG_ROW_NUMBER == in_diagIdentifier) || (SQL_DIAG_COLUMN_NUMBER == in_diagIdentifier)))
        {
            KELVO_TRACE(
                2,
                "HandleType: %d, DiagIdentifier: %d - Statement-only diagnostic field requested with non-statement "
                "handle type",
                static_cast<int>(in_handleType), static_cast<int>(in_diagIdentifier));
            return SQL_ERROR;
        }
        DiagManager* const diagnostics =
            GetDiagManagerForHandle(*DriverSingleton::GetInstanceUnlocked(), in_handleType, in_handle);
        if (nullptr == diagnostics)
        {
            LogInvalidDiagHandle("DoGetDiagFieldW", in_callerFunction);
            return SQL_INVALID_HANDLE;
        }
        return diagnostics->SQLGetDiagFieldW(
            in_recNumber, in_diagIdentifier, out_diagInfo, in_bufferLength, out_stringLength);
    }

    bool CInterfaceUtilities::IsStringDiagField(SQLSMALLINT in_diagIdentifier)
    {
        switch (in_diagIdentifier)
        {
            case SQL_DIAG_DYNAMIC_FUNCTION:
            case SQL_DIAG_SQLSTATE:
            case SQL_DIAG_MESSAGE_TEXT:
            case SQL_DIAG_CLASS_ORIGIN:
            case SQL_DIAG_SUBCLASS_ORIGIN:
            case SQL_DIAG_CONNECTION_NAME:
            case SQL_DIAG_SERVER_NAME:
                return true;
            default:
                return false;
        }
    }
}
