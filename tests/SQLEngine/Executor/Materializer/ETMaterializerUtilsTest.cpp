/*
 * Tests the helpers of ETMaterializerUtils one by one: comparing two SQL types, turning an IN list
 * into a predicate, moving filters below a subquery and finding the declared text type of a
 * union's column. The type test builds its metadata by hand, and the IN list test builds
 * parameters and evaluates the resulting tree. The other two build statements from SQL text and
 * call the helper on a part of them. The fixture's m_context and engine are shared by the steps of
 * a test, so tables are registered before the statements that name them, and a current statement
 * set by hand is cleared again.
 */
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "../ETree/ETreeTestSupport.h"
#include "MaterializerTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBoolean.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerUtils.h"
#include "SmallStack.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::SharedPtr;
    using Kelvo::Support::SqlTypeMetadata;

    /// The recording materializer with each parameter materialized as the integer of its
    /// position in the list under test.
    class PositionMaterializer : public KelvoTest::RecordingMaterializer
    {
    public:
        using RecordingMaterializer::RecordingMaterializer;

        ETValueExprPtr MaterializeParameter(AEParameter* in_node) override
        {
            // at() throws for a parameter that was never entered in m_positions, so a list must be
            // filled together with the map before it is materialized.
            return ETValueExprPtr(ETTesting::Int(m_positions.at(in_node)).Get());
        }

        // The keys are plain pointers and keep nothing alive: the value lists own the parameters
        // and must last as long as the map is used.
        std::unordered_map<AEParameter*, std::int32_t> m_positions;
    };

    using ETMaterializerUtilsTest = KelvoTest::MaterializerFixture;
    using KelvoTest::RecordingMaterializer;

    /// The depth of the OR nodes above the comparisons, counted without recursion.
    std::size_t OrDepth(ETNode* in_root)
    {
        // A root that is not an OR gives 0. For OR(a, OR(b, c)) the root is at 0, a and the inner
        // OR at 1, b and c at 2, so the result is 2.
        std::size_t deepest = 0;
        std::vector<std::pair<ETNode*, std::size_t>> pending{{in_root, 0}};
        while (!pending.empty())
        {
            // The pair is copied and not bound by reference, because pop_back destroys the element
            // on the next line.
            const auto [node, depth] = pending.back();
            pending.pop_back();
            // Anything but an OR ends its branch here, and what lies below it is not looked at.
            if (ET_NT_OR != node->GetNodeType())
            {
                deepest = std::max(deepest, depth);
                continue;
            }
            pending.emplace_back(node->GetChild(0), depth + 1);
            pending.emplace_back(node->GetChild(1), depth + 1);
        }
        return deepest;
    }

    TEST(ETMaterializerUtilsTypesTest, ApproximateAndExactNumericTypesNeedNoConversionOnlyWhenAlike)
    {
        // A plain TEST has no fixture to prepare anything, so the typed data services are
        // installed here, before the first type is made.
        Kelvo::Support::Testing::InstallTypedDataServices();
        struct Side
        {
            std::int16_t m_type;
            bool m_unsigned;
            // A zero length or precision means that the value is not set on the type at all. The
            // scale counts only together with a precision.
            std::int64_t m_length;
            std::int16_t m_precision;
            std::int16_t m_scale;
        };
        struct Case
        {
            const char* m_name;
            Side m_left;
            Side m_right;
            bool m_compareLengths;
            bool m_equal;
        };
        const Case cases[] = {
            // Lengths and signedness are the table of ETPushDownContainerTest.
            {"VARCHAR of one length, lengths compared", {SQL_VARCHAR, false, 10, 0, 0}, {SQL_VARCHAR, false, 10, 0, 0}, true, true},
            {"REAL and DOUBLE", {SQL_REAL, false, 0, 0, 0}, {SQL_DOUBLE, false, 0, 0, 0}, false, false},
            {"DECIMAL(10,2) twice", {SQL_DECIMAL, false, 0, 10, 2}, {SQL_DECIMAL, false, 0, 10, 2}, false, true},
            {"DECIMAL(10,2) and DECIMAL(10,3)", {SQL_DECIMAL, false, 0, 10, 2}, {SQL_DECIMAL, false, 0, 10, 3}, false, false},
            // Approximate numerics of one SQL type share their representation.
            {"FLOAT of two precisions", {SQL_FLOAT, false, 0, 24, 0}, {SQL_FLOAT, false, 0, 53, 0}, false, true},
            {"SMALLINT and SMALLINT UNSIGNED", {SQL_SMALLINT, false, 0, 0, 0}, {SQL_SMALLINT, true, 0, 0, 0}, false, false},
            // Fractional seconds of another precision must be cut or padded.
            {"TIMESTAMP(3) and TIMESTAMP(6)", {SQL_TYPE_TIMESTAMP, false, 0, 3, 0}, {SQL_TYPE_TIMESTAMP, false, 0, 6, 0}, false, false},
            {"TIMESTAMP(6) twice", {SQL_TYPE_TIMESTAMP, false, 0, 6, 0}, {SQL_TYPE_TIMESTAMP, false, 0, 6, 0}, false, true},
        };
        const auto make = [](const Side& in_side) {
            std::unique_ptr<SqlTypeMetadata> type = ETTesting::Metadata(in_side.m_type, in_side.m_unsigned);
            if (0 != in_side.m_length)
            {
                type->SetLength(in_side.m_length);
            }
            // The scale is set even when it is 0, as for FLOAT with precision 24, but it is
            // skipped along with a zero precision.
            if (0 != in_side.m_precision)
            {
                type->SetPrecision(in_side.m_precision);
                type->SetScale(in_side.m_scale);
            }
            return type;
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const std::unique_ptr<SqlTypeMetadata> left = make(c.m_left);
            const std::unique_ptr<SqlTypeMetadata> right = make(c.m_right);
            EXPECT_EQ(c.m_equal, ETMaterializerUtils::TypesMatch(left.get(), right.get(), c.m_compareLengths));
            // The answer must not depend on which side comes first, so each row is also tried with
            // its sides swapped.
            EXPECT_EQ(c.m_equal, ETMaterializerUtils::TypesMatch(right.get(), left.get(), c.m_compareLengths));
        }
    }

    TEST_F(ETMaterializerUtilsTest, ALongInListIsOneFlatNodeThatRunsOnASmallStack)
    {
        constexpr std::int32_t COUNT = 10000;
        auto materializer = std::make_shared<PositionMaterializer>(m_context);
        AEValueList values;
        // Adds in_count INTEGER parameters to the list and numbers them from 0 for that list, so
        // the value at index i later evaluates to i.
        const auto fill = [&](AEValueList& io_list, std::int32_t in_count) {
            for (std::int32_t i = 0; i < in_count; ++i)
            {
                // The parameters are all made with the same arguments, so only their addresses
                // tell them apart in the map.
                SharedPtr<AEParameter> value(new AEParameter(1, false, Engine().GetContext().Get()));
                value->SetMetadata(ETTesting::Metadata(SQL_INTEGER));
                materializer->m_positions[value.Get()] = i;
                // The list takes its own share of the parameter. The local pointer ends with this
                // round, and the address used as map key stays valid through the list.
                io_list.AddValue(AEValueExprPtr(value.Get()));
            }
        };
        fill(values, COUNT);
        // The test keeps its own hold on the operand: it changes the value between evaluations and
        // reads the counters after the tree is gone.
        SharedPtr<ETTesting::IntValue> left = ETTesting::Int(0);
        // The whole life of the tree, built to destroyed, on a thread pool's stack.
        KelvoTest::RunOnStack(256 * 1024, [&] {
            ETBooleanExprPtr in = ETMaterializerUtils::InListOfEqualities(
                *materializer, &values, ETValueExprPtr(left.Get()), ETTesting::IntegerType(), nullptr);
            // Depth 0 means that there is no OR at the top at all, where a chain of equalities
            // would be thousands of levels deep.
            EXPECT_EQ(0U, OrDepth(in.get()));
            in->Open();
            // The first, a middle and the last value of the list: 0, 5000 and 9999. The probe
            // after the loop, 10000, is one past the end and matches nothing.
            for (const std::int32_t probe : {0, COUNT / 2, COUNT - 1})
            {
                left->m_value = probe;
                EXPECT_EQ(ETBoolean::ET_TRUE, static_cast<ETBoolean::Value>(in->Evaluate())) << probe;
            }
            left->m_value = COUNT;
            EXPECT_EQ(ETBoolean::ET_FALSE, static_cast<ETBoolean::Value>(in->Evaluate()));
            in->Close();
            in.reset();
        });
        // However many values it meets, the operand is opened and closed once, and read once
        // per evaluation (it may hold a subquery, which is open once and costs a run).
        EXPECT_EQ(1, left->m_opens);
        EXPECT_EQ(1, left->m_closes);
        // Three probes that match and one that does not make four evaluations, so four reads in
        // spite of 10000 values.
        EXPECT_EQ(4, left->m_retrievals);

        // A short list keeps its order; NULL on either side is UNKNOWN unless a value matches.
        AEValueList three;
        // The numbering starts again at 0, so this list holds 0, 1 and 2.
        fill(three, 3);
        const ETBooleanExprPtr shortList = ETMaterializerUtils::InListOfEqualities(
            *materializer, &three, ETValueExprPtr(left.Get()), ETTesting::IntegerType(), nullptr);
        ASSERT_EQ(ET_NT_IN_VL_PREDICATE, shortList->GetNodeType());
        // Child 1 of the predicate is the list of values. Its nodes are changed below to bring a
        // NULL into it.
        ETNode* listed = shortList->GetChild(1);
        ASSERT_EQ(3U, listed->GetChildCount());
        for (std::int32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(i, *static_cast<ETTesting::IntValue*>(listed->GetChild(i))->m_value);
        }
        shortList->Open();
        // An empty optional stands for NULL: NULL compared with 0, 1 and 2 is UNKNOWN, not FALSE.
        left->m_value = std::nullopt;
        EXPECT_EQ(ETBoolean::ET_UNKNOWN, static_cast<ETBoolean::Value>(shortList->Evaluate()));
        // The list is now 0, NULL, 2. The value 2 stands behind the NULL, so an evaluation that
        // stopped at the NULL would miss the match and fail the next check.
        static_cast<ETTesting::IntValue*>(listed->GetChild(1))->m_value = std::nullopt;
        left->m_value = 2;
        EXPECT_EQ(ETBoolean::ET_TRUE, static_cast<ETBoolean::Value>(shortList->Evaluate()));
        // 5 equals neither 0 nor 2, and the NULL might have been equal to it, so the answer is
        // UNKNOWN rather than FALSE.
        left->m_value = 5;
        EXPECT_EQ(ETBoolean::ET_UNKNOWN, static_cast<ETBoolean::Value>(shortList->Evaluate()));
        shortList->Close();

        AEValueList empty;
        const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] {
            ETMaterializerUtils::InListOfEqualities(*materializer, &empty, ETValueExprPtr(left.Get()), ETTesting::IntegerType(), nullptr);
        });
        // An empty list is refused with a failure when the predicate is built. It does not become
        // a predicate that is always FALSE.
        EXPECT_TRUE(failure.m_thrown);
    }
}

