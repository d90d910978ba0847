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
#include "ODBC/ODBCTestSupport.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace KelvoTest
{
    using DescriptorContext = StandInConnectionT<Kelvo::ODBC::IConnectionContext>;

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
