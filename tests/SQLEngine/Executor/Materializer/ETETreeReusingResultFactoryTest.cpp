/*
 * Pins down when a tree-reusing result factory keeps its materialized tree and when it makes a new
 * one. A counting subclass is installed through the creator hook of ETResultFactoryHelper, so
 * preparing a query through the executor creates it. For each parameter set it reads the shared
 * tree through a result set and stores the rows, while trees, begun executions and ended
 * executions are counted. The tests compare these with the rows expected for each value of g.
 * Create is static, so it reaches the running fixture through a static pointer that is valid only
 * between the fixture's constructor and destructor.
 */
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LocalQueryTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "SQLEngine/Common/ETParameterData.h"
#include "SQLEngine/Executor/ETResultSet.h"
#include "SQLEngine/Executor/ETree/Statement/ETQuery.h"
#include "SQLEngine/Executor/Materializer/ETETreeReusingResultFactory.h"
#include "SQLEngine/Executor/Materializer/ETResultFactoryHelper.h"
#include "SQLEngine/Pipeline/DSIExtExecutionContext.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;
    using KelvoTest::FirstCells;

    /// A tree-reusing factory over a query: every set reads the rows of the shared tree. It
    /// counts the trees it is given, the begun and ended executions.
    class ReadingFactory : public ETETreeReusingResultFactory<ReadingFactory>
    {
    public:
        ReadingFactory(AEStatement* in_statement, const Kelvo::Support::SharedPtr<DSIExtExecutorContext>& in_context) :
            ETETreeReusingResultFactory(in_statement, in_context, false, false)
        {
        }

        Kelvo::DSI::IColumns* GetPrepareMetadata() override
        {
            return nullptr;
        }

        std::vector<Kelvo::DSI::DSIResults::Record> GetResults(
            std::unique_ptr<ETResultFactory::Execution> in_execution,
            Kelvo::DSI::IParameterSetStatusSet* /*in_statusSet*/) override
        {
            auto* execution = static_cast<Execution*>(in_execution.get());
            if (execution->HasBegun())
            {
                // ClearBegun follows the end so that the HasBegun check cannot let the same
                // execution be ended twice; the tests expect exactly one end for each begin.
                DoEndExecution(*execution);
                execution->ClearBegun();
            }
            // No records are handed out: the tests take the rows from m_rowsPerSet instead.
            return {};
        }

        // Reads the result of one parameter set. Create fills it in, and it must be set before the
        // first set runs, as ReadSet calls it without a check.
        std::function<FirstCells(Kelvo::DSI::IResult&)> m_read;
        // One entry for each set whose read succeeded, in the order they ran; a set whose m_read
        // throws adds none. It grows across executions until a test clears it.
        std::vector<FirstCells> m_rowsPerSet;
        // Counted when a set first reads a tree, so a tree that is made but not read does not show
        // up here.
        int m_trees = 0;
        int m_begins = 0;
        int m_ends = 0;

    protected:
        class ReadExecution : public Execution
        {
        public:
            ReadExecution(ReadingFactory& io_factory, std::uint32_t in_sets) : Execution(io_factory, in_sets), m_reader(io_factory)
            {
            }

        protected:
            void DoBeginExecution() override
            {
                ++m_reader.m_begins;
            }

            // The index is not needed: the value of the current set reaches the rows through the
            // parameter data of the factory's current tree.
            void DoExecuteCurrentParameterSet(std::uint32_t /*in_index*/) override
            {
                m_reader.ReadSet();
            }

        private:
            // Not owned; the factory must outlive the executions it creates.
            ReadingFactory& m_reader;
        };

        std::unique_ptr<Execution> CreateExecution(std::uint32_t in_sets) override
        {
            return std::make_unique<ReadExecution>(*this, in_sets);
        }

        void DoEndExecution(Execution& /*io_execution*/) override
        {
            ++m_ends;
        }

    private:
        // Runs once for each parameter set. The tree is counted before the read, so a set that
        // fails while reading still counts its tree.
        void ReadSet()
        {
            // Each tree has its own parameter data; the datum is held so that a later tree's
            // cannot take the same address.
            ETParameterData* data = m_parameterDatas.at(0);
            // A different address means a different tree. Two executions of 100 sets leave the
            // count at 1, and a following one of 50 sets raises it to 2 at its first set.
            if (data != m_lastData.Get())
            {
                ++m_trees;
                m_lastData = Kelvo::Support::SharedPtr<ETParameterData>(data);
            }
            Kelvo::Support::SharedPtr<ETQuery> query(m_materializedStmt->GetAsQuery());
            // The cast is unchecked, so this factory fits only statements that are queries. The
            // result set is new for each parameter set, while the query under it is shared.
            ETResultSet resultSet(static_cast<AEQuery*>(m_aeStatementCopy.get()), false, query);
            // The table under a tree opened again starts over only once the tree is reset.
            resultSet.SetCursorType(0);
            query->GetRelationalExpr()->Reset();
            m_rowsPerSet.push_back(m_read(resultSet));
            resultSet.CloseCursor();
        }

        // Null until the first read, which makes the first tree count as a change.
        Kelvo::Support::SharedPtr<ETParameterData> m_lastData;
    };

    class ETETreeReusingResultFactoryTest : public KelvoTest::LocalQueryFixture
    {
    protected:
        ETETreeReusingResultFactoryTest()
        {
            // Set before the hook is installed, because Create dereferences it.
            s_test = this;
            m_previous = ETResultFactoryHelper::SetCreator(&Create);
        }

        ~ETETreeReusingResultFactoryTest() override
        {
            // The executor goes while s_test still points here, since the factory's m_read reaches
            // the fixture through it. Left to the base class, it would be destroyed only after
            // s_test is null.
            m_executor.reset();
            ETResultFactoryHelper::SetCreator(m_previous);
            s_test = nullptr;
        }

        // Ownership of the factory passes to the caller; m_factory keeps a plain pointer to it for
        // the checks and is replaced if another factory is created.
        static std::unique_ptr<ETResultFactory> Create(AEStatement& in_statement, const Kelvo::Support::SharedPtr<DSIExtExecutorContext>& in_context)
        {
            auto factory = std::make_unique<ReadingFactory>(&in_statement, in_context);
            factory->m_read = [](Kelvo::DSI::IResult& io_result) { return s_test->ReadRows(io_result); };
            s_test->m_factory = factory.get();
            return factory;
        }

        /// The rows "WHERE g = value" reads.
        static FirstCells RowsOfGroup(std::int16_t in_group)
        {
            // The tests use groups 1 to 3 only, so the default case stands for group 3.
            switch (in_group)
            {
                case 1:
                    return {1, 2};
                case 2:
                    return {3, 4};
                default:
                    return {5};
            }
        }

        /// The rows of n in a table read forward once, whose duplicates are read once too.
        void FillReadOnce(EngineTestTable& io_table)
        {
            FillN(io_table);
            io_table.m_canBeReadAgain = false;
            io_table.m_duplicate = [this] {
                Kelvo::Support::SharedPtr<EngineTestTable> copy(new EngineTestTable(
                    Engine().GetStatement()->GetParentConnection()->GetSqlTypeMetadataFactory(), Engine().m_tables["n"]));
                // The copy is filled the same way, handler included, so a duplicate is also read
                // once and can itself be duplicated.
                FillReadOnce(*copy);
                return Kelvo::Support::SharedPtr<DSIExtResultSet>(copy.Get());
            };
        }

        static ETETreeReusingResultFactoryTest* s_test;
        ReadingFactory* m_factory = nullptr;
        ETResultFactoryHelper::Creator m_previous = nullptr;
    };

    ETETreeReusingResultFactoryTest* ETETreeReusingResultFactoryTest::s_test = nullptr;

    TEST_F(ETETreeReusingResultFactoryTest, OneTreeServesEveryExecutionWithTheSameNumberOfSets)
    {
        DSIExtQueryExecutor& executor = Prepare(u"SELECT k FROM n WHERE g = ?");
        ASSERT_NE(nullptr, m_factory);
        struct Step
        {
            std::uint32_t m_sets;
            // Running total since Prepare, not the trees of this step alone.
            int m_trees;
        };
        // Each set reads its own value through the one tree; a new count, and a single set
        // of a statement with parameters, make a new tree at the next Execute.
        const Step steps[] = {{100, 1}, {100, 1}, {50, 2}, {1, 3}, {1, 4}, {50, 5}, {50, 5}};
        int executions = 0;
        for (const Step& step : steps)
        {
            SCOPED_TRACE(std::to_string(executions) + ": " + std::to_string(step.m_sets) + " sets");
            std::vector<std::int16_t> values;
            std::vector<FirstCells> expected;
            for (std::uint32_t set = 0; set < step.m_sets; ++set)
            {
                // The values cycle through 1, 2, 3 and start one further on with each execution:
                // the first begins 1, 2, 3 and the second 2, 3, 1. A reused tree that still held
                // the previous values would therefore read the wrong rows.
                values.push_back(static_cast<std::int16_t>(1 + ((set + executions) % 3)));
                expected.push_back(RowsOfGroup(values.back()));
            }
            m_factory->m_rowsPerSet.clear();
            Execute(executor, values);
            executor.ClearCancel();
            ++executions;
            EXPECT_EQ(std::vector<std::string>{}, m_statementListener.Take());
            EXPECT_EQ(expected, m_factory->m_rowsPerSet);
            EXPECT_EQ(step.m_trees, m_factory->m_trees);
            // One begin and one end for each Execute here, whatever its number of sets; over a
            // table read once they are counted for each set.
            EXPECT_EQ(executions, m_factory->m_begins);
            EXPECT_EQ(executions, m_factory->m_ends);
        }
    }

    /// A table read forward once serves one parameter set: each set of each execution makes
    /// its tree anew, over a duplicate of the table, and reads what a single execution with
    /// that set reads (a tree kept for the next set read nothing there).
    TEST_F(ETETreeReusingResultFactoryTest, ATableReadOnceGetsANewTreeForEachParameterSet)
    {
        // Registered before Prepare, so that the statement is prepared over a table already set to
        // be read once.
        Engine().m_tableSetups["n"] = [this](EngineTestTable& io_table) { FillReadOnce(io_table); };
        DSIExtQueryExecutor& executor = Prepare(u"SELECT k FROM n WHERE g = ?");
        ASSERT_NE(nullptr, m_factory);
        struct Step
        {
            std::vector<std::int16_t> m_values;
            // Running total with one tree for each set: 3, then 3 + 2 = 5, 5 + 1 = 6 and 6 + 3 =
            // 9.
            int m_trees;
        };
        const Step steps[] = {{{1, 3, 2}, 3}, {{2, 2}, 5}, {{3}, 6}, {{1, 3, 2}, 9}};
        int executions = 0;
        int sets = 0;
        for (const Step& step : steps)
        {
            SCOPED_TRACE(executions);
            std::vector<FirstCells> expected;
            for (const std::int16_t value : step.m_values)
            {
                expected.push_back(RowsOfGroup(value));
            }
            m_factory->m_rowsPerSet.clear();
            Execute(executor, step.m_values);
            executor.ClearCancel();
            ++executions;
            sets += static_cast<int>(step.m_values.size());
            EXPECT_EQ(expected, m_factory->m_rowsPerSet);
            EXPECT_EQ(step.m_trees, m_factory->m_trees);
            // Each set runs in an execution of its own, begun and ended on its own tree.
            EXPECT_EQ(sets, m_factory->m_begins);
            EXPECT_EQ(sets, m_factory->m_ends);
        }
    }

    /// A set that fails over a table read once still ends its execution and leaves no tree:
    /// the sets after it read their rows on new trees.
    TEST_F(ETETreeReusingResultFactoryTest, ASetThatFailsOverATableReadOnceLeavesTheNextSetsTheirRows)
    {
        Engine().m_tableSetups["n"] = [this](EngineTestTable& io_table) { FillReadOnce(io_table); };
        DSIExtQueryExecutor& executor = Prepare(u"SELECT k FROM n WHERE g = ?");
        ASSERT_NE(nullptr, m_factory);
        // Replaced after Prepare, because Create installs the default reader when the factory is
        // made.
        m_factory->m_read = [this](Kelvo::DSI::IResult& io_result) {
            FirstCells rows = ReadRows(io_result);
            // The reader sees only rows, not the parameter value, so group 3 is recognized by its
            // rows {5}.
            if (RowsOfGroup(3) == rows)
            {
                throw std::runtime_error("set refused");
            }
            return rows;
        };
        // The second and fourth sets fail. The three others leave their rows in order, while
        // trees, begins and ends still come to 5 each.
        Execute(executor, {1, 3, 2, 3, 1});
        executor.ClearCancel();
        EXPECT_EQ((std::vector<FirstCells>{{1, 2}, {3, 4}, {1, 2}}), m_factory->m_rowsPerSet);
        EXPECT_EQ(5, m_factory->m_trees);
        EXPECT_EQ(5, m_factory->m_begins);
        EXPECT_EQ(5, m_factory->m_ends);
    }

    TEST_F(ETETreeReusingResultFactoryTest, MisuseIsRefusedAndLeavesTheFactoryUsable)
    {
        DSIExtQueryExecutor& executor = Prepare(u"SELECT k FROM n WHERE g = ?");
        ASSERT_NE(nullptr, m_factory);
        Kelvo::SQLEngine::DSIExtParameterCacheManager::Handle noPushedData;
        KelvoTest::TestStatusSet noSets(0);
        // A context for calling the factory directly. None of the calls made with it gets as far
        // as reading a set.
        DSIExtExecutionContext idle(executor.GetExecutorContext(), nullptr, nullptr, false, noPushedData, &noSets, m_factory, &m_statementListener);

        // Refused because nothing has been executed yet and there is no tree to log; the last
        // check of this test gets the log after a normal execution.
        Failure failure = CaptureFailure([&] { m_factory->GetETreeLog(); });
        EXPECT_EQ("InvalidOperation", failure.m_keyOrText);
        // Stops the test before front() is called on an empty list, which would be undefined.
        ASSERT_FALSE(failure.m_parameters.empty());
        EXPECT_EQ("GetETreeLog", failure.m_parameters.front());

        failure = CaptureFailure([&] { m_factory->Execute(0, false, idle); });
        EXPECT_EQ("InvalidArgument", failure.m_keyOrText);

        // While this execution of two sets is alive, a second Execute on the same factory is
        // refused.
        std::unique_ptr<ETResultFactory::Execution> execution = m_factory->Execute(2, false, idle);
        failure = CaptureFailure([&] { m_factory->Execute(2, false, idle); });
        EXPECT_EQ("InvalidOperation", failure.m_keyOrText);
        ASSERT_FALSE(failure.m_parameters.empty());
        EXPECT_EQ("Execute", failure.m_parameters.front());
        // Set 3 lies beyond an execution of two sets.
        failure = CaptureFailure([&] { execution->ExecuteCurrentParameterSet(3, {}, {}, nullptr); });
        EXPECT_EQ("InvalidOperation", failure.m_keyOrText);
        ASSERT_FALSE(failure.m_parameters.empty());
        EXPECT_EQ("ExecuteCurrentParameterSet", failure.m_parameters.front());
        // Gives up the open execution; with it still alive, the Execute below would be refused
        // like the second one above.
        execution.reset();

        Execute(executor, {2, 3});
        // m_rowsPerSet was not cleared in this test, so exactly two entries also show that the
        // refused calls read nothing.
        EXPECT_EQ((std::vector<FirstCells>{{3, 4}, {5}}), m_factory->m_rowsPerSet);
        EXPECT_NE(std::string::npos, m_factory->GetETreeLog().GetAsUTF8().find("ETQuery"));
    }
}
