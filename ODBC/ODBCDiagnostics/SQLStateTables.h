#pragma once

#include "Support/DiagState.h"
#include "Support/SQLState.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::ODBC
{
    /// The fixed facts the diagnostics area needs about an SQLSTATE: its ODBC 2 form (for
    /// applications that asked for ODBC 2 behaviour), the origins reported for
    /// SQL_DIAG_CLASS_ORIGIN and SQL_DIAG_SUBCLASS_ORIGIN, and the rank that orders the
    /// records of one row. The tables are constant and shared by every thread.
    class SQLStateTables
    {
    public:
        SQLStateTables() = delete;

        /// The ODBC 2 SQLSTATE of an ODBC 3 one; an SQLSTATE the map does not hold (one a
        /// data source supplies itself, say) unchanged.
        static Support::SQLState MapToODBC2(Support::SQLState in_state);

        /// "ODBC 3.0" for class IM, else "ISO 9075". An unset SQLSTATE is an internal error.
        static const Support::kelvo_wstring& GetClassOrigin(Support::SQLState in_state);

        /// "ODBC 3.0" when ODBC, not ISO SQL, defines the state's subclass, else "ISO 9075".
        static const Support::kelvo_wstring& GetSubclassOrigin(Support::DiagState in_state);

        /// True when ODBC defines the state's subclass.
        static bool IsODBCDefined(Support::DiagState in_state);

        /// The rank of a record: higher ranks are reported first within a row. Warnings
        /// (class 01) rank 1, no-data (class 02) 100, errors 200, 201 for ISO-defined
        /// states, and 250/251 for the states of a failed or possibly failed transaction.
        static std::int32_t ComputeRank(Support::SQLState in_state, Support::DiagState in_diagState);
    };
}
