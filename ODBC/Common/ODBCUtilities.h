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

        /// The value kind (an AttributeData tag) of an SQLGetInfo type; a type outside the
        /// ODBC ranges throws HY000 "InvalidGetInfoField".
        static Support::AttributeType GetInfoSqlType(SQLUSMALLINT in_infoType);
    };
}
