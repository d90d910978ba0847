/*
 * Drives the cache, subquery and convert operators over small in-memory relations and checks two
 * things: the rows that come out, and how often the operator touched its operand. Where the second
 * matters, the test keeps a raw pointer to the child before moving it into the operator, then
 * reads the child's public counters and swaps its rows through that pointer. The operator owns the
 * child, so such a pointer is good only while the operator lives. The usual order of calls is
 * Open, Move or Drain, Reset to read again, then Close.
 */
#include <gtest/gtest.h>

#include <sqlext.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../../../../DSI/MemoryTestSupport.h"
#include "../../../../DSI/TemporaryTable/RowBlockTestSupport.h"
#include "../Aggregate/AggregateTestSupport.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/MemoryManager.h"
#include "OperatorTestSupport.h"
#include "SQLEngine/Executor/ETree/MemManager/MemScopeManager.h"
#include "SQLEngine/Executor/ETree/Relational/ETRelationalCache.h"
#include "SQLEngine/Executor/ETree/Relational/ETRelationalConvert.h"
#include "SQLEngine/Executor/ETree/Relational/ETSubQuery.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"

namespace
{
    using namespace Kelvo;
    using namespace Kelvo::SQLEngine;
    using namespace Kelvo::SQLEngine::ETTesting;

    /// Counts its opens; its rows may be replaced between them.
    class OpenCountingRelation : public ScrollRelation
    {
    public:
        using ScrollRelation::ScrollRelation;

        void Open(const Context& in_context) override
        {
            // Counted before the base class runs, so an opening that throws is counted too.
            ++m_opens;
            ScrollRelation::Open(in_context);
        }

        int m_opens = 0;
    };

    std::vector<IntRow> ThreeRows()
    {
        // The first column is unsorted and holds a null, so a changed order or a lost null shows
        // up in a comparison.
        return {{3, 1}, {std::nullopt, 2}, {1, 3}};
    }

    class ETRelationalCacheTest : public ::testing::Test
    {
    protected:
        ETRelationalCacheTest() : m_memory(Budget(64))
        {
        }

        ~ETRelationalCacheTest() override
        {
            // The members are still alive while this body runs, so the records kept for this query
            // can be released by its ID before the manager goes.
            m_memory.CleanupMemoryRecords(m_requester.GetQueryID());
        }

        // The cache is given the addresses of the requester, the cancel flag and the memory
        // manager, so it must not outlive the fixture. The two integer columns described here must
        // match the operand's rows.
        std::unique_ptr<ETRelationalCache> Cache(std::unique_ptr<ETRelationalExpr> in_operand)
        {
            return std::make_unique<ETRelationalCache>(std::move(in_operand),
                                                       DSI::RowBlockTesting::MakeColumns({{SQL_INTEGER}, {SQL_INTEGER}}),
                                                       &m_requester, &m_canceled, false, &m_memory);
        }

        DSI::MemoryManager m_memory;
        DSI::TestSupport::TestMemoryContext m_requester;
        // Shared with the cache by address: a test flips it between two calls and the next call
        // sees it.
        std::atomic<bool> m_canceled{false};
    };

    TEST_F(ETRelationalCacheTest, ReadsItsOperandOncePerOpen)
    {
        auto rows = std::make_unique<OpenCountingRelation>(2, ThreeRows());
        OpenCountingRelation* child = rows.get();
        std::unique_ptr<ETRelationalCache> cache = Cache(std::move(rows));
        for (int open = 1; open <= 2; ++open)
        {
            SCOPED_TRACE(open);
            // Copied before opening because the child's table grows at the end of each round:
            // three rows are expected in the first round, four in the second.
            const std::vector<IntRow> expected = child->m_table;
            cache->Open({});
            // Taken after Open, which has already read the whole operand. The three passes below
            // must leave the number unchanged.
            const std::uint64_t moves = child->m_moves;
            for (int pass = 0; pass < 3; ++pass)
            {
                EXPECT_EQ(expected, Drain(*cache));
                // Goes back before the first row; without it the next Drain would start at the end
                // and find nothing.
                cache->Reset();
            }
            EXPECT_EQ(moves, child->m_moves); // replayed from the table
            std::uint64_t count = 0;
            ASSERT_TRUE(cache->GetRowCount(count));
            EXPECT_EQ(expected.size(), count);
            cache->Close();
            EXPECT_FALSE(child->IsOpen());
            EXPECT_EQ(open, child->m_opens);
            child->m_table.push_back({4, 4}); // what the next execution reads
        }
    }

