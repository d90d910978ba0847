/*
 * Turns small in-memory text tables through the unpivot operators and compares the output rows
 * with literal lists. Unpivot builds an operator with three groups of one column, in the variant
 * that keeps null values or the one that drops them, and Read drains it with Move and
 * RetrieveData, taking values whole or in pieces. The operators receive the output columns as a
 * raw pointer from the fixture, which therefore has to outlive them. The last test looks at group
 * definitions alone.
 */
#include <gtest/gtest.h>

#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../../../DSI/TemporaryTable/RowBlockTestSupport.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "OperatorTestSupport.h"
#include "SQLEngine/Executor/ETree/Relational/ETUnpivot.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace
{
    using namespace Kelvo;
    using namespace Kelvo::SQLEngine;
    using namespace Kelvo::SQLEngine::ETTesting;

    using Text = std::optional<std::string>;
    using TextRow = std::vector<Text>;

    /// Rows of character cells (id, a, b, c).
    class TextTable : public ScrollRelation
    {
    public:
        // The base gets one row of zeros for each text row, so it supplies movement and position
        // while this class replaces the cell values. The size is read before in_rows is moved
        // away, because a base is initialised before the members.
        explicit TextTable(std::vector<TextRow> in_rows) :
            ScrollRelation(4, std::vector<IntRow>(in_rows.size(), IntRow{0, 0, 0, 0})),
            m_texts(std::move(in_rows))
        {
        }

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override
        {
            // The position kept by the base is the index into m_texts; at() throws if the relation
            // is not on a row.
            const Text& cell = m_texts.at(static_cast<std::size_t>(m_position)).at(in_column);
            if (!cell)
            {
                io_request.GetSqlData()->SetNull(true);
                return false;
            }
            return SatisfyWith(io_request, cell->data(), static_cast<std::uint32_t>(cell->size()));
        }

        std::vector<TextRow> m_texts;
    };

    class ETUnpivotTest : public ::testing::Test
    {
    protected:
        // The value column is declared SQL_LONGVARCHAR, so a test can tell the operator's own
        // column description from that of its operand.
        ETUnpivotTest() :
            m_output(DSI::RowBlockTesting::MakeColumns(
                {{SQL_VARCHAR, 20, false, "id"}, {SQL_LONGVARCHAR, 1000000, false, "val"}, {SQL_VARCHAR, 20, false, "name"}}))
        {
        }

        /// UNPIVOT (val FOR name IN (a, b, c)) over (id, a, b, c).
        std::unique_ptr<ETUnpivot> Unpivot(std::vector<TextRow> in_rows, bool in_includeNulls)
        {
            auto groups = std::make_unique<ETUnpivotGroupDefinitionList>();
            const char16_t* names[] = {u"a", u"b", u"c"};
            // Column 0 is the id and belongs to no group. Groups count operand columns from 1,
            // hence names[column - 1]: column 1 is "a".
            for (std::uint16_t column = 1; column <= 3; ++column)
            {
                groups->AddNode(Support::SharedPtr<ETUnpivotGroupDefinition>(
                    new ETUnpivotGroupDefinition({column}, {Support::kelvo_wstring(names[column - 1])}, nullptr)));
            }
            auto table = std::make_unique<TextTable>(std::move(in_rows));
            // The two lists run parallel to the output columns: id is passed through, then come
            // the value and the name. The mapping is 0 throughout, as id is operand column 0 and a
            // group has only one column.
            std::vector<std::int32_t> kinds = {ETUnpivot::PASS_THROUGH, ETUnpivot::VALUE, ETUnpivot::NAME};
            std::vector<std::uint16_t> mapping = {0, 0, 0};
            if (in_includeNulls)
            {
                return std::make_unique<ETUnpivot>(std::move(table), std::move(groups), kinds, mapping, m_output.get());
            }
            return std::make_unique<ETUnpivotNoNull>(std::move(table), std::move(groups), kinds, mapping, m_output.get());
        }

        /// Every output row, each value read in pieces of in_piece bytes (-1: whole).
        std::vector<TextRow> Read(ETRelationalExpr& io_unpivot, std::int64_t in_piece)
        {
            std::vector<TextRow> rows;
            while (io_unpivot.Move({DSI::DSI_DIR_NEXT, 1}))
            {
                TextRow row;
                for (std::uint16_t column = 0; column < 3; ++column)
                {
                    ETDataRequest request(m_output->GetColumn(column)->GetMetadata(), false);
                    request.SetMaxSize(in_piece);
                    std::string text;
                    bool more = true;
                    bool isNull = false;
                    // The offset is the number of bytes collected so far. In pieces of 4096, a
                    // value of 100000 bytes takes 24 full pieces (98304 bytes) and a 25th of 1696.
                    // A null must come back with false, since it adds nothing to the offset and
                    // the loop would not end.
                    while (more)
                    {
                        request.SetOffset(static_cast<std::int64_t>(text.size()));
                        more = io_unpivot.RetrieveData(column, request);
                        isNull = request.GetSqlData()->IsNull();
                        if (!isNull)
                        {
                            text.append(static_cast<const char*>(request.GetSqlData()->GetBuffer()), request.GetSqlData()->GetLength());
                        }
                    }
                    // Keeps a null apart from an empty string.
                    row.push_back(isNull ? Text() : Text(text));
                }
                rows.push_back(std::move(row));
            }
            return rows;
        }

        std::unique_ptr<DSI::DSIResultSetColumns> m_output;
    };

    TEST_F(ETUnpivotTest, TwoRowsAndThreeGroupsGiveSixRowsOfItsOwnColumns)
    {
        std::unique_ptr<ETUnpivot> unpivot = Unpivot({{"1", "x", std::nullopt, "z"}, {"2", "p", "q", "r"}}, true);
        unpivot->Open({});
        const std::vector<TextRow> expected = {{"1", "x", "a"}, {"1", std::nullopt, "b"}, {"1", "z", "c"},
                                               {"2", "p", "a"}, {"2", "q", "b"},          {"2", "r", "c"}};
        EXPECT_EQ(expected, Read(*unpivot, -1));
        std::uint64_t count = 0;
        // The count follows from the operand's: 2 rows times 3 groups.
        ASSERT_TRUE(unpivot->GetRowCount(count));
        EXPECT_EQ(6u, count);
        EXPECT_EQ(3u, unpivot->GetColumnCount());
        EXPECT_EQ(SQL_LONGVARCHAR, unpivot->GetColumn(1)->GetMetadata()->GetSqlType()); // its own column, not the operand's
        // Reset alone must replay the rows, without Close and Open.
        unpivot->Reset();
        EXPECT_EQ(expected, Read(*unpivot, -1));
        unpivot->Close();
    }

    TEST_F(ETUnpivotTest, ExcludingNullsServesWholeValuesOfAnyLength)
    {
        const std::string longValue(100000, 'v');
        std::unique_ptr<ETUnpivot> unpivot = Unpivot({{"1", "x", std::nullopt, "z"}, {"2", std::nullopt, longValue, std::nullopt}}, false);
        const std::vector<TextRow> expected = {{"1", "x", "a"}, {"1", "z", "c"}, {"2", longValue, "b"}};
        for (const std::int64_t piece : {std::int64_t{-1}, std::int64_t{4096}})
        {
            // The same operator is opened and closed once for each piece size, so reopening is
            // covered as well.
            SCOPED_TRACE(piece);
            unpivot->Open({});
            EXPECT_EQ(expected, Read(*unpivot, piece));
            std::uint64_t count = 0;
            // How many rows remain depends on which values are null, so no count is given.
            EXPECT_FALSE(unpivot->GetRowCount(count));
            unpivot->Close();
        }
        // With no operand rows the first Move already reports the end.
        std::unique_ptr<ETUnpivot> empty = Unpivot({}, false);
        empty->Open({});
        EXPECT_TRUE(Read(*empty, -1).empty());
        empty->Close();
    }

    TEST(ETUnpivotGroupTest, DefaultNameJoinsTheColumnNames)
    {
        ETUnpivotGroupDefinition pair({1, 2}, {Support::kelvo_wstring(u"first"), Support::kelvo_wstring(u"second")}, nullptr);
        EXPECT_EQ("first_second", pair.GetDefaultName().GetAsUTF8());
        ETUnpivotGroupDefinition single({3}, {Support::kelvo_wstring(u"only")}, nullptr);
        EXPECT_EQ("only", single.GetDefaultName().GetAsUTF8());
        // The argument is a place within the group and not a column number: place 1 holds column
        // 2, and place 2 is past the end.
        EXPECT_EQ(2u, pair.GetChildColumn(1));
        EXPECT_THROW(pair.GetChildColumn(2), SEInvalidArgumentException);
    }
}
