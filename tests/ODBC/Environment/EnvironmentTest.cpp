#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DSI/ConnectionTestSupport.h"
#include "DSI/IConnection.h"
#include "DSI/SharedSingletonManager.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/Environment/Environment.h"
#include "ODBC/Environment/EnvironmentAttributes.h"
#include "ODBC/Environment/IEnvironmentConnection.h"
#include "ODBC/ODBCTestSupport.h"
#include "Support/Security/ICredentials.h"

namespace
{
    using Kelvo::ODBC::DiagManager;
    using Kelvo::ODBC::DriverSingleton;
    using Kelvo::ODBC::Environment;
    using Kelvo::ODBC::IEnvironmentConnection;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::ODBCDriverEnvironment;
    using KelvoTest::ScopedEnvironment;

    /// A driver whose environments make DSI connections.
    class ConnectingDriver : public KelvoTest::CountingDriver
    {
    public:
        std::unique_ptr<Kelvo::DSI::IEnvironment> CreateEnvironment() override
        {
            return std::make_unique<KelvoTest::ConnectionTestEnvironment>(this);
        }

        static IDriver* Create(void*& out_moduleHandle)
        {
            // The address of this function stands in for a module handle, which gives the caller a
            // value that is not null without loading a module.
            out_moduleHandle = reinterpret_cast<void*>(&ConnectingDriver::Create);
            return new ConnectingDriver();
        }
    };

    /// A connection as far as its environment sees one.
    class StandInConnection : public IEnvironmentConnection
    {
    public:
        // The diagnostics take their message source from the member, not from the parameter, which
        // is already moved from and empty by then. This works because m_dsiConnection is declared
        // before m_diagnostics; swapping the two declarations would read an unset pointer.
        StandInConnection(Environment& in_environment, std::unique_ptr<Kelvo::DSI::IConnection> in_dsiConnection)
            : m_environment(in_environment),
              m_dsiConnection(std::move(in_dsiConnection)),
              m_diagnostics(m_dsiConnection->GetMessageSource())
        {
            ++s_live;
        }

        ~StandInConnection() override
        {
            --s_live;
        }

        // Has the signature the environment's connection factory needs. The credentials are not
        // used and are destroyed with the parameter.
        static std::unique_ptr<IEnvironmentConnection> Create(
            Environment& in_environment,
            std::unique_ptr<Kelvo::DSI::IConnection> in_dsiConnection,
            std::unique_ptr<Kelvo::Support::ICredentials> /* in_credentials */)
        {
            return std::make_unique<StandInConnection>(in_environment, std::move(in_dsiConnection));
        }

        Environment& GetEnvironment() override
        {
            return m_environment;
        }

        DiagManager& GetDiagManager() override
        {
            return m_diagnostics;
        }

        bool IsInTransaction() override
        {
            return m_inTransaction;
        }

        // The call is counted and its completion type noted before the outcome is chosen, so
        // failed and throwing ends count as visits too. With both flags set the exception wins,
        // because it is tested first.
        SQLRETURN EndTransaction(SQLSMALLINT in_completionType, DiagManager& in_diagnostics) override
        {
            ++m_ended;
            m_lastCompletion = in_completionType;
            if (m_throwOnEnd)
            {
                throw std::runtime_error("transaction log full");
            }
            if (m_failEnd)
            {
                // The record goes into the area the caller passes in, not into this connection's
                // own, which is how it can be found on the environment afterwards.
                in_diagnostics.PostError(
                    Kelvo::Support::DIAG_TRANSACTION_ROLLED_BACK, Kelvo::Support::ODBC_ERROR, kelvo_wstring(u"GenErr1"), -1,
                    -1);
                return SQL_ERROR;
            }
            return SQL_SUCCESS;
        }

        // Gives the same answer whatever information type is asked for, so a test can change the
        // reply just by assigning the member.
        kelvo_wstring GetInfoString(SQLUSMALLINT /* in_infoType */) override
        {
            return m_multipleTransactions;
        }

        bool IsTransactionCapable() override
        {
            return m_transactionCapable;
        }

