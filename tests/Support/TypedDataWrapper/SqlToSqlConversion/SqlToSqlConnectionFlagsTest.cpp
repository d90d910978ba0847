#include <memory>

#include <gtest/gtest.h>

#include "../../../DSI/ConnectionTestSupport.h"
#include "DSI/DSIConnProperties.h"
#include "Support/AttributeData.h"
#include "SqlToSqlTestHelpers.h"

namespace Kelvo::Support
{
    class SqlToSqlConnectionFlagsTest : public KelvoTest::ConnectionFixture
    {
    };

    // A connection's converter factory hands its numeric-text flags to a converter when the
    // converter is made; a later change of the property reaches only converters made after it.
    TEST_F(SqlToSqlConnectionFlagsTest, NumericTextFollowsTheConnectionAtCreationOnly)
    {
        const std::unique_ptr<KelvoTest::TestConnection> connection = MakeConnection();
        SqlConverterFactory factory;
        factory.SetConversionFlagsSource(connection.get());
        Testing::RecordingWarningListener listener;
        SqlToSqlTest::Holder source = SqlToSqlTest::Make(TDW_SQL_DECIMAL);
        SqlToSqlTest::SetExact(source, "-0.50");
        SqlToSqlTest::Holder text = SqlToSqlTest::Make(TDW_SQL_VARCHAR);

        connection->SetProperty(DSI::DSI_CONN_KEEP_NUMSTRING_LEADING_ZERO, AttributeData::MakeNewUInt32AttributeData(1));
        const std::unique_ptr<ISqlToSqlConverter> early = factory.CreateNewSqlToSqlConverter(*source, *text, &listener);
        connection->SetProperty(DSI::DSI_CONN_KEEP_NUMSTRING_LEADING_ZERO, AttributeData::MakeNewUInt32AttributeData(0));
        const std::unique_ptr<ISqlToSqlConverter> late = factory.CreateNewSqlToSqlConverter(*source, *text, &listener);

        EXPECT_EQ(nullptr, early->Convert(*source, *text));
        EXPECT_EQ("-0.50", SqlToSqlTest::TextOf(text));
        EXPECT_EQ(nullptr, late->Convert(*source, *text));
        EXPECT_EQ("-.50", SqlToSqlTest::TextOf(text));
    }
}
