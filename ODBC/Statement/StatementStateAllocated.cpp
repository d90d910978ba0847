#include "ODBC/Statement/StatementStateAllocated.h"

#include "ODBC/Statement/QueryManager.h"
#include "ODBC/Statement/Statement.h"
#include "ODBC/Statement/StatementState5.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::ODBC
{
    namespace
    {
        constexpr const char* STATEMENT_STATE_ALLOCATED_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* STATEMENT_STATE_ALLOCATED_CLASS = "StatementStateAllocated";
    }

    StatementStateAllocated::StatementStateAllocated(Statement& in_statement) : StatementState(in_statement, false)
    {
        m_statement.SetPrepared(false);
        // A direct execution whose cursor closed stays retired (no query manager is current
        // then): the next direct execution of its text may run it again.
        if (!m_statement.HasRetiredQueryManager())
        {
            m_statement.SetQueryManager(nullptr);
        }
    }

    StatementStateAllocated::~StatementStateAllocated() = default;

    StatementStateResult StatementStateAllocated::EndTransaction(std::uint8_t, bool)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_ALLOCATED_NAMESPACE, STATEMENT_STATE_ALLOCATED_CLASS);
        return {};
    }

    StatementStateResult StatementStateAllocated::SQLExecDirectW(SQLWCHAR* in_text, SQLINTEGER in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_ALLOCATED_NAMESPACE, STATEMENT_STATE_ALLOCATED_CLASS);
        const SQLRETURN result = DoExecDirect(in_text, in_length);
        if (SQL_ERROR == result)
        {
            return {nullptr, result};
        }
        return NextStateAfterExecDirect(result);
    }


    StatementStateResult StatementStateAllocated::SQLMoreResults()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_ALLOCATED_NAMESPACE, STATEMENT_STATE_ALLOCATED_CLASS);
        return {nullptr, SQL_NO_DATA};
    }

    void StatementStateAllocated::SQLNumParams(SQLSMALLINT*)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_ALLOCATED_NAMESPACE, STATEMENT_STATE_ALLOCATED_CLASS);
        ThrowSequenceError();
    }

    void StatementStateAllocated::SQLNumResultCols(SQLSMALLINT*)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_ALLOCATED_NAMESPACE, STATEMENT_STATE_ALLOCATED_CLASS);
        ThrowSequenceError();
    }

    void StatementStateAllocated::SQLRowCount(SQLLEN*)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_ALLOCATED_NAMESPACE, STATEMENT_STATE_ALLOCATED_CLASS);
        ThrowSequenceError();
    }

    StatementStateResult StatementStateAllocated::ExecuteCatalogFunction(
        std::int32_t in_functionId,
        const std::vector<Support::Variant>& in_arguments)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_ALLOCATED_NAMESPACE, STATEMENT_STATE_ALLOCATED_CLASS);
        DoExecuteCatalogFunction(in_functionId, in_arguments);
        return {MakeState<StatementState5>(), SQL_SUCCESS};
    }
}
