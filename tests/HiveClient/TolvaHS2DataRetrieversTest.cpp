/*
 * Checks how cells of a HiveServer2 page, held as Thrift columns or rows, become typed values,
 * NULL or errors. A test fills the page of a PageFixture, adds preparers if it uses them, calls
 * Fetched with the row count, and then creates retrievers by shape, target type and source kind.
 * RetrieveData reads one cell at the cursor's m_currentRow, and BulkRetrieveData reads a block of
 * a columnar page. The position in the null bitmap is kept apart from the row, so a test that
 * walks cells under a bitmap has to advance both.
 */
#include "TolvaRowSetTestSupport.h"

#include <sql.h>
#include <sqlext.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "HiveClient/TolvaHS2DataRetrievers.h"
#include "HiveClient/TolvaNativeKindRanges.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWType.h"
#include "shared-driversupport/Source/BulkFetch/DSBulkColumnBuffer.h"

namespace Kelvo::Tolva::RowSetTesting
{
    namespace tdw = Kelvo::Support;

    namespace
    {
        // One source value and what must come of it: either m_value or an error with
        // m_errorParams, never both.
        struct ConversionCase
        {
            const char* m_name;
            std::int16_t m_sourceKind;
            // Fills the one member of the Thrift column that belongs to m_sourceKind; the other
            // members stay empty.
            std::function<void(thrift::TColumn&)> m_fill;
            std::int16_t m_typeIndex;
            // The converted value as FixedValueText writes it; left empty and not looked at when
            // an error is expected.
            std::string m_value;
            // Value, source kind and target kind, in the order the error carries them. An empty
            // list means the conversion succeeds; a star as the value accepts whatever text the
            // error gives.
            std::vector<std::string> m_errorParams;
        };

        // Shrinks or grows the page to a single column. The reference holds only until the column
        // list is resized again.
        thrift::TColumn& OneColumn(PageFixture& io_fixture)
        {
            io_fixture.Page().columns.resize(1);
            return io_fixture.Page().columns[0];
        }
    }

