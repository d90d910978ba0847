/*
 * Decides which result columns a caller supplied and wires an execution context to the holder that
 * keeps them. Deferred columns are made only when the columns themselves are asked for; a request
 * for names alone leaves them unmade.
 */
#include "HiveClient/TolvaQueryExecutionContext.h"

#include "DSI/DSIResultSetColumns.h"
#include "HiveClient/TolvaDataRetrieverFactory.h"

namespace Kelvo::Tolva
{
    DSI::DSIResultSetColumns* TolvaResultColumnsHolder::GetCallerColumns()
    {
        if ((nullptr == m_callerColumns) && (nullptr != m_deferredCallerColumns))
        {
            // Cached, so later calls to either getter take the made list.
            m_callerColumns = m_deferredCallerColumns->GetColumns();
        }
        return m_callerColumns;
    }

    const DSI::IColumns* TolvaResultColumnsHolder::GetCallerNames()
    {
        if ((nullptr == m_callerColumns) && (nullptr != m_deferredCallerColumns))
        {
            return &m_deferredCallerColumns->GetNames();
        }
        return m_callerColumns;
    }

    // A null in_holder makes the context own one. m_ownHolder must stay declared before m_holder,
    // which is initialised from it.
    TolvaQueryExecutionContext::TolvaQueryExecutionContext(std::atomic<bool>& in_cancelFlag,
                                                           bool in_isNoResultSet,
                                                           DSI::IStatement* in_statement,
                                                           TolvaResultColumnsHolder* in_holder,
                                                           const kelvo_string* in_originalQuery)
        : m_isNoResultSet(in_isNoResultSet),
          m_originalQuery(in_originalQuery),
          m_ownHolder((nullptr == in_holder) ? std::make_unique<TolvaResultColumnsHolder>() : nullptr),
          m_holder((nullptr == in_holder) ? m_ownHolder.get() : in_holder),
          m_cancelFlag(in_cancelFlag),
          m_statement(in_statement)
    {
    }

    // Defined here because the header only forward-declares the retriever type that the context's
    // unique_ptr members delete.
    TolvaQueryExecutionContext::~TolvaQueryExecutionContext() = default;
}
