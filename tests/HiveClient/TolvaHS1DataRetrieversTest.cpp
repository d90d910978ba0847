/*
 * Checks how the text cells of a HiveServer1 row become typed values, NULL or a conversion error.
 * The row text lies in the page buffer's m_hs1Rows, the cursor's m_hs1Cells point into that text,
 * and a retriever made for one type and column reads its cell into a typed data object. Cells get
 * there either through HS1Row, one string per cell, or through ParseHS1Row, which splits a row at
 * a separator. Buffer and cursor belong to the PageFixture, so the row text must stay unchanged
 * while cells are read.
 */
#include "TolvaRowSetTestSupport.h"

#include <sql.h>
#include <sqlext.h>

#include <cmath>
#include <cstring>

#include "HiveClient/TolvaHS1DataRetrievers.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Tolva::RowSetTesting
{
    namespace
    {
        /// A HiveServer1 row the test fills: the row text and its cells, as the client
        /// would split it.
        struct HS1Row
        {
            // Works only through its effect on the fixture; the object holds nothing itself.
            // Adding to m_hs1Rows afterwards could move the strings and leave the cells pointing
            // at freed text.
            explicit HS1Row(PageFixture& io_fixture, const std::vector<std::string>& in_cells)
            {
                io_fixture.m_buffer->m_hs1Rows.assign(in_cells.begin(), in_cells.end());
                io_fixture.m_cursor.m_hs1Cells.clear();
                // Walks the buffer's copies and not in_cells, because a cell keeps only a pointer
                // and a length and the caller's list is gone once the declaration ends.
                for (const std::string& cell : io_fixture.m_buffer->m_hs1Rows)
                {
                    io_fixture.m_cursor.m_hs1Cells.push_back({cell.data(), static_cast<std::uint32_t>(cell.size())});
                }
            }
        };

        // Metadata, listener and cursor are handed over as pointers, so they must outlive the
        // retriever. A type that has no retriever raises here, before any cell is read; a column
        // beyond the row is accepted and reads as NULL later.
        std::unique_ptr<ITolvaDataRetriever> HS1Retriever(PageFixture& io_fixture, std::int16_t in_typeIndex,
                                                          Support::SqlTypeMetadata* in_metadata, std::uint16_t in_column,
                                                          Support::IWarningListener* in_listener = nullptr)
        {
            TolvaRetrieverRequest request;
            request.m_metadata = in_metadata;
            request.m_warningListener = in_listener;
            request.m_column = in_column;
            request.m_rowCursor = &io_fixture.m_cursor;
            return CreateTolvaHS1DataRetriever(in_typeIndex, request);
        }
    }

    TEST(TolvaHS1DataRetrieversTest, NullTextAndBits)
    {
        PageFixture fixture;
        // For a text column only the upper-case word NULL means NULL; the lower-case one is
        // ordinary text. Bits are just as strict about case: true gives 1 and false gives 0, while
        // TRUE and 1 are refused.
        HS1Row row(fixture, {"NULL", "null", "true", "false", "TRUE", "1"});
        auto* text = fixture.Metadata(SQL_VARCHAR);
        auto* bit = fixture.Metadata(SQL_BIT);
        auto data = fixture.Data(text);
        // The return value tells whether more of the cell is left to fetch, so a NULL cell answers
        // false.
        EXPECT_FALSE(HS1Retriever(fixture, Support::TDW_SQL_VARCHAR, text, 0)->RetrieveData(data.get(), 0, 0, -1));
        EXPECT_TRUE(data->IsNull());
        auto lower = fixture.Data(text);
        HS1Retriever(fixture, Support::TDW_SQL_VARCHAR, text, 1)->RetrieveData(lower.get(), 0, 0, -1);
        EXPECT_FALSE(lower->IsNull());
        EXPECT_EQ("null", std::string(static_cast<const char*>(lower->GetBuffer()), lower->GetLength()));

        auto bits = fixture.Data(bit);
        HS1Retriever(fixture, Support::TDW_SQL_BIT, bit, 2)->RetrieveData(bits.get(), 0, 0, -1);
        EXPECT_EQ(1, *static_cast<const std::uint8_t*>(bits->GetBuffer()));
        HS1Retriever(fixture, Support::TDW_SQL_BIT, bit, 3)->RetrieveData(bits.get(), 0, 0, -1);
        EXPECT_EQ(0, *static_cast<const std::uint8_t*>(bits->GetBuffer()));
        for (std::uint16_t column : {4, 5})
        {
            const RaisedError raised = CatchError([&] { HS1Retriever(fixture, Support::TDW_SQL_BIT, bit, column)->RetrieveData(bits.get(), 0, 0, -1); });
            EXPECT_EQ("DataConversionError", raised.m_key);
            ASSERT_EQ(3u, raised.m_params.size());
            // The second parameter names the kind of the source; for each HiveServer1 cell that
            // fails in these tests it is this text, whatever the column's type.
            EXPECT_EQ("string cell info", raised.m_params[1]);
        }
        auto missing = fixture.Data(text);
        // The row has six cells, so column 9 does not exist; it must read as NULL and not touch
        // memory past the cell list.
        HS1Retriever(fixture, Support::TDW_SQL_VARCHAR, text, 9)->RetrieveData(missing.get(), 0, 0, -1);
        EXPECT_TRUE(missing->IsNull());
    }

    TEST(TolvaHS1DataRetrieversTest, TextInPiecesAndPastTheEnd)
    {
        PageFixture fixture;
        HS1Row row(fixture, {"0123456789"});
        auto* text = fixture.Metadata(SQL_VARCHAR);
        // One retriever serves all the cases, jumping forward and then back to the start, so it
        // may keep no read position between calls: the offset comes with each call.
        auto retriever = HS1Retriever(fixture, Support::TDW_SQL_VARCHAR, text, 0);
        struct Case
        {
            std::int32_t m_offset;
            // Largest number of bytes to hand out; -1 sets no limit.
            std::int32_t m_max;
            const char* m_piece;
            bool m_more;
        };
        // The text has 10 bytes. From offset 4 there are 6 left: a limit of 6 takes them all and
        // reports no more, a limit of 5 gives 45678 and reports more. Offset 12 lies past the end
        // and gives an empty piece, not an error.
        for (const Case c : {Case{4, 6, "456789", false}, Case{4, 5, "45678", true}, Case{12, 5, "", false}, Case{0, -1, "0123456789", false}})
        {
            SCOPED_TRACE(c.m_offset);
            auto data = fixture.Data(text);
            EXPECT_EQ(c.m_more, retriever->RetrieveData(data.get(), 0, c.m_offset, c.m_max));
            EXPECT_EQ(c.m_piece, std::string(static_cast<const char*>(data->GetBuffer()), data->GetLength()));
        }
        // HiveServer1 cells are read one at a time; the block call raises without needing a
        // buffer.
        EXPECT_EQ("TolvaBulkRetrieveDataNotSupported", CatchError([&] { retriever->BulkRetrieveData(nullptr, 1); }).m_key);
    }

    TEST(TolvaHS1DataRetrieversTest, NumbersAndDecimals)
    {
        PageFixture fixture;
        HS1Row row(fixture, {"12abc", "1.2345", "2.5"});
        auto* integer = fixture.Metadata(SQL_INTEGER);
        auto data = fixture.Data(integer);
        // Stricter than the HiveServer2 text source, where the same 12abc gives 12: here the whole
        // cell has to be a number.
        const RaisedError raised = CatchError([&] { HS1Retriever(fixture, Support::TDW_SQL_SINTEGER, integer, 0)->RetrieveData(data.get(), 0, 0, -1); });
        EXPECT_EQ("DataConversionError", raised.m_key) << "a number followed by text is no number";
        // The SQLSTATE for a text that does not have the form of the target type.
        EXPECT_EQ("22018", raised.m_state);

        auto* decimal = fixture.Metadata(SQL_DECIMAL, 2);
        Support::Testing::RecordingWarningListener listener;
        auto number = fixture.Data(decimal);
        // The row argument 4 does not choose the cell: the value still comes from the cursor's
        // cell 1. With scale 2, 1.2345 is cut to 1.23 and the loss is reported to the listener.
        HS1Retriever(fixture, Support::TDW_SQL_DECIMAL, decimal, 1, &listener)->RetrieveData(number.get(), 4, 0, -1);
        EXPECT_EQ("1.23", static_cast<Support::TDWExactNumericType*>(number->GetBuffer())->ToString(true));
        const std::vector<std::string> posts = listener.Take();
        // One warning for one cut value, and it quotes the full text of the cell so that the user
        // can see what was lost.
        ASSERT_EQ(1u, posts.size());
        EXPECT_NE(std::string::npos, posts[0].find("1.2345"));

        auto* real = fixture.Metadata(SQL_REAL);
        auto floating = fixture.Data(real);
        HS1Retriever(fixture, Support::TDW_SQL_REAL, real, 2)->RetrieveData(floating.get(), 0, 0, -1);
        float f = 0;
        // Copied out bytewise, so nothing is assumed about the buffer's alignment. 2.5 has an
        // exact binary form, which allows the plain comparison.
        std::memcpy(&f, floating->GetBuffer(), sizeof(f));
        EXPECT_EQ(2.5f, f);
        // The error comes from creating the retriever; RetrieveData is never reached.
        EXPECT_EQ("TolvaUnknownType", CatchError([&] { HS1Retriever(fixture, Support::TDW_SQL_GUID, real, 0); }).m_key);
    }
}

