#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIDirection.h"
#include "DSI/DSITestSupport.h"
#include "DSI/IColumn.h"
#include "MaterializerTestSupport.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEKelvoOptimizer.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "SQLEngine/Executor/ETree/MemManager/ETMemoryManager.h"
#include "SQLEngine/Executor/ETree/Relational/ETConditionedJoin.h"
#include "SQLEngine/Executor/ETree/Relational/ETCrossJoin.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/CBJoinAlgorithm.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HybridHashJoinAlgorithm.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/NBJoinAlgorithm.h"
#include "SQLEngine/Executor/ETree/Statement/ETQuery.h"
#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerUtils.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::EngineTestTable;

    using Cell = std::variant<std::monostate, std::u16string, std::int16_t>;
    constexpr Cell NUL{};

    using KelvoTest::FindET;
    using KelvoTest::Int;
    using KelvoTest::Narrow;

    /// The join under the node as a word: the nested-loop kinds by name, a conditioned join
    /// by its algorithm; "none" when there is no join.
    std::string JoinKind(ETNode* in_node)
    {
        if (nullptr == in_node)
        {
            return "none";
        }
        switch (in_node->GetNodeType())
        {
            case ET_NT_CROSS_JOIN:
                return "cross";
            case ET_NT_INNER_JOIN:
                return "inner";
            case ET_NT_LEFT_OUTER_JOIN:
                return "left";
            case ET_NT_RIGHT_OUTER_JOIN:
                return "right";
            case ET_NT_FULL_OUTER_JOIN:
                return "full";
            case ET_NT_CONDITIONED_JOIN:
            {
                IJoinAlgorithm* algorithm = static_cast<ETConditionedJoin*>(in_node)->GetJoinAlgorithm();
                if (nullptr != dynamic_cast<HybridHashJoinAlgorithm*>(algorithm))
                {
                    return "hash";
                }
                if (nullptr != dynamic_cast<CBJoinAlgorithm*>(algorithm))
                {
                    return "hilbert";
                }
                if (nullptr != dynamic_cast<NBJoinAlgorithm*>(algorithm))
                {
                    return "nested-block";
                }
                return "conditioned";
            }
            default:
                break;
        }
        for (std::size_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            const std::string kind = JoinKind(in_node->GetChild(i));
            if ("none" != kind)
            {
                return kind;
            }
        }
        return "none";
    }

    /// The driver registered with a spill folder, so that the Hilbert-curve join has its
    /// folder.
    class SpillFolder
    {
    public:
        SpillFolder() : m_settings(KelvoTest::SettingMap{{"SWAPFILEPATH", m_swap.Path().string()}}), m_registration(&m_driver)
        {
        }

    private:
        KelvoTest::TempDir m_swap;
        KelvoTest::ScopedDriverSettings m_settings;
        KelvoTest::TestDriver m_driver;
        KelvoTest::ScopedDriverRegistration m_registration;
    };

    /// Tables l(k, v) and r(k, w) of SMALLINT with NULL keys on both sides, and t/u of the
    /// shared fixture for the shapes that need no rows.
    class ETJoinMaterializerTest : public KelvoTest::MaterializerFixture
    {
    protected:
        ETJoinMaterializerTest()
        {
            Restart(u"N", u"N");
        }

        ~ETJoinMaterializerTest() override
        {
            m_queries.clear();
        }

        /// A fresh engine with the two switches (optimizer, index use); an index on u(x) when
        /// in_indexOnU, one on r(k, w) holding r's rows when in_indexOnR.
        void Restart(const char16_t* in_optimize, const char16_t* in_useIndexes, bool in_indexOnU = false, bool in_indexOnR = false)
        {
            m_queries.clear();
            m_context = nullptr;
            m_statements.clear();
            m_executor.reset();
            m_engine.reset();
            Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
            Engine().m_tables["u"] = {{u"x", SQL_INTEGER}, {u"y", SQL_INTEGER}};
            Engine().m_tables["l"] = {{u"k", SQL_SMALLINT}, {u"v", SQL_SMALLINT}};
            Engine().m_tables["r"] = {{u"k", SQL_SMALLINT}, {u"w", SQL_SMALLINT}};
            Engine().m_tableSetups["l"] = [](EngineTestTable& io_table) {
                io_table.m_rows = {{Cell{std::int16_t{1}}, Cell{std::int16_t{10}}},
                                   {Cell{std::int16_t{2}}, Cell{std::int16_t{20}}},
                                   {NUL, Cell{std::int16_t{30}}},
                                   {Cell{std::int16_t{4}}, Cell{std::int16_t{40}}},
                                   {Cell{std::int16_t{2}}, Cell{std::int16_t{21}}}};
            };
            Engine().m_tableSetups["r"] = [in_indexOnR](EngineTestTable& io_table) {
                io_table.m_rows = {{Cell{std::int16_t{2}}, Cell{std::int16_t{200}}},
                                   {NUL, Cell{std::int16_t{300}}},
                                   {Cell{std::int16_t{4}}, Cell{std::int16_t{400}}},
                                   {Cell{std::int16_t{5}}, Cell{std::int16_t{500}}},
                                   {Cell{std::int16_t{2}}, Cell{std::int16_t{201}}}};
                if (in_indexOnR)
                {
                    KelvoTest::SortedTestIndex& index = io_table.AddSortedIndex(u"rkw", {0, 1});
                    for (std::size_t row = 0; row < io_table.m_rows.size(); ++row)
                    {
                        std::vector<std::optional<std::string>> keys;
                        for (const Cell& cell : io_table.m_rows[row])
                        {
                            const auto* value = std::get_if<std::int16_t>(&cell);
                            keys.push_back(value ? std::optional<std::string>(std::string(reinterpret_cast<const char*>(value), 2))
                                                 : std::nullopt);
                        }
                        index.AddEntry(std::move(keys), row);
                    }
                }
            };
            if (in_indexOnU)
            {
                Engine().m_tableSetups["u"] = [](EngineTestTable& io_table) {
                    KelvoTest::SortedTestIndex& index = io_table.AddSortedIndex(u"ux", {0});
                    index.AddEntry({Int(5)}, 0);
                };
            }
            SetEngineProperty(DEP_OPTIMIZE_TREE, in_optimize);
            SetEngineProperty(DEP_ATTEMPT_TABLE_PUSH_DOWN, in_useIndexes);
            // An index is read only to seek, never instead of a whole table.
            SetEngineProperty(DEP_PUSH_DOWN_MODE, u"N");
            m_context = MakeExecutor().GetExecutorContext();
            m_context->SetWarningListener(&m_statementListener);
            m_optimize = (std::u16string(u"Y") == in_optimize);
        }

        /// The query of the text, built, optimized when the engine asks for it, and
        /// materialized (kept by the fixture); null when it does not build.
        ETQuery* Materialize(const char16_t* in_text)
        {
            m_statements.push_back(Build(in_text));
            AEStatement* statement = m_statements.back().get();
            if (nullptr == statement)
            {
                return nullptr;
            }
            if (m_optimize)
            {
                AEKelvoOptimizer(m_context.Get(), 1).Optimize(statement);
            }
            ETKelvoMaterializer materializer(m_context);
            m_queries.push_back(materializer.Materialize(statement));
            return static_cast<ETQuery*>(m_queries.back().get());
        }

        /// Every row of the query, "v,w" with NULL spelled out, sorted.
        static std::vector<std::string> Rows(ETQuery& io_query)
        {
            ETRelationalExpr* root = io_query.GetRelationalExpr();
            std::vector<std::unique_ptr<ETDataRequest>> requests;
            for (std::uint16_t column = 0; column < root->GetColumnCount(); ++column)
            {
                requests.push_back(std::make_unique<ETDataRequest>(root->GetColumn(column)->GetMetadata(), true));
            }
            std::vector<std::string> rows;
            io_query.GetMemoryManager()->Allocate();
            root->Open(ETRelationalExpr::Context{});
            while (root->Move(ETMoveRequest{Kelvo::DSI::DSI_DIR_NEXT, 0}))
            {
                std::string row;
                for (std::uint16_t column = 0; column < root->GetColumnCount(); ++column)
                {
                    ETDataRequest& request = *requests[column];
                    root->RetrieveData(column, request);
                    std::int16_t value = 0;
                    std::memcpy(&value, request.GetSqlData()->GetBuffer(), sizeof(value));
                    row += (column > 0 ? "," : "") + (request.GetSqlData()->IsNull() ? std::string("NULL") : std::to_string(value));
                }
                rows.push_back(row);
            }
            root->Close();
            io_query.GetMemoryManager()->Deallocate();
            std::sort(rows.begin(), rows.end());
            return rows;
        }

        /// The check on the query of each case's text, first without a spill folder, then
        /// with one.
        template <typename TCase, std::size_t N, typename TCheck>
        void WithoutAndWithFolder(const TCase (&in_cases)[N], TCheck in_check)
        {
            for (const bool withFolder : {false, true})
            {
                std::unique_ptr<SpillFolder> folder = withFolder ? std::make_unique<SpillFolder>() : nullptr;
                for (const TCase& c : in_cases)
                {
                    SCOPED_TRACE(Narrow(c.m_text) + (withFolder ? " with folder" : " without folder"));
                    ETQuery* query = Materialize(c.m_text);
                    ASSERT_NE(nullptr, query);
                    in_check(c, *query, withFolder);
                }
            }
        }

        bool m_optimize = false;
        std::vector<std::unique_ptr<ETStatement>> m_queries;
    };

    TEST_F(ETJoinMaterializerTest, TheConditionChoosesTheJoin)
    {
        struct Case
        {
            const char16_t* m_text;
            std::string m_withoutFolder;
            std::string m_withFolder;
        };
        const Case cases[] = {
            // An equality between the sides keys a hash join, whatever the join type.
            {u"SELECT t.a FROM t JOIN u ON t.a = u.x", "hash", "hash"},
            {u"SELECT t.a FROM t LEFT JOIN u ON t.a = u.x AND u.y > 2", "hash", "hash"},
            {u"SELECT t.a FROM t RIGHT OUTER JOIN u ON u.x = t.a", "hash", "hash"},
            {u"SELECT t.a FROM t FULL OUTER JOIN u ON t.a = u.x", "hash", "hash"},
            // Without one, an inner join takes the Hilbert-curve join when there is a folder.
            {u"SELECT t.a FROM t JOIN u ON t.a < u.x", "nested-block", "hilbert"},
            {u"SELECT t.a FROM t JOIN u ON u.x = 5", "nested-block", "hilbert"},
            {u"SELECT t.a FROM t, u", "nested-block", "hilbert"},
            // Outer joins never do: their unmatched rows need the nested-block join.
            {u"SELECT t.a FROM t LEFT JOIN u ON t.a = 1", "nested-block", "nested-block"},
            {u"SELECT t.a FROM t FULL OUTER JOIN u ON t.a < u.x", "nested-block", "nested-block"},
            // An equality of one side with itself keys nothing.
            {u"SELECT t.a FROM t JOIN u ON t.a = t.b OR u.x = 1", "nested-block", "hilbert"},
        };
        WithoutAndWithFolder(cases, [](const Case& in_case, ETQuery& in_query, bool in_withFolder) {
            EXPECT_EQ(in_withFolder ? in_case.m_withFolder : in_case.m_withoutFolder, JoinKind(in_query.GetRelationalExpr()));
        });
    }

    TEST_F(ETJoinMaterializerTest, AHashJoinKeysOnTheEqualitiesInLeftRightOrderAndLeavesOnlyWhatItsKeysDoNotSettleAsResidual)
    {
        struct Case
        {
            const char16_t* m_text;
            /// The kind of the residual condition; -1 for none.
            int m_residual;
        };
        // Equal integer keys are what the hash table pairs: only the other conjuncts stay for
        // the join to check on each pair. An equality of keys of another type stays too.
        const Case cases[] = {
            {u"SELECT t.a FROM t JOIN u ON t.a = u.x AND u.y > t.b", ET_NT_COMPARISON},
            {u"SELECT t.a FROM t RIGHT OUTER JOIN u ON u.x = t.a AND u.y > t.b", ET_NT_COMPARISON},
            {u"SELECT t.a FROM t JOIN u ON t.a = u.x AND t.b = u.y", -1},
            {u"SELECT t.a FROM t LEFT JOIN u ON t.a = u.x", -1},
            {u"SELECT t.a FROM t JOIN u ON t.a + 0.5 = u.x AND u.y > t.b", ET_NT_AND},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Narrow(c.m_text));
            ETQuery* query = Materialize(c.m_text);
            ASSERT_NE(nullptr, query);
            auto* join = static_cast<ETConditionedJoin*>(FindET(query->GetRelationalExpr(), ET_NT_CONDITIONED_JOIN));
            ASSERT_NE(nullptr, join);
            EXPECT_EQ("hash", JoinKind(join));
            if (c.m_residual < 0)
            {
                EXPECT_EQ(nullptr, join->GetJoinCondition());
            }
            else
            {
                ASSERT_NE(nullptr, join->GetJoinCondition());
                EXPECT_EQ(c.m_residual, join->GetJoinCondition()->GetNodeType());
            }
            // t's columns lead the joined row whichever side the text names first.
            EXPECT_EQ(2U, join->GetLeftColumnCount());
            EXPECT_EQ(4U, join->GetColumnCount());
        }
    }

    TEST_F(ETJoinMaterializerTest, AnIndexSeekKeyedByTheOuterRowMakesANestedLoopJoin)
    {
        Restart(u"N", u"Y", true);
        struct Case
        {
            const char16_t* m_text;
            std::string m_kind;
            bool m_seeks;
        };
        const Case cases[] = {
            // The seek answers the only conjunct: every pair left is a match.
            {u"SELECT t.a FROM t JOIN u ON u.x = 5", "cross", true},
            {u"SELECT t.a FROM t JOIN u ON t.a = u.x", "cross", true},
            // What the seek does not answer is the nested loop's condition.
            {u"SELECT t.a FROM t JOIN u ON t.a = u.x AND t.b < u.y", "inner", true},
            {u"SELECT t.a FROM t LEFT JOIN u ON t.a = u.x AND t.b < u.y", "left", true},
            // The seek would hide rows a full outer join must show: nothing is offered.
            {u"SELECT t.a FROM t FULL OUTER JOIN u ON t.a = u.x AND u.x = 5", "hash", false},
            // The inner side of a right outer join is the left one, t, which has no index.
            {u"SELECT t.a FROM t RIGHT OUTER JOIN u ON t.a = u.x", "hash", false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Narrow(c.m_text));
            ETQuery* query = Materialize(c.m_text);
            ASSERT_NE(nullptr, query);
            EXPECT_EQ(c.m_kind, JoinKind(query->GetRelationalExpr()));
            const bool seeks = (nullptr != FindET(query->GetRelationalExpr(), ET_NT_INDEX)) ||
                               (nullptr != FindET(query->GetRelationalExpr(), ET_NT_INDEXED_TABLE));
            EXPECT_EQ(c.m_seeks, seeks);
        }
    }

    TEST_F(ETJoinMaterializerTest, JoinedRowsMatchNoNullKeysAndPadOuterRowsWithNulls)
    {
        struct Case
        {
            const char16_t* m_text;
            std::vector<std::string> m_rows;
        };
        const std::vector<std::string> inner = {"20,200", "20,201", "21,200", "21,201", "40,400"};
        auto with = [&](std::vector<std::string> in_more) {
            in_more.insert(in_more.end(), inner.begin(), inner.end());
            std::sort(in_more.begin(), in_more.end());
            return in_more;
        };
        const Case cases[] = {
            {u"SELECT l.v, r.w FROM l JOIN r ON l.k = r.k", inner},
            {u"SELECT l.v, r.w FROM l LEFT JOIN r ON l.k = r.k", with({"10,NULL", "30,NULL"})},
            {u"SELECT l.v, r.w FROM l RIGHT OUTER JOIN r ON l.k = r.k", with({"NULL,300", "NULL,500"})},
            {u"SELECT l.v, r.w FROM l FULL OUTER JOIN r ON l.k = r.k", with({"10,NULL", "30,NULL", "NULL,300", "NULL,500"})},
            // The columns of the right operand come second in the joined row whichever
            // side the select list names first.
            {u"SELECT r.w, l.v FROM r JOIN l ON r.k = l.k AND l.v > 20", {"200,21", "201,21", "400,40"}},
            // A residual that fails leaves the outer row unmatched: padded, not dropped.
            {u"SELECT l.v, r.w FROM l LEFT JOIN r ON l.k = r.k AND r.w > 200",
             {"10,NULL", "20,201", "21,201", "30,NULL", "40,400"}},
            {u"SELECT l.v, r.w FROM l LEFT JOIN r ON l.k = r.k AND l.v > 20",
             {"10,NULL", "20,NULL", "21,200", "21,201", "30,NULL", "40,400"}},
            // No equality: a block join over every pair the condition admits.
            {u"SELECT l.v, r.w FROM l JOIN r ON l.k < r.k",
             {"10,200", "10,201", "10,400", "10,500", "20,400", "20,500", "21,400", "21,500", "40,500"}},
            {u"SELECT l.v, r.w FROM l LEFT JOIN r ON l.k > 3 AND r.k = 5",
             {"10,NULL", "20,NULL", "21,NULL", "30,NULL", "40,500"}},
            {u"SELECT l.v, r.w FROM l RIGHT OUTER JOIN r ON l.k > 3 AND r.k = 5",
             {"40,500", "NULL,200", "NULL,201", "NULL,300", "NULL,400"}},
            {u"SELECT l.v, r.w FROM l FULL OUTER JOIN r ON l.k > 3 AND r.k = 5",
             {"10,NULL", "20,NULL", "21,NULL", "30,NULL", "40,500", "NULL,200", "NULL,201", "NULL,300", "NULL,400"}},
        };
        WithoutAndWithFolder(cases, [](const Case& in_case, ETQuery& in_query, bool) { EXPECT_EQ(in_case.m_rows, Rows(in_query)); });
        // Every pair of a cross join.
        ETQuery* cross = Materialize(u"SELECT l.v, r.w FROM l, r");
        ASSERT_NE(nullptr, cross);
        EXPECT_EQ(25U, Rows(*cross).size());
    }

    TEST_F(ETJoinMaterializerTest, AWhereOverAnOuterJoinFiltersTheJoinedRows)
    {
        Restart(u"Y", u"N");
        struct Case
        {
            const char16_t* m_text;
            std::vector<std::string> m_rows;
        };
        const Case cases[] = {
            // Only the padded rows have a NULL w: the filter must see them after the join.
            {u"SELECT l.v, r.w FROM l LEFT JOIN r ON l.k = r.k WHERE r.w IS NULL", {"10,NULL", "30,NULL"}},
            {u"SELECT l.v, r.w FROM l RIGHT OUTER JOIN r ON l.k = r.k WHERE l.v IS NULL", {"NULL,300", "NULL,500"}},
            {u"SELECT l.v, r.w FROM l FULL OUTER JOIN r ON l.k = r.k WHERE l.v IS NULL OR r.w IS NULL",
             {"10,NULL", "30,NULL", "NULL,300", "NULL,500"}},
            // A filter of the preserved side may go below; the result is the same.
            {u"SELECT l.v, r.w FROM l LEFT JOIN r ON l.k = r.k WHERE l.v < 25", {"10,NULL", "20,200", "20,201", "21,200", "21,201"}},
            // A filter on the padded side drops the padded rows.
            {u"SELECT l.v, r.w FROM l LEFT JOIN r ON l.k = r.k WHERE r.w > 200", {"20,201", "21,201", "40,400"}},
            // The comparison of the FROM list becomes a join.
            {u"SELECT l.v, r.w FROM l, r WHERE l.k = r.k AND r.w < 300", {"20,200", "20,201", "21,200", "21,201"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Narrow(c.m_text));
            ETQuery* query = Materialize(c.m_text);
            ASSERT_NE(nullptr, query);
            EXPECT_EQ(c.m_rows, Rows(*query));
        }
    }

    TEST_F(ETJoinMaterializerTest, ColumnReferencesAboveANestedJoinReadTheJoinedRowAtTheirOffset)
    {
        ETQuery* query = Materialize(u"SELECT r.w, t.b FROM l JOIN r ON l.k = r.k JOIN t ON t.a = l.v");
        ASSERT_NE(nullptr, query);
        auto* outer = static_cast<ETJoin*>(FindET(query->GetRelationalExpr(), ET_NT_CONDITIONED_JOIN));
        ASSERT_NE(nullptr, outer);
        AEStatement* statement = m_statements.back().get();
        auto* join = static_cast<AEJoin*>(KelvoTest::FindKind(statement, AE_NT_RX_JOIN));
        ASSERT_NE(nullptr, join);
        auto* project = static_cast<AEProject*>(KelvoTest::FindKind(statement, AE_NT_RX_PROJECT));
        ASSERT_NE(nullptr, project);
        // The select list's columns: r.w is column 3 of (l, r, t), t.b column 5.
        std::vector<std::pair<ETRelationalExpr*, std::uint16_t>> read;
        for (std::uint32_t i = 0; i < 2; ++i)
        {
            AEValueExpr* element = project->GetProjectionList()->GetElement(i);
            ASSERT_EQ(AE_NT_VX_COLUMN, element->GetNodeType());
            auto* column = static_cast<AEColumn*>(element);
            read.emplace_back(ETRelationalExpr::Of(column->GetMaterializedRelation()), column->GetColumnNum());
        }
        EXPECT_EQ(outer, read[0].first);
        EXPECT_EQ(3U, read[0].second);
        EXPECT_EQ(outer, read[1].first);
        EXPECT_EQ(5U, read[1].second);
        std::uint16_t offset = 0;
        ASSERT_TRUE(ETMaterializerUtils::FindOperandColumnOffset(join, static_cast<ETJoin*>(outer)->GetRightOperand(), offset));
        EXPECT_EQ(4U, offset);
    }
}

