#include "ODBC/Statement/StatementState1.h"

#include "ODBC/Statement/CatalogFunctionUtilities.h"
#include "ODBC/Statement/QueryManager.h"
#include "ODBC/Statement/Statement.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::ODBC
{
    namespace
    {
        constexpr const char* STATEMENT_STATE1_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* STATEMENT_STATE1_CLASS = "StatementState1";
    }

    StatementState1::StatementState1(Statement& in_statement) : StatementState(in_statement, false)
    {
        m_statement.SetPrepared(false);
        m_statement.SetQueryManager(nullptr);
    }

    StatementState1::~StatementState1() = default;

    StatementStateResult StatementState1::SQLColAttributeW(SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*, SQLLEN*)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE1_NAMESPACE, STATEMENT_STATE1_CLASS);
        ThrowSequenceError();
    }

    StatementStateResult StatementState1::EndTransaction(std::uint8_t)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE1_NAMESPACE, STATEMENT_STATE1_CLASS);
        return {};
    }

    StatementStateResult StatementState1::SQLExecDirectW(SQLWCHAR*, SQLINTEGER)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE1_NAMESPACE, STATEMENT_STATE1_CLASS);
        ThrowNotYetAvailable();
    }

    StatementStateResult StatementState1::SQLExecute()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE1_NAMESPACE, STATEMENT_STATE1_CLASS);
        ThrowSequenceError();
    }

    StatementStateResult StatementState1::SQLFetch()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE1_NAMESPACE, STATEMENT_STATE1_CLASS);
        ThrowSequenceError();
    }

    StatementStateResult StatementState1::SQLFetchScroll(SQLSMALLINT, SQLLEN)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE1_NAMESPACE, STATEMENT_STATE1_CLASS);
        ThrowSequenceError();
    }

    StatementStateResult StatementState1::SQLGetData(SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE1_NAMESPACE, STATEMENT_STATE1_CLASS);
        ThrowSequenceError();
    }

    StatementStateResult StatementState1::SQLMoreResults()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE1_NAMESPACE, STATEMENT_STATE1_CLASS);
        ThrowSequenceError();
    }

    StatementStateResult StatementState1::SQLSetPos(SQLSETPOSIROW, SQLUSMALLINT, SQLUSMALLINT)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE1_NAMESPACE, STATEMENT_STATE1_CLASS);
        ThrowSequenceError();
    }

    StatementStateResult StatementState1::ExecuteCatalogFunction(
        std::int32_t in_functionId,
        const std::vector<Support::Variant>& in_arguments)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE1_NAMESPACE, STATEMENT_STATE1_CLASS);
        CatalogFunctionUtilities::CheckCatalogFunction(m_statement, in_functionId, in_arguments);
        ThrowNotYetAvailable();
    }
}