    TEST(TolvaHS2DataRetrieversTest, FixedLengthValuesOrConversionErrors)
    {
        // NaN fails every ordered comparison, so a range test written as two rejections would let
        // it through. 2^63 is the other trap among the doubles: the int64 maximum itself rounds up
        // to 2^63 as a double, so comparing with less-or-equal would accept a value one too large.
        const double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
        // The integers sit on both sides of an edge: 4294967295 fits a uint32 and 4294967296 does
        // not. For -1 into uint64 the result depends on the source: from int8 it becomes
        // 18446744073709551615, from int64 it raises. Doubles lose their fraction, 126.9 giving
        // 126, but 127.9 is refused for int8 although cutting it would give 127, so the range is
        // tested before the cut.
        const ConversionCase CASES[] = {
            {"int64 2^32 into uint32", NATIVE_INT64, [](thrift::TColumn& c) { c.i64Val.values = {4294967296LL}; },
             tdw::TDW_SQL_UINTEGER, "", {"4294967296", "int64", "uint32"}},
            {"int64 2^32-1 into uint32", NATIVE_INT64, [](thrift::TColumn& c) { c.i64Val.values = {4294967295LL}; },
             tdw::TDW_SQL_UINTEGER, "4294967295", {}},
            {"int32 -1 into uint32", NATIVE_INT32, [](thrift::TColumn& c) { c.i32Val.values = {-1}; }, tdw::TDW_SQL_UINTEGER,
             "", {"-1", "int32", "uint32"}},
            {"int32 minimum into int32", NATIVE_INT32, [](thrift::TColumn& c) { c.i32Val.values = {-2147483647 - 1}; },
             tdw::TDW_SQL_SINTEGER, "-2147483648", {}},
            {"int16 300 into int8", NATIVE_INT16, [](thrift::TColumn& c) { c.i16Val.values = {300}; }, tdw::TDW_SQL_STINYINT,
             "", {"300", "int16", "int8"}},
            {"int8 -1 into uint64", NATIVE_INT8, [](thrift::TColumn& c) { c.byteVal.values = {-1}; }, tdw::TDW_SQL_UBIGINT,
             "18446744073709551615", {}},
            {"int64 -1 into uint64", NATIVE_INT64, [](thrift::TColumn& c) { c.i64Val.values = {-1}; }, tdw::TDW_SQL_UBIGINT,
             "", {"-1", "int64", "uint64"}},
            {"double NaN into int16", NATIVE_DOUBLE64, [NAN_VALUE](thrift::TColumn& c) { c.doubleVal.values = {NAN_VALUE}; },
             tdw::TDW_SQL_SSMALLINT, "", {"*", "double64", "int16"}},
            {"double 2^63 into int64", NATIVE_DOUBLE64, [](thrift::TColumn& c) { c.doubleVal.values = {0x1p63}; },
             tdw::TDW_SQL_SBIGINT, "", {"*", "double64", "int64"}},
            {"double 126.9 into int8", NATIVE_DOUBLE64, [](thrift::TColumn& c) { c.doubleVal.values = {126.9}; },
             tdw::TDW_SQL_STINYINT, "126", {}},
            {"double 127.9 into int8", NATIVE_DOUBLE64, [](thrift::TColumn& c) { c.doubleVal.values = {127.9}; },
             tdw::TDW_SQL_STINYINT, "", {"*", "double64", "int8"}},
            {"text 12abc into uint8", NATIVE_STRING, [](thrift::TColumn& c) { c.stringVal.values = {"12abc"}; },
             tdw::TDW_SQL_UTINYINT, "12", {}},
            {"text 2 into bit", NATIVE_STRING, [](thrift::TColumn& c) { c.stringVal.values = {"2"}; }, tdw::TDW_SQL_BIT, "",
             {"2", "string", "bit"}},
            {"bytes 01AB into bit", NATIVE_BINARY, [](thrift::TColumn& c) { c.binaryVal.values = {std::string("\x01\xAB", 2)}; },
             tdw::TDW_SQL_BIT, "", {"0x01AB", "binary", "bit"}},
            {"bytes 0000 into bit", NATIVE_BINARY, [](thrift::TColumn& c) { c.binaryVal.values = {std::string(2, '\0')}; },
             tdw::TDW_SQL_BIT, "0", {}},
            {"4 bytes into int32", NATIVE_BINARY, [](thrift::TColumn& c) { c.binaryVal.values = {std::string("\x01\0\0\0", 4)}; },
             tdw::TDW_SQL_SINTEGER, "1", {}},
            {"2 bytes into int32", NATIVE_BINARY, [](thrift::TColumn& c) { c.binaryVal.values = {std::string("\x01\0", 2)}; },
             tdw::TDW_SQL_SINTEGER, "", {"0x0100", "binary", "int32"}},
            {"bool into double", NATIVE_BOOL, [](thrift::TColumn& c) { c.boolVal.values = {true}; }, tdw::TDW_SQL_DOUBLE,
             "1.000000", {}},
        };
        for (const ConversionCase& c : CASES)
        {
            SCOPED_TRACE(c.m_name);
            PageFixture fixture;
            // For text the leading digits count, so 12abc gives 12, while a bit takes no 2. Bytes
            // convert to an int32 only if there are exactly four of them, lowest byte first; 01 00
            // 00 00 gives 1 and two bytes raise. Bytes in an error are written in hexadecimal, as
            // in 0x01AB.
            c.m_fill(OneColumn(fixture));
            ASSERT_TRUE(fixture.Fetched(1));
            // The SQL type is derived from the type index, so metadata, data object and retriever
            // agree on the target.
            auto* metadata = fixture.Metadata(SqlTypeOf(c.m_typeIndex));
            auto data = fixture.Data(metadata);
            auto retriever = fixture.Retriever(TolvaResultShape::Columnar, c.m_typeIndex, c.m_sourceKind, metadata);
            // The inner check belongs to the successful reads: a fixed-length value is handed out
            // whole, so there is never more to fetch. When the call raises, that check is not
            // reached.
            const RaisedError raised = CatchError([&] { EXPECT_FALSE(retriever->RetrieveData(data.get(), 0, 0, -1)); });
            if (c.m_errorParams.empty())
            {
                EXPECT_EQ("", raised.m_key);
                EXPECT_EQ(c.m_value, FixedValueText(c.m_typeIndex, data->GetBuffer()));
                continue;
            }
            EXPECT_EQ("DataConversionError", raised.m_key);
            ASSERT_EQ(3u, raised.m_params.size());
            // The text of a double in the message is left open, so only the two kind names are
            // compared for those cases.
            if (std::string("*") != c.m_errorParams[0])
            {
                EXPECT_EQ(c.m_errorParams[0], raised.m_params[0]);
            }
            EXPECT_EQ(c.m_errorParams[1], raised.m_params[1]);
            EXPECT_EQ(c.m_errorParams[2], raised.m_params[2]);
        }
    }