namespace
{
    TEST_F(ETJoinMaterializerTest, AStatementMaterializedAgainReadsItsOwnJoinsOnceTheFirstTreeIsGone)
    {
        struct Case
        {
            const char16_t* m_text;
            std::vector<std::string> m_rows;
        };
        const Case cases[] = {
            {u"SELECT l.v, r.w FROM l JOIN r ON l.k = r.k WHERE l.v > 20", {"21,200", "21,201", "40,400"}},
            {u"SELECT l.v, m.w FROM l JOIN r ON l.k = r.k JOIN r AS m ON m.k = r.k WHERE r.w = 400", {"40,400"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Narrow(c.m_text));
            m_statements.push_back(Build(c.m_text));
            AEStatement* statement = m_statements.back().get();
            ASSERT_NE(nullptr, statement);
            ETKelvoMaterializer materializer(m_context);
            std::unique_ptr<ETStatement> first = materializer.Materialize(statement);
            std::unique_ptr<ETStatement> second = materializer.Materialize(statement);
            first.reset();
            EXPECT_EQ(c.m_rows, Rows(static_cast<ETQuery&>(*second)));
        }
    }
}

namespace
{
    TEST_F(ETJoinMaterializerTest, ASeekPerOuterRowFindsTheSameRowsAsAScan)
    {
        Restart(u"N", u"Y", false, true);
        struct Case
        {
            const char16_t* m_text;
            std::string m_kind;
            std::vector<std::string> m_rows;
        };
        const Case cases[] = {
            // The seek on r.k answers the equality for each row of l; a NULL key seeks nothing.
            {u"SELECT l.v, r.w FROM l JOIN r ON l.k = r.k", "cross", {"20,200", "20,201", "21,200", "21,201", "40,400"}},
            {u"SELECT l.v, r.w FROM l LEFT JOIN r ON l.k = r.k", "left",
             {"10,NULL", "20,200", "20,201", "21,200", "21,201", "30,NULL", "40,400"}},
            // The range on w continues the seek; what is left is the nested loop's condition.
            {u"SELECT l.v, r.w FROM l LEFT JOIN r ON l.k = r.k AND r.w > 200 AND l.v < r.w - 180",
             "left", {"10,NULL", "20,201", "21,NULL", "30,NULL", "40,400"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Narrow(c.m_text));
            ETQuery* query = Materialize(c.m_text);
            ASSERT_NE(nullptr, query);
            EXPECT_EQ(c.m_kind, JoinKind(query->GetRelationalExpr()));
            EXPECT_NE(nullptr, FindET(query->GetRelationalExpr(), ET_NT_INDEX));
            EXPECT_EQ(c.m_rows, Rows(*query));
        }
    }
}
