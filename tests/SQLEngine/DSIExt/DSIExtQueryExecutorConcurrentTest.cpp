/*
 * Cancels a running query executor from another thread and checks what is left behind, both when a
 * set is being executed and when the run is paused for pushed data. The first test holds set 2 at
 * a gate, cancels it there and only then opens the gate; the second cancels between a data request
 * and its answer. In both, one set ends as an error with a single HY008 entry and no later set
 * runs. Threads are joined before the statuses and the script's records are read, so the checks
 * need no locking.
 */
#include <sql.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIResultsReader.h"
#include "DSI/IResult.h"
#include "DSIExtTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::DSI::ParameterSetStatus;

    /// Cancel from a second thread while the statement's thread runs a parameter set that
    /// waits on a gate: the execution reports HY008 for that set and nothing is freed under
    /// it, whichever way the executor takes its pushed data.
    class QueryExecutorCancelTest : public KelvoTest::EngineFixture, public ::testing::WithParamInterface<bool>
    {
    protected:
        QueryExecutorCancelTest() : m_factory(m_script)
        {
        }

        // Declared before m_factory because members are built in declaration order and destroyed
        // in reverse: the factory receives the script in its constructor and must not outlive it.
        KelvoTest::FactoryScript m_script;
        KelvoTest::ScopedResultFactory m_factory;
    };

    TEST_P(QueryExecutorCancelTest, CancelDuringASetStopsTheRunWithHY008)
    {
        const bool pushDuringExecute = GetParam();
        SetEngineProperty(DEP_PUSH_PARAMS_DURING_EXECUTE, pushDuringExecute ? u"Y" : u"N");
        // Set 2 of 3 waits at the gate, which leaves one finished set before the cancel and one
        // unstarted set after it.
        m_script.m_gateSet = 2;
        DSIExtQueryExecutor& executor = MakeExecutor();

        KelvoTest::TestParameterSet parameters;
        KelvoTest::TestParamSetIter input(3, &parameters);
        KelvoTest::TestParamSetIter output(3, &parameters);
        KelvoTest::TestStatusSet statuses(3);
        Kelvo::Support::Testing::RecordingWarningListener listener;

        std::thread statementThread([&] { executor.Execute(&listener, &input, &output, &statuses); });
        // Waits until set 2 is really at the gate. A cancel that came before Execute would make
        // Execute throw, and an exception leaving the thread function would end the process.
        m_script.m_gate.WaitForArrival();
        executor.CancelExecute();
        // Opened only after the cancel, so that set 2 finds the cancel in effect when it
        // continues. Without this call the join below would wait forever.
        m_script.m_gate.Open();
        statementThread.join();

        // Set 1 had finished, set 2 was canceled at the gate, and set 3 was not started, so its
        // status stays unused.
        EXPECT_EQ((std::vector<ParameterSetStatus>{Kelvo::DSI::PARAM_SET_SUCCESS, Kelvo::DSI::PARAM_SET_ERROR,
                      Kelvo::DSI::PARAM_SET_UNUSED}),
            statuses.m_statuses);
        EXPECT_EQ((std::vector<std::string>{"error HY008 4 OperationCanceled 2 -1"}), listener.Take());
        // Set 2 reached the gate but is not listed as executed.
        EXPECT_EQ(std::vector<std::uint32_t>{1}, m_script.m_executedSets);

        // The results of the sets that ran are intact and belong to the statement's thread.
        std::unique_ptr<Kelvo::DSI::DSIResultsReader> reader;
        std::int32_t kind = -1;
        executor.GetResults(reader, kind);
        // One result, from set 1; the canceled set adds none.
        ASSERT_NE(nullptr, reader->Next());
        EXPECT_EQ(nullptr, reader->Next());

        // The cancel stays in force until it is cleared; without this the next Execute would be
        // refused.
        executor.ClearCancel();
        KelvoTest::TestParamSetIter againInput(1, &parameters);
        KelvoTest::TestParamSetIter againOutput(1, &parameters);
        KelvoTest::TestStatusSet againStatuses(1);
        // Set numbers start at 1, so 0 matches no set and the gate is not used in this run.
        m_script.m_gateSet = 0;
        executor.Execute(&listener, &againInput, &againOutput, &againStatuses);
        EXPECT_EQ(std::vector<ParameterSetStatus>{Kelvo::DSI::PARAM_SET_SUCCESS}, againStatuses.m_statuses);
    }

    // Runs once, outside the instantiation below. It picks the push mode itself and must not call
    // GetParam, which has no value in a plain TEST_F.
    TEST_F(QueryExecutorCancelTest, CancelWhileWaitingForPushedDataKeepsTheExecution)
    {
        SetEngineProperty(DEP_PUSH_PARAMS_DURING_EXECUTE, u"Y");
        AddParameter(1);
        DSIExtQueryExecutor& executor = MakeExecutor();
        KelvoTest::TestParameterSource source(1, true);
        KelvoTest::TestParameterSet parameters;
        parameters.m_parameters = {&source};
        KelvoTest::TestParamSetIter input(2, &parameters);
        KelvoTest::TestParamSetIter output(2, &parameters);
        KelvoTest::TestStatusSet statuses(2);
        Kelvo::Support::Testing::RecordingWarningListener listener;
        executor.Execute(&listener, &input, &output, &statuses);

        std::uint32_t set = 0;
        std::uint16_t number = 0;
        ASSERT_TRUE(executor.GetNextPushedParamRequested(set, number));
        std::thread canceler([&] { executor.CancelExecute(); });
        // Joined at once, so the cancel falls entirely within the pause and no timing is left to
        // chance.
        canceler.join();
        source.SetPiece(SQL_VARCHAR, "v");
        executor.PushParamData(set, &source);
        // The paused set finishes with its data; the cancel stops the run before the next.
        EXPECT_FALSE(executor.GetNextPushedParamRequested(set, number));
        EXPECT_EQ(std::vector<std::uint32_t>{1}, m_script.m_executedSets);
        EXPECT_EQ((std::vector<ParameterSetStatus>{Kelvo::DSI::PARAM_SET_SUCCESS, Kelvo::DSI::PARAM_SET_ERROR}),
            statuses.m_statuses);
        EXPECT_EQ((std::vector<std::string>{"error HY008 4 OperationCanceled 2 -1"}), listener.Take());
    }

    // The generator gives readable suffixes in place of 0 and 1. Test name suffixes must be unique
    // and made of letters, digits and underscores.
    INSTANTIATE_TEST_SUITE_P(BothPushModes, QueryExecutorCancelTest, ::testing::Values(false, true),
        [](const ::testing::TestParamInfo<bool>& in_info) {
            return in_info.param ? std::string("PushDuringExecute") : std::string("PushBeforeExecute");
        });
}