    // Calls the range test directly, with the target kind as argument and the source type as
    // template parameter, at the values where signedness or rounding could give the wrong answer.
    TEST(TolvaHS2DataRetrieversTest, RangeTestEdges)
    {
        const std::int32_t minusOne = -1;
        const std::int32_t zero = 0;
        // Compared as unsigned, -1 would turn into a huge number; the sign has to be looked at
        // first.
        EXPECT_FALSE(IsInNativeKindRange<std::int32_t>(NATIVE_UINT32, &minusOne));
        EXPECT_TRUE(IsInNativeKindRange<std::int32_t>(NATIVE_UINT32, &zero));
        const std::int64_t allBits = 4294967295LL;
        const std::int64_t beyond = 4294967296LL;
        EXPECT_TRUE(IsInNativeKindRange<std::int64_t>(NATIVE_UINT32, &allBits));
        EXPECT_FALSE(IsInNativeKindRange<std::int64_t>(NATIVE_UINT32, &beyond));
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double intMax = 2147483647.0;
        EXPECT_FALSE(IsInNativeKindRange<double>(NATIVE_INT32, &nan));
        EXPECT_TRUE(IsInNativeKindRange<double>(NATIVE_INT32, &intMax));
        // A float has 24 significant bits, so this literal becomes 2147483648 and is out of range,
        // while the double above holds 2147483647 exactly and is in range.
        const float floatIntMax = 2147483647.0f;
        EXPECT_FALSE(IsInNativeKindRange<float>(NATIVE_INT32, &floatIntMax));
        // A bit accepts exactly 0 and 1; other non-zero values, negative ones included, are not
        // folded to 1.
        for (std::int8_t value : {std::int8_t{-1}, std::int8_t{0}, std::int8_t{1}, std::int8_t{2}})
        {
            EXPECT_EQ((0 == value) || (1 == value), IsInNativeKindRange<std::int8_t>(NATIVE_BIT, &value));
        }
        // 4294967295 fits an int64 easily, yet the answer is false. The function is therefore no
        // general test of whether a value fits, and a caller must not rely on it when source and
        // target are both int64.
        EXPECT_FALSE(IsInNativeKindRange<std::int64_t>(NATIVE_INT64, &allBits));
    }

    TEST(TolvaHS2DataRetrieversTest, RowBasedSmallintInThirtyTwoBits)
    {
        PageFixture fixture;
        fixture.Page().rows.resize(2);
        for (auto& row : fixture.Page().rows)
        {
            row.colVals.resize(1);
            // Two flags are needed: the outer one says which member of the cell is in use, the
            // inner one that it holds a value. With the outer flag alone the cell reads as NULL,
            // as the next test shows.
            row.colVals[0].__isset.i32Val = true;
            row.colVals[0].i32Val.__isset.value = true;
        }
        fixture.Page().rows[0].colVals[0].i32Val.value = 300;
        fixture.Page().rows[1].colVals[0].i32Val.value = 70000;
        ASSERT_TRUE(fixture.Fetched(2));
        auto* metadata = fixture.Metadata(SQL_SMALLINT);
        auto data = fixture.Data(metadata);
        // The retriever is told to expect an int16 although the cells carry 32-bit members, so it
        // has to cope with the wider member it finds.
        auto retriever = fixture.Retriever(TolvaResultShape::RowBased, tdw::TDW_SQL_SSMALLINT, NATIVE_INT16, metadata);

        EXPECT_FALSE(retriever->RetrieveData(data.get(), 0, 0, -1));
        EXPECT_EQ("300", FixedValueText(tdw::TDW_SQL_SSMALLINT, data->GetBuffer()));
        // The first read changes the page: 300 fits an int16, so the value moves into the i16
        // member and the flags follow.
        EXPECT_TRUE(fixture.Page().rows[0].colVals[0].__isset.i16Val);
        EXPECT_FALSE(fixture.Page().rows[0].colVals[0].__isset.i32Val);
        // Reading the same cell again now takes the i16 path and must give the same value, as an
        // application may fetch a column more than once.
        EXPECT_FALSE(retriever->RetrieveData(data.get(), 0, 0, -1));
        EXPECT_EQ("300", FixedValueText(tdw::TDW_SQL_SSMALLINT, data->GetBuffer()));

        // 70000 is above the int16 maximum of 32767, so the move is refused. The error names
        // int32, the kind actually found in the cell, and not the int16 that was asked for.
        fixture.m_cursor.m_currentRow = 1;
        const RaisedError raised = CatchError([&] { retriever->RetrieveData(data.get(), 1, 0, -1); });
        EXPECT_EQ("DataConversionError", raised.m_key);
        EXPECT_EQ((std::vector<std::string>{"70000", "int32", "int16"}), raised.m_params);
    }

