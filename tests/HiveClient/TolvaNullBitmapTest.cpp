// Null bitmaps of typed columns, as they arrive in a row set.
#include "HiveClient/TolvaNullBitmap.h"

#include "generated/TCLIService_types.h"

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using Kelvo::Tolva::TolvaNullBitmap;
namespace cli = apache::hive::service::cli::thrift;

namespace
{
    // A TI32Column of in_rows values with in_nulls as its bitmap, through the wire.
    cli::TI32Column ReadColumn(int in_rows, const std::string& in_nulls)
    {
        // One buffer serves both directions: the column is written to it and then read back from
        // its start. The values are just the row numbers and play no part in which rows are NULL.
        auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
        apache::thrift::protocol::TBinaryProtocol protocol(buffer);
        protocol.writeFieldBegin("", apache::thrift::protocol::T_LIST, 1);
        protocol.writeListBegin(apache::thrift::protocol::T_I32, static_cast<std::uint32_t>(in_rows));
        for (int i = 0; i < in_rows; ++i)
        {
            protocol.writeI32(i);
        }
        protocol.writeFieldBegin("", apache::thrift::protocol::T_STRING, 2);
        protocol.writeBinary(in_nulls);
        protocol.writeFieldStop();

        cli::TI32Column column;
        column.read(&protocol);
        return column;
    }
}

TEST(TolvaNullBitmap, RowsAreNullWhereTheirBitIsSetLowestBitFirst)
{
    struct Case
    {
        const char* m_name;
        std::string m_nulls;
        std::set<int> m_nullRows;
    };
    // Row r is bit r % 8 of byte r / 8. In 0x05 0x02 the first byte has bits 0 and 2 set, and the
    // second has bit 1, which is row 8 + 1 = 9. Explicit lengths keep the zero bytes in the
    // strings.
    const Case cases[] = {
        {"two bytes 0x05 0x02", std::string("\x05\x02", 2), {0, 2, 9}},
        {"one byte 0x05: rows past the bitmap are not NULL", std::string("\x05", 1), {0, 2}},
        {"empty bitmap: no NULL", std::string(), {}},
        {"all bits of the first byte", std::string("\xFF\x00", 2), {0, 1, 2, 3, 4, 5, 6, 7}},
        {"the high bit of the second byte", std::string("\x00\x80", 2), {}},
    };
    for (const auto& c : cases)
    {
        const cli::TI32Column column = ReadColumn(10, c.m_nulls);
        // Stops the test if the column did not arrive whole, since the rows checked below would
        // then mean nothing.
        ASSERT_EQ(10u, column.values.size()) << c.m_name;
        for (int row = 0; row < 10; ++row)
        {
            EXPECT_EQ(c.m_nullRows.count(row) == 1, TolvaNullBitmap::IsNull(column.nulls, row))
                << c.m_name << ", row " << row;
        }
    }
    // Row 15 is the high bit of the second byte, beyond this column but in its bitmap.
    EXPECT_TRUE(TolvaNullBitmap::IsNull(std::string("\x00\x80", 2), 15));
    // All bits of the only byte are set, so a row number that wrapped round into the bitmap would
    // be reported as NULL. The largest possible row must count as past the end.
    EXPECT_FALSE(TolvaNullBitmap::IsNull(std::string("\xFF", 1), UINT64_MAX));
}
