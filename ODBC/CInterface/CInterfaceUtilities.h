#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>

#include "ODBC/Common/ODBCUtilities.h"
#include "Support/AttributeData.h"
#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    class ODBCStringConverter;
}

namespace Kelvo::ODBC
{
    class DiagManager;
    class Driver;

    /// An owned copy of an SQLWCHAR argument or result: its length in bytes and the bytes.
    struct OwnedSQLWCHARArray
    {
        std::int32_t m_length = 0;
        std::unique_ptr<std::uint8_t[]> m_array;
    };

    /// The string and buffer work of the C interface: text in from the driver manager's
    /// SQLWCHAR buffers and the application's ANSI buffers, text out into application
    /// buffers under ODBC's length, terminator and truncation rules, the entries of the wide
    /// diagnostic functions, and the value kind of each SQLGetInfo type.
    class CInterfaceUtilities : public ODBCUtilities
    {
    public:
        CInterfaceUtilities() = delete;


        /// Copies in_length code units (or up to the NUL unit for SQL_NTS) of the driver
        /// manager's encoding into io_copy, reusing its array when the byte length is the
        /// same; no terminator is added. Returns the length in code units. A null source
        /// copies nothing and returns 0.
        static SQLINTEGER CopySQLWCHARBufferFromDriverManager(
            const SQLWCHAR* in_source,
            SQLINTEGER in_length,
            OwnedSQLWCHARArray& io_copy);

        /// The code units of a statement text as a statement reads it: up to its first NUL
        /// unit, within in_length units unless it is SQL_NTS. Nothing beyond either is read.
        /// in_length must be SQL_NTS or not negative.
        static SQLINTEGER MeasureStatementText(const SQLWCHAR* in_source, SQLINTEGER in_length);

        /// SQLGetDiagRecW on any handle: SQL_INVALID_HANDLE (logged with the caller's name)
        /// when the handle names no object of its type.
        static SQLRETURN DoGetDiagRecW(
            SQLSMALLINT in_handleType,
            SQLHANDLE in_handle,
            SQLSMALLINT in_recNumber,
            SQLWCHAR* out_sqlState,
            SQLINTEGER* out_nativeError,
            SQLWCHAR* out_messageText,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_textLength,
            const char* in_callerFunction);

        /// SQLGetDiagFieldW on any handle. The statement-only fields (dynamic function and
        /// its code, row and column number) on another handle type give SQL_ERROR without a
        /// lookup.
        static SQLRETURN DoGetDiagFieldW(
            SQLSMALLINT in_handleType,
            SQLHANDLE in_handle,
            SQLSMALLINT in_recNumber,
            SQLSMALLINT in_diagIdentifier,
            SQLPOINTER out_diagInfo,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_stringLength,
            const char* in_callerFunction);


        /// True when a diagnostic field is a string.
        static bool IsStringDiagField(SQLSMALLINT in_diagIdentifier);

        /// Logs "Invalid connection handle." (or statement, descriptor, environment, or
        /// "Invalid handle.") at ERROR on the driver log and the trace (ODBC::LogInvalidHandle
        /// of the call guards, which the layers below the exports use).
        static void LogInvalidHandle(SQLSMALLINT in_handleType, const char* in_function);
    };

    /// Encodes ANSI text (in_sourceLength bytes or SQL_NTS, in the application ANSI
    /// encoding) into an SQLWCHAR buffer of in_bufferLength code units (bytes when
    /// in_lengthInBytes) with a terminator; *out_truncated tells whether all of it fitted.
    /// Returns the length written without the terminator. A null source returns 0 and
    /// touches nothing.
    SQLINTEGER ConvertAnsiToSQLWCHAR(
        const char* in_source,
        SQLINTEGER in_sourceLength,
        SQLWCHAR* out_buffer,
        SQLINTEGER in_bufferLength,
        bool in_lengthInBytes,
        bool* out_truncated);

    /// Copies SQLWCHAR text (in_sourceLength code units or SQL_NTS) into an application's
    /// ANSI buffer of in_bufferLength bytes: as much as fits before a NUL byte, cut between
    /// characters, never inside one. *out_length receives the full ANSI length in bytes, or
    /// the bytes copied when that does not fit (32767 when nothing was copied);
    /// *out_truncated whether it was cut. A null buffer returns at once, touching neither.
    void CopySQLWCHARAsAnsi(
        const SQLWCHAR* in_source,
        SQLSMALLINT in_sourceLength,
        char* out_buffer,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_length,
        bool in_lengthInBytes,
        Support::EncodingType in_connectionEncoding,
        bool* out_truncated);

    /// Copies a stored SQLWCHAR result (in_storedLength code units, or bytes when
    /// in_lengthInBytes, followed by one stored terminator) into an application buffer of
    /// in_bufferLength units. When it does not fit, *out_truncated is set and whole code
    /// units are copied before the terminator (when asked for and there is room for it).
    void CopySQLWCHARBufferToApplication(
        const OwnedSQLWCHARArray& in_stored,
        SQLINTEGER in_storedLength,
        void* out_buffer,
        SQLINTEGER in_bufferLength,
        bool in_lengthInBytes,
        bool* out_truncated,
        bool in_addTerminator);

    /// The diagnostics area of a handle of a type, or null.
    DiagManager* GetDiagManagerForHandle(Driver& in_driver, SQLSMALLINT in_handleType, SQLHANDLE in_handle);
}
