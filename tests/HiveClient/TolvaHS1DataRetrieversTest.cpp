#include "TolvaRowSetTestSupport.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>

#include "HiveClient/TolvaHS1DataRetrievers.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Tolva::RowSetTesting
{
    namespace
    {
        /// A HiveServer1 row the test fills: the row text and its cells, as the client
        /// would split it.
        struct HS1Row
        {
            explicit HS1Row(PageFixture& io_fixture, const std::vector<std::string>& in_cells)
            {
                io_fixture.m_buffer->m_hs1Rows.assign(in_cells.begin(), in_cells.end());
                io_fixture.m_cursor.m_hs1Cells.clear();
                for (const std::string& cell : io_fixture.m_buffer->m_hs1Rows)
                {
                    io_fixture.m_cursor.m_hs1Cells.push_back({cell.data(), static_cast<std::uint32_t>(cell.size())});
                }
            }
        };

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
        HS1Row row(fixture, {"NULL", "null", "true", "false", "TRUE", "1"});
        auto* text = fixture.Metadata(SQL_VARCHAR);
        auto* bit = fixture.Metadata(SQL_BIT);
        auto data = fixture.Data(text);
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
            EXPECT_EQ("string cell info", raised.m_params[1]);
        }
        auto missing = fixture.Data(text);
        HS1Retriever(fixture, Support::TDW_SQL_VARCHAR, text, 9)->RetrieveData(missing.get(), 0, 0, -1);
        EXPECT_TRUE(missing->IsNull());
    }

    TEST(TolvaHS1DataRetrieversTest, TextInPiecesAndPastTheEnd)
    {
        PageFixture fixture;
        HS1Row row(fixture, {"0123456789"});
        auto* text = fixture.Metadata(SQL_VARCHAR);
        auto retriever = HS1Retriever(fixture, Support::TDW_SQL_VARCHAR, text, 0);
        struct Case
        {
            std::int32_t m_offset;
            std::int32_t m_max;
            const char* m_piece;
            bool m_more;
        };
        for (const Case c : {Case{4, 6, "456789", false}, Case{4, 5, "45678", true}, Case{12, 5, "", false}, Case{0, -1, "0123456789", false}})
        {
            SCOPED_TRACE(c.m_offset);
            auto data = fixture.Data(text);
            EXPECT_EQ(c.m_more, retriever->RetrieveData(data.get(), 0, c.m_offset, c.m_max));
            EXPECT_EQ(c.m_piece, std::string(static_cast<const char*>(data->GetBuffer()), data->GetLength()));
        }
        EXPECT_EQ("TolvaBulkRetrieveDataNotSupported", CatchError([&] { retriever->BulkRetrieveData(nullptr, 1); }).m_key);
    }

    TEST(TolvaHS1DataRetrieversTest, NumbersAndDecimals)
    {
        PageFixture fixture;
        HS1Row row(fixture, {"12abc", "1.2345", "2.5"});
        auto* integer = fixture.Metadata(SQL_INTEGER);
        auto data = fixture.Data(integer);
        HS1Retriever(fixture, Support::TDW_SQL_SINTEGER, integer, 0)->RetrieveData(data.get(), 0, 0, -1);
        std::int32_t value = 0;
        std::memcpy(&value, data->GetBuffer(), sizeof(value));
        EXPECT_EQ(12, value);

        auto* decimal = fixture.Metadata(SQL_DECIMAL, 2);
        Support::Testing::RecordingWarningListener listener;
        auto number = fixture.Data(decimal);
        HS1Retriever(fixture, Support::TDW_SQL_DECIMAL, decimal, 1, &listener)->RetrieveData(number.get(), 4, 0, -1);
        EXPECT_EQ("1.23", static_cast<Support::TDWExactNumericType*>(number->GetBuffer())->ToString(true));
        const std::vector<std::string> posts = listener.Take();
        ASSERT_EQ(1u, posts.size());
        EXPECT_NE(std::string::npos, posts[0].find("1.2345"));

        auto* real = fixture.Metadata(SQL_REAL);
        auto floating = fixture.Data(real);
        HS1Retriever(fixture, Support::TDW_SQL_REAL, real, 2)->RetrieveData(floating.get(), 0, 0, -1);
        float f = 0;
        std::memcpy(&f, floating->GetBuffer(), sizeof(f));
        EXPECT_EQ(2.5f, f);
        EXPECT_EQ("TolvaUnknownType", CatchError([&] { HS1Retriever(fixture, Support::TDW_SQL_GUID, real, 0); }).m_key);
    }
}