        static inline int s_live = 0;
        bool m_inTransaction = false;
        bool m_failEnd = false;
        bool m_throwOnEnd = false;
        bool m_transactionCapable = true;
        int m_ended = 0;
        // Starts at a value that is neither SQL_COMMIT (0) nor SQL_ROLLBACK (1), so a connection
        // that was not visited can be told from one that was.
        SQLSMALLINT m_lastCompletion = -1;
        // With "N" the environment allows one open transaction; the test of transaction places
        // switches this to "Y" to allow a second.
        kelvo_wstring m_multipleTransactions = kelvo_wstring(u"N");

    private:
        // Not owned: the environment has to outlive the connection.
        Environment& m_environment;
        std::unique_ptr<Kelvo::DSI::IConnection> m_dsiConnection;
        DiagManager m_diagnostics;
    };

    /// The driver started with connecting DSI environments and the stand-in connections.
    class EnvironmentTest : public ::testing::Test
    {
    protected:
        // Both replacements are in place before the test body opens an environment, since the
        // driver and the connections made after that come from them. Each setter returns the
        // function it replaced, which is kept for the destructor.
        EnvironmentTest()
            : m_previousDriver(Kelvo::DSI::SharedSingletonManager::SetCreateDriverFunction(&ConnectingDriver::Create)),
              m_previousFactory(Environment::SetConnectionFactory(&StandInConnection::Create))
        {
        }

        // The environments are locals of the test bodies, so they are closed before the former
        // functions return here. They are put back in the reverse order of their replacement.
        ~EnvironmentTest() override
        {
            Environment::SetConnectionFactory(m_previousFactory);
            Kelvo::DSI::SharedSingletonManager::SetCreateDriverFunction(m_previousDriver);
        }

        /// The SQLSTATE of the environment's first record.
        std::string FirstState(SQLHANDLE in_environment)
        {
            // Five characters of SQLSTATE and the closing NUL.
            SQLCHAR state[6] = {};
            // Everything but plain success gives an empty string, so "" in a test means that no
            // record could be read.
            if (SQL_SUCCESS != SQLGetDiagRec(SQL_HANDLE_ENV, in_environment, 1, state, nullptr, nullptr, 0, nullptr))
            {
                return "";
            }
            return reinterpret_cast<const char*>(state);
        }

        /// The message text of the environment's first record.
        std::string FirstMessage(SQLHANDLE in_environment)
        {
            SQLCHAR state[6] = {};
            SQLCHAR text[512] = {};
            SQLSMALLINT length = 0;
            // A text too long for the buffer would come back as SQL_SUCCESS_WITH_INFO and so read
            // as empty here, not as a shortened message.
            if (SQL_SUCCESS != SQLGetDiagRec(SQL_HANDLE_ENV, in_environment, 1, state, nullptr, text, sizeof(text), &length))
            {
                return "";
            }
            return reinterpret_cast<const char*>(text);
        }

        // ODBC passes integer attributes in the pointer argument itself, so the number is cast to
        // a pointer and not stored somewhere to be pointed at.
        SQLRETURN SetVersion(SQLHANDLE in_environment, std::intptr_t in_version)
        {
            return SQLSetEnvAttr(in_environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(in_version), 0);
        }

        ODBCDriverEnvironment m_settings;
        Kelvo::DSI::SharedSingletonManager::CreateDriverFunction m_previousDriver;
        Kelvo::ODBC::ConnectionFactory m_previousFactory;
    };

