/*
 * Carries out the ODBC calls that behave differently while a statement is prepared. Calls that can
 * change the state hand back the next state with a return code, and a null state where no new one
 * is chosen. Preparing again, executing directly and running a catalog function delegate the work
 * to shared helpers, then turn most failures into a posted error and a fresh StatementState1.
 * Describing parameters, SQLRowCount and setting attributes return no state and report failures by
 * throwing.
 */
#include "ODBC/Statement/StatementStatePrepared.h"

#include "ODBC/Descriptor/ImplParamDescriptor.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "ODBC/Statement/QueryManager.h"
#include "ODBC/Statement/Statement.h"
#include "ODBC/Statement/StatementAttributes.h"
#include "ODBC/Statement/StatementState1.h"
#include "ODBC/Statement/StatementState5.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"

namespace Kelvo::ODBC
{
    using Support::ErrorException;
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* STATEMENT_STATE_PREPARED_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* STATEMENT_STATE_PREPARED_CLASS = "StatementStatePrepared";
    }

    StatementStatePrepared::StatementStatePrepared(Statement& in_statement) : StatementState(in_statement, false)
    {
        // Set on each construction, so making this state is enough to mark the statement prepared.
        // This class's destructor does not reset the flag.
        m_statement.SetPrepared(true);
    }

    StatementStatePrepared::~StatementStatePrepared() = default;

    bool StatementStatePrepared::IsInPreparedState() const
    {
        return true;
    }

    // Answers from the implicit IPD. The type is read first because the size and the digits depend
    // on it, and a parameter number without a record already fails there, before any output is
    // written. Each output pointer may be null and is then skipped.
    void StatementStatePrepared::SQLDescribeParam(
        SQLUSMALLINT in_parameterNumber,
        SQLSMALLINT* out_dataType,
        SQLULEN* out_parameterSize,
        SQLSMALLINT* out_decimalDigits,
        SQLSMALLINT* out_nullable)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_PREPARED_NAMESPACE, STATEMENT_STATE_PREPARED_CLASS);
        // Has to come before the descriptor reads. Without a manager or an executor the step is
        // skipped and the IPD answers with what it already holds.
        if (QueryManager* const manager = m_statement.GetQueryManager(); nullptr != manager)
        {
            if (QueryExecutor* const executor = manager->GetQueryExecutor(); nullptr != executor)
            {
                executor->DescribeParameters();
            }
        }
        ImplParamDescriptor& ipd = m_statement.GetImplicitIPD();
        DiagManager* const diagnostics = &m_statement.GetDiagManager();
        SQLSMALLINT type = 0;
        try
        {
            // The concise type tells the datetime and interval types apart, which the switch below
            // relies on. SQL_DESC_TYPE would give SQL_DATETIME for a timestamp, match no case and
            // report 0 digits.
            ipd.GetField(diagnostics, in_parameterNumber, SQL_DESC_CONCISE_TYPE, &type, 0, nullptr, true);
            if (nullptr != out_nullable)
            {
                ipd.GetField(diagnostics, in_parameterNumber, SQL_DESC_NULLABLE, out_nullable, 0, nullptr, true);
            }
        }
        catch (const NoDataException&)
        {
            // A number past the statement's last parameter is an invalid descriptor index, as
            // parameter 0 is: the descriptor has no data there, which is no error of its own.
            throw ErrorException(Support::DIAG_INVALID_DSCPTR_INDEX, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidDescIndex));
        }
        if (nullptr != out_dataType)
        {
            *out_dataType = type;
        }
        if (nullptr != out_parameterSize)
        {
            *out_parameterSize = GetRecordSize(ipd, in_parameterNumber, type);
        }
        if (nullptr != out_decimalDigits)
        {
            // Stays 0 for types without decimal digits, such as SQL_INTEGER or SQL_VARCHAR, so the
            // output is written for every type.
            SQLSMALLINT digits = 0;
            switch (type)
            {
                // Types with a seconds part keep their fractional digits in the precision field: a
                // timestamp with milliseconds reports 3. Intervals without seconds, such as
                // SQL_INTERVAL_DAY, take the default and report 0.
                case SQL_TIME:
                case SQL_TIMESTAMP:
                case SQL_TYPE_TIME:
                case SQL_TYPE_TIMESTAMP:
                case SQL_INTERVAL_SECOND:
                case SQL_INTERVAL_DAY_TO_SECOND:
                case SQL_INTERVAL_HOUR_TO_SECOND:
                case SQL_INTERVAL_MINUTE_TO_SECOND:
                    ipd.GetField(diagnostics, in_parameterNumber, SQL_DESC_PRECISION, &digits, 0, nullptr, true);
                    break;
                // For exact numerics the digits are the scale, not the precision: DECIMAL(10,2)
                // reports 2.
                case SQL_NUMERIC:
                case SQL_DECIMAL:
                    ipd.GetField(diagnostics, in_parameterNumber, SQL_DESC_SCALE, &digits, 0, nullptr, true);
                    break;
                default:
                    break;
            }
            *out_decimalDigits = digits;
        }
    }

    StatementStateResult StatementStatePrepared::EndTransaction(std::uint8_t in_endKind, bool)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_PREPARED_NAMESPACE, STATEMENT_STATE_PREPARED_CLASS);
        // Only the delete behavior discards prepared statements at the end of a transaction, so
        // the application must prepare again. With any other behavior the empty result below names
        // no new state.
        if (SQL_CB_DELETE == GetCursorBehavior(in_endKind))
        {
            return {MakeState<StatementState1>(), SQL_SUCCESS};
        }
        return {};
    }

    StatementStateResult StatementStatePrepared::SQLExecDirectW(SQLWCHAR* in_text, SQLINTEGER in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_PREPARED_NAMESPACE, STATEMENT_STATE_PREPARED_CLASS);
        try
        {
            // Choosing the next state happens inside the try as well, so a failure there is
            // handled like a failed execution.
            return NextStateAfterExecDirect(DoExecDirect(in_text, in_length));
        }
        catch (...)
        {
            // The prepared statement is gone already: the statement starts over rather than
            // stay prepared without a query manager.
            m_statement.SetQueryManager(nullptr);
            // Gets no exception object and so must be called while the exception is still being
            // handled. The error is posted here, which is why SQL_ERROR is returned instead of
            // rethrowing.
            PostCurrentFailure(STATEMENT_STATE_PREPARED_CLASS, "SQLExecDirectW");
            return {MakeState<StatementState1>(), SQL_ERROR};
        }
    }


    StatementStateResult StatementStatePrepared::SQLMoreResults()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_PREPARED_NAMESPACE, STATEMENT_STATE_PREPARED_CLASS);
        // Nothing has been executed, so there are no further results; this is not an error and the
        // prepared statement stays.
        return {nullptr, SQL_NO_DATA};
    }

    StatementStateResult StatementStatePrepared::SQLPrepareW(SQLWCHAR* in_text, SQLINTEGER in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_PREPARED_NAMESPACE, STATEMENT_STATE_PREPARED_CLASS);
        try
        {
            // The base call can fail in two ways: a returned SQL_ERROR goes back without a new
            // state, while an exception is sorted by the catch blocks below.
            if (SQL_ERROR == StatementState::SQLPrepareW(in_text, in_length).m_result)
            {
                return {nullptr, SQL_ERROR};
            }
        }
        catch (const ErrorException& exception)
        {
            // The argument errors come before anything is dropped: the old statement stays.
            if ((Support::DIAG_INVALID_NULL_PTR == exception.GetDiagState()) ||
                (Support::DIAG_INVALID_STR_OR_BUFFER_LENGTH == exception.GetDiagState()))
            {
                // Not posted here: the caller receives the exception and this state is not
                // replaced.
                throw;
            }
            PostCurrentFailure(STATEMENT_STATE_PREPARED_CLASS, "SQLPrepareW");
            return {MakeState<StatementState1>(), SQL_ERROR};
        }
        catch (...)
        {
            // Never left prepared without a query manager.
            PostCurrentFailure(STATEMENT_STATE_PREPARED_CLASS, "SQLPrepareW");
            return {MakeState<StatementState1>(), SQL_ERROR};
        }
        // The new text may return a result set where the old one did not, so the state is made
        // anew even though the statement was already prepared.
        return {MakePreparedState(), SQL_SUCCESS};
    }

    void StatementStatePrepared::SQLRowCount(SQLLEN*)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_PREPARED_NAMESPACE, STATEMENT_STATE_PREPARED_CLASS);
        // There is no row count before an execution; the application's output is never written.
        ThrowSequenceError();
    }

    void StatementStatePrepared::SQLSetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_PREPARED_NAMESPACE, STATEMENT_STATE_PREPARED_CLASS);
        // Looks at the attribute alone, so even setting a cursor attribute to its current value is
        // refused.
        if (StatementAttributes::IsCursorAttribute(in_attribute))
        {
            // A prepared statement's cursor is fixed until it is unprepared.
            throw ErrorException(Support::DIAG_ATTR_CANT_BE_SET, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::AttrCantBeSetNow));
        }
        StatementState::SQLSetStmtAttrW(in_attribute, in_value, in_length);
    }

    StatementStateResult StatementStatePrepared::ExecuteCatalogFunction(
        std::int32_t in_functionId,
        const std::vector<Support::Variant>& in_arguments)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_PREPARED_NAMESPACE, STATEMENT_STATE_PREPARED_CLASS);
        try
        {
            DoExecuteCatalogFunction(in_functionId, in_arguments);
            // A catalog function produces a result set, so the next state is fixed, unlike after
            // SQLExecDirectW.
            return {MakeState<StatementState5>(), SQL_SUCCESS};
        }
        catch (...)
        {
            // Unlike in SQLPrepareW, no argument error is let through: any exception ends the
            // prepared state.
            PostCurrentFailure(STATEMENT_STATE_PREPARED_CLASS, "ExecuteCatalogFunction");
            return {MakeState<StatementState1>(), SQL_ERROR};
        }
    }
}
