#include "SQLEngine/Executor/ETree/Statement/ETRowCountStatement.h"

#include <exception>

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// One parameter set under the protocol both statement kinds share. A set that throws
        /// counts as executed; the execution is ended and begun again for the sets left. A
        /// failing clean-up never replaces the set's own error: a restart that fails is
        /// retried by the next set, which then reports that failure as its own.
        template <typename TStatement, typename TExecute>
        auto ExecuteSet(TStatement& io_statement,
                        const bool& in_isExecuting,
                        bool& io_needsRestart,
                        std::uint32_t& io_remaining,
                        TExecute in_execute) -> decltype(in_execute())
        {
            if ((0 == io_remaining) || (!in_isExecuting && !io_needsRestart))
            {
                SETHROW_INVALID_OPR("ExecuteCurrentParamSet");
            }
            try
            {
                if (!in_isExecuting)
                {
                    io_statement.BeginExecution(io_remaining);
                }
                auto result = in_execute();
                --io_remaining;
                return result;
            }
            catch (...)
            {
                const std::exception_ptr failure = std::current_exception();
                try
                {
                    io_statement.EndExecution();
                }
                catch (...)
                {
                    // The first failure is the one rethrown below; ending after it is best effort.
                }
                --io_remaining;
                io_needsRestart = false;
                if (0 < io_remaining)
                {
                    try
                    {
                        io_statement.BeginExecution(io_remaining);
                    }
                    catch (...)
                    {
                        // The first failure is rethrown below; a failed restart is tried on the next call.
                        io_needsRestart = true;
                    }
                }
                std::rethrow_exception(failure);
            }
        }

        /// Begins an execution of the sets (ending an open one first) for either statement kind.
        template <typename TStatement, typename TBegin>
        void BeginSets(TStatement& io_statement,
                       std::uint32_t in_numParamSets,
                       bool& io_isExecuting,
                       bool& io_needsRestart,
                       std::uint32_t& io_remaining,
                       TBegin in_doBegin)
        {
            if (0 == in_numParamSets)
            {
                SETHROW_INVALID_ARG();
            }
            io_remaining = in_numParamSets;
            io_needsRestart = false;
            io_statement.EndExecution();
            in_doBegin(in_numParamSets);
            io_isExecuting = true;
        }
    }

    ETRowCountStatement::~ETRowCountStatement() = default;

    void ETRowCountStatement::BeginExecution(std::uint32_t in_numParamSets)
    {
        BeginSets(*this, in_numParamSets, m_isExecuting, m_needsRestart, m_remainingParamSets,
                  [this](std::uint32_t in_count) { DoBeginExecution(in_count); });
    }

    void ETRowCountStatement::ExecuteCurrentParamSet()
    {
        ExecuteSet(*this, m_isExecuting, m_needsRestart, m_remainingParamSets, [this]() {
            DoExecuteCurrentParamSet();
            return true;
        });
    }

    void ETRowCountStatement::EndExecution()
    {
        m_needsRestart = false;
        if (m_isExecuting)
        {
            m_isExecuting = false;
            DoEndExecution();
        }
    }

    ETModifiedRowsStatement::~ETModifiedRowsStatement() = default;

    void ETModifiedRowsStatement::BeginExecution(std::uint32_t in_numParamSets)
    {
        BeginSets(*this, in_numParamSets, m_isExecuting, m_needsRestart, m_remainingParamSets,
                  [this](std::uint32_t in_count) { DoBeginExecution(in_count); });
    }

    std::unique_ptr<DSI::IResult> ETModifiedRowsStatement::ExecuteCurrentParamSet()
    {
        return ExecuteSet(*this, m_isExecuting, m_needsRestart, m_remainingParamSets, [this]() {
            std::unique_ptr<DSI::IResult> result = DoExecuteCurrentParamSet();
            KELVO_ASSERT_MSG((nullptr == result) == m_coalesceParameterSets, "result.IsNull() == m_coalesceParameterSets");
            return result;
        });
    }

    std::unique_ptr<DSI::IResult> ETModifiedRowsStatement::EndExecution()
    {
        m_needsRestart = false;
        if (!m_isExecuting)
        {
            return nullptr;
        }
        m_isExecuting = false;
        std::unique_ptr<DSI::IResult> result = DoEndExecution();
        KELVO_ASSERT_MSG((nullptr == result) != m_coalesceParameterSets, "result.IsNull() != m_coalesceParameterSets");
        return result;
    }
}