    TEST_F(EnvironmentTest, TheVersionComesFirstAndIsReadBack)
    {
        ScopedEnvironment environment;
        SQLINTEGER version = 0;
        SQLINTEGER length = 0;
        // The application has not set a version yet, but reading one already gives 3. The length
        // of 4 is the size of an SQLINTEGER.
        ASSERT_EQ(SQL_SUCCESS, SQLGetEnvAttr(environment.Get(), SQL_ATTR_ODBC_VERSION, &version, 0, &length));
        EXPECT_EQ(SQL_OV_ODBC3, version);
        EXPECT_EQ(4, length);

        const SQLPOINTER pooling = reinterpret_cast<SQLPOINTER>(SQL_CP_ONE_PER_DRIVER);
        // Version 3 can be read above, yet that does not count as chosen: until the application
        // sets a version itself, other attributes are refused with HY010, for setting here and for
        // reading below.
        EXPECT_EQ(SQL_ERROR, SQLSetEnvAttr(environment.Get(), SQL_ATTR_CONNECTION_POOLING, pooling, 0));
        EXPECT_EQ("HY010", FirstState(environment.Get()));
        SQLUINTEGER value = 77;
        EXPECT_EQ(SQL_ERROR, SQLGetEnvAttr(environment.Get(), SQL_ATTR_CP_MATCH, &value, 0, nullptr));

        // A version other than 2, 3 and 380 changes nothing.
        EXPECT_EQ(SQL_ERROR, SetVersion(environment.Get(), 4));
        EXPECT_EQ("HY024", FirstState(environment.Get()));
        // Tried again to show that the refused version 4 did not count as setting one; the answer
        // is still HY010.
        EXPECT_EQ(SQL_ERROR, SQLSetEnvAttr(environment.Get(), SQL_ATTR_CONNECTION_POOLING, pooling, 0));
        EXPECT_EQ("HY010", FirstState(environment.Get()));
        ASSERT_EQ(SQL_SUCCESS, SQLGetEnvAttr(environment.Get(), SQL_ATTR_ODBC_VERSION, &version, 0, nullptr));
        EXPECT_EQ(SQL_OV_ODBC3, version);

        ASSERT_EQ(SQL_SUCCESS, SetVersion(environment.Get(), SQL_OV_ODBC3_80));
        ASSERT_EQ(SQL_SUCCESS, SQLGetEnvAttr(environment.Get(), SQL_ATTR_ODBC_VERSION, &version, 0, nullptr));
        EXPECT_EQ(SQL_OV_ODBC3_80, version);
        // The same call that failed twice above succeeds now that a version has been accepted, and
        // the value reads back.
        EXPECT_EQ(SQL_SUCCESS, SQLSetEnvAttr(environment.Get(), SQL_ATTR_CONNECTION_POOLING, pooling, 0));
        ASSERT_EQ(SQL_SUCCESS, SQLGetEnvAttr(environment.Get(), SQL_ATTR_CONNECTION_POOLING, &value, 0, nullptr));
        EXPECT_EQ(static_cast<SQLUINTEGER>(SQL_CP_ONE_PER_DRIVER), value);
        // The DSI environment sees the version.
        EXPECT_EQ(SQL_OV_ODBC3_80, DriverSingleton::GetInstanceUnlocked()
                                       ->GetEnvironment(environment.Get())
                                       ->GetDSIEnvironment()
                                       .GetProperty(3)
                                       ->GetInt32Value());
    }

    TEST_F(EnvironmentTest, AttributesTheEnvironmentKeepsOrRefuses)
    {
        ScopedEnvironment environment;
        ASSERT_EQ(SQL_SUCCESS, SetVersion(environment.Get(), SQL_OV_ODBC3));
        SQLUINTEGER unicodeType = 0;
        ASSERT_EQ(SQL_SUCCESS, SQLGetEnvAttr(environment.Get(), 1065, &unicodeType, 0, nullptr));
        EXPECT_EQ(1u, unicodeType);
        // The attribute reads as 1 and cannot be changed to 2; the refusal has the same general
        // state as the unknown attribute 9999 below.
        EXPECT_EQ(SQL_ERROR, SQLSetEnvAttr(environment.Get(), 1065, reinterpret_cast<SQLPOINTER>(2), 0));
        EXPECT_EQ("HY000", FirstState(environment.Get()));
        EXPECT_EQ(SQL_ERROR, SQLSetEnvAttr(environment.Get(), 9999, nullptr, 0));
        EXPECT_EQ("HY000", FirstState(environment.Get()));
        SQLINTEGER nts = 0;
        ASSERT_EQ(SQL_SUCCESS, SQLGetEnvAttr(environment.Get(), SQL_ATTR_OUTPUT_NTS, &nts, 0, nullptr));
        EXPECT_EQ(SQL_TRUE, nts);
        // NUL termination cannot be turned off.
        EXPECT_EQ(SQL_ERROR, SQLSetEnvAttr(environment.Get(), SQL_ATTR_OUTPUT_NTS, reinterpret_cast<SQLPOINTER>(SQL_FALSE), 0));
        EXPECT_EQ("HYC00", FirstState(environment.Get()));
    }

