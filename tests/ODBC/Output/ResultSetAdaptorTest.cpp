/*
 * Checks that a column's value can be read from the current row by offset and size, with a count
 * of the bytes left after each read. Both tests fill a result, put an adaptor on one column and
 * read through it. The adaptor keeps its read state between calls, so a second pass or a move to
 * another row is followed by a Restart.
 */
#include "ODBC/Output/ResultSetAdaptor.h"

#include <string>

#include "ODBC/Cursor/CursorTestSupport.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace KelvoTest
{
    namespace
    {
        using Kelvo::ODBC::ResultSetAdaptor;

        class ResultSetAdaptorTest : public CursorFixture
        {
        protected:
            static std::string Chunk(Kelvo::Support::SqlData& in_data)
            {
                // The length is passed explicitly, so the text ends where the holder says and not
                // at a zero byte.
                return std::string(static_cast<const char*>(in_data.GetBuffer()), in_data.GetLength());
            }
        };

        TEST_F(ResultSetAdaptorTest, ReadsAValueInChunksAndCountsWhatIsLeft)
        {
            AddColumn(SQL_INTEGER);
            AddColumn(SQL_VARCHAR, 100);
            SetRows({{CursorFixedCell<std::int32_t>(1), std::string("abcdefghij")}});
            ResultSetAdaptor adaptor(*m_connection->GetSqlDataFactory(), m_result, 2);
            EXPECT_EQ(2, adaptor.GetNumber());
            EXPECT_TRUE(adaptor.DataRemaining());
            EXPECT_FALSE(adaptor.IsRetrieved());

            const struct
            {
                std::int64_t m_offset;
                std::uint32_t m_maxSize;
                const char* m_chunk;
                std::int64_t m_remaining;
            } cases[] = {{0, 4, "abcd", 6}, {4, 4, "efgh", 2}, {8, 4, "ij", 0}, {10, 4, "", 0}};
            for (const auto& c : cases)
            {
                Kelvo::Support::SqlData* const data = adaptor.GetData(c.m_offset, c.m_maxSize);
                EXPECT_EQ(c.m_chunk, Chunk(*data)) << c.m_offset;
                EXPECT_EQ(c.m_remaining, adaptor.GetRemaining()) << c.m_offset;
                EXPECT_TRUE(adaptor.IsRetrieved());
            }
            EXPECT_FALSE(adaptor.DataRemaining());

            adaptor.Restart();
            // After a restart the total is unknown again until the next GetData.
            EXPECT_EQ(SQL_NO_TOTAL, adaptor.GetRemaining());
            EXPECT_FALSE(adaptor.IsRetrieved());
            EXPECT_EQ("abcdefghij", Chunk(*adaptor.GetData(0, 0xFFFFFFFFu)));
            EXPECT_FALSE(adaptor.DataRemaining());
        }

        TEST_F(ResultSetAdaptorTest, NullLeavesNothingAndTheHolderCannotBeReplaced)
        {
            AddColumn(SQL_VARCHAR, 100);
            SetRows({{CursorCell()}, {std::string("x")}});
            ResultSetAdaptor adaptor(*m_connection->GetSqlDataFactory(), m_result, 1);
            EXPECT_TRUE(adaptor.GetData(0, 10)->IsNull());
            EXPECT_FALSE(adaptor.DataRemaining());

            // The null flag of the previous row does not stick.
            m_result.Move(SQL_FETCH_NEXT, 0);
            // Moving the result does not reset the adaptor, so the restart follows the move.
            adaptor.Restart();
            EXPECT_FALSE(adaptor.GetData(0, 10)->IsNull());

            const Failure failure = CaptureFailure([&]() { adaptor.ResetSqlData(nullptr); });
            EXPECT_TRUE(failure.m_thrown);
            EXPECT_EQ("InvalidSrcData", failure.m_keyOrText);
        }
    }
}
