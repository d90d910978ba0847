#include <cstdint>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "ConnectionTestSupport.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/DSIPropertyUtilities.h"
#include "Support/AttributeData.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;
using KelvoTest::CaptureFailure;

namespace
{
    class DSIPropertyUtilitiesTest : public KelvoTest::ConnectionFixture
    {
    protected:
        void SetText(std::int32_t in_key, const char16_t* in_text)
        {
            m_connection->SetProperty(in_key, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(in_text)));
        }

        std::string Text(std::int32_t in_key)
        {
            return m_connection->GetProperty(in_key)->GetWStringValue().GetAsUTF8();
        }

        std::uint32_t Number32(std::int32_t in_key)
        {
            return m_connection->GetProperty(in_key)->GetUInt32Value();
        }

        std::unique_ptr<KelvoTest::TestConnection> m_connection = MakeConnection();
    };

    TEST_F(DSIPropertyUtilitiesTest, DefaultsSupportCatalogsAndSchemasButNoProcedures)
    {
        EXPECT_TRUE(DSIPropertyUtilities::HasCatalogSupport(m_connection.get()));
        EXPECT_TRUE(DSIPropertyUtilities::HasSchemaSupport(m_connection.get()));
        EXPECT_FALSE(DSIPropertyUtilities::HasStoredProcedureSupport(m_connection.get()));
        EXPECT_EQ("Y", Text(DSI_CONN_DATA_SOURCE_READ_ONLY));
        EXPECT_EQ(0u, Number32(DSI_CONN_ACCESS_MODE));
    }

    TEST_F(DSIPropertyUtilitiesTest, SwitchesWriteTheirProperties)
    {
        DSIPropertyUtilities::SetCatalogSupport(m_connection.get(), false);
        EXPECT_EQ("N", Text(DSI_CONN_CATALOG_NAME));
        EXPECT_EQ("", Text(DSI_CONN_CATALOG_TERM));
        EXPECT_EQ(0u, Number32(DSI_CONN_CATALOG_USAGE));
        EXPECT_FALSE(DSIPropertyUtilities::HasCatalogSupport(m_connection.get()));

        DSIPropertyUtilities::SetSchemaSupport(m_connection.get(), false);
        EXPECT_EQ("", Text(DSI_CONN_SCHEMA_TERM));
        EXPECT_EQ(0u, Number32(DSI_CONN_SCHEMA_USAGE));
        EXPECT_EQ(0u, m_connection->GetProperty(DSI_CONN_MAX_SCHEMA_NAME_LEN)->GetUInt16Value());
        EXPECT_FALSE(DSIPropertyUtilities::HasSchemaSupport(m_connection.get()));
        DSIPropertyUtilities::SetSchemaSupport(m_connection.get(), true);
        EXPECT_EQ(256u, m_connection->GetProperty(DSI_CONN_MAX_SCHEMA_NAME_LEN)->GetUInt16Value());
        EXPECT_EQ(31u, Number32(DSI_CONN_SCHEMA_USAGE));

        DSIPropertyUtilities::SetStoredProcedureSupport(m_connection.get(), true);
        EXPECT_EQ("procedure", Text(DSI_CONN_PROCEDURE_TERM));
        EXPECT_TRUE(DSIPropertyUtilities::HasStoredProcedureSupport(m_connection.get()));

        DSIPropertyUtilities::SetReadOnly(m_connection.get(), false);
        EXPECT_EQ("N", Text(DSI_CONN_DATA_SOURCE_READ_ONLY));
        EXPECT_EQ(0u, Number32(DSI_CONN_ACCESS_MODE));
    }

    TEST_F(DSIPropertyUtilitiesTest, SupportQueriesCompareTextsExactly)
    {
        struct Case
        {
            std::int32_t m_key;
            const char16_t* m_text;
            bool m_catalogs;
            bool m_procedures;
        };
        // With catalogs and procedures switched on, one property changed at a time.
        const Case cases[] = {
            {DSI_CONN_CATALOG_NAME, u"n", true, true},  // only the exact "N" switches catalogs off
            {DSI_CONN_CATALOG_NAME, u"N", false, true},
            {DSI_CONN_CATALOG_TERM, u"", false, true},
            {DSI_CONN_PROCEDURES, u"y", true, false},   // only the exact "Y" counts
            {DSI_CONN_PROCEDURE_TERM, u"", true, false},
        };
        for (const Case& c : cases)
        {
            DSIPropertyUtilities::SetCatalogSupport(m_connection.get(), true);
            DSIPropertyUtilities::SetStoredProcedureSupport(m_connection.get(), true);
            SetText(c.m_key, c.m_text);
            EXPECT_EQ(c.m_catalogs, DSIPropertyUtilities::HasCatalogSupport(m_connection.get()))
                << DSIConnProperties::GetPropertyName(c.m_key).GetAsUTF8();
            EXPECT_EQ(c.m_procedures, DSIPropertyUtilities::HasStoredProcedureSupport(m_connection.get()))
                << DSIConnProperties::GetPropertyName(c.m_key).GetAsUTF8();
        }

        // A NULL text counts as empty.
        m_connection->SetProperty(DSI_CONN_SCHEMA_TERM, AttributeData::MakeNewWStringAttributeData(kelvo_wstring()));
        EXPECT_FALSE(DSIPropertyUtilities::HasSchemaSupport(m_connection.get()));
    }

    TEST_F(DSIPropertyUtilitiesTest, TransactionSupportTakesTheFiveLevels)
    {
        for (const std::uint16_t level : {DSI_TC_NONE, DSI_TC_DML, DSI_TC_ALL, DSI_TC_DDL_COMMIT, DSI_TC_DDL_IGNORE})
        {
            DSIPropertyUtilities::SetTransactionSupport(m_connection.get(), level);
            EXPECT_EQ(level, m_connection->GetProperty(DSI_CONN_TXN_CAPABLE)->GetUInt16Value());
        }
        EXPECT_THROW(DSIPropertyUtilities::SetTransactionSupport(m_connection.get(), 5), std::runtime_error);
        EXPECT_EQ(DSI_TC_DDL_IGNORE, m_connection->GetProperty(DSI_CONN_TXN_CAPABLE)->GetUInt16Value());
        EXPECT_THROW(DSIPropertyUtilities::SetReadOnly(nullptr, true), std::runtime_error);
        EXPECT_THROW(DSIPropertyUtilities::HasCatalogSupport(nullptr), std::runtime_error);
    }

    TEST_F(DSIPropertyUtilitiesTest, QueriesFailWithoutTheProperties)
    {
        auto empty = MakeConnection(false);
        EXPECT_EQ("DSIConnPropNotFound", CaptureFailure([&] { DSIPropertyUtilities::HasCatalogSupport(empty.get()); }).m_keyOrText);
        EXPECT_EQ("DSIConnPropNotFound", CaptureFailure([&] { DSIPropertyUtilities::HasSchemaSupport(empty.get()); }).m_keyOrText);
    }
}
