#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DSI/DSIRowCountResult.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/Statement/ETRowCountStatement.h"

namespace
{
    using namespace Kelvo;
    using namespace Kelvo::SQLEngine;

    /// The failures a scripted statement raises: by the number of the call (1-based) of each
    /// kind.
    struct Script
    {
        std::vector<int> m_failingExecutions;
        std::vector<int> m_failingBegins;
    };

    /// Logs the protocol calls ("begin 3", "exec", "end") and fails as scripted.
    template <typename TBase>
    class ScriptedCalls
    {
    public:
        std::vector<std::string> m_calls;
        Script m_script;
        int m_begins = 0;
        int m_executions = 0;

        void OnBegin(std::uint32_t in_count)
        {
            ++m_begins;
            m_calls.push_back("begin " + std::to_string(in_count));
            if (Contains(m_script.m_failingBegins, m_begins))
            {
                throw std::runtime_error("begin " + std::to_string(m_begins));
            }
        }

        void OnExecute()
        {
            ++m_executions;
            m_calls.push_back("exec");
            if (Contains(m_script.m_failingExecutions, m_executions))
            {
                throw std::runtime_error("set " + std::to_string(m_executions));
            }
        }

    private:
        static bool Contains(const std::vector<int>& in_values, int in_value)
        {
            for (const int value : in_values)
            {
                if (value == in_value)
                {
                    return true;
                }
            }
            return false;
        }
    };

    class ScriptedRowCountStatement : public ETRowCountStatement, public ScriptedCalls<ETRowCountStatement>
    {
    public:
        ~ScriptedRowCountStatement() override
        {
            EndExecution();
        }

        void AcceptVisitor(ETNodeVisitor*) override
        {
        }

        ETNodeType GetNodeType() const override
        {
            return ET_NT_INSERT;
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        ETNode* GetChild(std::size_t) override
        {
            return nullptr;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("scripted");
        }

        bool GetRowCount(std::uint64_t& out_rowCount) override
        {
            out_rowCount = static_cast<std::uint64_t>(m_executions);
            return true;
        }

    protected:
        void DoBeginExecution(std::uint32_t in_count) override
        {
            OnBegin(in_count);
        }

        void DoExecuteCurrentParamSet() override
        {
            OnExecute();
        }

        void DoEndExecution() override
        {
            m_calls.push_back("end");
        }
    };

    class ScriptedModifiedRowsStatement : public ETModifiedRowsStatement, public ScriptedCalls<ETModifiedRowsStatement>
    {
    public:
        explicit ScriptedModifiedRowsStatement(bool in_coalesce) : ETModifiedRowsStatement(in_coalesce)
        {
        }

        ~ScriptedModifiedRowsStatement() override
        {
            EndExecution();
        }

        void AcceptVisitor(ETNodeVisitor*) override
        {
        }

        ETNodeType GetNodeType() const override
        {
            return ET_NT_INSERT_MODIFIED_ROWS;
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        ETNode* GetChild(std::size_t) override
        {
            return nullptr;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("scripted");
        }

    protected:
        void DoBeginExecution(std::uint32_t in_count) override
        {
            OnBegin(in_count);
        }

        std::unique_ptr<DSI::IResult> DoExecuteCurrentParamSet() override
        {
            OnExecute();
            return m_coalesceParameterSets ? nullptr : std::make_unique<DSI::DSIRowCountResult>(std::int64_t{m_executions});
        }

        std::unique_ptr<DSI::IResult> DoEndExecution() override
        {
            m_calls.push_back("end");
            return m_coalesceParameterSets ? std::make_unique<DSI::DSIRowCountResult>(std::int64_t{-1}) : nullptr;
        }
    };

