#pragma once

#include <cstdint>
#include <memory>

#include "DSI/IResult.h"
#include "SQLEngine/Executor/ETree/Statement/ETStatement.h"

namespace Kelvo::SQLEngine
{
    /// A statement that reports a row count per parameter set (INSERT, UPDATE, DELETE and the
    /// definition statements). The result factory drives it: BeginExecution once with the
    /// number of parameter sets, ExecuteCurrentParamSet once per set, then EndExecution.
    ///
    /// A set that fails ends the execution and begins a new one for the sets that remain, so
    /// the next set finds the statement ready; what the failed set already wrote stays written.
    class ETRowCountStatement : public ETStatement
    {
    public:
        ETRowCountStatement() = default;

        /// A concrete statement ends an open execution in its own destructor, while its
        /// DoEndExecution can still run.
        ~ETRowCountStatement() override;

        ETRowCountStatement* GetAsRowCountStatement() override
        {
            return this;
        }

        /// Zero sets raise SEInvalidArgumentException; an execution still open is ended first.
        void BeginExecution(std::uint32_t in_numParamSets);

        /// Executes the next set. Without an execution, or with no set left,
        /// SEInvalidOperationException ("ExecuteCurrentParamSet"). A set that throws counts as
        /// executed; the statement restarts for the remaining sets and the set's own exception
        /// is passed on, also when the restart fails (the next set then tries the restart
        /// again and reports its failure as its own).
        void ExecuteCurrentParamSet();

        /// No effect unless executing; ending twice is harmless.
        void EndExecution();

        /// The row count of the set just executed; false when it has none.
        virtual bool GetRowCount(std::uint64_t& out_rowCount) = 0;

        bool IsExecuting() const
        {
            return m_isExecuting;
        }

        std::uint32_t GetRemainingParamSets() const
        {
            return m_remainingParamSets;
        }

    protected:
        virtual void DoBeginExecution(std::uint32_t in_numParamSets) = 0;
        virtual void DoExecuteCurrentParamSet() = 0;
        virtual void DoEndExecution() = 0;

    private:
        bool m_isExecuting = false;
        bool m_needsRestart = false;
        std::uint32_t m_remainingParamSets = 0;
    };

    /// A statement that hands out the rows it changed. Without coalescing every parameter set
    /// yields its own result and the end none; with coalescing the sets yield none and the end
    /// the one result for all of them. The protocol is the row-count statement's.
    class ETModifiedRowsStatement : public ETStatement
    {
    public:
        explicit ETModifiedRowsStatement(bool in_coalesceParameterSets) : m_coalesceParameterSets(in_coalesceParameterSets)
        {
        }

        /// As ETRowCountStatement's: the concrete statement ends an open execution.
        ~ETModifiedRowsStatement() override;

        ETModifiedRowsStatement* GetAsModifiedRowsStatement() override
        {
            return this;
        }

        bool IsCoalescing() const
        {
            return m_coalesceParameterSets;
        }

        /// As ETRowCountStatement's; an open execution's result is dropped.
        void BeginExecution(std::uint32_t in_numParamSets);

        /// The set's result (null when coalescing); failures as ETRowCountStatement's.
        std::unique_ptr<DSI::IResult> ExecuteCurrentParamSet();

        /// The combined result when coalescing; null otherwise or when not executing.
        std::unique_ptr<DSI::IResult> EndExecution();

    protected:
        virtual void DoBeginExecution(std::uint32_t in_numParamSets) = 0;
        virtual std::unique_ptr<DSI::IResult> DoExecuteCurrentParamSet() = 0;
        virtual std::unique_ptr<DSI::IResult> DoEndExecution() = 0;

        const bool m_coalesceParameterSets;

    private:
        bool m_isExecuting = false;
        bool m_needsRestart = false;
        std::uint32_t m_remainingParamSets = 0;
    };
}
