#pragma once

#include <cstdint>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IStatement;

    /// The ODBC layer's policy object: the ODBC layer asks the driver for one
    /// (IDriver::CreateODBCSemantics), owns it, and consults it where drivers differ. The
    /// base answers of its operations belong to the ODBC layer and the driver-support layer,
    /// which add them here with their callers.
    class ODBCSemantics
    {
    public:
        ODBCSemantics();
        virtual ~ODBCSemantics();

        ODBCSemantics(const ODBCSemantics&) = delete;
        ODBCSemantics& operator=(const ODBCSemantics&) = delete;

        /// The catalog a catalog function uses when the application passes none: the current
        /// catalog of the statement's connection (DSI_CONN_CURRENT_CATALOG), copied. The
        /// function id is the ODBC layer's number of the catalog function.
        virtual Support::kelvo_wstring GetCatalogName(std::int32_t in_catalogFunctionId, IStatement* in_statement);
    };
}