    TEST_F(EnvironmentTest, AnODBC2EnvironmentReportsODBC2States)
    {
        ScopedEnvironment environment;
        ASSERT_EQ(SQL_SUCCESS, SetVersion(environment.Get(), SQL_OV_ODBC2));
        EXPECT_EQ(SQL_ERROR, SQLSetEnvAttr(environment.Get(), 9999, nullptr, 0));
        // The same call on a version 3 environment gives HY000 in the test before; only the
        // version chosen by the application changes the state.
        EXPECT_EQ("S1000", FirstState(environment.Get()));
    }

    TEST_F(EnvironmentTest, AttributesAreFixedWhileConnectionsExist)
    {
        ScopedEnvironment environment;
        ASSERT_EQ(SQL_SUCCESS, SetVersion(environment.Get(), SQL_OV_ODBC3));
        SQLHANDLE first = nullptr;
        SQLHANDLE second = nullptr;
        // Two connections are needed to show that the lock depends on whether any are left and not
        // on the last free alone.
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, environment.Get(), &first));
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, environment.Get(), &second));
        EXPECT_EQ(2, StandInConnection::s_live);
        const SQLPOINTER pooling = reinterpret_cast<SQLPOINTER>(SQL_CP_ONE_PER_DRIVER);
        EXPECT_EQ(SQL_ERROR, SQLSetEnvAttr(environment.Get(), SQL_ATTR_CONNECTION_POOLING, pooling, 0));
        EXPECT_EQ("HY010", FirstState(environment.Get()));
        // Reading stays allowed.
        SQLINTEGER version = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLGetEnvAttr(environment.Get(), SQL_ATTR_ODBC_VERSION, &version, 0, nullptr));

        ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DBC, first));
        // One connection is still open, so the attribute stays locked. It opens up again only when
        // the second one is freed.
        EXPECT_EQ(SQL_ERROR, SQLSetEnvAttr(environment.Get(), SQL_ATTR_CONNECTION_POOLING, pooling, 0));
        ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DBC, second));
        EXPECT_EQ(0, StandInConnection::s_live);
        EXPECT_EQ(SQL_SUCCESS, SQLSetEnvAttr(environment.Get(), SQL_ATTR_CONNECTION_POOLING, pooling, 0));
        // Without connections there is nothing to end.
        EXPECT_EQ(SQL_ERROR, SQLEndTran(SQL_HANDLE_ENV, environment.Get(), SQL_COMMIT));
        // The call fails without leaving a record, and the helper turns that into an empty string.
        EXPECT_EQ("", FirstState(environment.Get()));
    }

    TEST_F(EnvironmentTest, EndTranVisitsTheConnectionsInATransactionAndReportsTheirFailures)
    {
        ScopedEnvironment environment;
        ASSERT_EQ(SQL_SUCCESS, SetVersion(environment.Get(), SQL_OV_ODBC3));
        SQLHANDLE handles[3] = {};
        StandInConnection* connections[3] = {};
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, environment.Get(), &handles[i]));
            connections[i] = DriverSingleton::GetInstanceUnlocked()->GetConnection<StandInConnection>(handles[i]);
            ASSERT_NE(nullptr, connections[i]);
        }
        // Connection 1 stays outside a transaction, so it must be passed over while 0 and 2 are
        // ended.
        connections[0]->m_inTransaction = true;
        connections[2]->m_inTransaction = true;
        connections[0]->m_failEnd = true;

        // The completion type 2 is neither SQL_COMMIT nor SQL_ROLLBACK. It has to be refused
        // before any connection is visited, so the count of connection 0 is still 0 afterwards.
        EXPECT_EQ(SQL_ERROR, SQLEndTran(SQL_HANDLE_ENV, environment.Get(), 2));
        EXPECT_EQ("HY012", FirstState(environment.Get()));
        EXPECT_EQ(0, connections[0]->m_ended);

        // Connection 0 fails, yet connection 2 must still be visited: one failure does not cut the
        // round short, but it does make the whole call return SQL_ERROR.
        EXPECT_EQ(SQL_ERROR, SQLEndTran(SQL_HANDLE_ENV, environment.Get(), SQL_ROLLBACK));
        EXPECT_EQ(1, connections[0]->m_ended);
        EXPECT_EQ(0, connections[1]->m_ended);
        EXPECT_EQ(1, connections[2]->m_ended);
        EXPECT_EQ(SQL_ROLLBACK, connections[2]->m_lastCompletion);
        // This is the record connection 0 posted into the area it was handed. The HY012 of the
        // call before is no longer the first record.
        EXPECT_EQ("25S03", FirstState(environment.Get()));

        // With the flag cleared the next call succeeds, so the earlier failure leaves nothing
        // behind in the environment.
        connections[0]->m_failEnd = false;
        EXPECT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_ENV, environment.Get(), SQL_COMMIT));

        // A failure that is not the connection's own record reaches the application with its text.
        connections[2]->m_throwOnEnd = true;
        EXPECT_EQ(SQL_ERROR, SQLEndTran(SQL_HANDLE_ENV, environment.Get(), SQL_COMMIT));
        // An exception thrown by the connection must not leave the ODBC function. It becomes a
        // general error whose message contains the text of the exception.
        EXPECT_EQ("HY000", FirstState(environment.Get()));
        EXPECT_THAT(FirstMessage(environment.Get()), ::testing::HasSubstr("transaction log full"));
        connections[2]->m_throwOnEnd = false;
        EXPECT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_ENV, environment.Get(), SQL_COMMIT));
        // Connections 0 and 2 still say they are in a transaction here, and freeing them succeeds
        // all the same.
        for (SQLHANDLE handle : handles)
        {
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DBC, handle));
        }
    }

    TEST_F(EnvironmentTest, OnlyConnectionsAreAllocatedOnAnEnvironmentAndLeftoversGoWithIt)
    {
        {
            // Lives in an inner block, so the environment is closed before the count of live
            // connections is checked below.
            ScopedEnvironment environment;
            Environment* const object = DriverSingleton::GetInstanceUnlocked()->GetEnvironment(environment.Get());
            SQLHANDLE statement = nullptr;
            // Calls the environment object directly, so its own refusal of a statement handle is
            // tested and not that of the ODBC entry point.
            EXPECT_EQ(SQL_ERROR, object->SQLAllocHandle(SQL_HANDLE_STMT, environment.Get(), &statement));
            EXPECT_EQ("HY000", FirstState(environment.Get()));
            // The environment's own handle is no handle of one of its connections, so freeing it
            // as a connection is refused.
            EXPECT_EQ(SQL_ERROR, object->SQLFreeHandle(SQL_HANDLE_DBC, environment.Get()));
            SQLHANDLE connection = nullptr;
            // This connection is left open on purpose: closing the environment has to destroy it.
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, environment.Get(), &connection));
            EXPECT_EQ(1, StandInConnection::s_live);
        }
        EXPECT_EQ(0, StandInConnection::s_live);
    }

    TEST_F(EnvironmentTest, TransactionPlacesFollowTheConnectionsAbilities)
    {
        ScopedEnvironment environment;
        Environment* const object = DriverSingleton::GetInstanceUnlocked()->GetEnvironment(environment.Get());
        ASSERT_EQ(SQL_SUCCESS, SetVersion(environment.Get(), SQL_OV_ODBC3));
        SQLHANDLE handle = nullptr;
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, environment.Get(), &handle));
        StandInConnection& connection = *DriverSingleton::GetInstanceUnlocked()->GetConnection<StandInConnection>(handle);

        object->BeginTransaction(connection);
        // The first transaction has taken the single place that "N" allows, so a second one
        // throws. The failed attempt must not be counted: after the next success the count is 2,
        // not 3.
        EXPECT_THROW(object->BeginTransaction(connection), Kelvo::Support::ErrorException);
        connection.m_multipleTransactions = kelvo_wstring(u"Y");
        object->BeginTransaction(connection);
        EXPECT_EQ(2, object->GetOpenTransactionCount());
        object->NotifyTransactionEnded();
        object->NotifyTransactionEnded();
        // One notification more than there are open transactions. The count goes 2, 1, 0 and then
        // stays at 0 instead of turning negative.
        object->NotifyTransactionEnded();
        EXPECT_EQ(0, object->GetOpenTransactionCount());
        connection.m_transactionCapable = false;
        // Caught by hand because the state carried by the exception matters as well as its type,
        // and EXPECT_THROW checks just the type.
        try
        {
            object->BeginTransaction(connection);
            FAIL() << "a connection without transactions began one";
        }
        catch (const Kelvo::Support::ErrorException& in_error)
        {
            EXPECT_EQ(Kelvo::Support::DIAG_OPTL_FEAT_NOT_IMPLD, in_error.GetDiagState());
        }
        EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DBC, handle));
    }
}