#include "SQLEngine/AEProcessor/AEOptimizer/AETreeSearcher.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/Executor/Materializer/ETPushDownContainer.h"
#include "SQLEngine/Executor/Materializer/ETPushDownFilter.h"

namespace
{
    TEST_F(ETMaterializerUtilsTest, FiltersPassThroughASubqueryOnlyOverItsProjection)
    {
        struct Case
        {
            // m_passed says whether the filter may go below the subquery, and m_rewritten is the
            // text of the rewritten condition, left empty where none is expected.
            const char16_t* m_text;
            bool m_passed;
            const char* m_rewritten;
        };
        const Case cases[] = {
            {u"SELECT * FROM (SELECT b + 1 AS x FROM t) s WHERE s.x > 5", true, "GT(AERename: x;5)"},
            {u"SELECT * FROM (SELECT a AS x FROM t UNION SELECT x FROM u) s WHERE s.x > 5", false, ""},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_rewritten);
            std::unique_ptr<AEStatement> statement = Build(c.m_text);
            ASSERT_NE(nullptr, statement);
            auto* subquery = static_cast<AESubQuery*>(KelvoTest::FindKind(statement.get(), AE_NT_RX_SUBQUERY));
            auto* select = static_cast<AESelect*>(KelvoTest::FindKind(statement.get(), AE_NT_RX_SELECT));
            ASSERT_NE(nullptr, subquery);
            ASSERT_NE(nullptr, select);
            // The outer WHERE condition is the only filter offered by source. The target starts
            // without filters of its own and receives the rewritten ones.
            ETPushDownFilter filter(select->GetSelectCond());
            ETPushDownContainer source(nullptr);
            source.AddFilter(&filter);
            ETPushDownContainer target(&source);
            std::vector<std::unique_ptr<ETPushDownFilter>> rewritten;

            RecordingMaterializer materializer(m_context);
            // Materialize is not called here, so the current statement is set by hand around the
            // helper. It is cleared before the checks, since a failed ASSERT or the continue would
            // skip a later reset while m_context lives on.
            m_context->SetCurrentlyMaterializingStatement(statement.get());
            ETMaterializerUtils::PushDownThroughSubquery(materializer, subquery, &source, target, rewritten);
            m_context->SetCurrentlyMaterializingStatement(nullptr);

            if (!c.m_passed)
            {
                // A union is not a plain projection, so the filter stays where it was: nothing is
                // rewritten and nothing reaches the target.
                EXPECT_TRUE(rewritten.empty());
                EXPECT_TRUE(target.GetFilters().empty());
                continue;
            }
            ASSERT_EQ(1U, rewritten.size());
            // The vector owns the rewritten filter and the target only points to it, so the vector
            // has to outlive the use of the target.
            ASSERT_EQ(std::vector<ETPushDownFilter*>{rewritten.front().get()}, target.GetFilters());
            AEBooleanExpr* copy = rewritten.front()->GetFilter();
            EXPECT_NE(select->GetSelectCond(), copy);
            // Below the subquery its column x does not exist, so the copy must not refer to the
            // subquery any more.
            EXPECT_FALSE(AETreeSearcher::IsRelationReferencedInSubTree(subquery, copy));
            // The projected expression (a copy of b + 1 under its name) stands in the column's place.
            EXPECT_EQ(c.m_rewritten, KelvoTest::DescribeCondition(copy));
            // The addition inside the copy shows that x > 5 now works on b + 1 itself.
            EXPECT_NE(nullptr, KelvoTest::FindKind(copy, AE_NT_VX_ADD));
            // The original filter is untouched, and the mark is shared.
            EXPECT_TRUE(AETreeSearcher::IsRelationReferencedInSubTree(subquery, select->GetSelectCond()));
            // Marking the copy also marks the filter it came from, so whoever holds the outer
            // filter can see that it was taken over below.
            rewritten.front()->SetPushedDown();
            EXPECT_TRUE(filter.WasPushedDown());
        }
    }
}

