#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DSI/ConnectionTestSupport.h"
#include "DSI/DSIConnProperties.h"
#include "ODBC/Attributes/ConnectionAttributes.h"
#include "ODBC/ODBCTestSupport.h"
#include "ODBC/Attributes/ConnectionAttributesInfo.h"
#include "ODBC/Attributes/IConnectionAttributesOwner.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Platform.h"

namespace
{
    using Kelvo::ODBC::ConnectionAttributes;
    using Kelvo::ODBC::DiagManager;
    using Kelvo::Support::DiagState;
    using Kelvo::Support::ErrorException;

    /// A connection as far as its attribute set sees one.
    class StandInOwner : public KelvoTest::StandInConnectionT<Kelvo::ODBC::IConnectionAttributesOwner>
    {
    public:
        using StandInConnectionT::StandInConnectionT;

        // Every info type other than SQL_ASYNC_MODE gets the connection-function capability, so a
        // test that makes the attribute set ask for a third type needs a new branch here.
        std::uint32_t GetInfoValueUInt32(SQLUSMALLINT in_infoType) override
        {
            return (SQL_ASYNC_MODE == in_infoType) ? m_asyncMode : m_asyncDbcFunctions;
        }
        bool IsAsynchronous() override
        {
            return m_asynchronous;
        }
        void SetExecutionModeAtomic(bool in_asynchronous) override
        {
            m_asynchronous = in_asynchronous;
        }
        bool GetAsyncEnableForStatements() override
        {
            return m_statementsAsync;
        }
        void SetAsyncEnableForStatements(bool in_enabled) override
        {
            // The count tells a call that passed false from no call at all, which the flag alone
            // cannot show because it starts as false.
            ++m_statementAsyncCalls;
            m_statementsAsync = in_enabled;
        }
        bool HasStatements() override
        {
            return m_hasStatements;
        }
        bool IsConnectionAlive() override
        {
            return m_alive;
        }

        // By default statements may run asynchronously but connection functions may not. The
        // refusal table relies on the second default for SQL_ATTR_ASYNC_DBC_FUNCTIONS_ENABLE.
        std::uint32_t m_asyncMode = SQL_AM_STATEMENT;
        std::uint32_t m_asyncDbcFunctions = SQL_ASYNC_DBC_NOT_CAPABLE;
        bool m_asynchronous = false;
        bool m_statementsAsync = false;
        int m_statementAsyncCalls = 0;
        bool m_hasStatements = false;
        // Starts as not alive, so SQL_ATTR_CONNECTION_DEAD reads as SQL_CD_TRUE until a test
        // changes it.
        bool m_alive = false;
    };

    class ConnectionAttributesTest : public KelvoTest::ConnectionFixture
    {
    protected:
        // GoogleTest runs this once, before it constructs the first fixture object, so the
        // platform is ready when the members below are built.
        static void SetUpTestSuite()
        {
            KelvoTest::InitializePlatformForSQLWCHAR();
        }

        static void TearDownTestSuite()
        {
            Kelvo::Support::Platform::UninitializePlatform();
        }

        /// The diagnostic state of the refusal of a set, or DIAG_INVALID when it succeeded.
        DiagState SetState(SQLINTEGER in_attribute, std::uintptr_t in_value, SQLINTEGER in_length = 0)
        {
            try
            {
                // ODBC passes integer attributes in the pointer argument itself, hence the cast.
                // For a string attribute the caller gives the address as in_value and the length
                // in bytes as in_length. An exception of another type is not caught and fails the
                // test.
                m_attributes.SetAttribute(in_attribute, reinterpret_cast<SQLPOINTER>(in_value), in_length);
                return Kelvo::Support::DIAG_INVALID;
            }
            catch (const ErrorException& in_error)
            {
                return in_error.GetDiagState();
            }
        }

        // Read counterpart of SetState: gives the state of the refusal, or DIAG_INVALID when the
        // read succeeded. The value is dropped, and with a buffer length of 0 this suits integer
        // attributes, the widest of which take the eight bytes provided.
        DiagState GetState(SQLINTEGER in_attribute)
        {
            std::uint64_t value = 0;
            try
            {
                m_attributes.CopyAttributeToBuffer(in_attribute, &value, 0, nullptr);
                return Kelvo::Support::DIAG_INVALID;
            }
            catch (const ErrorException& in_error)
            {
                return in_error.GetDiagState();
            }
        }