    TEST_F(ETRelationalCacheTest, CancelStopsFillingAndMoving)
    {
        std::unique_ptr<ETRelationalCache> cache = Cache(std::make_unique<ScrollRelation>(2, ThreeRows()));
        m_canceled = true;
        // The flag is already set when Open fills the table, so the filling stops with HY008, the
        // ODBC state for a canceled operation. The cache must not count as open afterwards.
        EXPECT_EQ("HY008", AggregateTesting::SqlStateOf([&] { cache->Open({}); }));
        EXPECT_FALSE(cache->IsOpen());
        m_canceled = false;
        // The same object opens normally once the flag is cleared, so the canceled attempt left
        // nothing behind that blocks it.
        cache->Open({});
        ASSERT_TRUE(cache->Move({DSI::DSI_DIR_NEXT, 1}));
        m_canceled = true;
        // The rows are already kept by now, yet a move still has to look at the flag.
        EXPECT_EQ("HY008", AggregateTesting::SqlStateOf([&] { cache->Move({DSI::DSI_DIR_NEXT, 1}); }));
        cache->Close();
    }

    TEST(ETSubQueryTest, CorrelatedSubqueryIsEvaluatedAfreshAtEachReset)
    {
        MemScopeManager scope({}, {});
        auto rows = std::make_unique<OpenCountingRelation>(2, ThreeRows());
        OpenCountingRelation* child = rows.get();
        // The first flag makes the subquery correlated, the second would supply a null row. Only
        // the correlated case in these tests passes a scope manager.
        ETSubQuery subquery(std::move(rows), true, false, false, &scope);
        EXPECT_TRUE(child->IsNested());
        subquery.Open({});
        EXPECT_EQ(0, child->m_opens); // opened at the first move
        EXPECT_EQ(ThreeRows(), Drain(subquery));
        // The counter doubles as the expected number of openings: the first Drain caused one, and
        // each Reset followed by a Drain adds one, giving 2 and then 3.
        for (int outer = 2; outer <= 3; ++outer)
        {
            child->m_table = {{outer, outer}}; // the rows the current outer values give
            // Reset drops the previous evaluation, so the next move opens the child again and
            // reads the table just replaced.
            subquery.Reset();
            EXPECT_EQ((std::vector<IntRow>{{outer, outer}}), Drain(subquery));
            EXPECT_EQ(outer, child->m_opens);
        }
        subquery.Close();
        EXPECT_FALSE(child->IsOpen());
    }

    TEST(ETSubQueryTest, UncorrelatedSubqueryOnlyResets)
    {
        auto rows = std::make_unique<OpenCountingRelation>(2, ThreeRows());
        OpenCountingRelation* child = rows.get();
        ETSubQuery subquery(std::move(rows), false, false, false, nullptr);
        subquery.Open({});
        // Unlike the correlated case, the operand is opened at once by Open.
        EXPECT_EQ(1, child->m_opens);
        EXPECT_EQ(ThreeRows(), Drain(subquery));
        subquery.Reset();
        EXPECT_EQ(ThreeRows(), Drain(subquery));
        EXPECT_EQ(1, child->m_opens);
        // The second reading came from one Reset passed on to the operand, not from a new opening.
        EXPECT_EQ(1u, child->m_resets);
        subquery.Close();
    }

    TEST(ETSubQueryTest, SuppliedNullRowAfterAMoveWithoutRow)
    {
        for (const bool supplyNullRow : {true, false})
        {
            SCOPED_TRACE(supplyNullRow);
            auto rows = std::make_unique<ScrollRelation>(2, std::vector<IntRow>{{5, 6}});
            ScrollRelation* child = rows.get();
            ETSubQuery subquery(std::move(rows), false, supplyNullRow, false, nullptr);
            subquery.Open({});
            ASSERT_TRUE(subquery.Move({DSI::DSI_DIR_NEXT, 1}));
            // The operand has a single row, so the second move leaves the subquery without a
            // current row, the state in which the two settings differ.
            ASSERT_FALSE(subquery.Move({DSI::DSI_DIR_NEXT, 1}));
            ETDataRequest request(IntegerType(), false);
            const std::uint64_t retrievals = child->m_retrievals;
            if (supplyNullRow)
            {
                subquery.RetrieveData(1, request);
                EXPECT_EQ(OptionalInt(), IntOf(request));
                // The null is made by the subquery itself; the operand is not asked for a cell.
                EXPECT_EQ(retrievals, child->m_retrievals);
                EXPECT_FALSE(subquery.MarkCell(0));
                // Columns count from 0, so 2 is past the end of a two-column row. The supplied
                // null row does not hide a bad column number.
                EXPECT_THROW(subquery.RetrieveData(2, request), SEInvalidArgumentException);
            }
            else
            {
                EXPECT_ANY_THROW(subquery.RetrieveData(1, request)); // the operand has no row
            }
            subquery.Close();
        }
    }

    /// One long character column whose value is served in pieces as asked.
    class TextRelation : public ScrollRelation
    {
    public:
        // The base class gets one dummy integer row per text, which makes moving work unchanged.
        // Bases are initialized before members, so the size is read before the vector is moved
        // from.
        explicit TextRelation(std::vector<std::string> in_values) :
            ScrollRelation(1, std::vector<IntRow>(in_values.size(), IntRow{0})),
            m_values(std::move(in_values)),
            m_columns(DSI::RowBlockTesting::MakeColumns({{SQL_LONGVARCHAR, 1000000}}))
        {
        }

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override
        {
            return m_columns->GetColumn(in_column);
        }

