/*
 * Keeps one forward-only cursor for a statement and passes fetches, cell reads and row queries on
 * to it. A fetch that finds no cursor opens one over the result GetCurrentResult supplies, and
 * later fetches reuse it until CloseCursor or another InitializeCursor destroys it. GetData and
 * GetCursorRow throw without a cursor, whereas HasCursorOnRow answers false.
 */
#include "ODBC/Cursor/CursorQueryManager.h"

#include "DSI/DSIDriverProperties.h"
#include "DSI/IConnection.h"
#include "DSI/IDriver.h"
#include "DSI/IEnvironment.h"
#include "DSI/IResult.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/Cursor/ForwardOnlyCursor.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "ODBC/Statement/Statement.h"
#include "ODBC/Statement/StatementAttributes.h"
#include "Support/AttributeData.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"
#include "tools/kelvo_trace.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    CursorQueryManager::CursorQueryManager(Statement& in_statement) : m_statement(in_statement)
    {
    }

    CursorQueryManager::~CursorQueryManager() = default;

    // Both refusals come before the old cursor is destroyed, so a call that throws there leaves an
    // already open cursor in place.
    void CursorQueryManager::InitializeCursor()
    {
        DSI::IResult* const result = GetCurrentResult();
        if (nullptr == result)
        {
            // The statement's results are used up: nothing is left to open a cursor on.
            KELVO_THROW(ODBCInternalException(Support::kelvo_wstring(MessageKeys::NoMoreDataToFetch)));
        }
        if (SQL_CURSOR_FORWARD_ONLY != m_statement.GetAttributes().GetUIntNativeAttribute(SQL_ATTR_CURSOR_TYPE))
        {
            // Only forward-only cursors exist.
            KELVO_THROW(ODBCInternalException(Support::kelvo_wstring(MessageKeys::InvalidCursorType)));
        }
        // The old cursor closes its result before the new one opens.
        m_cursor.reset();
        DSI::IConnection& connection = m_statement.GetConnection().GetDSIConnection();
        ForwardOnlyCursor::Options options;
        // Read once per opening: a changed SQL_ATTR_MAX_ROWS is picked up by the next
        // InitializeCursor. In ODBC the value 0 means no limit.
        options.m_rowLimit = static_cast<std::uint64_t>(m_statement.GetAttributes().GetUIntNativeAttribute(SQL_ATTR_MAX_ROWS));
        options.m_semantics = &DriverSingleton::GetInstanceUnlocked()->GetSemantics();
        options.m_statement = &m_statement.GetDSIStatement();
        // Unless the driver says any column may be read in any order, SQLGetData reads
        // only unbound columns, in ascending order.
        const Support::AttributeData* const anyColumn =
            connection.GetParentEnvironment()->GetParentDriver()->GetProperty(DSI::DSI_DRIVER_GETDATA_ANY_COLUMN);
        options.m_restrictedGetData = (nullptr != anyColumn) && (1 != anyColumn->GetInt16Value());
        // If construction throws, m_cursor stays empty because the reset has already run, and the
        // next FetchScroll tries to open again.
        m_cursor = std::make_unique<ForwardOnlyCursor>(connection, *result, m_statement.GetDiagManager(), options);
    }

    void CursorQueryManager::CloseCursor()
    {
        m_cursor.reset();
    }

    SQLRETURN CursorQueryManager::FetchScroll(
        SQLSMALLINT in_orientation,
        SQLLEN in_offset,
        SQLULEN in_rowsetSize,
        SQLUSMALLINT* out_rowStatus,
        SQLULEN* out_rowsFetched)
    {
        // An exception from opening passes straight to the caller, before anything is fetched.
        if (nullptr == m_cursor)
        {
            InitializeCursor();
        }
        // The ARD is looked up at each fetch, so a descriptor exchanged between two fetches
        // applies from the second one.
        return m_cursor->FetchScroll(
            in_orientation, in_offset, m_statement.GetCurrentARD(), in_rowsetSize, out_rowStatus, out_rowsFetched);
    }

    std::uint64_t CursorQueryManager::GetCursorRow()
    {
        return RequireCursor().GetCurrentRow();
    }

    bool CursorQueryManager::HasCursorOnRow()
    {
        // The null test must come first, as the location is read through the pointer. False
        // therefore covers both a missing cursor and one that is open but not on a rowset.
        return (nullptr != m_cursor) && (ForwardOnlyCursor::ON_ROWSET == m_cursor->GetLocation());
    }

    SQLRETURN CursorQueryManager::GetData(
        AppDescriptor& in_ard,
        SQLUSMALLINT in_columnNumber,
        SQLSMALLINT in_targetType,
        SQLPOINTER out_target,
        SQLLEN in_bufferLength,
        SQLLEN* out_lengthOrIndicator)
    {
        // Unlike FetchScroll, this never opens a cursor: there is no row to read before a fetch.
        return RequireCursor().GetData(
            in_ard, in_columnNumber, in_targetType, out_target, in_bufferLength, out_lengthOrIndicator);
    }

    ForwardOnlyCursor& CursorQueryManager::RequireCursor()
    {
        if (nullptr == m_cursor)
        {
            throw Support::ErrorException(
                Support::DIAG_INVALID_CURSOR_STATE, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::InvalidCursorPos));
        }
        // The reference is good only until CloseCursor or InitializeCursor resets m_cursor, so
        // callers use it at once and don't keep it.
        return *m_cursor;
    }
}
