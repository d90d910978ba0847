#pragma once

// Fixtures of the connection tests: a scriptable DSI connection (required keys, password,
// transaction support, commit and connect failures, a dialog), statements standing in for
// the statement layer, and the driver started through the exports with one environment
// and one connection.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/ConnectionTestSupport.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/SharedSingletonManager.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/Connection/ConnectionCalls.h"
#include "ODBC/Environment/Environment.h"
#include "ODBC/ODBCTestSupport.h"
#include "Support/ConnectionSetting.h"
#include "Support/ErrorException.h"

namespace KelvoTest
{
    using Kelvo::Support::kelvo_wstring;

    /// What the scripted data source does; shared by every connection of a test.
    struct DataSourceScript
    {
        // A key is asked for while the request lacks it: with these defaults, a request holding
        // just HOST leads to UID and PWD being requested.
        std::vector<std::u16string> m_requiredKeys{u"HOST", u"UID", u"PWD"};
        std::u16string m_password = u"secret";
        // Level reported from construction until Connect succeeds. The two defaults differ, so a
        // level read too early and kept shows up as SQL_TC_NONE.
        std::uint16_t m_txnCapableBeforeConnect = SQL_TC_NONE;
        std::uint16_t m_txnCapableAfterConnect = SQL_TC_ALL;
        /// A failure of Commit or Rollback, once.
        std::optional<Kelvo::Support::DiagState> m_endFailure;
        // Says whether a dialog is possible at all; m_confirmDialog is what the dialog then
        // returns. The dialog supplies no values, so confirming it leaves the required keys
        // missing.
        bool m_canPrompt = false;
        bool m_confirmDialog = false;
        // The counters are atomic, so increments from connections used on different threads are
        // not lost.
        std::atomic<int> m_connects{0};
        std::atomic<int> m_disconnects{0};
        std::atomic<int> m_begins{0};
        std::atomic<int> m_commits{0};
        std::atomic<int> m_rollbacks{0};
    };

    // Returns the pointer by reference, so the fixture assigns through the call. Being an inline
    // function, it has one static shared by every source file that includes this header. It is
    // null while no fixture is alive.
    inline DataSourceScript*& CurrentScript()
    {
        static DataSourceScript* s_script = nullptr;
        return s_script;
    }

    /// A DSI connection that asks for the script's keys, checks its password and follows
    /// its transaction script.
    class ScriptedDSIConnection : public TestConnection
    {
    public:
        // Reads the script during construction, so allocating a connection before CurrentScript()
        // is set would dereference null.
        ScriptedDSIConnection(Kelvo::DSI::IEnvironment* in_environment) : TestConnection(in_environment, true)
        {
            SetTxnCapable(Script().m_txnCapableBeforeConnect);
        }

        using TestConnection::Connect;
        using TestConnection::PromptDialog;
        using TestConnection::UpdateConnectionSettings;

        static DataSourceScript& Script()
        {
            return *CurrentScript();
        }

        void SetTxnCapable(std::uint16_t in_level)
        {
            SetProperty(Kelvo::DSI::DSI_CONN_TXN_CAPABLE, Kelvo::Support::AttributeData::MakeNewUInt16AttributeData(in_level));
        }

        // Looks at presence alone: a key given with an empty value counts as supplied. Entries are
        // added to the response and none are removed.
        void UpdateConnectionSettings(
            const Kelvo::DSI::DSIConnSettingRequestMap& in_settings,
            Kelvo::DSI::DSIConnSettingResponseMap& out_response) override
        {
            for (const std::u16string& key : Script().m_requiredKeys)
            {
                if (0 == in_settings.count(kelvo_wstring(key)))
                {
                    Kelvo::Support::ConnectionSetting setting(Kelvo::Support::SETTING_REQUIRED);
                    // HOST gets a label that differs from its key in case; the other keys are
                    // their own label.
                    setting.SetLabel(kelvo_wstring(key == u"HOST" ? u"Host" : key));
                    setting.InsertValue(Kelvo::Support::Variant(kelvo_wstring(u"?")));
                    out_response[kelvo_wstring(key)] = setting;
                }
            }
        }

