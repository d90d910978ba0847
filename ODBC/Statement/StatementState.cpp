#include "ODBC/Statement/StatementState.h"

#include <string>

#include "DSI/IStatement.h"
#include "ODBC/CInterface/CInterfaceUtilities.h"
#include "ODBC/CInterface/KelvoWStringHelper.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/ImplParamDescriptor.h"
#include "ODBC/Descriptor/ImplRowDescriptor.h"
#include "ODBC/Statement/QueryManager.h"
#include "ODBC/Statement/Statement.h"
#include "ODBC/Statement/StatementAttributes.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"

namespace Kelvo::ODBC
{
    using Support::ErrorException;
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* STATEMENT_STATE_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* STATEMENT_STATE_CLASS = "StatementState";
    }

    StatementState::StatementState(Statement& in_statement, bool in_hasOpenCursor)
        : m_statement(in_statement), m_hasOpenCursor(in_hasOpenCursor)
    {
    }

    StatementState::~StatementState() = default;

    void StatementState::ThrowSequenceError()
    {
        throw ErrorException(Support::DIAG_FUNC_SQNCE_ERR, Support::ODBC_ERROR, kelvo_wstring(u"FuncSeqErr"));
    }

    void StatementState::ThrowInvalidCursorState()
    {
        throw ErrorException(Support::DIAG_INVALID_CURSOR_STATE, Support::ODBC_ERROR, kelvo_wstring(u"InvalidCursorState"));
    }

    void StatementState::ThrowNotYetAvailable()
    {
        throw ErrorException(Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::ODBC_ERROR, kelvo_wstring(u"FeatureNotImplemented"));
    }

    bool StatementState::IsFetched() const
    {
        return false;
    }

    bool StatementState::IsInPreparedState() const
    {
        return false;
    }

    bool StatementState::IsInNeedDataState() const
    {
        return false;
    }

    void StatementState::SQLBindCol(
        SQLUSMALLINT in_columnNumber,
        SQLSMALLINT in_targetType,
        SQLPOINTER in_targetValue,
        SQLLEN in_bufferLength,
        SQLLEN* in_lengthOrIndicator)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        AppDescriptor& ard = m_statement.GetCurrentARD();
        if (nullptr == in_targetValue)
        {
            // A null buffer unbinds the column.
            ard.DropRecord(in_columnNumber);
            return;
        }
        ard.BindColumn(in_columnNumber, in_targetType, in_bufferLength, in_targetValue, in_lengthOrIndicator, in_lengthOrIndicator);
    }

    void StatementState::SQLBindParameter(
        SQLUSMALLINT,
        SQLSMALLINT,
        SQLSMALLINT,
        SQLSMALLINT,
        SQLULEN,
        SQLSMALLINT,
        SQLPOINTER,
        SQLLEN,
        SQLLEN*)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        ThrowNotYetAvailable();
    }

    std::unique_ptr<StatementState> StatementState::SQLCancel()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        if (m_statement.IsInCancelableOperation())
        {
            m_statement.GetDSIStatement().Cancel();
            if (nullptr != m_statement.GetQueryManager())
            {
                m_statement.GetQueryManager()->CancelExecution(true);
            }
        }
        return nullptr;
    }

    std::unique_ptr<StatementState> StatementState::SQLCloseCursor()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        ThrowInvalidCursorState();
    }

    void StatementState::SQLDescribeColW(
        SQLUSMALLINT,
        SQLWCHAR*,
        SQLSMALLINT,
        SQLSMALLINT*,
        SQLSMALLINT*,
        SQLULEN*,
        SQLSMALLINT*,
        SQLSMALLINT*)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        ThrowSequenceError();
    }

    void StatementState::SQLDescribeParam(SQLUSMALLINT, SQLSMALLINT*, SQLULEN*, SQLSMALLINT*, SQLSMALLINT*)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        ThrowSequenceError();
    }

    StatementStateResult StatementState::SQLExtendedFetch(SQLUSMALLINT, SQLLEN, SQLULEN*, SQLUSMALLINT*)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        ThrowSequenceError();
    }

    std::unique_ptr<StatementState> StatementState::SQLFreeStmt(SQLUSMALLINT in_option)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        switch (in_option)
        {
            case SQL_CLOSE:
                return nullptr;
            case SQL_UNBIND:
            {
                SQLSMALLINT none = 0;
                m_statement.GetCurrentARD().SetHeaderField(SQL_DESC_COUNT, &none);
                return nullptr;
            }
            case SQL_RESET_PARAMS:
            {
                SQLSMALLINT none = 0;
                m_statement.GetCurrentAPD().SetHeaderField(SQL_DESC_COUNT, &none);
                m_statement.GetImplicitIPD().ClearRecords();
                return nullptr;
            }
            default:
                // The option's number fills the message's one parameter, as for attributes.
                throw ErrorException(Support::DIAG_INVALID_ATTR_OPT_IDENT, Support::ODBC_ERROR, kelvo_wstring(u"InvalidAttrIdent"),
                                     {Support::LocalizableString(kelvo_wstring(std::to_string(in_option)))}, -1, -1);
        }
    }

    void StatementState::SQLGetCursorNameW(SQLWCHAR* out_name, SQLSMALLINT in_bufferLength, SQLSMALLINT* out_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        KelvoWStringHelper::DoExtract<SQLSMALLINT>(
            m_statement.GetCursorName(), true, out_name, in_bufferLength, out_length, &m_statement.GetDiagManager(), nullptr);
    }

    void StatementState::SQLGetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER out_value, SQLINTEGER in_bufferLength, SQLINTEGER* out_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        m_statement.GetAttributes().CopyAttributeToBuffer(in_attribute, out_value, in_bufferLength, out_length);
    }

    void StatementState::SQLNumParams(SQLSMALLINT*)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        ThrowSequenceError();
    }

    void StatementState::SQLNumResultCols(SQLSMALLINT*)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        ThrowSequenceError();
    }

    StatementStateResult StatementState::SQLParamData(SQLPOINTER*)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        ThrowSequenceError();
    }

    StatementStateResult StatementState::SQLPrepareW(SQLWCHAR* in_text, SQLINTEGER in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        if (nullptr == in_text)
        {
            throw ErrorException(Support::DIAG_INVALID_NULL_PTR, Support::ODBC_ERROR, kelvo_wstring(u"InvalidArgumentValue"));
        }
        if ((0 == in_length) || ((in_length < 0) && (SQL_NTS != in_length)))
        {
            throw ErrorException(Support::DIAG_INVALID_STR_OR_BUFFER_LENGTH, Support::ODBC_ERROR, kelvo_wstring(u"InvalidStrOrBuffLen"));
        }
        ThrowNotYetAvailable();
    }

    StatementStateResult StatementState::SQLPutData(SQLPOINTER, SQLLEN)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        ThrowSequenceError();
    }

    void StatementState::SQLRowCount(SQLLEN*)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        ThrowSequenceError();
    }

    void StatementState::SQLSetCursorNameW(SQLWCHAR* in_name, SQLSMALLINT in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        if (nullptr == in_name)
        {
            throw ErrorException(Support::DIAG_INVALID_NULL_PTR, Support::ODBC_ERROR, kelvo_wstring(u"InvalidArgumentValue"));
        }
        if ((in_length < 0) && (SQL_NTS != in_length))
        {
            throw ErrorException(Support::DIAG_INVALID_STR_OR_BUFFER_LENGTH, Support::ODBC_ERROR, kelvo_wstring(u"InvalidStrOrBuffLen"));
        }
        kelvo_wstring name;
        CInterfaceUtilities::GetODBCStringConverter().ConvertSQLWCHARCharsToWString(in_name, in_length, false, name, false);
        m_statement.GetConnection().SetCursorNameForStatement(name, &m_statement);
    }

    void StatementState::SQLSetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_STATE_NAMESPACE, STATEMENT_STATE_CLASS);
        m_statement.GetAttributes().SetAttribute(in_attribute, in_value, in_length);
    }
}
