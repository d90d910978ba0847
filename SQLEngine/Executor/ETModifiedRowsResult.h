#pragma once

#include "DSI/DSIResults.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class DSIExtResultSet;

    namespace ETModifiedRowsResultDetail
    {
        /// Holds the table in a base built before, and so destroyed after, the results.
        struct TableHolder
        {
            Support::SharedPtr<DSIExtResultSet> m_table;
        };
    }

    /// The results describing the rows a statement changed, one per parameter set or one for
    /// all. The target table is retained as long as the results, which may still read it
    /// while they are deleted.
    class ETModifiedRowsResult : private ETModifiedRowsResultDetail::TableHolder, public DSI::DSIResults
    {
    public:
        /// A null table is an assertion failure "!m_table.IsNull()".
        explicit ETModifiedRowsResult(Support::SharedPtr<DSIExtResultSet> in_table);
        ~ETModifiedRowsResult() override;
    };
}
