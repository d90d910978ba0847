#pragma once

#include <sql.h>
#include <sqlext.h>

namespace Kelvo::DSI
{
    class IStatement;
}

namespace Kelvo::ODBC
{
    /// The rowset size a query manager last gave the data source's statement
    /// (DSI_STMT_ROWSET_SIZE), so that a size is pushed only when the application changes it.
    class DSIRowsetSize
    {
    public:
        /// Starts from the statement's current property.
        explicit DSIRowsetSize(DSI::IStatement& in_statement);

        /// Pushes a size that differs from the recorded one, fitted to the statement's limits,
        /// and records the requested size (not the fitted one, which would be pushed again on
        /// every fetch).
        void Update(SQLULEN in_requested);

    private:
        DSI::IStatement& m_statement;
        SQLULEN m_recorded;
    };
}