        // Members are built in the order of declaration and destroyed in reverse. The owner refers
        // to the connection and the attribute set to the owner, so these three must keep this
        // order.
        std::unique_ptr<KelvoTest::TestConnection> m_connection = MakeConnection();
        StandInOwner m_owner{*m_connection, m_driver.GetMessageSource()};
        ConnectionAttributes m_attributes{m_owner, nullptr};
    };

    TEST_F(ConnectionAttributesTest, IntegersAreWrittenAtTheirODBCWidth)
    {
        struct Case
        {
            SQLINTEGER m_attribute;
            std::uintptr_t m_value;
            SQLINTEGER m_width;
        };
        // 0x123456789 needs 33 bits, so a write of four bytes would lose its leading 1 and fail
        // the comparison. The other rows use values that fit either width and rely on the reported
        // length and the fill pattern.
        for (const Case& testCase : {Case{SQL_ATTR_QUIET_MODE, 0x123456789ull, 8}, Case{SQL_ATTR_ASYNC_ENABLE, 0, 8},
                                     Case{SQL_ATTR_LOGIN_TIMEOUT, 77, 4}, Case{SQL_ATTR_METADATA_ID, 1, 4},
                                     Case{SQL_ATTR_AUTOCOMMIT, 0, 4}})
        {
            ASSERT_EQ(Kelvo::Support::DIAG_INVALID, SetState(testCase.m_attribute, testCase.m_value)) << testCase.m_attribute;
            // The fill pattern makes untouched bytes visible: after a write of four bytes the
            // other half must still be A5A5A5A5.
            std::uint64_t buffer = 0xA5A5A5A5A5A5A5A5ull;
            SQLINTEGER length = 0;
            m_attributes.CopyAttributeToBuffer(testCase.m_attribute, &buffer, 0, &length);
            EXPECT_EQ(testCase.m_width, length) << testCase.m_attribute;
            // For a width of 4 just the low half is compared, since the high half still holds the
            // pattern. With the value 77 the whole buffer reads 0xA5A5A5A50000004D, and the mask
            // leaves 0x4D. This takes the first four bytes as the low half, as on a little-endian
            // machine.
            const std::uint64_t mask = (8 == testCase.m_width) ? ~0ull : 0xFFFFFFFFull;
            EXPECT_EQ(testCase.m_value & mask, buffer & mask) << testCase.m_attribute;
            if (4 == testCase.m_width)
            {
                EXPECT_EQ(0xA5A5A5A5ull, buffer >> 32) << "wrote past 4 bytes for " << testCase.m_attribute;
            }
        }
    }

    TEST_F(ConnectionAttributesTest, RefusalsOfTheAttributeTable)
    {
        struct Case
        {
            SQLINTEGER m_attribute;
            std::uintptr_t m_value;
            DiagState m_state;
        };
        // Three kinds of refusal are told apart: a known attribute with a value it does not take,
        // an identifier that cannot be set here (read-only, statement-only or unknown), and a
        // feature that is not implemented. An attribute moved from one kind to another changes the
        // SQLSTATE an application sees.
        for (const Case& testCase : {
                 Case{SQL_ATTR_AUTOCOMMIT, 2, Kelvo::Support::DIAG_INVALID_ATTR_VAL},
                 Case{SQL_ATTR_ACCESS_MODE, 5, Kelvo::Support::DIAG_INVALID_ATTR_VAL},
                 Case{SQL_ATTR_METADATA_ID, 2, Kelvo::Support::DIAG_INVALID_ATTR_VAL},
                 Case{SQL_ATTR_ASYNC_ENABLE, 7, Kelvo::Support::DIAG_INVALID_ATTR_VAL},
                 Case{SQL_ATTR_CONNECTION_DEAD, 0, Kelvo::Support::DIAG_INVALID_ATTR_OPT_IDENT},
                 Case{SQL_ATTR_AUTO_IPD, 0, Kelvo::Support::DIAG_INVALID_ATTR_OPT_IDENT},
                 Case{SQL_ATTR_ENLIST_IN_DTC, 0, Kelvo::Support::DIAG_OPTL_FEAT_NOT_IMPLD},
                 Case{SQL_ATTR_TRANSLATE_OPTION, 0, Kelvo::Support::DIAG_INVALID_ATTR_OPT_IDENT},
                 Case{SQL_ATTR_RESET_CONNECTION, 0, Kelvo::Support::DIAG_INVALID_ATTR_VAL},
                 Case{SQL_ATTR_ASYNC_DBC_FUNCTIONS_ENABLE, 1, Kelvo::Support::DIAG_OPTL_FEAT_NOT_IMPLD},
                 Case{SQL_ATTR_CONCURRENCY, SQL_CONCUR_LOCK, Kelvo::Support::DIAG_INVALID_ATTR_VAL},
                 Case{SQL_ATTR_APP_ROW_DESC, 0, Kelvo::Support::DIAG_INVALID_ATTR_OPT_IDENT},
                 Case{Kelvo::ODBC::ConnectionAttributesInfo::ATTR_CREDENTIALS, 0, Kelvo::Support::DIAG_INVALID_ATTR_OPT_IDENT},
                 Case{4242, 0, Kelvo::Support::DIAG_INVALID_ATTR_OPT_IDENT}})
        {
            EXPECT_EQ(testCase.m_state, SetState(testCase.m_attribute, testCase.m_value)) << testCase.m_attribute;
        }
        // Nothing changed.
        std::uint32_t autocommit = 77;
        // The first row tried to set autocommit to 2. Reading SQL_AUTOCOMMIT_ON afterwards shows
        // that a refused value is not stored, and the initial 77 shows that the read did write.
        m_attributes.CopyAttributeToBuffer(SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr);
        EXPECT_EQ(static_cast<std::uint32_t>(SQL_AUTOCOMMIT_ON), autocommit);
    }

