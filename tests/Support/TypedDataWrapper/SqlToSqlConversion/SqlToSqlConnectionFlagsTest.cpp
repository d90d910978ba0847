#include <memory>
#include <utility>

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

    // A connection's numeric-text properties shape what an application's buffers receive;
    // a decimal converted to text inside a statement is the server's text, whatever they are
    // when the converter is made or later.
    TEST_F(SqlToSqlConnectionFlagsTest, NumericTextIsTheServersWhateverTheConnection)
    {
        const std::unique_ptr<KelvoTest::TestConnection> connection = MakeConnection();
        SqlConverterFactory factory;
        factory.SetConversionFlagsSource(connection.get());
        Testing::RecordingWarningListener listener;
        SqlToSqlTest::Holder source = SqlToSqlTest::Make(TDW_SQL_DECIMAL);
        SqlToSqlTest::Holder text = SqlToSqlTest::Make(TDW_SQL_VARCHAR);

        connection->SetProperty(DSI::DSI_CONN_KEEP_NUMSTRING_LEADING_ZERO, AttributeData::MakeNewUInt32AttributeData(0));
        connection->SetProperty(DSI::DSI_CONN_TRUNCATE_NUMSTRING_ZERO, AttributeData::MakeNewUInt32AttributeData(1));
        const std::unique_ptr<ISqlToSqlConverter> early = factory.CreateNewSqlToSqlConverter(*source, *text, &listener);
        connection->SetProperty(DSI::DSI_CONN_KEEP_NUMSTRING_LEADING_ZERO, AttributeData::MakeNewUInt32AttributeData(1));
        connection->SetProperty(DSI::DSI_CONN_TRUNCATE_NUMSTRING_ZERO, AttributeData::MakeNewUInt32AttributeData(0));
        const std::unique_ptr<ISqlToSqlConverter> late = factory.CreateNewSqlToSqlConverter(*source, *text, &listener);

        for (const auto& [value, expected] : {std::pair<const char*, const char*>{"-0.50", "-0.50"}, {"0.000000", "0.000000"}})
        {
            SqlToSqlTest::SetExact(source, value);
            EXPECT_EQ(nullptr, early->Convert(*source, *text));
            EXPECT_EQ(expected, SqlToSqlTest::TextOf(text));
            EXPECT_EQ(nullptr, late->Convert(*source, *text));
            EXPECT_EQ(expected, SqlToSqlTest::TextOf(text));
        }
    }
}
