#pragma once

#include <atomic>

// Fixtures of the statement tests: the driver started through the exports with the
// scripted data source, a connected connection whose statements are the statement layer's
// own, and states standing in for the state machine where a test needs a call to run,
// block at a gate, open a cursor or fail in a chosen way.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "ODBC/Connection/ConnectionTestSupport.h"
#include "ODBC/Statement/QueryManager.h"
#include "ODBC/Statement/Statement.h"
#include "ODBC/Statement/StatementState.h"

namespace KelvoTest
{
    /// A one-shot signal between two threads, without timing.
    class StatementGate
    {
    public:
        void Open()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
            m_condition.notify_all();
        }

        void Wait()
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_condition.wait(lock, [this]() { return m_open; });
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_condition;
        bool m_open = false;
    };

    /// A state whose calls run what the test gives them; the others succeed doing nothing.
    /// With in_openCursor it stands for a cursor state.
    class ScriptedStatementState : public Kelvo::ODBC::StatementState
    {
    public:
        using Result = Kelvo::ODBC::StatementStateResult;
        using Body = std::function<Result()>;

        ScriptedStatementState(Kelvo::ODBC::Statement& in_statement, bool in_openCursor = false, bool in_fetched = false)
            : StatementState(in_statement, in_openCursor), m_fetched(in_fetched)
        {
        }

        bool IsFetched() const override
        {
            return m_fetched;
        }

        bool IsInNeedDataState() const override
        {
            return m_needData;
        }

        Result SQLColAttributeW(SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*, SQLLEN*) override
        {
            return {};
        }

        Result EndTransaction(std::uint8_t, bool) override
        {
            return {};
        }

        Result SQLExecDirectW(SQLWCHAR* in_text, SQLINTEGER in_length) override
        {
            // Read as a statement reads its text: up to the first NUL within the length.
            m_lastText.clear();
            for (SQLINTEGER i = 0; (nullptr != in_text) && ((SQL_NTS == in_length) || (i < in_length)) && (0 != in_text[i]); ++i)
            {
                m_lastText.push_back(static_cast<char16_t>(in_text[i]));
            }
            ++m_executions;
            return m_execution ? m_execution() : Result{};
        }

        Result SQLExecute() override
        {
            return {};
        }

        Result SQLFetch() override
        {
            return m_execution ? m_execution() : Result{};
        }

        Result SQLFetchScroll(SQLSMALLINT, SQLLEN) override
        {
            return {};
        }

        Result SQLGetData(SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) override
        {
            ++m_stateGetData;
            return {};
        }

        Result SQLMoreResults() override
        {
            return {};
        }

        Result SQLSetPos(SQLSETPOSIROW, SQLUSMALLINT, SQLUSMALLINT) override
        {
            return {};
        }

        Result ExecuteCatalogFunction(std::int32_t, const std::vector<Kelvo::Support::Variant>&) override
        {
            return {};
        }

        std::unique_ptr<Kelvo::ODBC::StatementState> SQLCancel() override
        {
            ++m_cancels;
            StatementState::SQLCancel();
            return m_cancelReplacement ? m_cancelReplacement() : nullptr;
        }

        void SQLSetCursorNameW(SQLWCHAR* in_name, SQLSMALLINT in_length) override
        {
            if (m_beforeCursorName)
            {
                m_beforeCursorName();
            }
            StatementState::SQLSetCursorNameW(in_name, in_length);
        }

        Body m_execution;
        std::function<std::unique_ptr<Kelvo::ODBC::StatementState>()> m_cancelReplacement;
        std::function<void()> m_beforeCursorName;
        int m_executions = 0;
        /// The text of the last SQLExecDirectW.
        std::u16string m_lastText;
        int m_cancels = 0;
        int m_stateGetData = 0;
        /// Set before the state is installed.
        bool m_needData = false;

    private:
        bool m_fetched;
    };

    /// A query manager that does nothing but what a test overrides: no executor, no result,
    /// no cursor.
    class IdleQueryManager : public Kelvo::ODBC::QueryManager
    {
    public:
        Kelvo::ODBC::QueryExecutor* GetQueryExecutor() override
        {
            return nullptr;
        }

        Kelvo::DSI::IResult* GetCurrentResult() override
        {
            return nullptr;
        }

        Kelvo::DSI::IColumns* GetPrepareMetadata() override
        {
            return nullptr;
        }

        void CancelExecute(bool) override
        {
        }

        void InitializeCursor() override
        {
        }

        void CloseCursor() override
        {
        }

        SQLRETURN FetchScroll(SQLSMALLINT, SQLLEN, SQLULEN, SQLUSMALLINT*, SQLULEN*) override
        {
            return SQL_NO_DATA;
        }

        std::uint64_t GetCursorRow() override
        {
            return 0;
        }

        bool HasCursorOnRow() override
        {
            return false;
        }

        SQLRETURN GetData(Kelvo::ODBC::AppDescriptor&, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) override
        {
            return SQL_NO_DATA;
        }
    };

    /// A query manager whose GetData may block at a gate and then reads the state that was
    /// current when it began (so a state replaced under it would be a use after free).
    class GatedQueryManager : public IdleQueryManager
    {
    public:
        explicit GatedQueryManager(Kelvo::ODBC::StatementState* in_state) : m_state(in_state)
        {
        }

        SQLRETURN GetData(Kelvo::ODBC::AppDescriptor&, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER out_target, SQLLEN, SQLLEN* out_length) override
        {
            m_started.Open();
            if (m_gated)
            {
                m_release.Wait();
            }
            *static_cast<SQLINTEGER*>(out_target) = m_state->IsFetched() ? 42 : -1;
            if (nullptr != out_length)
            {
                *out_length = sizeof(SQLINTEGER);
            }
            m_ended = true;
            return SQL_SUCCESS;
        }

        Kelvo::ODBC::StatementState* m_state;
        bool m_gated = false;
        /// Set when a read has ended.
        std::atomic<bool> m_ended{false};
        StatementGate m_started;
        StatementGate m_release;
    };

    /// Connected through the exports, with one statement of the statement layer.
    class StatementFixture : public ConnectionFixtureBase
    {
    protected:
        StatementFixture()
        {
            Kelvo::ODBC::Connection::SetChildFactory(nullptr);
            EXPECT_EQ(SQL_SUCCESS, DriverConnect(m_handle, u"HOST=h;UID=u;PWD=secret"));
            m_stmt = AllocateStatementHandle();
            m_statement = StatementOf(m_stmt);
        }

        SQLHANDLE AllocateStatementHandle()
        {
            SQLHANDLE handle = nullptr;
            EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_handle, &handle));
            return handle;
        }

        static Kelvo::ODBC::Statement* StatementOf(SQLHANDLE in_handle)
        {
            return dynamic_cast<Kelvo::ODBC::Statement*>(
                Kelvo::ODBC::DriverSingleton::GetInstanceUnlocked()->GetStatement<Kelvo::ODBC::IConnectionStatement>(in_handle));
        }

        /// Installs a scripted state on the statement and returns it (owned by the statement).
        template <typename TState = ScriptedStatementState, typename... TArgs>
        TState& InstallState(TArgs&&... in_args)
        {
            auto state = std::make_unique<TState>(*m_statement, std::forward<TArgs>(in_args)...);
            TState& installed = *state;
            m_statement->SetState(std::move(state));
            return installed;
        }

        std::vector<std::string> StatementStates(SQLHANDLE in_handle = nullptr)
        {
            return States(SQL_HANDLE_STMT, (nullptr == in_handle) ? m_stmt : in_handle);
        }

        SQLULEN GetULen(SQLINTEGER in_attribute, SQLHANDLE in_handle = nullptr)
        {
            SQLULEN value = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLGetStmtAttrW((nullptr == in_handle) ? m_stmt : in_handle, in_attribute, &value, 0, nullptr));
            return value;
        }

        SQLRETURN SetULen(SQLINTEGER in_attribute, SQLULEN in_value, SQLHANDLE in_handle = nullptr)
        {
            return SQLSetStmtAttrW((nullptr == in_handle) ? m_stmt : in_handle, in_attribute, reinterpret_cast<SQLPOINTER>(in_value), 0);
        }

        SQLHANDLE m_stmt = nullptr;
        Kelvo::ODBC::Statement* m_statement = nullptr;
    };
}
