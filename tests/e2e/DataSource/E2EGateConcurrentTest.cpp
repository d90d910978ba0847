/*
 * Runs scripted executions against a gate and checks how the wait ends: opened, shut, cancelled,
 * or refused because nobody listens. HeldExecution calls Execute on its own thread so that the
 * test thread is free to act as the gate's holder, and AwaitHeld is the point after which an
 * execution is known to have reached the gate. What the thread threw comes back through Finish,
 * which joins before the refusal is read.
 */
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIResults.h"
#include "E2EDataSourceTestSupport.h"
#include "e2e/E2EGateHolder.h"

namespace KelvoE2EDataSourceTest
{
    namespace
    {
        using KelvoE2ETest::E2EGateHolder;

        /// One execution on a thread of its own, started at construction.
        class HeldExecution
        {
        public:
            explicit HeldExecution(Kelvo::DSI::IQueryExecutor& io_executor) :
                m_thread([this, &io_executor] {
                    Kelvo::DSI::EmptyParamSetIter input;
                    Kelvo::DSI::EmptyParamSetIter output;
                    Kelvo::DSI::EmptyParamSetStatusSet status;
                    Kelvo::Support::Testing::RecordingWarningListener listener;
                    // CaptureRefusal catches ErrorException alone; an exception of another type
                    // would leave the thread function and terminate the process.
                    m_refusal = CaptureRefusal([&] { io_executor.Execute(&listener, &input, &output, &status); });
                    if (!m_refusal.m_thrown)
                    {
                        // The script's warning shows that the execution went on past the gate. A
                        // refused run is not checked for warnings.
                        EXPECT_EQ(std::vector<std::string>{"warning 01000 -1 Passed the gate. -1 -1"}, listener.Take());
                    }
                    m_done = true;
                })
            {
            }

            // Joins when Finish was not called, since destroying a joinable std::thread terminates
            // the process.
            ~HeldExecution()
            {
                if (m_thread.joinable())
                {
                    m_thread.join();
                }
            }

            HeldExecution(const HeldExecution&) = delete;
            HeldExecution& operator=(const HeldExecution&) = delete;

            bool Done() const
            {
                return m_done;
            }

            /// Waits for the execution's end; what it threw.
            const Refusal& Finish()
            {
                // The join is what makes the plain m_refusal readable from this thread. Call
                // Finish once: a second join on the same thread throws. The returned reference is
                // valid as long as this object.
                m_thread.join();
                return m_refusal;
            }

        private:
            Refusal m_refusal;
            std::atomic<bool> m_done{false};
            // Declared last so that m_refusal and m_done are constructed before the thread that
            // writes them starts.
            std::thread m_thread;
        };

        /// A statement held at a gate the test holds.
        class GateTest : public DataSourceFixture
        {
        protected:
            // Connecting and preparing do not need the gate, so each test can still choose whether
            // a holder exists before Execute runs.
            GateTest() : m_gatePath((m_folder.Path() / "gate").string())
            {
                Connect("Statement=SELECT held\nGate=" + m_gatePath + "\nWarning=01000 Passed the gate.\n"
                        "Columns=a INTEGER\nRow=42\n");
                m_executor = Prepare("SELECT held");
            }

            std::string m_gatePath;
            // As a member of the derived class it is destroyed before the base fixture's
            // connection, which the executor was given by reference.
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> m_executor;
        };

        TEST_F(GateTest, HeldUntilTheTestOpensIt)
        {
            E2EGateHolder gate(m_gatePath);
            HeldExecution execution(*m_executor);
            gate.AwaitHeld();
            // Held: nothing after the gate has run, however long the test takes here.
            EXPECT_FALSE(execution.Done());
            gate.Open();
            const Refusal& refusal = execution.Finish();
            EXPECT_TRUE(execution.Done());
            EXPECT_FALSE(refusal.m_thrown) << refusal.m_text;
            Kelvo::DSI::IResult* const result = m_executor->GetResults()->GetCurrentResult();
            ASSERT_NE(nullptr, result);
            EXPECT_EQ(std::vector<std::string>{"42"}, ReadRows(*result));
        }