namespace Kelvo::Tolva::RowSetTesting
{
    /// Rows of text split into the cursor's cells as the HiveServer1 client does, then read
    /// by the column retrievers: what each column gives back.
    TEST(TolvaHS1DataRetrieversTest, RowTextSplitIntoCells)
    {
        struct Case
        {
            const char* m_name;
            std::string m_row;
            char m_separator;
            // How many columns the result has, which is also how many cells the split must
            // produce.
            std::size_t m_columns;
            // Has three entries in each case, because the check reads three columns even when the
            // row is split into two; <NULL> stands for a cell that reads as NULL.
            std::vector<std::string> m_cells;
        };
        // A row is cut at no more than columns - 1 separators. With 3 columns, a b c d joined by
        // tabs is cut twice and the third cell keeps c, tab, d; with 2 columns the environment row
        // is cut at the first equals sign only. An empty row still has one cell, an empty value,
        // and the columns after it are NULL.
        const Case cases[] = {
            {"three cells", "a\tbb\tccc", '\t', 3, {"a", "bb", "ccc"}},
            {"empty cells stay values", "\t\t", '\t', 3, {"", "", ""}},
            {"missing trailing cells read NULL", "only", '\t', 3, {"only", "<NULL>", "<NULL>"}},
            {"the last column keeps the rest", "a\tb\tc\td", '\t', 3, {"a", "b", "c\td"}},
            {"system environment rows", "key=value=with=signs", '=', 2, {"key", "value=with=signs", "<NULL>"}},
            {"an empty row", "", '\t', 3, {"", "<NULL>", "<NULL>"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            PageFixture fixture;
            fixture.m_buffer->m_hs1Rows.push_back(c.m_row);
            // Parses the string inside the buffer and not c.m_row, since the cells will point into
            // whatever text is passed.
            fixture.m_cursor.ParseHS1Row(fixture.m_buffer->m_hs1Rows.front(), c.m_columns, c.m_separator);
            // Cells the text does not supply are added as NULL, so the list has one entry per
            // column even for the row with no separator.
            ASSERT_EQ(c.m_columns, fixture.m_cursor.m_hs1Cells.size());
            auto* text = fixture.Metadata(SQL_VARCHAR);
            for (std::uint16_t column = 0; column < 3; ++column)
            {
                auto data = fixture.Data(text);
                HS1Retriever(fixture, Support::TDW_SQL_VARCHAR, text, column)->RetrieveData(data.get(), 0, 0, -1);
                // Asking IsNull first keeps an empty value apart from NULL, which the length alone
                // could not do.
                const std::string read =
                    data->IsNull() ? "<NULL>" : std::string(static_cast<const char*>(data->GetBuffer()), data->GetLength());
                EXPECT_EQ(c.m_cells[column], read) << "column " << column;
            }
        }
    }

    /// One parsed row read as every kind of column; a cell that fails to parse leaves the
    /// other cells readable.
    TEST(TolvaHS1DataRetrieversTest, ParsedRowOfEveryKind)
    {
        PageFixture fixture;
        // Ten texts, counted from 0: number 8 is the empty one between two tabs and number 9 is
        // the word NULL. The half second at the end of the timestamp is expected as 500000000
        // billionths.
        fixture.m_buffer->m_hs1Rows.push_back("true\t-7\t4294967295\t2.5\t12.345\t2024-02-29\t2024-02-29 23:59:58.5\t3-4\t\tNULL");
        // One column more than there are texts, so column 10 is missing from the row. No separator
        // is given, so the default one has to split at tabs.
        fixture.m_cursor.ParseHS1Row(fixture.m_buffer->m_hs1Rows.front(), 11);
        // Makes fresh metadata and a fresh retriever for each read, so nothing but the fixture's
        // cursor and buffer is shared between columns.
        const auto read = [&](std::int16_t in_sqlType, std::int16_t in_typeIndex, std::uint16_t in_column, std::int16_t in_scale = 0) {
            auto* metadata = fixture.Metadata(in_sqlType, in_scale);
            auto data = fixture.Data(metadata);
            HS1Retriever(fixture, in_typeIndex, metadata, in_column)->RetrieveData(data.get(), 0, 0, -1);
            return data;
        };
        EXPECT_EQ(1, *static_cast<const std::uint8_t*>(read(SQL_BIT, Support::TDW_SQL_BIT, 0)->GetBuffer()));
        EXPECT_EQ(-7, *static_cast<const std::int8_t*>(read(SQL_TINYINT, Support::TDW_SQL_STINYINT, 1)->GetBuffer()));
        std::uint32_t big = 0;
        // The SQL type is the same as for a signed integer; the type index alone makes the read
        // unsigned. 4294967295 is 2^32 - 1, the largest uint32, and would not fit a signed 32-bit
        // value.
        std::memcpy(&big, read(SQL_INTEGER, Support::TDW_SQL_UINTEGER, 2)->GetBuffer(), sizeof(big));
        EXPECT_EQ(4294967295u, big);
        double real = 0;
        std::memcpy(&real, read(SQL_DOUBLE, Support::TDW_SQL_DOUBLE, 3)->GetBuffer(), sizeof(real));
        EXPECT_EQ(2.5, real);
        // Shows cutting as opposed to rounding: 12.345 at scale 2 gives 12.34, where rounding half
        // up would give 12.35.
        EXPECT_EQ("12.34", static_cast<Support::TDWExactNumericType*>(read(SQL_DECIMAL, Support::TDW_SQL_DECIMAL, 4, 2)->GetBuffer())->ToString(true))
            << "cut to the column's scale without a listener too";
        const auto* date = static_cast<const Support::TDWDate*>(read(SQL_TYPE_DATE, Support::TDW_SQL_TYPE_DATE, 5)->GetBuffer());
        EXPECT_EQ(29, date->Day);
        const auto* stamp =
            static_cast<const Support::TDWTimestamp*>(read(SQL_TYPE_TIMESTAMP, Support::TDW_SQL_TYPE_TIMESTAMP, 6)->GetBuffer());
        EXPECT_EQ(58, stamp->Second);
        EXPECT_EQ(500000000u, stamp->Fraction);
        const auto* months =
            static_cast<const Support::TDWYearMonthInterval*>(read(SQL_INTERVAL_YEAR_TO_MONTH, Support::TDW_SQL_INTERVAL_YEAR_TO_MONTH, 7)->GetBuffer());
        EXPECT_EQ(3u, months->Year);
        EXPECT_EQ(4u, months->Month);

        auto* integer = fixture.Metadata(SQL_INTEGER);
        auto failed = fixture.Data(integer);
        // An empty cell is a value, so a number column has to refuse it; the two checks below show
        // the cases that do read as NULL.
        EXPECT_EQ("DataConversionError",
                  CatchError([&] { HS1Retriever(fixture, Support::TDW_SQL_SINTEGER, integer, 8)->RetrieveData(failed.get(), 0, 0, -1); }).m_key)
            << "an empty cell is no number";
        EXPECT_TRUE(read(SQL_INTEGER, Support::TDW_SQL_SINTEGER, 9)->IsNull());
        EXPECT_TRUE(read(SQL_INTEGER, Support::TDW_SQL_SINTEGER, 10)->IsNull()) << "no text for the last column";
        // Column 1 is read a second time after the failure in column 8: an error must leave cursor
        // and cells as they were.
        EXPECT_EQ(-7, *static_cast<const std::int8_t*>(read(SQL_TINYINT, Support::TDW_SQL_STINYINT, 1)->GetBuffer()));
    }
}

namespace Kelvo::Tolva::RowSetTesting
{
    /// A cell that is no value of its column's type: Hive's text NULL (\N) reads as NULL,
    /// anything else raises the conversion SQLSTATE naming the cell; never a made-up value.
    /// Character columns take every text as it stands.
    TEST(TolvaHS1DataRetrieversTest, CellsThatAreNotOfTheColumnsType)
    {
        struct Case
        {
            const char* m_cell;
            std::int16_t m_sqlType;
            std::int16_t m_typeIndex;
            const char* m_state;   // "" reads as NULL, "text" reads as the text itself
        };
        // 22018 marks a text of the wrong form, 22003 a number of the right form that does not
        // fit: 300 is above the int8 maximum of 127, 99999999999 is above 2147483647, and -1 lies
        // below an unsigned range. 12.5 counts as the wrong form for an integer and is not cut to
        // 12. Dates are checked against the calendar, so February 30 is refused.
        const Case cases[] = {
            {"abc", SQL_INTEGER, Support::TDW_SQL_SINTEGER, "22018"},
            {"12.5", SQL_INTEGER, Support::TDW_SQL_SINTEGER, "22018"},
            {"null", SQL_INTEGER, Support::TDW_SQL_SINTEGER, "22018"},
            {"\\N", SQL_INTEGER, Support::TDW_SQL_SINTEGER, ""},
            {"99999999999", SQL_INTEGER, Support::TDW_SQL_SINTEGER, "22003"},
            {"300", SQL_TINYINT, Support::TDW_SQL_STINYINT, "22003"},
            {"-1", SQL_BIGINT, Support::TDW_SQL_UBIGINT, "22003"},
            {"\\N", SQL_BIGINT, Support::TDW_SQL_SBIGINT, ""},
            {"1e40", SQL_REAL, Support::TDW_SQL_REAL, ""},
            {"2.5x", SQL_DOUBLE, Support::TDW_SQL_DOUBLE, "22018"},
            {"\\N", SQL_DOUBLE, Support::TDW_SQL_DOUBLE, ""},
            {"1", SQL_BIT, Support::TDW_SQL_BIT, "22018"},
            {"\\N", SQL_BIT, Support::TDW_SQL_BIT, ""},
            {"1.2.3", SQL_DECIMAL, Support::TDW_SQL_DECIMAL, "22018"},
            {"\\N", SQL_DECIMAL, Support::TDW_SQL_DECIMAL, ""},
            {"2024-02-30", SQL_TYPE_DATE, Support::TDW_SQL_TYPE_DATE, "22018"},
            {"yesterday", SQL_TYPE_DATE, Support::TDW_SQL_TYPE_DATE, "22018"},
            {"2024-01-01 25:61:61", SQL_TYPE_TIMESTAMP, Support::TDW_SQL_TYPE_TIMESTAMP, "22018"},
            {"\\N", SQL_TYPE_TIMESTAMP, Support::TDW_SQL_TYPE_TIMESTAMP, ""},
            {"\\N", SQL_VARCHAR, Support::TDW_SQL_VARCHAR, "text"},
            {"abc", SQL_VARCHAR, Support::TDW_SQL_VARCHAR, "text"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_cell) + " as type " + std::to_string(c.m_sqlType));
            // A new fixture for each case, so no cell or value of an earlier case can make a later
            // one pass.
            PageFixture fixture;
            HS1Row row(fixture, {c.m_cell});
            auto* metadata = fixture.Metadata(c.m_sqlType);
            auto data = fixture.Data(metadata);
            const RaisedError raised =
                CatchError([&] { HS1Retriever(fixture, c.m_typeIndex, metadata, 0)->RetrieveData(data.get(), 0, 0, -1); });
            const std::string expected = c.m_state;
            // The order matters: the 1e40 case shares the empty state with the NULL cases and is
            // told apart by its cell text. 1e40 exceeds the largest float, about 3.4e38, so it
            // reads as infinity without an error.
            if ("text" == expected)
            {
                EXPECT_TRUE(raised.m_key.empty()) << raised.m_key;
                EXPECT_EQ(c.m_cell, std::string(static_cast<const char*>(data->GetBuffer()), data->GetLength()));
            }
            else if (expected.empty() && (std::string("1e40") != c.m_cell))
            {
                EXPECT_TRUE(raised.m_key.empty()) << raised.m_key;
                // A conversion that gave 0 without raising would pass the check before this one;
                // the NULL flag is what rules out a made-up value.
                EXPECT_TRUE(data->IsNull());
            }
            else if (expected.empty())
            {
                // Beyond the float range: the float's own infinity, as the text says.
                EXPECT_TRUE(raised.m_key.empty()) << raised.m_key;
                float value = 0;
                std::memcpy(&value, data->GetBuffer(), sizeof(value));
                EXPECT_TRUE(std::isinf(value));
            }
            else
            {
                EXPECT_EQ("DataConversionError", raised.m_key);
                EXPECT_EQ(expected, raised.m_state);
                ASSERT_EQ(3u, raised.m_params.size());
                // The cell is quoted exactly as it arrived, so the message shows the user the
                // offending text.
                EXPECT_EQ(c.m_cell, raised.m_params[0]);
                EXPECT_EQ("string cell info", raised.m_params[1]);
            }
        }
    }
}
