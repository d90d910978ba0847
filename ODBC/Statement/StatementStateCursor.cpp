#include "ODBC/Statement/StatementStateCursor.h"

#include <optional>

#include "DSI/IStatement.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/ImplRowDescriptor.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "ODBC/Statement/QueryManager.h"
#include "ODBC/Statement/Statement.h"
#include "ODBC/Statement/StatementAttributes.h"
#include "ODBC/Statement/StatementState1.h"
#include "ODBC/Statement/StatementState3.h"
#include "ODBC/Statement/StatementState4.h"
#include "ODBC/Statement/StatementState5.h"
#include "ODBC/Statement/StatementState8.h"
#include "Support/Assertions.h"
#include "Support/AttributeData.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"

namespace Kelvo::ODBC
{
    using Support::CriticalSectionLock;
    using Support::ErrorException;
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* STATEMENT_STATE_CURSOR_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* STATEMENT_STATE_CURSOR_CLASS = "StatementStateCursor";
    }

    StatementStateCursor::StatementStateCursor(Statement& in_statement, bool in_fetched)
        : StatementState(in_statement, true), m_fetched(in_fetched)
    {
    }

    StatementStateCursor::~StatementStateCursor() = default;

    StatementState::ColumnDescription StatementStateCursor::GetColumnDescription() const
    {
        return ColumnDescription::ALL_COLUMNS;
    }

    std::unique_ptr<StatementState> StatementStateCursor::SQLCancel()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_CURSOR_NAMESPACE, STATEMENT_STATE_CURSOR_CLASS);
        if (m_statement.IsInCancelableOperation())
        {
            return StatementState::SQLCancel();
        }
        if (SQL_OV_ODBC2 == m_statement.GetDiagManager().GetODBCVersion())
        {
            m_statement.GetDiagManager().OnCancelTreatedAsCloseCursor();
            return CloseCursorAndLeave();
        }
        return nullptr;
    }

    std::unique_ptr<StatementState> StatementStateCursor::SQLCloseCursor()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_CURSOR_NAMESPACE, STATEMENT_STATE_CURSOR_CLASS);
        return CloseCursorAndLeave();
    }

    StatementStateResult StatementStateCursor::EndTransaction(std::uint8_t in_endKind, bool in_endFlag)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_CURSOR_NAMESPACE, STATEMENT_STATE_CURSOR_CLASS);
        switch (GetCursorBehavior(in_endKind))
        {
            case SQL_CB_DELETE:
                RequireQueryManager().CloseCursor();
                return {MakeState<StatementState1>(), SQL_SUCCESS};
            case SQL_CB_CLOSE:
                RequireQueryManager().CloseCursor();
                if (in_endFlag)
                {
                    return {MakeState<StatementState4>(), SQL_SUCCESS};
                }
                return {m_statement.IsPrepared() ? MakeState<StatementState3>() : MakeState<StatementState1>(), SQL_SUCCESS};
            default:
                return {};
        }
    }

    StatementStateResult StatementStateCursor::SQLExecDirectW(SQLWCHAR* in_text, SQLINTEGER in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_CURSOR_NAMESPACE, STATEMENT_STATE_CURSOR_CLASS);
        if (!IsCursorAbandonmentAllowed())
        {
            ThrowInvalidCursorState();
        }
        try
        {
            return NextStateAfterExecDirect(DoExecDirect(in_text, in_length));
        }
        catch (...)
        {
            return LeaveAfterFailure("SQLExecDirectW");
        }
    }

    StatementStateResult StatementStateCursor::SQLExecute()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_CURSOR_NAMESPACE, STATEMENT_STATE_CURSOR_CLASS);
        if (!m_statement.IsPrepared())
        {
            ThrowSequenceError();
        }
        if (!IsCursorAbandonmentAllowed())
        {
            ThrowInvalidCursorState();
        }
        try
        {
            // The open cursor goes before the statement runs again.
            RequireQueryManager().CloseCursor();
            const SQLRETURN result = DoExecute();
            switch (result)
            {
                case SQL_SUCCESS:
                case SQL_SUCCESS_WITH_INFO:
                    return {MakeStateForCurrentResult(), result};
                case SQL_NO_DATA:
                    return {MakeState<StatementState4>(), result};
                case SQL_NEED_DATA:
                    return {MakeState<StatementState8>(NEED_DATA_FROM_EXECUTE), result};
                case SQL_ERROR:
                    m_statement.SetQueryManager(nullptr);
                    return {MakeState<StatementState1>(), result};
                default:
                    KELVO_ASSERT_MSG(false, "Unexpected result %d", static_cast<int>(result));
                    return {nullptr, SQL_ERROR};
            }
        }
        catch (...)
        {
            return LeaveAfterFailure("SQLExecute");
        }
    }

    std::unique_ptr<StatementState> StatementStateCursor::SQLFreeStmt(SQLUSMALLINT in_option)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_CURSOR_NAMESPACE, STATEMENT_STATE_CURSOR_CLASS);
        if (SQL_CLOSE == in_option)
        {
            return CloseCursorAndLeave();
        }
        return StatementState::SQLFreeStmt(in_option);
    }

    StatementStateResult StatementStateCursor::SQLGetData(
        SQLUSMALLINT in_columnNumber,
        SQLSMALLINT in_targetType,
        SQLPOINTER out_target,
        SQLLEN in_bufferLength,
        SQLLEN* out_lengthOrIndicator)
    {
        return {nullptr, GetDataFromCursor(
                             m_statement, m_fetched, in_columnNumber, in_targetType, out_target, in_bufferLength, out_lengthOrIndicator)};
    }

    void StatementStateCursor::SQLGetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER out_value, SQLINTEGER in_bufferLength, SQLINTEGER* out_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_CURSOR_NAMESPACE, STATEMENT_STATE_CURSOR_CLASS);
        if ((SQL_ATTR_ROW_NUMBER != in_attribute) || !m_fetched)
        {
            StatementState::SQLGetStmtAttrW(in_attribute, out_value, in_bufferLength, out_length);
            return;
        }
        // SQLULEN is 64 bits wide: every row number is reported as it is.
        const std::unique_ptr<Support::AttributeData> row =
            Support::AttributeData::MakeNewUIntNativeAttributeData(static_cast<std::uintptr_t>(RequireQueryManager().GetCursorRow()));
        Attributes::ExtractAttrData(&m_statement.GetDiagManager(), row.get(), in_bufferLength, out_value, out_length);
    }

    StatementStateResult StatementStateCursor::SQLMoreResults()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_CURSOR_NAMESPACE, STATEMENT_STATE_CURSOR_CLASS);
        if (!BeginTransactionIfDue())
        {
            return {nullptr, SQL_ERROR};
        }
        if (!RequireQueryManager().MoveToNextResult())
        {
            m_statement.GetDiagManager().ResetResultHeader();
            return {m_statement.IsPrepared() ? MakeState<StatementState3>() : MakeState<StatementState1>(), SQL_NO_DATA};
        }
        return {MakeStateForNextResult(true), SQL_SUCCESS};
    }

    StatementStateResult StatementStateCursor::SQLPrepareW(SQLWCHAR* in_text, SQLINTEGER in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_CURSOR_NAMESPACE, STATEMENT_STATE_CURSOR_CLASS);
        if (!IsCursorAbandonmentAllowed())
        {
            ThrowInvalidCursorState();
        }
        try
        {
            if (SQL_ERROR == StatementState::SQLPrepareW(in_text, in_length).m_result)
            {
                return {nullptr, SQL_ERROR};
            }
            return {MakePreparedState(), SQL_SUCCESS};
        }
        catch (...)
        {
            return LeaveAfterFailure("SQLPrepareW");
        }
    }

    void StatementStateCursor::SQLSetCursorNameW(SQLWCHAR*, SQLSMALLINT)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_CURSOR_NAMESPACE, STATEMENT_STATE_CURSOR_CLASS);
        ThrowInvalidCursorState();
    }

    StatementStateResult StatementStateCursor::SQLSetPos(SQLSETPOSIROW, SQLUSMALLINT, SQLUSMALLINT)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_CURSOR_NAMESPACE, STATEMENT_STATE_CURSOR_CLASS);
        if (SQL_CURSOR_FORWARD_ONLY != m_statement.GetAttributes().GetUIntNativeAttribute(SQL_ATTR_CURSOR_TYPE))
        {
            throw ODBCInternalException(kelvo_wstring(MessageKeys::InvalidCursorType));
        }
        if (RequireQueryManager().HasCursorOnRow())
        {
            throw ErrorException(Support::DIAG_INVALID_CURSOR_POS, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidForwardSetPosOper));
        }
        throw ErrorException(Support::DIAG_INVALID_CURSOR_POS, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidCursorPos));
    }

    void StatementStateCursor::SQLSetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_CURSOR_NAMESPACE, STATEMENT_STATE_CURSOR_CLASS);
        if (StatementAttributes::IsCursorAttribute(in_attribute))
        {
            ThrowInvalidCursorState();
        }
        StatementState::SQLSetStmtAttrW(in_attribute, in_value, in_length);
    }

    StatementStateResult StatementStateCursor::ExecuteCatalogFunction(
        std::int32_t in_functionId,
        const std::vector<Support::Variant>& in_arguments)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_CURSOR_NAMESPACE, STATEMENT_STATE_CURSOR_CLASS);
        if (!IsCursorAbandonmentAllowed())
        {
            ThrowInvalidCursorState();
        }
        try
        {
            DoExecuteCatalogFunction(in_functionId, in_arguments);
            return {MakeState<StatementState5>(), SQL_SUCCESS};
        }
        catch (...)
        {
            return LeaveAfterFailure("ExecuteCatalogFunction");
        }
    }

    SQLRETURN StatementStateCursor::DoFetchScroll(SQLSMALLINT in_orientation, SQLLEN in_offset)
    {
        m_fetched = false;
        QueryManager* const queryManager = m_statement.GetQueryManager();
        KELVO_ASSERT_MSG(nullptr != queryManager, "%s", "queryManager");
        AppDescriptor& ard = m_statement.GetCurrentARD();
        // An application's ARD may be shared by statements on other threads; the implicit
        // one is the statement's own.
        std::optional<CriticalSectionLock> ardLock;
        if (ard.IsUserAllocated())
        {
            ardLock.emplace(ard.GetLock());
        }
        // The header read in place: the IRD's lock (and the implicit ARD's) is the statement
        // lock this call holds, a shared ARD's is held above.
        const SQLULEN rowsetSize = ard.GetHeader().GetArraySize();
        const DescriptorHeader& ird = m_statement.GetImplicitIRD().GetHeader();
        SQLUSMALLINT* const rowStatus = ird.GetArrayStatusPtr();
        SQLULEN* const rowsFetched = ird.GetRowsProcessedPtr();
        const SQLRETURN result = queryManager->FetchScroll(in_orientation, in_offset, rowsetSize, rowStatus, rowsFetched);
        m_fetched = (SQL_SUCCESS == result) || (SQL_SUCCESS_WITH_INFO == result);
        return result;
    }

    SQLRETURN StatementStateCursor::DoExtendedFetch(
        SQLUSMALLINT in_orientation,
        SQLLEN in_offset,
        SQLULEN* out_rowCount,
        SQLUSMALLINT* out_rowStatus)
    {
        m_fetched = false;
        QueryManager& queryManager = RequireQueryManager();
        const SQLULEN rowsetSize = m_statement.GetAttributes().GetUIntNativeAttribute(SQL_ROWSET_SIZE);
        AppDescriptor& ard = m_statement.GetCurrentARD();
        CriticalSectionLock ardLock(ard.GetLock());
        SQLULEN rowsFetched = 0;
        const SQLRETURN result =
            queryManager.FetchScroll(static_cast<SQLSMALLINT>(in_orientation), in_offset, rowsetSize, out_rowStatus, &rowsFetched);
        if (nullptr != out_rowCount)
        {
            *out_rowCount = rowsFetched;
        }
        m_fetched = (SQL_SUCCESS == result) || (SQL_SUCCESS_WITH_INFO == result);
        return result;
    }

    void StatementStateCursor::CheckFetchResult(SQLRETURN in_result)
    {
        KELVO_ASSERT_MSG(
            (SQL_SUCCESS == in_result) || (SQL_SUCCESS_WITH_INFO == in_result) || (SQL_NO_DATA == in_result) || (SQL_ERROR == in_result),
            "%s", "(SQL_SUCCESS == rc) || (SQL_SUCCESS_WITH_INFO == rc) || (SQL_NO_DATA == rc) || (SQL_ERROR == rc)");
    }

    std::unique_ptr<StatementState> StatementStateCursor::CloseCursorAndLeave()
    {
        QueryManager& queryManager = RequireQueryManager();
        queryManager.CloseCursor();
        queryManager.OnClose();
        if (m_statement.IsPrepared())
        {
            m_statement.GetAttributes().RevertToSavedSettings();
            return MakeState<StatementState3>();
        }
        m_statement.RetireQueryManager();
        m_statement.GetAttributes().RevertToSavedSettings();
        return MakeState<StatementState1>();
    }

    StatementStateResult StatementStateCursor::LeaveAfterFailure(const char* in_function)
    {
        m_statement.SetQueryManager(nullptr);
        PostCurrentFailure(STATEMENT_STATE_CURSOR_CLASS, in_function);
        return {MakeState<StatementState1>(), SQL_ERROR};
    }
}
