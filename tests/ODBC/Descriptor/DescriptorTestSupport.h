#pragma once

// Fixtures of the descriptor tests: a DSI test connection with the driver's type
// utilities, a stand-in ODBC connection around it, the statement lock the implicit
// descriptors share, and readers of a descriptor's first diagnostic record.

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "DSI/ConnectionTestSupport.h"
#include "ODBC/Attributes/IConnectionContext.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/Descriptor.h"
#include "ODBC/Descriptor/ImplParamDescriptor.h"
#include "ODBC/ODBCTestSupport.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace KelvoTest
{
    using DescriptorContext = StandInConnectionT<Kelvo::ODBC::IConnectionContext>;

    /// One row of a field table: a write of the value to record 1, then a read back.
    struct DescriptorFieldCase
    {
        SQLSMALLINT m_field;
        SQLLEN m_value;
        const char* m_readState;  // "" for success
        const char* m_writeState; // "" for success
        const char* m_writeKey;
    };

    class DescriptorFixture : public ConnectionFixture
    {
    protected:
        static void SetUpTestSuite()
        {
            InitializePlatformForSQLWCHAR();
        }

        static void TearDownTestSuite()
        {
            Kelvo::Support::Platform::UninitializePlatform();
        }

        std::unique_ptr<Kelvo::ODBC::AppDescriptor> MakeAppDescriptor(bool in_hasBookmarkRecord)
        {
            return std::make_unique<Kelvo::ODBC::AppDescriptor>(
                m_driver.GetMessageSource(), &m_context.m_log, in_hasBookmarkRecord, m_statementLock, m_context);
        }

        std::unique_ptr<Kelvo::ODBC::ImplParamDescriptor> MakeImplParamDescriptor()
        {
            return std::make_unique<Kelvo::ODBC::ImplParamDescriptor>(
                m_driver.GetMessageSource(), &m_context.m_log, m_statementLock, m_context);
        }

        /// A 16-bit field read through the ODBC call; in_expected is the call's result.
        static SQLSMALLINT GetSmallInt(
            Kelvo::ODBC::Descriptor& in_descriptor,
            SQLSMALLINT in_record,
            SQLSMALLINT in_field,
            SQLRETURN in_expected = SQL_SUCCESS)
        {
            SQLSMALLINT value = -77;
            EXPECT_EQ(in_expected, in_descriptor.SQLGetDescFieldW(in_record, in_field, &value, 0, nullptr))
                << StateOf(in_descriptor) << " " << TextOf(in_descriptor);
            return value;
        }

        static SQLPOINTER GetPointer(Kelvo::ODBC::Descriptor& in_descriptor, SQLSMALLINT in_record, SQLSMALLINT in_field)
        {
            SQLPOINTER value = nullptr;
            EXPECT_EQ(SQL_SUCCESS, in_descriptor.SQLGetDescFieldW(in_record, in_field, &value, 0, nullptr));
            return value;
        }

        /// Writes and reads the case's field on record 1 and checks both outcomes.
        static void ExpectFieldCase(Kelvo::ODBC::Descriptor& in_descriptor, const DescriptorFieldCase& in_case)
        {
            const SQLRETURN write = in_descriptor.SQLSetDescFieldW(
                1, in_case.m_field, reinterpret_cast<SQLPOINTER>(in_case.m_value), 0);
            EXPECT_EQ(std::string(in_case.m_writeState), StateOf(in_descriptor));
            EXPECT_EQ(('\0' == in_case.m_writeState[0]) ? SQL_SUCCESS : SQL_ERROR, write);
            if ('\0' != in_case.m_writeState[0])
            {
                EXPECT_NE(std::string::npos, TextOf(in_descriptor).find(in_case.m_writeKey)) << TextOf(in_descriptor);
            }
            unsigned char buffer[64];
            SQLINTEGER length = 0;
            const SQLRETURN read = in_descriptor.SQLGetDescFieldW(1, in_case.m_field, buffer, sizeof(buffer), &length);
            EXPECT_EQ(std::string(in_case.m_readState), StateOf(in_descriptor));
            EXPECT_EQ(('\0' == in_case.m_readState[0]) ? SQL_SUCCESS : SQL_ERROR, read);
        }

        /// The SQLSTATE of the descriptor's first record, or "" when there is none.
        static std::string StateOf(Kelvo::ODBC::Descriptor& in_descriptor)
        {
            SQLWCHAR state[6] = {};
            SQLWCHAR text[512] = {};
            SQLINTEGER native = 0;
            SQLSMALLINT length = 0;
            if (SQL_NO_DATA == in_descriptor.GetDiagManager().SQLGetDiagRecW(1, state, &native, text, 512, &length))
            {
                return std::string();
            }
            return Utf8(state, 5);
        }

        /// The text of the descriptor's first record.
        static std::string TextOf(Kelvo::ODBC::Descriptor& in_descriptor)
        {
            SQLWCHAR state[6] = {};
            SQLWCHAR text[512] = {};
            SQLINTEGER native = 0;
            SQLSMALLINT length = 0;
            in_descriptor.GetDiagManager().SQLGetDiagRecW(1, state, &native, text, 512, &length);
            return Utf8(text);
        }

        std::unique_ptr<TestConnection> m_connection = MakeConnection();
        DescriptorContext m_context{*m_connection, m_driver.GetMessageSource()};
        Kelvo::Support::CriticalSection m_statementLock;
    };

    /// An integer as the pointer-sized value argument of SQLSetDescField.
    inline SQLPOINTER DescValue(SQLLEN in_value)
    {
        return reinterpret_cast<SQLPOINTER>(in_value);
    }
}