    TEST(TolvaHS2DataRetrieversTest, RowBasedNullsAndNoBulkPath)
    {
        PageFixture fixture;
        fixture.Page().rows.resize(1);
        fixture.Page().rows[0].colVals.resize(1);
        // Only the outer flag is set, which is how a row-based page expresses NULL; there is no
        // bitmap in this shape.
        fixture.Page().rows[0].colVals[0].__isset.stringVal = true;
        ASSERT_TRUE(fixture.Fetched(1));
        auto* metadata = fixture.Metadata(SQL_VARCHAR);
        auto data = fixture.Data(metadata);
        auto retriever = fixture.Retriever(TolvaResultShape::RowBased, tdw::TDW_SQL_VARCHAR, NATIVE_STRING, metadata);
        EXPECT_FALSE(retriever->RetrieveData(data.get(), 0, 0, -1));
        EXPECT_TRUE(data->IsNull());
        // Refused whatever the row count, zero included, and before the buffer is touched, since
        // none is given.
        EXPECT_EQ("TolvaBulkRetrieveDataNotSupported", CatchError([&] { retriever->BulkRetrieveData(nullptr, 0); }).m_key);
        EXPECT_EQ("TolvaBulkRetrieveDataNotSupported", CatchError([&] { retriever->BulkRetrieveData(nullptr, 5); }).m_key);
    }

    // Reads the same rows once cell by cell and once as a block, starting in the middle of a
    // bitmap byte, where an error in the bit offset would show.
    TEST(TolvaHS2DataRetrieversTest, CellAndBlockReadsAgreeFromRowThree)
    {
        // Numbered from the start of the page. Row 1 lies before the first row read and must have
        // no effect on the result.
        const std::vector<std::uint32_t> NULL_ROWS = {1, 4, 8};
        for (const bool isValidity : {false, true})
        {
            SCOPED_TRACE(isValidity ? "validity bitmap" : "null bitmap");
            PageFixture fixture;
            thrift::TColumn& column = OneColumn(fixture);
            for (std::int32_t i = 0; i < 10; ++i)
            {
                column.i32Val.values.push_back(100 + i);
            }
            // Sets the bit of each listed row; whether a set bit means NULL or present depends on
            // the flag below.
            column.i32Val.nulls = NullBits(10, NULL_ROWS);
            fixture.AddPreparer(tdw::TDW_SQL_SBIGINT, NATIVE_INT32, 0);
            // Ten rows in the page, with reading to begin at row 3.
            ASSERT_TRUE(fixture.Fetched(10, 3));
            // Set after the fetch and before the first read, so that both ways of reading see the
            // same meaning of the bits.
            fixture.m_buffer->m_isArrowValidityBitmap = isValidity;
            auto* metadata = fixture.Metadata(SQL_BIGINT);
            auto retriever = fixture.Retriever(TolvaResultShape::Columnar, tdw::TDW_SQL_SBIGINT, NATIVE_INT32, metadata);

            std::vector<std::string> cells;
            for (std::int64_t row = 3; row < 10; ++row)
            {
                fixture.m_cursor.m_currentRow = row;
                auto data = fixture.Data(metadata);
                retriever->RetrieveData(data.get(), static_cast<std::int32_t>(row), 0, -1);
                cells.push_back(data->IsNull() ? "NULL" : FixedValueText(tdw::TDW_SQL_SBIGINT, data->GetBuffer()));
                // The null position does not follow m_currentRow by itself. Without this step each
                // cell would be judged by the bit of row 3.
                fixture.m_buffer->AdvanceNullCursor();
            }

            // Only the row goes back to 3, while the null position stays behind the last row. The
            // block read therefore has to find its bits from m_currentRow.
            fixture.m_cursor.m_currentRow = 3;
            DriverSupport::DSFixedLengthBulkColumnBuffer block(metadata, 7);
            EXPECT_EQ(7u, retriever->BulkRetrieveData(&block, 7));
            const DriverSupport::DSBulkColumnView& view = block.GetBulkData();
            ASSERT_EQ(7u, view.m_rowCount);
            std::vector<std::string> blockCells;
            for (std::uint32_t i = 0; i < view.m_rowCount; ++i)
            {
                // In a block NULL shows only in the length entry. The values lie m_dataStride
                // bytes apart, so row i starts at i times the stride.
                blockCells.push_back((tdw::BULK_NULL_LENGTH == view.m_lengths[i])
                                         ? "NULL"
                                         : FixedValueText(tdw::TDW_SQL_SBIGINT,
                                                          static_cast<const char*>(view.m_data) + i * view.m_dataStride));
            }
            EXPECT_EQ(cells, blockCells);
            // Rows 3 to 9 hold 103 to 109. NULL rows 4 and 8 are entries 1 and 5 of the plain
            // list; with the meaning of the bits turned round, just those two are present.
            const std::vector<std::string> plain = {"103", "NULL", "105", "106", "107", "NULL", "109"};
            const std::vector<std::string> inverted = {"NULL", "104", "NULL", "NULL", "NULL", "108", "NULL"};
            EXPECT_EQ(isValidity ? inverted : plain, cells);
        }
    }