        // The password check comes first, so a refused connect leaves the counter, the stored
        // settings and the transaction level as they were.
        void Connect(const Kelvo::DSI::DSIConnSettingRequestMap& in_settings) override
        {
            const auto password = in_settings.find(kelvo_wstring(u"PWD"));
            // A missing PWD passes; a present one must match exactly. With the default script,
            // PWD=secret connects and PWD=Secret throws.
            if ((password != in_settings.end()) && (password->second.GetWString() != kelvo_wstring(Script().m_password)))
            {
                throw Kelvo::Support::ErrorException(
                    Kelvo::Support::DIAG_INVALID_AUTH_SPEC, Kelvo::Support::ODBC_ERROR, kelvo_wstring(u"GenErr1"));
            }
            ++Script().m_connects;
            // A driver keeps the settings it connected with (the DSN among them).
            m_connectionSettings = in_settings;
            // Raised at the very end, because many capabilities are known to a real driver just
            // once it has reached its server.
            SetTxnCapable(Script().m_txnCapableAfterConnect);
        }

        void Disconnect() override
        {
            ++Script().m_disconnects;
        }

        bool CanPromptDialog(const Kelvo::DSI::ConnectionSettingsRequest&) override
        {
            return Script().m_canPrompt;
        }

        bool PromptDialog(
            Kelvo::DSI::DSIConnSettingResponseMap&,
            Kelvo::DSI::DSIConnSettingRequestMap&,
            Kelvo::DSI::WindowHandle,
            Kelvo::DSI::DSIPromptType) override
        {
            // Neither map is touched, so a true result means "confirmed" without any new setting.
            return Script().m_confirmDialog;
        }

        void BeginTransaction() override
        {
            ++Script().m_begins;
        }

        void Commit() override
        {
            ++Script().m_commits;
            // Runs after the count, so a commit that fails by script is still counted as an
            // attempt. Rollback follows the same order.
            FailIfScripted();
        }

        void Rollback() override
        {
            ++Script().m_rollbacks;
            FailIfScripted();
        }

    private:
        // Commit and Rollback share the one scripted failure, across all connections of the test:
        // whichever runs first uses it up.
        void FailIfScripted()
        {
            if (Script().m_endFailure)
            {
                // Copied before the reset, which destroys the stored value. The reset must precede
                // the throw, or the next attempt would fail too.
                const Kelvo::Support::DiagState state = *Script().m_endFailure;
                Script().m_endFailure.reset();
                throw Kelvo::Support::ErrorException(state, Kelvo::Support::ODBC_ERROR, kelvo_wstring(u"GenErr1"));
            }
        }
    };

    // Middle link of the creation chain from driver to connection. The using declaration keeps
    // base overloads of CreateConnection visible, which the override would otherwise hide.
    class ScriptedEnvironment : public Kelvo::DSI::DSIEnvironment
    {
    public:
        using DSIEnvironment::DSIEnvironment;
        using DSIEnvironment::CreateConnection;

        std::unique_ptr<Kelvo::DSI::IConnection> CreateConnection() override
        {
            return std::make_unique<ScriptedDSIConnection>(this);
        }
    };

    class ScriptedDriver : public CountingDriver
    {
    public:
        std::unique_ptr<Kelvo::DSI::IEnvironment> CreateEnvironment() override
        {
            return std::make_unique<ScriptedEnvironment>(this);
        }

        // Has the shape the singleton manager expects of a create-driver function. No module is
        // loaded, so the function's own address serves as a non-null handle.
        static IDriver* Create(void*& out_moduleHandle)
        {
            out_moduleHandle = reinterpret_cast<void*>(&ScriptedDriver::Create);
            return new ScriptedDriver();
        }
    };

    /// A statement as far as its connection sees one.
    class StandInStatement : public Kelvo::ODBC::IConnectionStatement
    {
    public:
        // Keeps a reference to the connection, which must therefore outlive the statement.
        explicit StandInStatement(Kelvo::ODBC::Connection& in_connection)
            : m_connection(in_connection), m_diagnostics(in_connection.GetDSIConnection().GetMessageSource())
        {
        }

        Kelvo::ODBC::DiagManager& GetDiagManager() override
        {
            return m_diagnostics;
        }

        bool HasOpenCursor() override
        {
            std::lock_guard<std::mutex> lock(m_lock);
            return m_openCursor;
        }

        /// Opens a cursor and tells the connection, as a statement's execution does.
        void OpenCursor()
        {
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_openCursor = true;
            }
            // Called after m_lock is released. The mutex is not recursive, so a connection that
            // answered by calling HasOpenCursor on this thread would otherwise deadlock.
            m_connection.NotifyCursorOpened();
        }

