#pragma once

// A stand-in statement registered in the driver, as the statement layer's object will be:
// its handle part, the call frame's side and a task container. Operations go to the
// stand-in connection of the task tests, whose behaviour a test sets (a gate, a code).

#include <sql.h>

#include <condition_variable>
#include <mutex>

#include "ODBC/Task/ICallFrameHandles.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/Driver/ObjectWithHandle.h"
#include "ODBC/Task/ODBCTaskContainer.h"
#include "ODBC/TaskTestSupport.h"

namespace KelvoTest
{
    /// A gate a gated operation waits at until the test opens it; it tells when the
    /// operation has arrived. Event-driven, never timed.
    class OperationGate
    {
    public:
        // Marks the arrival, blocks until Open and then hands back the given code, so a behaviour
        // can be a single return of Pass. The wait releases the mutex, which lets WaitArrived and
        // Open run meanwhile.
        SQLRETURN Pass(SQLRETURN in_result)
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_arrived = true;
            m_changed.notify_all();
            // The predicate covers spurious wakeups and a gate opened early: with m_open already
            // true the wait ends at once.
            m_changed.wait(lock, [this]() { return m_open; });
            return in_result;
        }

        // Returns at once if the operation came earlier, since the flag stays set. There is no
        // time limit, so an operation must be on its way to Pass.
        void WaitArrived()
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this]() { return m_arrived; });
        }

        // Nothing closes the gate again: later calls to Pass go straight through. Holding a second
        // operation takes a new gate.
        void Open()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
            // Both waits share one condition variable, so all waiters are woken; waking a single
            // one could reach the side whose flag did not change.
            m_changed.notify_all();
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_changed;
        bool m_arrived = false;
        bool m_open = false;
    };

    class FrameStatement : public Kelvo::ODBC::ObjectWithHandle,
                           public Kelvo::ODBC::ODBCTaskContainer,
                           public Kelvo::ODBC::ICallFrameStatement
    {
    public:
        // The message source is read from the DSI driver here, so that driver must be set up
        // before the first statement is built.
        FrameStatement() : m_diagnostics(Kelvo::DSI::DSIDriverSingleton::GetDSIDriver()->GetMessageSource())
        {
            m_handleValue = Kelvo::ODBC::DriverSingleton::GetInstanceUnlocked()->RegisterStatement(this);
        }

        // The body runs before members and bases are destroyed, so the driver drops the handle
        // while the object is still whole.
        ~FrameStatement() override
        {
            Kelvo::ODBC::DriverSingleton::GetInstanceUnlocked()->UnregisterStatement(m_handleValue);
        }

        SQLHSTMT Handle() const
        {
            return m_handleValue;
        }

        Kelvo::ODBC::ODBCTaskContainer& GetTaskContainer() override
        {
            return *this;
        }
        Kelvo::Support::ILogger* GetLog() override
        {
            return nullptr;
        }
        bool IsInPreparedState() override
        {
            return m_prepared;
        }
        // 20000 is the one custom attribute. With the type answered below it lets a test reach the
        // handling of a custom wide string; any other number counts as not custom.
        bool IsCustomAttribute(SQLINTEGER in_attribute) override
        {
            return 20000 == in_attribute;
        }
        Kelvo::Support::AttributeType GetCustomAttributeType(SQLINTEGER) override
        {
            return Kelvo::Support::ATTR_WSTRING;
        }
        Kelvo::DSI::IStatement* GetDSIStatementOrNull() override
        {
            return FakeDSIObject<Kelvo::DSI::IStatement>();
        }
        Kelvo::ODBC::DiagManager& GetDiagManager() override
        {
            return m_diagnostics;
        }
        Kelvo::ODBC::ITaskConnection& GetTaskConnection() override
        {
            return m_connection;
        }
        bool IsMetadataId() override
        {
            return false;
        }
        Kelvo::Support::kelvo_wstring GetFilterForNullCatalog(Kelvo::DSI::DSIMetadataTableId, bool) override
        {
            return Kelvo::Support::kelvo_wstring();
        }

        SQLRETURN SQLColAttributeW(SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*, SQLLEN*) override
        {
            return Call();
        }
        SQLRETURN SQLDescribeColW(SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*, SQLULEN*, SQLSMALLINT*,
                                  SQLSMALLINT*) override
        {
            return Call();
        }
        SQLRETURN SQLDescribeParam(SQLUSMALLINT, SQLSMALLINT*, SQLULEN*, SQLSMALLINT*, SQLSMALLINT*) override
        {
            return Call();
        }
        SQLRETURN SQLFetch() override
        {
            return Call();
        }
        SQLRETURN SQLFetchScroll(SQLSMALLINT, SQLLEN) override
        {
            return Call();
        }
        SQLRETURN SQLGetData(SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) override
        {
            return Call();
        }
        SQLRETURN SQLMoreResults() override
        {
            return Call();
        }
        SQLRETURN SQLNumParams(SQLSMALLINT*) override
        {
            return Call();
        }
        // The count of 3 is written before the behaviour runs, so it is set even when the
        // behaviour returns an error. The pointer must not be null.
        SQLRETURN SQLNumResultCols(SQLSMALLINT* out_count) override
        {
            *out_count = 3;
            return Call();
        }
        SQLRETURN SQLParamData(SQLPOINTER*) override
        {
            return Call();
        }
        SQLRETURN SQLPrepareW(SQLWCHAR*, SQLINTEGER) override
        {
            return Call();
        }
        SQLRETURN SQLPutData(SQLPOINTER, SQLLEN) override
        {
            return Call();
        }
        SQLRETURN SQLSetPos(SQLSETPOSIROW, SQLUSMALLINT, SQLUSMALLINT) override
        {
            return Call();
        }
        SQLRETURN SQLBindCol(SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) override
        {
            return Call();
        }
        // Keeps the buffer length that arrives, so a test can compare it with the length given at
        // the ODBC entry point.
        SQLRETURN SQLBindParameter(SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER,
                                   SQLLEN in_bufferLength, SQLLEN*) override
        {
            m_bufferLengthSeen = in_bufferLength;
            return Call();
        }
        // Does not use Call: running the behaviour here would make a cancel wait at the same
        // closed gate as the operation it cancels. The count is raised before the hook runs, so
        // the hook sees the new value.
        SQLRETURN SQLCancel() override
        {
            ++m_cancels;
            if (m_onCancel)
            {
                m_onCancel();
            }
            return SQL_SUCCESS;
        }
        SQLRETURN SQLCloseCursor() override
        {
            return Call();
        }
        SQLRETURN SQLExtendedFetch(SQLUSMALLINT, SQLLEN, SQLULEN*, SQLUSMALLINT*) override
        {
            return Call();
        }
        SQLRETURN SQLFreeStmt(SQLUSMALLINT) override
        {
            return Call();
        }
        // ODBC counts this buffer in characters but that of SQLGetStmtAttrW in bytes, hence the
        // different last argument in the two functions.
        SQLRETURN SQLGetCursorNameW(SQLWCHAR* out_name, SQLSMALLINT in_bufferLength, SQLSMALLINT* out_length) override
        {
            const SQLSMALLINT full = WriteWideOutput(m_cursorName, out_name, in_bufferLength, false);
            if (nullptr != out_length)
            {
                *out_length = full;
            }
            // The comparison is strict because the terminator needs a place: the default name has
            // 12 characters, so a buffer of 13 succeeds and one of 12 gets the warning. A null
            // buffer only asks for the length.
            if ((nullptr == out_name) || (full < in_bufferLength))
            {
                return SQL_SUCCESS;
            }
            // A real statement reports its own cut.
            m_diagnostics.PostWarning(
                Kelvo::Support::DIAG_STR_RIGHT_TRUNC_WARNING, Kelvo::Support::ODBC_ERROR,
                Kelvo::Support::kelvo_wstring(u"StrRightTruncWarn"), -1, -1);
            return SQL_SUCCESS_WITH_INFO;
        }
        SQLRETURN SQLSetCursorNameW(SQLWCHAR*, SQLSMALLINT) override
        {
            return Call();
        }
        // Answers the cursor name whatever attribute is asked, and success even when the text is
        // cut. The length is narrowed to SQLSMALLINT, so pass 32767 at most.
        SQLRETURN SQLGetStmtAttrW(SQLINTEGER, SQLPOINTER out_value, SQLINTEGER in_bufferLength, SQLINTEGER* out_length) override
        {
            const SQLSMALLINT full = WriteWideOutput(m_cursorName, out_value, static_cast<SQLSMALLINT>(in_bufferLength), true);
            if (nullptr != out_length)
            {
                *out_length = full;
            }
            return SQL_SUCCESS;
        }
        SQLRETURN SQLSetStmtAttrW(SQLINTEGER, SQLPOINTER, SQLINTEGER) override
        {
            return Call();
        }
        SQLRETURN SQLRowCount(SQLLEN*) override
        {
            return Call();
        }

        // Looks the behaviour up at each call, so a test can change it between operations. The
        // check comes first because calling an empty std::function throws.
        SQLRETURN Call()
        {
            return m_connection.m_behaviour ? m_connection.m_behaviour() : SQL_SUCCESS;
        }

        StandInTaskConnection m_connection;
        Kelvo::ODBC::DiagManager m_diagnostics;
        SQLHSTMT m_handleValue = nullptr;
        // SQLPrepareW does not set this; a test that needs the prepared state sets it itself.
        bool m_prepared = false;
        int m_cancels = 0;
        std::function<void()> m_onCancel;
        std::u16string m_cursorName = u"SQL_CUR_NAME";
        SQLLEN m_bufferLengthSeen = 0;
    };
}
