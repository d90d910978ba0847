#pragma once

#include "shared-driversupport/Source/Core/DSODBCSemantics.h"

namespace Kelvo::Tolva
{
    /// The driver's ODBC semantics: which catalog the ODBC layer passes to a catalog
    /// function when the application gives none.
    class TolvaODBCSemantics : public DriverSupport::DSODBCSemantics
    {
    public:
        /// SQLPrimaryKeys (8): no catalog restriction. SQLProcedures and
        /// SQLProcedureColumns (11, 12): none either on a server whose procedure catalog
        /// is read without SHOW FUNCTIONS. Otherwise the connection's current catalog.
        Support::kelvo_wstring GetCatalogName(std::int32_t in_catalogFunctionId, DSI::IStatement* in_statement) override;
    };
}
