#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEOptimizer/AEPassdownOpOptimizer.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AERelationalExprHandler.h"
#include "SQLEngine/AEProcessor/AEOptimizer/PassdownHandlerFactory.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExprScope.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESort.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESearchedStatements.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "AEOptimizerTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::FindKind;

    const char* KindName(AENodeType in_type)
    {
        for (const auto& row : AENodeKinds::ROWS)
        {
            if (row.m_type == in_type)
            {
                return row.m_className + 2;
            }
        }
        return "?";
    }

    /// The relational skeleton of a tree: Kind(children) over relational, statement and WITH
    /// nodes; a table shows its name as referred to.
    std::string TreeShape(const AENode* in_node)
    {
        if (nullptr == in_node)
        {
            return "null";
        }
        std::string text = KindName(in_node->GetNodeType());
        if (AE_NT_RX_TABLE == in_node->GetNodeType())
        {
            Kelvo::Support::kelvo_wstring name;
            static_cast<const AETable*>(in_node)->GetTableName(name);
            return text + " " + name.GetAsUTF8();
        }
        if (AE_NT_RX_SELECT == in_node->GetNodeType())
        {
            text += "[" + KelvoTest::DescribeCondition(in_node->GetChild(1)) + "]";
        }
        if ((AE_NT_RX_JOIN == in_node->GetNodeType()) && (nullptr != in_node->GetChild(2)))
        {
            text += "[" + KelvoTest::DescribeCondition(in_node->GetChild(2)) + "]";
        }
        std::string inner;
        for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            const AENode* child = in_node->GetChild(i);
            if ((nullptr != child) && (child->IsRelationalExpr() || child->IsStatement() || (AE_NT_WITH_CLAUSE == child->GetNodeType())))
            {
                inner += (inner.empty() ? "" : ", ") + TreeShape(child);
            }
        }
        return inner.empty() ? text : text + "(" + inner + ")";
    }

    /// Tables whose copies read a fresh table of the same shape, as copies of common table
    /// expressions need.
    class PassdownFixture : public KelvoTest::OptimizerFixture
    {
    protected:
        PassdownFixture()
        {
            for (const char* name : {"t", "u"})
            {
                const std::vector<KelvoTest::TestColumnSpec> columns = Engine().m_tables[name];
                Engine().m_tableSetups[name] = [this, name, columns](KelvoTest::EngineTestTable& io_table) {
                    io_table.m_tableName = Kelvo::Support::kelvo_wstring(name).GetAsPlatformWString();
                    io_table.m_duplicate = Duplicator(name, columns);
                };
            }
        }

        std::function<Kelvo::Support::SharedPtr<DSIExtResultSet>()> Duplicator(const char* in_name, const std::vector<KelvoTest::TestColumnSpec>& in_columns)
        {
            return [this, in_name, in_columns] { return NewTable(in_name, in_columns); };
        }

        Kelvo::Support::SharedPtr<DSIExtResultSet> NewTable(const char* in_name, const std::vector<KelvoTest::TestColumnSpec>& in_columns)
        {
            Kelvo::Support::SharedPtr<KelvoTest::EngineTestTable> table(
                new KelvoTest::EngineTestTable(Engine().GetStatement()->GetParentConnection()->GetSqlTypeMetadataFactory(), in_columns));
            table->m_tableName = Kelvo::Support::kelvo_wstring(in_name).GetAsPlatformWString();
            table->m_duplicate = Duplicator(in_name, in_columns);
            return Kelvo::Support::SharedPtr<DSIExtResultSet>(table.Get());
        }
    };


    /// A data-engine table made by the test data engine: integer columns c0, c1 ..., which
    /// answer for the columns of the tables it was made from at their offsets.
    class ResultTable : public KelvoTest::EngineTestTable
    {
    public:
        ResultTable(Kelvo::Support::SqlTypeMetadataFactory* in_factory, const std::vector<KelvoTest::TestColumnSpec>& in_columns)
            : KelvoTest::EngineTestTable(in_factory, in_columns)
        {
            m_tableName = u"result";
        }

        std::uint16_t ResolveColumn(const Kelvo::Support::SharedPtr<DSIExtResultSet>& in_source, std::uint16_t in_column) override
        {
            const auto found = m_sources.find(in_source.Get());
            return (m_sources.end() == found) ? 65535 : static_cast<std::uint16_t>(found->second + in_column);
        }
        using KelvoTest::EngineTestTable::ResolveColumn;

        std::map<const DSIExtResultSet*, std::uint16_t> m_sources;
    };

    /// What the test data engine takes, and the record of every offer it saw.
    struct Script
    {
        std::vector<std::string> m_log;
        /// Conditions (as described) the filter and join handlers take.
        std::set<std::string> m_filterTakes;
        std::set<std::string> m_joinTakes;
        /// Clauses offered before AcceptsMoreConditions answers false.
        std::size_t m_acceptLimit = 1000;
        bool m_takeProjections = false;
        /// Sort keys honoured (all when negative) and the status set.
        int m_sortHonoured = -1;
        std::int32_t m_sortStatus = 0;
        bool m_takeSorts = false;
        bool m_takeTops = false;
        bool m_takeUnions = false;
        bool m_takeAggregations = false;
    };

    class TestConditionHandler : public PassdownConditionHandler
    {
    public:
        TestConditionHandler(Script& io_script, const std::set<std::string>& in_takes, std::function<Kelvo::Support::SharedPtr<DSIExtResultSet>()> in_makeResult)
            : m_script(io_script), m_takes(in_takes), m_makeResult(std::move(in_makeResult))
        {
        }

        bool AcceptsMoreConditions() override
        {
            return ++m_asked < m_script.m_acceptLimit;
        }

        bool PassdownCondition(AEBooleanExpr* in_condition) override
        {
            const std::string text = KelvoTest::DescribeCondition(in_condition);
            const bool taken = 0 != m_takes.count(text);
            m_script.m_log.push_back((taken ? "take " : "decline ") + text);
            m_taken = m_taken || taken;
            return taken;
        }

        Kelvo::Support::SharedPtr<DSIExtResultSet> TakeResult() override
        {
            m_script.m_log.push_back("result");
            return m_taken ? m_makeResult() : Kelvo::Support::SharedPtr<DSIExtResultSet>();
        }

    private:
        Script& m_script;
        std::set<std::string> m_takes;
        std::function<Kelvo::Support::SharedPtr<DSIExtResultSet>()> m_makeResult;
        std::size_t m_asked = 0;
        bool m_taken = false;
    };

    /// The test data engine's factory: it takes what its script says and makes result tables
    /// of the right widths.
    class TestFactory : public PassdownHandlerFactory
    {
    public:
        TestFactory(Script& io_script, Kelvo::Support::SqlTypeMetadataFactory* in_types) : m_script(io_script), m_types(in_types)
        {
        }

        /// A result of the width with columns c0, c1 ..., or with the names of in_like.
        Kelvo::Support::SharedPtr<ResultTable> NewResult(std::uint16_t in_columns, DSIExtResultSet* in_like = nullptr)
        {
            std::vector<std::u16string> names;
            std::vector<KelvoTest::TestColumnSpec> specs;
            names.reserve(in_columns);
            for (std::uint16_t column = 0; column < in_columns; ++column)
            {
                names.push_back((nullptr != in_like) ? in_like->GetSelectColumns()->GetColumn(column)->GetName().GetAsPlatformWString()
                                                     : u"c" + Kelvo::Support::kelvo_wstring(std::to_string(column)).GetAsPlatformWString());
            }
            for (const std::u16string& name : names)
            {
                specs.push_back({name.c_str(), SQL_INTEGER});
            }
            Kelvo::Support::SharedPtr<ResultTable> table(new ResultTable(m_types, specs));
            return table;
        }

        void SetParameterSetCount(std::int64_t) override
        {
        }

        std::unique_ptr<PassdownRelationalHandler> MakeAggregationHandler(Kelvo::Support::SharedPtr<DSIExtResultSet>) override;

        std::unique_ptr<PassdownConditionHandler> MakeFilterHandler(Kelvo::Support::SharedPtr<DSIExtResultSet> in_table) override
        {
            const std::uint16_t width = static_cast<std::uint16_t>(in_table->GetSelectColumns()->GetColumnCount());
            return std::make_unique<TestConditionHandler>(m_script, m_script.m_filterTakes, [this, width, in_table] {
                m_script.m_log.push_back("filtered");
                return Kelvo::Support::SharedPtr<DSIExtResultSet>(NewResult(width, in_table.Get()).Get());
            });
        }

        std::unique_ptr<PassdownConditionHandler> MakeJoinHandler(
            Kelvo::Support::SharedPtr<DSIExtResultSet> in_left, Kelvo::Support::SharedPtr<DSIExtResultSet> in_right, AEJoinType in_type) override
        {
            m_script.m_log.push_back("join " + std::to_string(in_type));
            return std::make_unique<TestConditionHandler>(m_script, m_script.m_joinTakes, [this, in_left, in_right] {
                const std::uint16_t left = static_cast<std::uint16_t>(in_left->GetSelectColumns()->GetColumnCount());
                const std::uint16_t right = static_cast<std::uint16_t>(in_right->GetSelectColumns()->GetColumnCount());
                Kelvo::Support::SharedPtr<ResultTable> table = NewResult(static_cast<std::uint16_t>(left + right));
                table->m_sources[in_left.Get()] = 0;
                table->m_sources[in_right.Get()] = left;
                return Kelvo::Support::SharedPtr<DSIExtResultSet>(table.Get());
            });
        }

        class TableHandler : public PassdownRelationalHandler
        {
        public:
            TableHandler(TestFactory& in_factory, const char* in_what) : m_factory(in_factory), m_what(in_what)
            {
            }

            Kelvo::Support::SharedPtr<DSIExtResultSet> Passdown(AERelationalExpr* in_node) override
            {
                m_factory.m_script.m_log.push_back(m_what);
                return Kelvo::Support::SharedPtr<DSIExtResultSet>(m_factory.NewResult(in_node->GetColumnCount()).Get());
            }

        private:
            TestFactory& m_factory;
            const char* m_what;
        };

        std::unique_ptr<PassdownRelationalHandler> MakeUnionHandler() override
        {
            return m_script.m_takeUnions ? std::make_unique<TableHandler>(*this, "union") : nullptr;
        }

        std::unique_ptr<PassdownRelationalHandler> MakeUnpivotHandler(Kelvo::Support::SharedPtr<DSIExtResultSet>) override
        {
            return nullptr;
        }

        std::unique_ptr<PassdownRelationalHandler> MakeExceptHandler() override
        {
            return nullptr;
        }

        std::unique_ptr<PassdownRelationalHandler> MakeIntersectHandler() override
        {
            return nullptr;
        }

        std::unique_ptr<PassdownProjectionHandler> MakeConstantProjectionHandler() override
        {
            return nullptr;
        }

        /// A projection becomes a table of its width under its column names.
        class ProjectionHandler : public PassdownProjectionHandler
        {
        public:
            explicit ProjectionHandler(TestFactory& in_factory) : m_factory(in_factory)
            {
            }

            AERelationalExprPtr Passdown(AEProject* in_node) override
            {
                m_factory.m_script.m_log.push_back("project");
                auto table = std::make_unique<AETable>(Kelvo::Support::SharedPtr<DSIExtResultSet>(m_factory.NewResult(in_node->GetColumnCount()).Get()));
                std::vector<Kelvo::Support::kelvo_wstring> names;
                for (std::uint16_t column = 0; column < in_node->GetColumnCount(); ++column)
                {
                    names.push_back(in_node->GetColumn(column)->GetName());
                }
                table->OverrideColumnNames(names);
                return table;
            }

        private:
            TestFactory& m_factory;
        };

        std::unique_ptr<PassdownProjectionHandler> MakeProjectionHandler(Kelvo::Support::SharedPtr<DSIExtResultSet>) override
        {
            return m_script.m_takeProjections ? std::make_unique<ProjectionHandler>(*this) : nullptr;
        }

        std::unique_ptr<PassdownRelationalHandler> MakePivotHandler(Kelvo::Support::SharedPtr<DSIExtResultSet>) override
        {
            return nullptr;
        }

        std::unique_ptr<PassdownRelationalHandler> MakeDistinctHandler() override
        {
            return nullptr;
        }

        std::unique_ptr<PassdownNativeHandler> MakeNativeRelationalHandler() override
        {
            return nullptr;
        }

        std::unique_ptr<PassdownRelationalHandler> MakeTopHandler(Kelvo::Support::SharedPtr<DSIExtResultSet>) override
        {
            m_script.m_log.push_back(m_script.m_takeTops ? "top" : "no top");
            return m_script.m_takeTops ? std::make_unique<TableHandler>(*this, "top taken") : nullptr;
        }

        class SortHandler : public PassdownSortHandler
        {
        public:
            SortHandler(TestFactory& in_factory, std::uint16_t in_width) : m_factory(in_factory), m_width(in_width)
            {
            }

            std::uint16_t Passdown(AESort* in_node, std::int32_t& io_status) override
            {
                EXPECT_EQ(-1, io_status);
                io_status = m_factory.m_script.m_sortStatus;
                const int honoured = m_factory.m_script.m_sortHonoured;
                m_factory.m_script.m_log.push_back("sort " + std::to_string(in_node->GetSortSpecs().size()));
                return (honoured < 0) ? static_cast<std::uint16_t>(in_node->GetSortSpecs().size()) : static_cast<std::uint16_t>(honoured);
            }

            Kelvo::Support::SharedPtr<DSIExtResultSet> TakeResult() override
            {
                m_factory.m_script.m_log.push_back("sorted");
                return Kelvo::Support::SharedPtr<DSIExtResultSet>(m_factory.NewResult(m_width).Get());
            }

        private:
            TestFactory& m_factory;
            std::uint16_t m_width;
        };

        std::unique_ptr<PassdownSortHandler> MakeSortHandler(Kelvo::Support::SharedPtr<DSIExtResultSet> in_table) override
        {
            if (!m_script.m_takeSorts)
            {
                return nullptr;
            }
            return std::make_unique<SortHandler>(*this, static_cast<std::uint16_t>(in_table->GetSelectColumns()->GetColumnCount()));
        }

        Script& m_script;

    private:
        Kelvo::Support::SqlTypeMetadataFactory* m_types;
    };

    std::unique_ptr<PassdownRelationalHandler> TestFactory::MakeAggregationHandler(Kelvo::Support::SharedPtr<DSIExtResultSet>)
    {
        return m_script.m_takeAggregations ? std::make_unique<TableHandler>(*this, "aggregate") : nullptr;
    }

    /// A project whose operand is a table puts the table in its place (as if an earlier pass
    /// had found the projection was the identity), so that a derived table or a WITH scope
    /// stands directly over a table.
    void LiftTableOverProject(AEUnaryRelationalExpr* io_project, AENode* io_parent)
    {
        AERelationalExprPtr table = io_project->TakeOperand();
        if (AE_NT_RX_SUBQUERY == io_parent->GetNodeType())
        {
            AESubQuery* subQuery = static_cast<AESubQuery*>(io_parent);
            AERelationalExprPtr old = subQuery->TakeOperand();
            subQuery->SetOperand(std::move(table));
            return;
        }
        AECommonTableExprScope* scope = static_cast<AECommonTableExprScope*>(io_parent);
        AERelationalExprPtr old = scope->TakeRightOperand();
        scope->SetRightOperand(std::move(table));
    }

    class PassdownNullFactoryTest : public PassdownFixture
    {
    };

    // The reference in the main query becomes a copy of the definition, which the main
    // query's columns now read; the scope stays, since its main query is not a table.
    TEST_F(PassdownNullFactoryTest, AReferenceBecomesACopyOfItsDefinition)
    {
        std::unique_ptr<AEStatement> statement = Build(u"WITH q AS (SELECT x FROM u WHERE y = 1) SELECT x FROM q");
        ASSERT_TRUE(statement);
        AENode* definition = FindKind(statement.get(), AE_NT_WITH_CLAUSE)->GetChild(0);
        AEPassdownOpOptimizer(nullptr).Optimize(statement.get());

        EXPECT_EQ("Query(CommonTableExprScope(WithClause(SubQuery(Project(Select[EQ(y;1)](Table u)))), "
                  "Project(SubQuery(Project(Select[EQ(y;1)](Table u))))))",
            TreeShape(statement.get()));
        EXPECT_EQ(nullptr, FindKind(statement.get(), AE_NT_RX_COMMON_TABLE_EXPR));
        AENode* mainProject = statement->GetChild(0)->GetChild(1);
        AENode* copy = mainProject->GetChild(0);
        EXPECT_NE(definition, copy);
        EXPECT_EQ(u"q", static_cast<AENamedRelationalExpr*>(copy)->GetCorrelationName().GetAsPlatformWString());
        const AEColumn* column = static_cast<const AEColumn*>(mainProject->GetChild(1)->GetChild(0));
        ASSERT_EQ(AE_NT_VX_COLUMN, column->GetNodeType());
        EXPECT_EQ(copy, column->GetNamedRelationalExpr());
    }

    // A WITH scope whose query is a table is replaced by the table; a derived table over a
    // table is replaced by the table, which takes over its name, and the columns that read
    // the derived table read the table.
    TEST_F(PassdownNullFactoryTest, AScopeOrDerivedTableOverATableIsReplacedByIt)
    {
        std::unique_ptr<AEStatement> scoped = Build(u"WITH q AS (SELECT x FROM u) SELECT * FROM t");
        ASSERT_TRUE(scoped);
        AENode* scope = scoped->GetChild(0);
        LiftTableOverProject(static_cast<AEUnaryRelationalExpr*>(scope->GetChild(1)), scope);
        AEPassdownOpOptimizer(nullptr).Optimize(scoped.get());
        EXPECT_EQ("Query(Table t)", TreeShape(scoped.get()));

        std::unique_ptr<AEStatement> derived = Build(u"SELECT d.b FROM (SELECT * FROM t) AS d WHERE d.a = 1");
        ASSERT_TRUE(derived);
        AENode* subQuery = FindKind(derived.get(), AE_NT_RX_SUBQUERY);
        LiftTableOverProject(static_cast<AEUnaryRelationalExpr*>(subQuery->GetChild(0)), subQuery);
        AEPassdownOpOptimizer(nullptr).Optimize(derived.get());
        EXPECT_EQ("Query(Project(Select[EQ(a;1)](Table d)))", TreeShape(derived.get()));
        AENode* table = FindKind(derived.get(), AE_NT_RX_TABLE);
        const AEColumn* projected = static_cast<const AEColumn*>(FindKind(derived.get(), AE_NT_RX_PROJECT)->GetChild(1)->GetChild(0));
        EXPECT_EQ(table, projected->GetNamedRelationalExpr());
        EXPECT_EQ(1, projected->GetColumnNum());
        const AEColumn* filtered = static_cast<const AEColumn*>(FindKind(derived.get(), AE_NT_VX_COLUMN, 1));
        EXPECT_EQ(table, filtered->GetNamedRelationalExpr());
    }

    // Each reference copies its definition, so definitions that each read the one before
    // twice double at every step: the chain is refused once the copies grow too large, long
    // before memory runs out. A short chain is copied out in full.
    TEST_F(PassdownNullFactoryTest, AChainOfDefinitionsPastTheCapIsRefused)
    {
        auto chain = [](int in_length) {
            std::u16string text = u"WITH q0 AS (SELECT x FROM u)";
            for (int i = 1; i < in_length; ++i)
            {
                const std::u16string previous = u"q" + Kelvo::Support::kelvo_wstring(std::to_string(i - 1)).GetAsPlatformWString();
                text += u", q" + Kelvo::Support::kelvo_wstring(std::to_string(i)).GetAsPlatformWString() + u" AS (SELECT l.x FROM " +
                        previous + u" l, " + previous + u" r)";
            }
            return text + u" SELECT x FROM q" + Kelvo::Support::kelvo_wstring(std::to_string(in_length - 1)).GetAsPlatformWString();
        };

        std::unique_ptr<AEStatement> shortChain = Build(chain(3).c_str());
        ASSERT_TRUE(shortChain);
        AEPassdownOpOptimizer(nullptr).Optimize(shortChain.get());
        EXPECT_EQ(nullptr, FindKind(shortChain->GetChild(0)->GetChild(1), AE_NT_RX_COMMON_TABLE_EXPR));
        // The main query's copy of q2 holds four tables u.
        EXPECT_NE(nullptr, FindKind(shortChain->GetChild(0)->GetChild(1), AE_NT_RX_TABLE, 3));

        std::unique_ptr<AEStatement> longChain = Build(chain(24).c_str());
        ASSERT_TRUE(longChain);
        const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { AEPassdownOpOptimizer(nullptr).Optimize(longChain.get()); });
        EXPECT_TRUE(failure.m_thrown);
        EXPECT_EQ("MaxTablesInSelectExceeded", failure.m_keyOrText);
    }

    // Without a data engine a pivot becomes a derived table over an aggregation of CASE
    // expressions, which the outer query's columns then read.
    TEST_F(PassdownNullFactoryTest, APivotBecomesAnAggregationInADerivedTable)
    {
        std::unique_ptr<AEStatement> statement = Build(u"SELECT * FROM t PIVOT (SUM(b) AS s FOR a IN (1, 2)) p");
        ASSERT_TRUE(statement);
        AEPassdownOpOptimizer(nullptr).Optimize(statement.get());
        EXPECT_EQ(nullptr, FindKind(statement.get(), AE_NT_RX_PIVOT));
        AENode* derived = FindKind(statement.get(), AE_NT_RX_SUBQUERY);
        ASSERT_NE(nullptr, derived);
        EXPECT_NE(nullptr, FindKind(derived, AE_NT_RX_AGGREGATE));
        const AEColumn* projected = static_cast<const AEColumn*>(FindKind(statement.get(), AE_NT_RX_PROJECT)->GetChild(1)->GetChild(0));
        EXPECT_EQ(derived, projected->GetNamedRelationalExpr());
        EXPECT_EQ("Query(Project(SubQuery(Aggregate(Table t))))", TreeShape(statement.get()));
    }

    // Without a data engine a searched DELETE keeps its condition and table; a statement
    // without WHERE and a table given directly are left alone.
    TEST_F(PassdownNullFactoryTest, NothingIsOfferedWithoutAFactory)
    {
        std::unique_ptr<AEStatement> remove = Build(u"DELETE FROM t WHERE a = 1 AND b IN (SELECT x FROM u)");
        ASSERT_TRUE(remove);
        const auto before = KelvoTest::Snapshot(remove.get());
        AEPassdownOpOptimizer(nullptr).Optimize(remove.get());
        EXPECT_EQ(before, KelvoTest::Snapshot(remove.get()));

        std::unique_ptr<AEStatement> query = Build(u"SELECT * FROM t");
        ASSERT_TRUE(query);
        AERelationalExpr* table = static_cast<AERelationalExpr*>(FindKind(query.get(), AE_NT_RX_TABLE));
        EXPECT_EQ(nullptr, AERelationalExprHandler(nullptr).Passdown(table));
    }

    class PassdownTestFactoryTest : public PassdownFixture
    {
    protected:
        PassdownTestFactoryTest() : m_factory(m_script, Engine().GetStatement()->GetParentConnection()->GetSqlTypeMetadataFactory())
        {
        }

        std::unique_ptr<AEStatement> Passdown(const char16_t* in_text)
        {
            std::unique_ptr<AEStatement> statement = Build(in_text);
            if (statement)
            {
                AEPassdownOpOptimizer(&m_factory).Optimize(statement.get());
            }
            return statement;
        }

        Script m_script;
        TestFactory m_factory;
    };

    // A conjunction the data engine declines whole is offered clause by clause; the clauses
    // it takes leave the condition, the others stay in order over the filtered table. All
    // clauses taken one by one remove the selection, as the whole condition taken at once
    // does; a handler that wants no more after the first clause sees only that one.
    TEST_F(PassdownTestFactoryTest, FilterClausesTakenLeaveTheCondition)
    {
        const char16_t* text = u"SELECT * FROM t WHERE a = 1 AND b = 2 AND c = 3 AND d = 4";
        struct Case
        {
            std::set<std::string> m_takes;
            std::size_t m_acceptLimit;
            std::string m_shape;
            std::vector<std::string> m_log;
        };
        // The builder nests the conjunction so that the clauses walk as d, c, a, b.
        const std::string whole = "AND(EQ(d;4),AND(EQ(c;3),AND(EQ(a;1),EQ(b;2))))";
        const Case cases[] = {
            {{"EQ(c;3)", "EQ(b;2)"}, 1000, "Query(Project(Select[AND(EQ(d;4),EQ(a;1))](Table t)))",
                {"decline " + whole, "decline EQ(d;4)", "take EQ(c;3)", "decline EQ(a;1)", "take EQ(b;2)", "result", "filtered"}},
            {{"EQ(a;1)", "EQ(b;2)", "EQ(c;3)", "EQ(d;4)"}, 1000, "Query(Project(Table t))",
                {"decline " + whole, "take EQ(d;4)", "take EQ(c;3)", "take EQ(a;1)", "take EQ(b;2)", "result", "filtered"}},
            {{whole}, 1000, "Query(Project(Table t))", {"take " + whole, "result", "filtered"}},
            {{"EQ(d;4)", "EQ(c;3)"}, 1, "Query(Project(Select[AND(EQ(c;3),AND(EQ(a;1),EQ(b;2)))](Table t)))",
                {"decline " + whole, "take EQ(d;4)", "result", "filtered"}},
            {{}, 1000, "Query(Project(Select[" + whole + "](Table t)))",
                {"decline " + whole, "decline EQ(d;4)", "decline EQ(c;3)", "decline EQ(a;1)", "decline EQ(b;2)", "result"}},
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_shape);
            m_script.m_log.clear();
            m_script.m_filterTakes = test.m_takes;
            m_script.m_acceptLimit = test.m_acceptLimit;
            std::unique_ptr<AEStatement> statement = Build(text);
            ASSERT_TRUE(statement);
            AETable* table = static_cast<AETable*>(FindKind(statement.get(), AE_NT_RX_TABLE));
            const Kelvo::Support::SharedPtr<DSIExtResultSet> original = table->GetTable();
            AEPassdownOpOptimizer(&m_factory).Optimize(statement.get());
            EXPECT_EQ(test.m_shape, TreeShape(statement.get()));
            EXPECT_EQ(test.m_log, m_script.m_log);
            // The filtered table replaces the data-engine table under the same node.
            EXPECT_EQ(table, FindKind(statement.get(), AE_NT_RX_TABLE));
            EXPECT_EQ(test.m_log.back() == "filtered", table->GetTable().Get() != original.Get());
        }
    }

    // A single clause the data engine declines: the result is still asked for once, and the
    // condition stays as it was.
    TEST_F(PassdownTestFactoryTest, ADeclinedSingleClauseStays)
    {
        std::unique_ptr<AEStatement> statement = Passdown(u"SELECT * FROM t WHERE a = 1 OR b = 2");
        ASSERT_TRUE(statement);
        EXPECT_EQ("Query(Project(Select[OR(EQ(a;1),EQ(b;2))](Table t)))", TreeShape(statement.get()));
        EXPECT_EQ((std::vector<std::string>{"decline OR(EQ(a;1),EQ(b;2))", "result"}), m_script.m_log);
    }

    // An outer join's condition is offered whole and never split, even when the data engine
    // would take one of its clauses: the join stays as it was.
    TEST_F(PassdownTestFactoryTest, AnOuterJoinConditionIsNeverSplit)
    {
        m_script.m_joinTakes = {"EQ(a;x)"};
        std::unique_ptr<AEStatement> statement = Passdown(u"SELECT * FROM t LEFT OUTER JOIN u ON a = x AND b = y");
        ASSERT_TRUE(statement);
        EXPECT_EQ("Query(Project(Join[AND(EQ(a;x),EQ(b;y))](Table t, Table u)))", TreeShape(statement.get()));
        EXPECT_EQ((std::vector<std::string>{"join 1", "decline AND(EQ(a;x),EQ(b;y))"}), m_script.m_log);

        m_script.m_log.clear();
        m_script.m_joinTakes = {"AND(EQ(a;x),EQ(b;y))"};
        statement = Passdown(u"SELECT * FROM t LEFT OUTER JOIN u ON a = x AND b = y");
        ASSERT_TRUE(statement);
        EXPECT_EQ("Query(Project(Table result))", TreeShape(statement.get()));
    }

    // An inner join of which the data engine takes part of the condition becomes a selection
    // with the rest over the joined table; the remaining condition and the projection read
    // the joined table at the positions the data engine reports. When the filter over the
    // joined table takes the rest, the joined table alone remains.
    TEST_F(PassdownTestFactoryTest, APartlyTakenInnerJoinBecomesASelectionOverTheJoinTable)
    {
        m_script.m_joinTakes = {"EQ(a;x)"};
        std::unique_ptr<AEStatement> statement = Passdown(u"SELECT b, y FROM t JOIN u ON a = x AND b = y");
        ASSERT_TRUE(statement);
        // The joined table names its columns c0 to c6: b is its column 1, y its column 6.
        EXPECT_EQ("Query(Project(Select[EQ(c1;c6)](Table result)))", TreeShape(statement.get()));
        EXPECT_EQ((std::vector<std::string>{"join 0", "decline AND(EQ(a;x),EQ(b;y))", "take EQ(a;x)", "decline EQ(b;y)", "result",
                      "decline EQ(c1;c6)", "result"}),
            m_script.m_log);
        AENode* joined = FindKind(statement.get(), AE_NT_RX_TABLE);
        std::vector<std::uint16_t> numbers;
        for (std::uint32_t skip = 0; AENode* node = FindKind(statement.get(), AE_NT_VX_COLUMN, skip); ++skip)
        {
            const AEColumn* column = static_cast<const AEColumn*>(node);
            EXPECT_EQ(joined, column->GetNamedRelationalExpr());
            numbers.push_back(column->GetColumnNum());
        }
        // The projection's b and y, then the condition's b and y: t has five columns.
        EXPECT_EQ((std::vector<std::uint16_t>{1, 6, 1, 6}), numbers);

        m_script.m_log.clear();
        m_script.m_filterTakes = {"EQ(c1;c6)"};
        statement = Passdown(u"SELECT b, y FROM t JOIN u ON a = x AND b = y");
        ASSERT_TRUE(statement);
        EXPECT_EQ("Query(Project(Table result))", TreeShape(statement.get()));
    }

    // The columns a taken join moves to the joined table are each registered with it once,
    // in the order they moved, and with neither old table: many references to the tables'
    // columns, the condition's among them.
    TEST_F(PassdownTestFactoryTest, AJoinsMovedColumnsAreRegisteredOnceWithTheJoinedTable)
    {
        m_script.m_joinTakes = {"EQ(a;x)"};
        std::u16string text = u"SELECT b, y";
        for (int i = 0; i < 300; ++i)
        {
            text += u", b, y, a, x";
        }
        text += u" FROM t JOIN u ON a = x AND b = y";
        std::unique_ptr<AEStatement> statement = Passdown(text.c_str());
        ASSERT_TRUE(statement);
        ASSERT_EQ("Query(Project(Select[EQ(c1;c6)](Table result)))", TreeShape(statement.get()));
        AENode* joined = FindKind(statement.get(), AE_NT_RX_TABLE);
        ASSERT_NE(nullptr, joined);
        std::set<const AEColumn*> inTree;
        for (std::uint32_t skip = 0; AENode* node = FindKind(statement.get(), AE_NT_VX_COLUMN, skip); ++skip)
        {
            const AEColumn* column = static_cast<const AEColumn*>(node);
            EXPECT_EQ(joined, column->GetNamedRelationalExpr());
            inTree.insert(column);
        }
        EXPECT_EQ(2u + (300u * 4u) + 2u, inTree.size());
        const std::vector<AEColumn*>& registered = static_cast<AERelationalExpr*>(joined)->GetRegisteredColumns();
        const std::set<const AEColumn*> registeredOnce(registered.begin(), registered.end());
        EXPECT_EQ(registered.size(), registeredOnce.size());
        EXPECT_EQ(inTree, registeredOnce);
    }

    // A sort is replaced only when the data engine honours every key and does not ask to
    // keep it (status 1); the replacing table records the order. A top-N sort whose sort is
    // taken but whose top is declined becomes a TOP over the sorted table.
    TEST_F(PassdownTestFactoryTest, SortsAndTopNSorts)
    {
        m_script.m_takeProjections = true;
        m_script.m_takeSorts = true;
        struct Case
        {
            int m_honoured;
            std::int32_t m_status;
            const char* m_shape;
        };
        for (const Case& test : {Case{2, 0, "Query(Sort(Table result))"}, Case{-1, 1, "Query(Sort(Table result))"},
                 Case{-1, 0, "Query(Table result)"}})
        {
            SCOPED_TRACE(test.m_shape);
            m_script.m_sortHonoured = test.m_honoured;
            m_script.m_sortStatus = test.m_status;
            std::unique_ptr<AEStatement> statement = Passdown(u"SELECT a, b, c FROM t ORDER BY a, b, c");
            ASSERT_TRUE(statement);
            EXPECT_EQ(test.m_shape, TreeShape(statement.get()));
        }
        m_script.m_sortHonoured = -1;
        m_script.m_sortStatus = 0;
        std::unique_ptr<AEStatement> sorted = Passdown(u"SELECT a, b, c FROM t ORDER BY c DESC, a");
        ASSERT_TRUE(sorted);
        const AEPassdownDescriptor& order = static_cast<const AETable*>(sorted->GetChild(0))->GetPassdownDescriptor();
        EXPECT_EQ(0, order.m_kind);
        EXPECT_EQ((std::vector<std::int32_t>{2, 0, 0, 1}), order.m_entries);

        m_script.m_log.clear();
        std::unique_ptr<AEStatement> statement = Passdown(u"SELECT TOP 2 a, b FROM t ORDER BY b");
        ASSERT_TRUE(statement);
        EXPECT_EQ("Query(Top(Table result))", TreeShape(statement.get()));
        EXPECT_EQ((std::vector<std::string>{"project", "sort 1", "sorted", "no top"}), m_script.m_log);

        m_script.m_takeTops = true;
        statement = Passdown(u"SELECT TOP 2 a, b FROM t ORDER BY b");
        ASSERT_TRUE(statement);
        EXPECT_EQ("Query(Table result)", TreeShape(statement.get()));
    }

    // A union of two tables taken by the data engine shows the left table's names, not the
    // data engine's.
    TEST_F(PassdownTestFactoryTest, AUnionTakesTheLeftTablesNames)
    {
        m_script.m_takeProjections = true;
        m_script.m_takeUnions = true;
        std::unique_ptr<AEStatement> statement = Passdown(u"SELECT a AS p, b AS q FROM t UNION SELECT x, y FROM u");
        ASSERT_TRUE(statement);
        EXPECT_EQ("Query(Table result)", TreeShape(statement.get()));
        const AETable* table = static_cast<const AETable*>(statement->GetChild(0));
        ASSERT_EQ(2, table->GetColumnCount());
        EXPECT_EQ(u"p", table->GetColumn(0)->GetName().GetAsPlatformWString());
        EXPECT_EQ(u"q", table->GetColumn(1)->GetName().GetAsPlatformWString());
    }

    // A DELETE whose whole condition the data engine takes: the condition becomes TRUE and
    // the statement deletes from the data engine's filtered table. Without WHERE nothing is
    // offered.
    TEST_F(PassdownTestFactoryTest, ADeleteWhoseConditionIsTakenWorksOnTheFilteredTable)
    {
        m_script.m_filterTakes = {"AND(EQ(a;1),EQ(b;2))"};
        std::unique_ptr<AEStatement> statement = Build(u"DELETE FROM t WHERE a = 1 AND b = 2");
        ASSERT_TRUE(statement);
        AESearchedDelete* remove = static_cast<AESearchedDelete*>(statement.get());
        const Kelvo::Support::SharedPtr<DSIExtResultSet> original = remove->GetTable()->GetTable();
        AEPassdownOpOptimizer(&m_factory).Optimize(statement.get());
        EXPECT_EQ(AE_NT_BX_BOOLEAN_TRUE, remove->GetCondition()->GetNodeType());
        EXPECT_NE(original.Get(), remove->GetTable()->GetTable().Get());

        m_script.m_log.clear();
        statement = Passdown(u"DELETE FROM t");
        ASSERT_TRUE(statement);
        EXPECT_TRUE(m_script.m_log.empty());
    }
}

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::FindKind;

    // Sub-queries inside a condition are offered before the condition itself: an
    // uncorrelated one whose query the data engine computes becomes a one-column table in the
    // predicate, its column marked as needed; a correlated one is walked without the data
    // engine, so nothing inside it is offered.
    TEST_F(PassdownTestFactoryTest, SubQueriesInsideConditions)
    {
        m_script.m_takeProjections = true;
        m_script.m_filterTakes = {"EQ(y;1)"};
        std::unique_ptr<AEStatement> statement = Passdown(u"SELECT * FROM t WHERE a IN (SELECT x FROM u WHERE y = 1)");
        ASSERT_TRUE(statement);
        EXPECT_EQ(nullptr, FindKind(statement.get(), AE_NT_RX_SUBQUERY));
        AENode* in = FindKind(statement.get(), AE_NT_BX_IN);
        ASSERT_NE(nullptr, in);
        ASSERT_EQ(AE_NT_RX_TABLE, in->GetChild(1)->GetNodeType());
        const AETable* table = static_cast<const AETable*>(in->GetChild(1));
        EXPECT_EQ(1, table->GetColumnCount());
        const auto* result = static_cast<const ResultTable*>(table->GetTable().Get());
        EXPECT_EQ((std::vector<std::pair<std::uint16_t, bool>>{{0, true}}), result->m_dataNeededCalls);
        // The sub-query's selection and projection first, then the outer selection, whose
        // condition now reads the table.
        EXPECT_EQ((std::vector<std::string>{"take EQ(y;1)", "result", "filtered", "project", "decline IN(a;SUBQUERY)", "result"}),
            m_script.m_log);

        m_script.m_log.clear();
        m_script.m_takeProjections = false;
        m_script.m_filterTakes = {"EQ(x;a)"};
        statement = Passdown(u"SELECT * FROM t WHERE EXISTS (SELECT * FROM u WHERE x = a)");
        ASSERT_TRUE(statement);
        EXPECT_NE(nullptr, FindKind(statement.get(), AE_NT_RX_SUBQUERY));
        EXPECT_EQ(0, std::count(m_script.m_log.begin(), m_script.m_log.end(), std::string("take EQ(x;a)")));
    }
}

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::FindKind;

    // An UPDATE offers its condition's sub-queries, then the condition over the target table,
    // then the sub-queries of its set clauses.
    TEST_F(PassdownTestFactoryTest, AnUpdateOffersItsConditionBeforeItsSetClauses)
    {
        m_script.m_filterTakes = {"EQ(y;2)"};
        std::unique_ptr<AEStatement> statement = Passdown(u"UPDATE t SET b = (SELECT x FROM u WHERE y = 2) WHERE a = 1");
        ASSERT_TRUE(statement);
        EXPECT_EQ((std::vector<std::string>{"decline EQ(a;1)", "result", "take EQ(y;2)", "result", "filtered"}), m_script.m_log);
        EXPECT_EQ(AE_NT_BX_COMPARISON, statement->GetChild(2)->GetNodeType());
    }
}

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::FindKind;

    // An aggregation the data engine computes becomes a table; what the projection above
    // read of the aggregation now reads that table's columns at the same positions.
    TEST_F(PassdownTestFactoryTest, AnAggregationTakenBecomesATableTheProjectionReads)
    {
        m_script.m_takeAggregations = true;
        std::unique_ptr<AEStatement> statement = Passdown(u"SELECT COUNT(*), a FROM t GROUP BY a");
        ASSERT_TRUE(statement);
        EXPECT_EQ("Query(Project(Table result))", TreeShape(statement.get()));
        EXPECT_EQ(nullptr, FindKind(statement.get(), AE_NT_VX_PROXY_COLUMN));
        AENode* table = FindKind(statement.get(), AE_NT_RX_TABLE);
        AENode* list = FindKind(statement.get(), AE_NT_RX_PROJECT)->GetChild(1);
        ASSERT_EQ(2U, list->GetChildCount());
        std::vector<std::uint16_t> numbers;
        for (std::uint32_t skip = 0; AENode* node = FindKind(list, AE_NT_VX_COLUMN, skip); ++skip)
        {
            EXPECT_EQ(table, static_cast<const AEColumn*>(node)->GetNamedRelationalExpr());
            numbers.push_back(static_cast<const AEColumn*>(node)->GetColumnNum());
        }
        EXPECT_EQ(2U, numbers.size());
    }
}

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::FindKind;

    // A column of a correlated sub-query that reads the reference from outside reads the
    // copy too, so nothing is left pointing at the reference that was deleted.
    TEST_F(PassdownNullFactoryTest, OuterReferencesToAReferenceReadTheCopy)
    {
        std::unique_ptr<AEStatement> statement =
            Build(u"WITH q AS (SELECT x, y FROM u) SELECT x FROM q WHERE EXISTS (SELECT a FROM t WHERE t.a = q.y)");
        ASSERT_TRUE(statement);
        AEPassdownOpOptimizer(nullptr).Optimize(statement.get());
        EXPECT_EQ(nullptr, FindKind(statement->GetChild(0)->GetChild(1), AE_NT_RX_COMMON_TABLE_EXPR));
        AENode* exists = FindKind(statement.get(), AE_NT_BX_EXISTS);
        ASSERT_NE(nullptr, exists);
        AENode* select = exists->GetParent();
        ASSERT_EQ(AE_NT_RX_SELECT, select->GetNodeType());
        AENode* copy = select->GetChild(0);
        ASSERT_EQ(AE_NT_RX_SUBQUERY, copy->GetNodeType());
        std::uint32_t outer = 0;
        for (std::uint32_t skip = 0; AENode* node = FindKind(exists, AE_NT_VX_COLUMN, skip); ++skip)
        {
            const AEColumn* column = static_cast<const AEColumn*>(node);
            if (column->IsOuterReference())
            {
                ++outer;
                EXPECT_EQ(copy, column->GetNamedRelationalExpr());
            }
        }
        EXPECT_EQ(1U, outer);
    }
}