    TEST(TolvaHS2DataRetrieversTest, BitmapShorterThanPageMeansPresent)
    {
        PageFixture fixture;
        thrift::TColumn& column = OneColumn(fixture);
        column.i32Val.values.assign(12, 7);
        // Eight bits for twelve rows: row 0 is NULL, rows 1 to 7 have clear bits, and rows 8 to 11
        // have no bit at all and must count as present.
        column.i32Val.nulls = NullBits(8, {0});
        fixture.AddPreparer(tdw::TDW_SQL_SINTEGER, NATIVE_INT32, 0);
        ASSERT_TRUE(fixture.Fetched(12));
        auto* metadata = fixture.Metadata(SQL_INTEGER);
        auto retriever = fixture.Retriever(TolvaResultShape::Columnar, tdw::TDW_SQL_SINTEGER, NATIVE_INT32, metadata);
        DriverSupport::DSFixedLengthBulkColumnBuffer block(metadata, 12);
        retriever->BulkRetrieveData(&block, 12);
        const DriverSupport::DSBulkColumnView& view = block.GetBulkData();
        EXPECT_EQ(tdw::BULK_NULL_LENGTH, view.m_lengths[0]);
        for (std::uint32_t i = 1; i < 12; ++i)
        {
            // The length of a present value is the four bytes of an int32.
            EXPECT_EQ(4, view.m_lengths[i]) << i;
        }
    }

    TEST(TolvaHS2DataRetrieversTest, MalformedPagesFailCleanly)
    {
        PageFixture fixture;
        thrift::TColumn& column = OneColumn(fixture);
        column.i32Val.values = {1, 2};
        // Announces five rows while the column holds two values, as a damaged answer might. The
        // fetch itself accepts this; the error comes with the read.
        ASSERT_TRUE(fixture.Fetched(5));
        auto* metadata = fixture.Metadata(SQL_INTEGER);
        auto data = fixture.Data(metadata);
        auto asInt32 = fixture.Retriever(TolvaResultShape::Columnar, tdw::TDW_SQL_SINTEGER, NATIVE_INT32, metadata);
        // Expects its values in the int64 member, which this page leaves empty, so even row 0 has
        // nothing to read.
        auto asInt64 = fixture.Retriever(TolvaResultShape::Columnar, tdw::TDW_SQL_SINTEGER, NATIVE_INT64, metadata);
        auto secondColumn = fixture.Retriever(TolvaResultShape::Columnar, tdw::TDW_SQL_SINTEGER, NATIVE_INT32, metadata, 1);

        // A row that does have a value still reads normally, although the page as a whole is
        // inconsistent.
        fixture.m_cursor.m_currentRow = 1;
        EXPECT_EQ("", CatchError([&] { asInt32->RetrieveData(data.get(), 1, 0, -1); }).m_key);
        fixture.m_cursor.m_currentRow = 4;
        EXPECT_EQ("TolvaInvalidRowSetColumn", CatchError([&] { asInt32->RetrieveData(data.get(), 4, 0, -1); }).m_key);
        fixture.m_cursor.m_currentRow = 0;
        EXPECT_EQ("TolvaInvalidRowSetColumn", CatchError([&] { asInt64->RetrieveData(data.get(), 0, 0, -1); }).m_key);
        EXPECT_EQ("TolvaInvalidRowSetColumn", CatchError([&] { secondColumn->RetrieveData(data.get(), 0, 0, -1); }).m_key);
        DriverSupport::DSFixedLengthBulkColumnBuffer block(metadata, 5);
        EXPECT_EQ("TolvaInvalidRowSetColumn", CatchError([&] { asInt32->BulkRetrieveData(&block, 5); }).m_key);
        // The block is all or nothing: two of the five rows had values, yet none is reported as
        // filled.
        EXPECT_EQ(0u, block.GetRowsFilled());

        PageFixture rowBased;
        // One row without any cells, so column 0 is missing from the row itself. The metadata is
        // borrowed from the first fixture, which is still alive here.
        rowBased.Page().rows.resize(1);
        ASSERT_TRUE(rowBased.Fetched(1));
        auto rowRetriever = rowBased.Retriever(TolvaResultShape::RowBased, tdw::TDW_SQL_SINTEGER, NATIVE_INT32, metadata);
        EXPECT_EQ("TolvaInvalidRowSetColumn", CatchError([&] { rowRetriever->RetrieveData(data.get(), 0, 0, -1); }).m_key);
    }

