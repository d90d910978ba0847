#pragma once

#include <sql.h>

#include "Support/AttributeData.h"

namespace Kelvo::Support
{
    class ODBCStringConverter;
}

namespace Kelvo::ODBC
{
    /// What the exports and the layers below them share: the process's SQLWCHAR converter
    /// and the value kinds of SQLGetInfo.
    class ODBCUtilities
    {
    public:
        ODBCUtilities() = delete;

        /// The process's converter for SQLWCHAR buffers (the platform must be up).
        static Support::ODBCStringConverter& GetODBCStringConverter();

        /// The length reported for a text of in_fullLength copied into an application's
        /// SQLWCHAR buffer of in_bufferLength (code units, or bytes when in_inBytes; the
        /// same unit as the full length): TextOutputLength with the length of what the
        /// buffer holds before its terminator, read only when the full length does not fit.
        static SQLSMALLINT GetTextOutputLength(
            std::int64_t in_fullLength,
            const void* in_buffer,
            std::int64_t in_bufferLength,
            bool in_inBytes);

        /// The value kind (an AttributeData tag) of an SQLGetInfo type; a type outside the
        /// ODBC ranges throws HY000 "InvalidGetInfoField".
        static Support::AttributeType GetInfoSqlType(SQLUSMALLINT in_infoType);
    };
}