    /// Runs every set the statement announces, collecting each set's error text ("" for
    /// success), then ends.
    template <typename TStatement>
    std::vector<std::string> RunSets(TStatement& io_statement, std::uint32_t in_count)
    {
        std::vector<std::string> outcomes;
        io_statement.BeginExecution(in_count);
        for (std::uint32_t set = 0; set < in_count; ++set)
        {
            try
            {
                io_statement.ExecuteCurrentParamSet();
                outcomes.emplace_back();
            }
            catch (const std::runtime_error& e)
            {
                outcomes.emplace_back(e.what());
            }
        }
        io_statement.EndExecution();
        return outcomes;
    }

    TEST(ETRowCountStatementTest, FailedSetsRestartForTheRemainingSetsAndKeepTheirOwnError)
    {
        struct Case
        {
            const char* m_name;
            Script m_script;
            std::vector<std::string> m_outcomes;
            std::vector<std::string> m_calls;
        };
        const std::vector<Case> cases = {
            {"no failure", {}, {"", "", ""}, {"begin 3", "exec", "exec", "exec", "end"}},
            {"set 2 fails", {{2}, {}}, {"", "set 2", ""}, {"begin 3", "exec", "exec", "end", "begin 1", "exec", "end"}},
            {"the last set fails: nothing to restart", {{3}, {}}, {"", "", "set 3"}, {"begin 3", "exec", "exec", "exec", "end"}},
            // The restart after set 2 fails: set 2 still reports its own error; set 3 begins
            // again itself and runs.
            {"the restart fails once", {{2}, {2}}, {"", "set 2", ""},
             {"begin 3", "exec", "exec", "end", "begin 1", "begin 1", "exec", "end"}},
            // Set 3's own restart fails too: that failure is set 3's error.
            {"the restart keeps failing", {{2}, {2, 3}}, {"", "set 2", "begin 3"},
             {"begin 3", "exec", "exec", "end", "begin 1", "begin 1"}},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            ScriptedRowCountStatement statement;
            statement.m_script = testCase.m_script;
            EXPECT_EQ(testCase.m_outcomes, RunSets(statement, 3));
            EXPECT_EQ(testCase.m_calls, statement.m_calls);
            EXPECT_FALSE(statement.IsExecuting());

            ScriptedModifiedRowsStatement modified(false);
            modified.m_script = testCase.m_script;
            EXPECT_EQ(testCase.m_outcomes, RunSets(modified, 3));
            EXPECT_EQ(testCase.m_calls, modified.m_calls);
        }
    }

    TEST(ETRowCountStatementTest, MisuseIsRefusedWithoutChangingState)
    {
        ScriptedRowCountStatement statement;
        EXPECT_THROW(statement.ExecuteCurrentParamSet(), SEInvalidOperationException);
        EXPECT_THROW(statement.BeginExecution(0), SEInvalidArgumentException);
        EXPECT_FALSE(statement.IsExecuting());

        statement.BeginExecution(1);
        statement.ExecuteCurrentParamSet();
        std::uint64_t count = 0;
        ASSERT_TRUE(statement.GetRowCount(count));
        EXPECT_EQ(1U, count);
        // More sets than announced.
        EXPECT_THROW(statement.ExecuteCurrentParamSet(), SEInvalidOperationException);
        EXPECT_TRUE(statement.IsExecuting());

        // Beginning again ends the open execution first; ending twice is harmless.
        statement.BeginExecution(2);
        statement.EndExecution();
        statement.EndExecution();
        EXPECT_EQ((std::vector<std::string>{"begin 1", "exec", "end", "begin 2", "end"}), statement.m_calls);
    }

    TEST(ETRowCountStatementTest, ModifiedRowsComeFromEachSetOrFromTheEnd)
    {
        for (const bool coalesce : {false, true})
        {
            SCOPED_TRACE(coalesce);
            ScriptedModifiedRowsStatement statement(coalesce);
            statement.BeginExecution(2);
            for (int set = 0; set < 2; ++set)
            {
                EXPECT_EQ(!coalesce, nullptr != statement.ExecuteCurrentParamSet());
            }
            EXPECT_EQ(coalesce, nullptr != statement.EndExecution());
            // Not executing any more: no result.
            EXPECT_EQ(nullptr, statement.EndExecution());
        }
    }
}