    TEST(TolvaHS2DataRetrieversTest, DecimalIsCutToScaleWithOrWithoutListener)
    {
        for (const bool hasListener : {false, true})
        {
            SCOPED_TRACE(hasListener ? "listener" : "no listener");
            PageFixture fixture;
            OneColumn(fixture).stringVal.values = {"1.2345"};
            ASSERT_TRUE(fixture.Fetched(1));
            auto* metadata = fixture.Metadata(SQL_DECIMAL, 2);
            auto data = fixture.Data(metadata);
            tdw::Testing::RecordingWarningListener listener;
            // The listener is optional and affects only the warning. The value must be cut to 1.23
            // either way, so the cut may not depend on someone being there to hear of it.
            auto retriever = fixture.Retriever(TolvaResultShape::Columnar, tdw::TDW_SQL_DECIMAL, NATIVE_STRING, metadata, 0,
                                               hasListener ? &listener : nullptr);
            EXPECT_FALSE(retriever->RetrieveData(data.get(), 0, 0, -1));
            EXPECT_EQ("1.23", static_cast<tdw::TDWExactNumericType*>(data->GetBuffer())->ToString(true));
            // Without the listener the recorder was never handed over, so an empty list is the
            // expected result.
            EXPECT_EQ(hasListener ? 1u : 0u, listener.Take().size());
        }
    }

    TEST(TolvaHS2DataRetrieversTest, CharacterDataInPieces)
    {
        PageFixture fixture;
        fixture.Page().columns.resize(2);
        fixture.Page().columns[0].i32Val.values = {12345};
        fixture.Page().columns[1].stringVal.values = {"hello"};
        // A number read as text has to be converted first. The pieces below are cuts of the
        // finished text 12345, not of the integer's bytes.
        fixture.AddPreparer(tdw::TDW_SQL_VARCHAR, NATIVE_INT32, 0);
        fixture.AddPreparer(tdw::TDW_SQL_VARCHAR, NATIVE_STRING, 1);
        ASSERT_TRUE(fixture.Fetched(1));
        auto* metadata = fixture.Metadata(SQL_VARCHAR);
        auto number = fixture.Retriever(TolvaResultShape::Columnar, tdw::TDW_SQL_VARCHAR, NATIVE_INT32, metadata, 0);
        auto text = fixture.Retriever(TolvaResultShape::Columnar, tdw::TDW_SQL_VARCHAR, NATIVE_STRING, metadata, 1);
        // Uses a new data object for each piece, so text from an earlier piece cannot stay in the
        // buffer and pass for the next.
        auto piece = [&](ITolvaDataRetriever& in_retriever, std::int32_t in_offset, std::int32_t in_max, bool in_more) {
            auto data = fixture.Data(metadata);
            EXPECT_EQ(in_more, in_retriever.RetrieveData(data.get(), 0, in_offset, in_max));
            return std::string(static_cast<const char*>(data->GetBuffer()), data->GetLength());
        };
        // With a limit of 2 the text 12345 comes as 12, 34 and 5; only the last piece reports that
        // nothing is left. Offsets past the end, 10 here and 9 for hello, give an empty piece
        // without an error.
        EXPECT_EQ("12", piece(*number, 0, 2, true));
        EXPECT_EQ("34", piece(*number, 2, 2, true));
        EXPECT_EQ("5", piece(*number, 4, 2, false));
        EXPECT_EQ("", piece(*number, 10, 2, false));
        EXPECT_EQ("hello", piece(*text, 0, -1, false));
        EXPECT_EQ("", piece(*text, 9, -1, false));
    }