        TEST_F(GateTest, AGateShutWithoutOpeningFailsTheExecution)
        {
            E2EGateHolder gate(m_gatePath);
            HeldExecution execution(*m_executor);
            gate.AwaitHeld();
            gate.Shut();
            const Refusal& refusal = execution.Finish();
            EXPECT_EQ("HY000", refusal.m_state);
            EXPECT_EQ("The gate " + m_gatePath + " was closed without being opened.", refusal.m_text);
            // A refused execution must leave no result behind, although the script has a row for
            // it.
            EXPECT_EQ(0u, m_executor->GetResults()->GetResultCount());
        }

        TEST_F(GateTest, CancelReleasesAHeldExecutionAndClearCancelForgetsIt)
        {
            E2EGateHolder gate(m_gatePath);
            {
                HeldExecution execution(*m_executor);
                gate.AwaitHeld();
                m_executor->CancelExecute();
                const Refusal& refusal = execution.Finish();
                EXPECT_EQ("HY008", refusal.m_state);
                EXPECT_EQ("Operation canceled.", refusal.m_text);
                gate.Shut();
            }
            // A cancel before the gate is seen there; ClearCancel forgets it.
            m_executor->CancelExecute();
            // Runs on the test's own thread: the pending cancel ends the wait, so nobody has to
            // open the gate meanwhile.
            EXPECT_EQ("HY008", CaptureRefusal([&] { Execute(*m_executor); }).m_state);
            // Pass connects before it polls, so even the cancelled run reached the gate. Its
            // connection is dealt with here, before the last execution makes its own.
            gate.AwaitHeld();
            gate.Shut();
            m_executor->CancelExecute();
            m_executor->ClearCancel();
            HeldExecution execution(*m_executor);
            gate.AwaitHeld();
            gate.Open();
            const Refusal& refusal = execution.Finish();
            EXPECT_FALSE(refusal.m_thrown) << refusal.m_text;
        }

        TEST_F(GateTest, AGateNobodyHoldsFailsAtOnce)
        {
            const Refusal refusal = CaptureRefusal([&] { Execute(*m_executor); });
            EXPECT_EQ("HY000", refusal.m_state);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // check. The system's error text that follows is left open.
            EXPECT_EQ(0u, refusal.m_text.rfind("The gate " + m_gatePath + " is not held by a test: ", 0)) << refusal.m_text;
        }

        TEST_F(GateTest, SeveralExecutionsWaitAtOneGate)
        {
            constexpr std::size_t EXECUTIONS = 8;
            E2EGateHolder gate(m_gatePath);
            // Declared before the executions, so that on leaving the test the threads are joined
            // before the executors they use are destroyed.
            std::vector<std::unique_ptr<Kelvo::DSI::IQueryExecutor>> executors;
            std::vector<std::unique_ptr<HeldExecution>> executions;
            for (std::size_t i = 0; i < EXECUTIONS; ++i)
            {
                executors.push_back(Prepare("SELECT held"));
            }
            for (std::size_t i = 0; i < EXECUTIONS; ++i)
            {
                executions.push_back(std::make_unique<HeldExecution>(*executors[i]));
            }
            // Eight waits for eight connections: only after the last one is every execution known
            // to be at the gate, which the count and the Done checks below rely on.
            for (std::size_t i = 0; i < EXECUTIONS; ++i)
            {
                gate.AwaitHeld();
            }
            EXPECT_EQ(EXECUTIONS, gate.HeldCount());
            for (const std::unique_ptr<HeldExecution>& execution : executions)
            {
                EXPECT_FALSE(execution->Done());
            }
            // Every opening is given before the first Finish, so the test does not depend on which
            // execution a single Open releases. Finishing by index after each Open could wait for
            // one that is still held.
            for (std::size_t i = 0; i < EXECUTIONS; ++i)
            {
                gate.Open();
            }
            for (std::size_t i = 0; i < EXECUTIONS; ++i)
            {
                const Refusal& refusal = executions[i]->Finish();
                EXPECT_FALSE(refusal.m_thrown) << refusal.m_text;
                EXPECT_EQ(std::vector<std::string>{"42"}, ReadRows(*executors[i]->GetResults()->GetCurrentResult()));
            }
        }
    }
}