    TEST_F(ConnectionAttributesTest, TheANSIFlagIsSetButNotReadAndCredentialsAreNeverRead)
    {
        // As the driver manager sets it before a wide connect.
        EXPECT_EQ(Kelvo::Support::DIAG_INVALID, SetState(SQL_ATTR_ANSI_APP, SQL_AA_FALSE));
        // The set above succeeded, so this refusal concerns reading alone: the attribute is
        // write-only.
        EXPECT_EQ(Kelvo::Support::DIAG_INVALID_ATTR_OPT_IDENT, GetState(SQL_ATTR_ANSI_APP));
        EXPECT_EQ(Kelvo::Support::DIAG_INVALID_ATTR_OPT_IDENT, GetState(Kelvo::ODBC::ConnectionAttributesInfo::ATTR_CREDENTIALS));
        EXPECT_EQ(Kelvo::Support::DIAG_INVALID_ATTR_OPT_IDENT, GetState(SQL_ATTR_RESET_CONNECTION));
        // The XA attribute is recognised but not implemented, so its state differs from the one
        // given for the identifiers above.
        EXPECT_EQ(Kelvo::Support::DIAG_OPTL_FEAT_NOT_IMPLD, GetState(SQL_ATTR_ENLIST_IN_XA));
    }

    TEST_F(ConnectionAttributesTest, AConnectionThatIsNotAliveReadsAsDead)
    {
        // 77 is neither SQL_CD_TRUE nor SQL_CD_FALSE, so the result must come from the read.
        std::uint32_t dead = 77;
        m_attributes.CopyAttributeToBuffer(SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
        EXPECT_EQ(static_cast<std::uint32_t>(SQL_CD_TRUE), dead);
        // With a live owner and the connection's own property at SQL_CD_FALSE, the attribute reads
        // as not dead.
        m_owner.m_alive = true;
        m_connection->SetProperty(
            Kelvo::DSI::DSI_CONN_CONNECTION_DEAD, Kelvo::Support::AttributeData::MakeNewUInt32AttributeData(SQL_CD_FALSE));
        m_attributes.CopyAttributeToBuffer(SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
        EXPECT_EQ(static_cast<std::uint32_t>(SQL_CD_FALSE), dead);
    }

    TEST_F(ConnectionAttributesTest, StringsTravelInBytesAndTruncationWarns)
    {
        const std::u16string catalog = u"sales_catalog";
        // The length is in bytes without a terminator: 13 characters of two bytes each give 26.
        ASSERT_EQ(
            Kelvo::Support::DIAG_INVALID,
            SetState(SQL_ATTR_CURRENT_CATALOG, reinterpret_cast<std::uintptr_t>(catalog.c_str()),
                     static_cast<SQLINTEGER>(2 * catalog.size())));
        // Six units are 12 bytes, room for five characters and the terminator, so "sales_catalog"
        // comes back as "sales" while the length still reports all 26 bytes.
        char16_t buffer[6] = {};
        SQLINTEGER length = 0;
        m_attributes.CopyAttributeToBuffer(SQL_ATTR_CURRENT_CATALOG, buffer, sizeof(buffer), &length);
        EXPECT_EQ(static_cast<SQLINTEGER>(2 * catalog.size()), length);
        EXPECT_EQ(std::u16string(u"sales"), std::u16string(buffer));
        // Truncation does not throw. The caller learns of it from the warning on the owner's
        // diagnostics and from a length larger than the buffer.
        EXPECT_TRUE(m_owner.m_diagnostics.HasWarning());
    }

    TEST_F(ConnectionAttributesTest, AsyncSettingsReachTheStatementsAndAreUndoneOnRefusal)
    {
        EXPECT_EQ(Kelvo::Support::DIAG_INVALID, SetState(SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON));
        EXPECT_TRUE(m_owner.m_statementsAsync);
        // Capability is asked again on each set, so a value accepted a moment ago is refused once
        // the owner reports SQL_AM_NONE.
        m_owner.m_asyncMode = SQL_AM_NONE;
        EXPECT_EQ(Kelvo::Support::DIAG_OPTL_FEAT_NOT_IMPLD, SetState(SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON));

        // The refusal table shows this same set failing under the default capability. Once the
        // owner is capable, it succeeds and switches the owner's execution mode.
        m_owner.m_asyncDbcFunctions = SQL_ASYNC_DBC_CAPABLE;
        EXPECT_EQ(Kelvo::Support::DIAG_INVALID, SetState(SQL_ATTR_ASYNC_DBC_FUNCTIONS_ENABLE, SQL_ASYNC_DBC_ENABLE_ON));
        EXPECT_TRUE(m_owner.m_asynchronous);

        // A reset puts the kept values back to their defaults; not with statements.
        m_owner.m_hasStatements = true;
        EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, SetState(SQL_ATTR_RESET_CONNECTION, SQL_RESET_CONNECTION_YES));
        m_owner.m_hasStatements = false;
        // Taken after the refused reset, so the check below covers just the accepted one and
        // expects exactly one more reset on the connection.
        const int resets = m_connection->m_resetCount;
        EXPECT_EQ(Kelvo::Support::DIAG_INVALID, SetState(SQL_ATTR_RESET_CONNECTION, SQL_RESET_CONNECTION_YES));
        EXPECT_EQ(resets + 1, m_connection->m_resetCount);
        std::uint64_t asyncEnable = 77;
        m_attributes.CopyAttributeToBuffer(SQL_ATTR_ASYNC_ENABLE, &asyncEnable, 0, nullptr);
        EXPECT_EQ(0u, asyncEnable);
    }

    TEST_F(ConnectionAttributesTest, AsyncDisabledDriverWideLeavesTheStatementsAlone)
    {
        // This flag is static and shared by the whole process. It goes back to false before the
        // checks, as later tests that enable asynchronous execution would be refused otherwise.
        Kelvo::ODBC::Driver::s_asyncExecutionDisabled = true;
        EXPECT_EQ(Kelvo::Support::DIAG_OPTL_FEAT_NOT_IMPLD, SetState(SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON));
        Kelvo::ODBC::Driver::s_asyncExecutionDisabled = false;
        // Zero calls shows that the refusal came before the owner was told anything, rather than
        // being undone afterwards.
        EXPECT_EQ(0, m_owner.m_statementAsyncCalls);
        EXPECT_FALSE(m_owner.m_statementsAsync);
        std::uint64_t asyncEnable = 77;
        m_attributes.CopyAttributeToBuffer(SQL_ATTR_ASYNC_ENABLE, &asyncEnable, 0, nullptr);
        EXPECT_EQ(0u, asyncEnable);
    }

    TEST_F(ConnectionAttributesTest, StatementAttributesSetOnTheConnectionAreKeptForStatements)
    {
        EXPECT_EQ(Kelvo::Support::DIAG_INVALID, SetState(SQL_ATTR_MAX_ROWS, 100));
        // The attribute set on the connection is reported as one for statements to take over; the
        // query timeout, which was not set here, is not.
        EXPECT_TRUE(m_attributes.IsInheritable(SQL_ATTR_MAX_ROWS));
        EXPECT_FALSE(m_attributes.IsInheritable(SQL_ATTR_QUERY_TIMEOUT));
        std::uint64_t maxRows = 0;
        m_attributes.CopyAttributeToBuffer(SQL_ATTR_MAX_ROWS, &maxRows, 0, nullptr);
        EXPECT_EQ(100u, maxRows);

        // An unsupported cursor type is a warning and is not kept.
        EXPECT_EQ(Kelvo::Support::DIAG_INVALID, SetState(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC));
        EXPECT_TRUE(m_owner.m_diagnostics.HasWarning());
        // A known attribute without a kept value gives null, whereas an unknown identifier throws,
        // so callers must handle both outcomes.
        EXPECT_EQ(nullptr, m_attributes.GetODBCAttribute(SQL_ATTR_CURSOR_TYPE));
        EXPECT_THROW(m_attributes.GetODBCAttribute(4242), ErrorException);
    }
}