#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace
{
    TEST_F(ETMaterializerUtilsTest, AUnionHasItsFirstBranchsDeclaredTextTypeOnlyWhereThatHoldsEveryBranch)
    {
        // Table w must be known before the statements that read it are built. The digit in each
        // column name is its length, and the pairs of equal type and length let two branches use
        // different columns.
        Engine().m_tables["w"] = {{u"c5", SQL_CHAR, 5}, {u"d5", SQL_CHAR, 5}, {u"c3", SQL_CHAR, 3}, {u"v8", SQL_VARCHAR, 8}, {u"w8", SQL_VARCHAR, 8}};
        struct Case
        {
            const char16_t* m_text;
            std::int16_t m_sqlType; // 0: none
            std::int64_t m_length;
        };
        const Case cases[] = {
            {u"SELECT c5 FROM w UNION ALL SELECT d5 FROM w", SQL_CHAR, 5},
            {u"SELECT v8 FROM w UNION SELECT w8 FROM w UNION ALL SELECT v8 AS z FROM w ORDER BY 1", SQL_VARCHAR, 8},
            {u"SELECT x FROM (SELECT c5 AS x FROM w UNION ALL SELECT d5 FROM w) s", SQL_CHAR, 5},
            {u"SELECT y FROM (SELECT x AS y FROM (SELECT v8 AS x FROM w UNION SELECT w8 FROM w) s) r", SQL_VARCHAR, 8},
            {u"SELECT c5 FROM w", SQL_CHAR, 5},
            // The first branch's type where it holds every later branch: shorter columns of
            // either text type, literals no longer than it.
            {u"SELECT c5 FROM w UNION ALL SELECT c5 FROM w UNION ALL SELECT c3 FROM w", SQL_CHAR, 5},
            {u"SELECT c5 FROM w UNION ALL SELECT 'abcde' FROM w", SQL_CHAR, 5},
            {u"SELECT v8 FROM w UNION ALL SELECT c5 FROM w UNION SELECT 'abc' AS z FROM w", SQL_VARCHAR, 8},
            {u"SELECT x FROM (SELECT v8 AS x FROM w UNION ALL SELECT c3 FROM w) s", SQL_VARCHAR, 8},
            // A later branch longer than the first, or text the statement computes.
            {u"SELECT c3 FROM w UNION ALL SELECT c5 FROM w", 0, 0},
            {u"SELECT c3 FROM w UNION ALL SELECT c5 FROM w UNION ALL SELECT c5 FROM w", 0, 0},
            {u"SELECT c5 FROM w UNION ALL SELECT v8 FROM w", 0, 0},
            {u"SELECT c5 FROM w UNION ALL SELECT 'abcdef' FROM w", 0, 0},
            {u"SELECT 'abc' FROM w UNION ALL SELECT c5 FROM w", 0, 0},
            {u"SELECT c5 FROM w UNION ALL SELECT UPPER(c3) FROM w", 0, 0},
            {u"SELECT x FROM (SELECT c3 AS x FROM w UNION ALL SELECT c5 FROM w) s", 0, 0},
            {u"SELECT a FROM t UNION ALL SELECT a FROM t", 0, 0},
        };
        for (const Case& c : cases)
        {
            // The UTF-16 text is narrowed character by character for the trace, which loses
            // nothing because the statements are plain ASCII.
            SCOPED_TRACE(std::string(c.m_text, c.m_text + std::char_traits<char16_t>::length(c.m_text)));
            std::unique_ptr<AEStatement> statement = Build(c.m_text);
            ASSERT_NE(nullptr, statement);
            const auto* const query = dynamic_cast<const AEQuery*>(statement.get());
            // The dynamic_casts give null for an unexpected kind of node, so a wrong tree fails
            // here instead of being read as something else.
            ASSERT_NE(nullptr, query);
            const auto* const body = dynamic_cast<const AERelationalExpr*>(query->GetOperand());
            ASSERT_NE(nullptr, body);
            // Column 0 is the only one in these statements. The result is a plain pointer that is
            // not freed here, and it is read while the statement is still alive.
            const SqlTypeMetadata* const declared = ETMaterializerUtils::FindDeclaredTextType(body, 0);
            if (0 == c.m_sqlType)
            {
                // Null is the answer for no common declared type. For c3 followed by c5, CHAR(3)
                // cannot hold five characters, and the type is not widened to CHAR(5).
                EXPECT_EQ(nullptr, declared);
                continue;
            }
            ASSERT_NE(nullptr, declared);
            EXPECT_EQ(c.m_sqlType, declared->GetSqlType());
            // The length is that of the first branch, not of the branch last seen: c5, c5, c3
            // still gives 5.
            EXPECT_EQ(c.m_length, declared->GetColumnSize());
        }
    }
}