        bool RetrieveData(std::uint16_t /*in_column*/, ETDataRequest& io_request) override
        {
            ++m_retrievals;
            // The base class's position picks the text; a position outside the list makes at()
            // throw.
            const std::string& value = m_values.at(static_cast<std::size_t>(m_position));
            return SatisfyWith(io_request, value.data(), static_cast<std::uint32_t>(value.size()));
        }

        std::vector<std::string> m_values;
        std::unique_ptr<DSI::DSIResultSetColumns> m_columns;
    };

    /// Roughly 100 KB of UTF-8 with one-, two-, three- and four-byte characters.
    std::string MixedText(std::size_t in_bytes)
    {
        const std::string pieces[] = {"plain ascii ", "\xC3\xA9t\xC3\xA9 ", "\xE2\x82\xAC ", "\xF0\x9D\x84\x9E "};
        std::string text;
        // Whole pieces are appended, so a character is never cut and the result may run slightly
        // over. The pieces are 12, 6, 4 and 5 bytes long, 27 per round: asking for 100000 gives
        // 3703 rounds (99981 bytes) plus three more pieces, 100003 bytes.
        for (std::size_t i = 0; text.size() < in_bytes; ++i)
        {
            text += pieces[i % 4];
        }
        return text;
    }

    TEST(ETRelationalConvertTest, LongValueInPiecesEqualsOneWholeConversion)
    {
        Support::SqlConverterFactory converters;
        Support::SqlDataFactory dataFactory;
        Support::Testing::RecordingWarningListener listener;
        std::unique_ptr<Support::SqlTypeMetadata> target = Metadata(SQL_WLONGVARCHAR);
        target->SetLength(1000000);
        // An empty value between two long ones shows that nothing of the previous row's conversion
        // carries over.
        const std::vector<std::string> values = {MixedText(100000), "", MixedText(3000)};
        auto rows = std::make_unique<TextRelation>(values);
        TextRelation* child = rows.get();
        // The target metadata is passed as a raw pointer, so it has to outlive the operator.
        ETRelationalConvert convert({target.get()}, std::move(rows), &listener, &converters, &dataFactory);
        convert.Open({});
        std::size_t row = 0;
        while (convert.Move({DSI::DSI_DIR_NEXT, 1}))
        {
            SCOPED_TRACE(row);
            ETDataRequest whole(target.get(), false);
            // A size of -1 lifts the limit, so the whole converted value arrives in one request.
            whole.SetMaxSize(-1);
            convert.RetrieveData(0, whole);
            const auto* wholeBytes = static_cast<const std::uint8_t*>(whole.GetSqlData()->GetBuffer());
            const std::vector<std::uint8_t> expected(wholeBytes, wholeBytes + whole.GetSqlData()->GetLength());
            EXPECT_GE(expected.size(), values[row].size() / 2); // UTF-16: never fewer bytes than half

            // Taken after the whole conversion, so the pieces below must come from the value
            // already converted for this row.
            const std::uint64_t retrievals = child->m_retrievals;
            std::vector<std::uint8_t> pieces;
            ETDataRequest piece(target.get(), false);
            piece.SetMaxSize(1024);
            bool more = true;
            while (more)
            {
                // The offset counts bytes of the converted value, not of the UTF-8 source: 0
                // first, then 1024 after a full piece.
                piece.SetOffset(static_cast<std::int64_t>(pieces.size()));
                more = convert.RetrieveData(0, piece);
                const auto* bytes = static_cast<const std::uint8_t*>(piece.GetSqlData()->GetBuffer());
                ASSERT_LE(piece.GetSqlData()->GetLength(), 1024u);
                pieces.insert(pieces.end(), bytes, bytes + piece.GetSqlData()->GetLength());
                // Ends the test if pieces repeat and the total outgrows the whole value, instead
                // of letting the loop run on.
                ASSERT_LE(pieces.size(), expected.size());
            }
            EXPECT_EQ(expected, pieces);
            EXPECT_EQ(retrievals, child->m_retrievals); // converted once per row
            ++row;
        }
        // Shows that the loop really visited the three rows; with no rows its checks would pass
        // unnoticed.
        EXPECT_EQ(values.size(), row);
        convert.Close();
    }

    TEST(ETRelationalConvertTest, UnconvertedColumnPassesThroughAndBadColumnIsRefused)
    {
        Support::SqlConverterFactory converters;
        Support::SqlDataFactory dataFactory;
        // A null entry in the target list means that the column is handed on unconverted.
        ETRelationalConvert convert({nullptr, nullptr}, std::make_unique<ScrollRelation>(2, ThreeRows()), nullptr, &converters,
                                    &dataFactory);
        convert.Open({});
        EXPECT_EQ(ThreeRows(), Drain(convert));
        ETDataRequest request(IntegerType(), false);
        // Two columns are numbered 0 and 1, so 2 is refused as an argument, even with no current
        // row after the Drain.
        EXPECT_THROW(convert.RetrieveData(2, request), SEInvalidArgumentException);
        convert.Close();
    }
}
