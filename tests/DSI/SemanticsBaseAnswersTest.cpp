/*
 * Checks two answers of the semantics objects that the test driver creates. The catalog name has
 * to follow the current-catalog property of the connection behind the statement, and the type
 * descriptor has to equal the one that the static standard lookup gives for the same metadata.
 * Both tests take their semantics object from the m_driver they inherit from the connection
 * fixture.
 */
#include <memory>

#include <gtest/gtest.h>
#include <sql.h>

#include "ConnectionTestSupport.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/ODBCSemantics.h"
#include "DSI/ServerSemantics.h"
#include "DSI/TypeDescriptor.h"
#include "Support/AttributeData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;

namespace
{
    class SemanticsBaseAnswersTest : public KelvoTest::ConnectionFixture
    {
    };

    TEST_F(SemanticsBaseAnswersTest, CatalogNameIsTheConnectionsCurrentCatalog)
    {
        auto connection = MakeConnection();
        KelvoTest::TestStatement statement(connection.get(), true);
        const std::unique_ptr<ODBCSemantics> semantics = m_driver.CreateODBCSemantics();

        // Before the test sets a catalog the answer is an empty string, not an error.
        EXPECT_EQ("", semantics->GetCatalogName(0, &statement).GetAsUTF8());
        connection->SetProperty(DSI_CONN_CURRENT_CATALOG, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"sales")));
        const kelvo_wstring name = semantics->GetCatalogName(5, &statement);
        EXPECT_EQ("sales", name.GetAsUTF8());

        // A copy: a later change of the connection does not reach it.
        connection->SetProperty(DSI_CONN_CURRENT_CATALOG, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"hr")));
        EXPECT_EQ("sales", name.GetAsUTF8());
    }

    TEST_F(SemanticsBaseAnswersTest, TypeDescriptorsAreTheStandardOnes)
    {
        const std::unique_ptr<ServerSemantics> semantics = m_driver.CreateServerSemantics();
        SqlTypeMetadataFactory factory(ENC_UTF8, ENC_UTF16_LE);
        for (const std::int16_t type : {SQL_INTEGER, SQL_TYPE_TIMESTAMP, SQL_VARCHAR, SQL_DECIMAL})
        {
            const auto metadata = factory.CreateNewSqlTypeMetadata(type);
            // Both sides get the same metadata object, so a difference can only come from the
            // lookup itself.
            EXPECT_EQ(TypeDescriptor::GetDescriptorForStandardType(*metadata), semantics->GetTypeDescriptor(*metadata));
        }
    }
}