        // Succeeds even without an open cursor, but tells the connection just when one was really
        // open. One OpenCursor followed by two closes gives m_closes == 2 and a single
        // NotifyCursorClosed.
        SQLRETURN SQLCloseCursor() override
        {
            bool wasOpen = false;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                wasOpen = m_openCursor;
                m_openCursor = false;
                ++m_closes;
            }
            if (wasOpen)
            {
                m_connection.NotifyCursorClosed();
            }
            return SQL_SUCCESS;
        }

        // Records the kinds in call order and leaves the cursor flag alone; closing the cursor
        // takes a separate SQLCloseCursor call.
        void EndTransaction(std::uint8_t in_endKind, bool) override
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_endKinds.push_back(in_endKind);
        }

        kelvo_wstring GetCursorName() override
        {
            std::lock_guard<std::mutex> lock(m_lock);
            return m_cursorName;
        }

        void SetCursorName(const kelvo_wstring& in_name) override
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_cursorName = in_name;
        }

        SQLRETURN SQLSetStmtAttrW(SQLINTEGER, SQLPOINTER, SQLINTEGER) override
        {
            return SQL_SUCCESS;
        }

        // Shares m_executions with SQLExecDirectW and ExecuteCatalogFunction. None of the three
        // opens a cursor or begins a transaction; tests do that through OpenCursor and Prepare.
        SQLRETURN SQLExecute() override
        {
            ++m_executions;
            return SQL_SUCCESS;
        }

        SQLRETURN SQLExecDirectW(SQLWCHAR*, SQLINTEGER) override
        {
            ++m_executions;
            return SQL_SUCCESS;
        }

        SQLRETURN ExecuteCatalogFunction(std::int32_t, const std::vector<Kelvo::Support::Variant>&) override
        {
            ++m_executions;
            return SQL_SUCCESS;
        }

        /// A manual-commit prepare: under the statement's own lock, without the
        /// connection lock, the transaction begins.
        bool Prepare()
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Unlike OpenCursor, this calls the connection with m_lock held. If BeginTransaction
            // waited for a connection lock whose holder was itself waiting in HasOpenCursor,
            // neither thread could continue.
            return m_connection.BeginTransaction(this);
        }

        // Returns a copy made under the lock, so a test can inspect it while other threads still
        // end transactions.
        std::vector<std::uint8_t> EndKinds()
        {
            std::lock_guard<std::mutex> lock(m_lock);
            return m_endKinds;
        }

        std::atomic<int> m_executions{0};
        // Written under m_lock but not atomic, so read it when no other thread can be closing the
        // cursor.
        int m_closes = 0;

    private:
        Kelvo::ODBC::Connection& m_connection;
        Kelvo::ODBC::DiagManager m_diagnostics;
        std::mutex m_lock;
        bool m_openCursor = false;
        std::vector<std::uint8_t> m_endKinds;
        kelvo_wstring m_cursorName;
    };

    /// Makes stand-in statements; no descriptors.
    class StandInChildFactory : public Kelvo::ODBC::IConnectionChildFactory
    {
    public:
        std::unique_ptr<Kelvo::ODBC::IConnectionStatement> CreateStatement(Kelvo::ODBC::Connection& in_connection) override
        {
            return std::make_unique<StandInStatement>(in_connection);
        }

        std::unique_ptr<Kelvo::ODBC::ObjectWithHandle> CreateExplicitAppDescriptor(Kelvo::ODBC::Connection&) override
        {
            throw std::logic_error("no descriptors in these tests");
        }

        Kelvo::ODBC::DiagManager& GetDescriptorDiagManager(Kelvo::ODBC::ObjectWithHandle&) override
        {
            throw std::logic_error("no descriptors in these tests");
        }
    };

    /// The driver with the scripted data source, an ODBC 3 environment and a connection,
    /// all through the exports.
    class ConnectionFixtureBase : public ::testing::Test
    {
    protected:
        // Members initialise in declaration order, so both factories are installed before
        // m_environment is constructed, and m_children exists before its address is handed out.
        ConnectionFixtureBase()
            : m_previousDriver(Kelvo::DSI::SharedSingletonManager::SetCreateDriverFunction(&ScriptedDriver::Create)),
              m_previousFactory(Kelvo::ODBC::Connection::SetChildFactory(&m_children))
        {
            // Has to come before AllocateConnection, whose DSI connection reads the script in its
            // constructor.
            CurrentScript() = &m_script;
            // ODBC refuses to allocate a connection on an environment whose version has not been
            // set.
            EXPECT_EQ(SQL_SUCCESS, SQLSetEnvAttr(m_environment.Get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
            m_handle = AllocateConnection();
            // Borrowed pointer to the object behind m_handle; it dangles once that handle is
            // freed.
            m_connection = Kelvo::ODBC::ConnectionCalls::Find(m_handle);
            EXPECT_NE(nullptr, m_connection);
        }

        ~ConnectionFixtureBase() override
        {
            for (SQLHANDLE handle : m_handles)
            {
                // The result is ignored because a test may never have connected this handle or may
                // have disconnected it already. The call is still needed, since ODBC does not free
                // a connection that is open.
                SQLDisconnect(handle);
                EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DBC, handle));
            }
            // Done after the handles are freed, so no connection is left that could use
            // m_children, which dies with the fixture.
            Kelvo::ODBC::Connection::SetChildFactory(m_previousFactory);
            // Cleared last: the disconnects above still count into the script.
            CurrentScript() = nullptr;
        }

        // The destructor frees every handle recorded here and expects success, so a test that
        // frees one itself must also take it out of m_handles.
        SQLHANDLE AllocateConnection()
        {
            SQLHANDLE handle = nullptr;
            EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, m_environment.Get(), &handle));
            m_handles.push_back(handle);
            return handle;
        }

        /// SQLDriverConnectW with a DRIVER string (no DSN is read).
        SQLRETURN DriverConnect(SQLHANDLE in_handle, const std::u16string& in_keys, SQLUSMALLINT in_completion = SQL_DRIVER_NOPROMPT,
                                SQLSMALLINT in_bufferLength = 512)
        {
            const std::vector<SQLWCHAR> text = Wide(u"DRIVER={Quarventis};" + in_keys);
            // The fill value makes characters the driver did not write recognisable. At least one
            // element is allocated, so a length of 0 still comes with a valid, non-null pointer.
            m_out.assign(static_cast<std::size_t>(std::max<SQLSMALLINT>(in_bufferLength, 1)), 0xABCD);
            // A length of -1 after the call means the driver wrote none, which 0 could not show.
            m_outLength = -1;
            return SQLDriverConnectW(in_handle, nullptr, const_cast<SQLWCHAR*>(text.data()), SQL_NTS, m_out.data(), in_bufferLength,
                                     &m_outLength, in_completion);
        }

        /// The SQLSTATEs of a handle's records, in order.
        static std::vector<std::string> States(SQLSMALLINT in_type, SQLHANDLE in_handle)
        {
            std::vector<std::string> states;
            // Diagnostic records count from 1, and the first call that does not succeed ends the
            // list. A message longer than the buffer yields SQL_SUCCESS_WITH_INFO, so its state is
            // still collected.
            for (SQLSMALLINT record = 1;; ++record)
            {
                SQLWCHAR state[6] = {};
                SQLINTEGER native = 0;
                SQLWCHAR text[512] = {};
                SQLSMALLINT length = 0;
                if (!SQL_SUCCEEDED(SQLGetDiagRecW(in_type, in_handle, record, state, &native, text, 512, &length)))
                {
                    return states;
                }
                states.push_back(Utf8(state));
            }
        }

        // Needs m_handle to be connected, as ODBC allocates statements on open connections. The
        // reference is valid until the statement is freed, which SQLDisconnect also does.
        StandInStatement& AllocateStatement(SQLHANDLE* out_handle = nullptr)
        {
            SQLHANDLE statement = nullptr;
            EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_handle, &statement));
            if (nullptr != out_handle)
            {
                *out_handle = statement;
            }
            // The cast to StandInStatement holds because m_children made the statement.
            return *Kelvo::ODBC::DriverSingleton::GetInstanceUnlocked()->GetStatement<StandInStatement>(statement);
        }

        ODBCDriverEnvironment m_settings;
        // Declared before m_environment and so destroyed after it.
        DataSourceScript m_script;
        StandInChildFactory m_children;
        Kelvo::DSI::SharedSingletonManager::CreateDriverFunction m_previousDriver;
        Kelvo::ODBC::IConnectionChildFactory* m_previousFactory;
        ScopedEnvironment m_environment;
        std::vector<SQLHANDLE> m_handles;
        SQLHANDLE m_handle = nullptr;
        Kelvo::ODBC::Connection* m_connection = nullptr;
        std::vector<SQLWCHAR> m_out;
        SQLSMALLINT m_outLength = 0;
    };
}