    // Creates retrievers without reading a cell: 8 sources times 14 targets, for both shapes. A
    // pair dropped from the factory's tables shows up here and not only with the first user who
    // needs it.
    TEST(TolvaHS2DataRetrieversTest, EveryListedSourceHasARetriever)
    {
        const std::int16_t SOURCES[] = {NATIVE_BOOL, NATIVE_INT8, NATIVE_INT16, NATIVE_INT32,
                                        NATIVE_INT64, NATIVE_DOUBLE64, NATIVE_STRING, NATIVE_BINARY};
        const std::int16_t TYPES[] = {tdw::TDW_SQL_BIT,     tdw::TDW_SQL_STINYINT, tdw::TDW_SQL_UTINYINT, tdw::TDW_SQL_SSMALLINT,
                                      tdw::TDW_SQL_USMALLINT, tdw::TDW_SQL_SINTEGER, tdw::TDW_SQL_UINTEGER, tdw::TDW_SQL_SBIGINT,
                                      tdw::TDW_SQL_UBIGINT, tdw::TDW_SQL_REAL,     tdw::TDW_SQL_DOUBLE,   tdw::TDW_SQL_VARCHAR,
                                      tdw::TDW_SQL_VARBINARY, tdw::TDW_SQL_DECIMAL};
        PageFixture fixture;
        auto* metadata = fixture.Metadata(SQL_VARCHAR);
        for (const TolvaResultShape shape : {TolvaResultShape::Columnar, TolvaResultShape::RowBased})
        {
            for (const std::int16_t source : SOURCES)
            {
                for (const std::int16_t type : TYPES)
                {
                    EXPECT_NE(nullptr, fixture.Retriever(shape, type, source, metadata)) << source << " " << type;
                }
                // Preparers are made from target, source and column; the shape plays no part.
                EXPECT_NE(nullptr, TolvaDataRetrieverFactory::CreatePreparer(tdw::TDW_SQL_VARCHAR, source, 0));
            }
            EXPECT_NE(nullptr, fixture.Retriever(shape, tdw::TDW_SQL_TYPE_DATE, NATIVE_STRING, metadata));
            EXPECT_NE(nullptr, fixture.Retriever(shape, tdw::TDW_SQL_TYPE_TIMESTAMP, NATIVE_STRING, metadata));
            // A source without a retriever raises at creation, so a caller never gets a null
            // pointer back for it.
            for (const std::int16_t unknown : std::vector<std::int16_t>{NATIVE_DOUBLE32, NATIVE_DECIMAL128, NATIVE_UINT8, 99})
            {
                EXPECT_EQ("TolvaUnknownType",
                          CatchError([&] { fixture.Retriever(shape, tdw::TDW_SQL_SINTEGER, unknown, metadata); }).m_key);
            }
        }
        // Day and year intervals are asked for in the columnar shape only, which is why they stand
        // outside the loop.
        EXPECT_NE(nullptr, fixture.Retriever(TolvaResultShape::Columnar, tdw::TDW_SQL_INTERVAL_DAY, NATIVE_STRING, metadata));
        EXPECT_NE(nullptr, fixture.Retriever(TolvaResultShape::Columnar, tdw::TDW_SQL_INTERVAL_YEAR, NATIVE_STRING, metadata));
    }

    TEST(TolvaHS2DataRetrieversTest, TextCellsBecomeDatesAndTimestamps)
    {
        PageFixture fixture;
        fixture.Page().columns.resize(2);
        fixture.Page().columns[0].stringVal.values = {"2024-02-29"};
        // The bad text has its own column, so the good and the bad cell share a row and no cursor
        // has to move.
        fixture.Page().columns[1].stringVal.values = {"not a date"};
        ASSERT_TRUE(fixture.Fetched(1));
        auto* metadata = fixture.Metadata(SQL_TYPE_DATE);
        auto data = fixture.Data(metadata);
        auto good = fixture.Retriever(TolvaResultShape::Columnar, tdw::TDW_SQL_TYPE_DATE, NATIVE_STRING, metadata, 0);
        auto bad = fixture.Retriever(TolvaResultShape::Columnar, tdw::TDW_SQL_TYPE_DATE, NATIVE_STRING, metadata, 1);
        EXPECT_FALSE(good->RetrieveData(data.get(), 0, 0, -1));
        EXPECT_FALSE(data->IsNull());
        // Only asks that some error is raised; which key it carries is left open.
        EXPECT_NE("", CatchError([&] { bad->RetrieveData(data.get(), 0, 0, -1); }).m_key);
    }
}

