/*
 * Converts one negative day interval to character text and checks that leading zeros follow the
 * connection's switch. Metadata, target description and converter all come from the factories of
 * one connection, and the lambda makes a new converter on each call, so a property set between two
 * calls shows in the next text.
 */
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "../Support/TypedDataWrapper/ValueTestHelpers.h"
#include "ConnectionTestSupport.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/DSIConnection.h"
#include "Support/AttributeData.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ISqlToCConverter.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlFixedLengthType.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"

namespace Kelvo::DSI
{
    using namespace Support;

    class DSIConnectionSqlToCFlagsTest : public KelvoTest::ConnectionFixture
    {
    };

    // A converter made from a connection's factories reads the connection's switches when it
    // is made: interval text padded while DSI_CONN_PAD_LEADING_INTERVAL_FIELD is 1.
    TEST_F(DSIConnectionSqlToCFlagsTest, IntervalTextFollowsTheConnectionsSwitchAtCreation)
    {
        auto connection = MakeConnection();
        std::unique_ptr<SqlTypeMetadata> dayMeta =
            connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(SQL_INTERVAL_DAY);
        // Three digits is the width the padding fills: with the switch at 1 the value 5 becomes
        // "005" behind its sign, and with 0 it stays "5".
        dayMeta->SetIntervalPrecision(3);
        SqlFixedLengthType<TDWSingleFieldInterval> day(dayMeta.get());
        const TDWSingleFieldInterval value(5, true);
        std::memcpy(day.GetBuffer(), &value, sizeof(value));
        SqlCData target(connection->GetSqlCTypeMetadataFactory(), SQL_C_CHAR);
        target.GetMetadata()->SetBufferLength(16);
        char buffer[16] = {};
        // The conversion writes into this array, which is why the lambda can return its text; the
        // length given to the metadata must not exceed its 16 bytes.
        target.SetDataPointer(buffer);

        Testing::RecordingWarningListener listener;
        const auto convert = [&]
        {
            std::unique_ptr<ISqlToCConverter> converter = connection->GetSqlConverterFactory()->CreateNewSqlToCConverter(
                day, target, &listener);
            EXPECT_EQ(nullptr, converter->Convert(day, target));
            return std::string(buffer);
        };
        EXPECT_EQ("-5", convert());
        connection->SetProperty(DSI_CONN_PAD_LEADING_INTERVAL_FIELD, AttributeData::MakeNewUInt32AttributeData(1));
        EXPECT_EQ("-005", convert());
        // Going back to 0 shows that an earlier padded conversion leaves nothing behind in the
        // connection or its factories.
        connection->SetProperty(DSI_CONN_PAD_LEADING_INTERVAL_FIELD, AttributeData::MakeNewUInt32AttributeData(0));
        EXPECT_EQ("-5", convert());
    }
}