namespace Kelvo::Tolva::RowSetTesting
{
    /// The family factories the service client calls by target: each reads the kinds its
    /// family lists, columnar and row-based, and refuses the others.
    TEST(TolvaHS2DataRetrieversTest, FamilyFactoriesReadTheirSourcesAndRefuseOthers)
    {
        PageFixture fixture;
        thrift::TColumn& column = OneColumn(fixture);
        column.i64Val.values = {4294967296LL, 7};
        // A bitmap with no bit set, so both rows are present.
        column.i64Val.nulls = NullBits(2, {});
        fixture.AddPreparer(tdw::TDW_SQL_VARBINARY, NATIVE_INT64, 0);
        ASSERT_TRUE(fixture.Fetched(2));
        auto* integer = fixture.Metadata(SQL_INTEGER);
        auto* binary = fixture.Metadata(SQL_VARBINARY);
        auto* decimal = fixture.Metadata(SQL_DECIMAL, 2);
        // The retrievers keep looking at the fixture's cursor through this pointer, so moving
        // m_currentRow later also moves retrievers made before.
        const TolvaRowCursor* cursor = &fixture.m_cursor;

        // The first template argument chooses the shape: 1 reads columns, 0 reads rows.
        auto narrow = CreateTolvaFixLengthNumericDataRetriever<1, int, 6>(cursor, NATIVE_INT64, integer, nullptr, 0);
        auto data = fixture.Data(integer);
        const RaisedError tooWide = CatchError([&] { narrow->RetrieveData(data.get(), 0, 0, -1); });
        EXPECT_EQ("DataConversionError", tooWide.m_key);
        EXPECT_EQ((std::vector<std::string>{"4294967296", "int64", "int32"}), tooWide.m_params);
        // Row and null position move together, as after each cell in the block comparison above.
        // The retriever that has just failed on row 0 must read row 1 without being made anew.
        fixture.m_cursor.m_currentRow = 1;
        fixture.m_buffer->AdvanceNullCursor();
        narrow->RetrieveData(data.get(), 1, 0, -1);
        EXPECT_EQ("7", FixedValueText(tdw::TDW_SQL_SINTEGER, data->GetBuffer()));

        auto bytes = CreateTolvaCharacterOrBinaryDataRetriever<1, ToBinaryConverter>(cursor, NATIVE_INT64, binary, nullptr, 0);
        auto piece = fixture.Data(binary);
        bytes->RetrieveData(piece.get(), 1, 0, -1);
        // An int64 read as binary gives its own eight bytes in memory order, so 7 comes out with
        // the low byte first.
        EXPECT_EQ(std::string("\x07\0\0\0\0\0\0\0", 8), std::string(static_cast<const char*>(piece->GetBuffer()), piece->GetLength()));

        auto number = CreateTolvaDecimalDataRetriever<1>(cursor, NATIVE_INT64, decimal, nullptr, 0);
        auto exact = fixture.Data(decimal);
        number->RetrieveData(exact.get(), 1, 0, -1);
        // A whole number stays as it is in a column of scale 2; no zeros are added.
        EXPECT_EQ("7", static_cast<tdw::TDWExactNumericType*>(exact->GetBuffer())->ToString(true));

        // The last kind has the low 16 bits of NATIVE_INT32. A factory that narrowed the kind to
        // 16 bits before comparing would accept it, so the whole 32-bit value has to be looked at.
        for (const std::uint32_t kind : {std::uint32_t{NATIVE_DOUBLE32}, std::uint32_t{NATIVE_STRING_CELL_INFO},
                                         std::uint32_t{NATIVE_DECIMAL128}, std::uint32_t{NATIVE_UINT32}, std::uint32_t{65536 + NATIVE_INT32}})
        {
            SCOPED_TRACE(kind);
            EXPECT_EQ("TolvaUnknownType",
                      CatchError([&] { CreateTolvaFixLengthNumericDataRetriever<0, double, 11>(cursor, kind, integer, nullptr, 0); }).m_key);
            EXPECT_EQ("TolvaUnknownType", CatchError([&] { CreateTolvaDecimalDataRetriever<1>(cursor, kind, decimal, nullptr, 0); }).m_key);
            EXPECT_EQ("TolvaUnknownType", CatchError([&] {
                          CreateTolvaCharacterOrBinaryDataRetriever<0, ToStringConverter>(cursor, kind, binary, nullptr, 0);
                      }).m_key);
        }
        // The page is columnar, but creating a row-based retriever reads nothing, so this works;
        // the block call is then refused by the retriever itself.
        auto rowBased = CreateTolvaFixLengthNumericDataRetriever<0, std::uint64_t, 9>(cursor, NATIVE_INT64, integer, nullptr, 0);
        EXPECT_EQ("TolvaBulkRetrieveDataNotSupported", CatchError([&] { rowBased->BulkRetrieveData(nullptr, 1); }).m_key);
    }
}
