#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "SQLEngine/Executor/Materializer/ETResultFactory.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEStatement;
    class ETParameterData;
    class ETStatement;

    /// What the tree-reusing factories share, independent of the statement kind: one
    /// execution tree serves every parameter set of an Execute and the next Executes with
    /// the same number of sets; only the parameter values are poured into the tree's shared
    /// parameter data, whose listeners drop what was cached from the old values.
    ///
    /// The tree is always made from a copy of the prepared statement: optimization and
    /// materialization rewrite the tree they are given, and the prepared tree must stay as
    /// it was for the next materialization.
    class ETETreeReusingResultFactoryBase : public ETResultFactory
    {
    public:
        /// One Execute: begins the statement's execution at its first parameter set and ends
        /// it when destroyed (or earlier, through the factory's results).
        class Execution : public ETResultFactory::Execution
        {
        public:
            Execution(ETETreeReusingResultFactoryBase& io_parent, std::uint32_t in_numParameterSets);

            /// Ends a begun execution; a failure there is traced, never thrown.
            ~Execution() override;

            /// Pours the set's values into the tree (materializing it when there is none),
            /// begins the execution on the first set and runs the set. A statement that reads
            /// a table that cannot be read again ends its execution and drops its tree after
            /// each set (the next set makes a new one), whether the set failed or not. 0 is an assertion
            /// failure "in_currentParameterSet"; a number above the count raises
            /// SEInvalidOperationException ("ExecuteCurrentParameterSet").
            void ExecuteCurrentParameterSet(
                std::uint32_t in_paramSet,
                const std::vector<DSI::IParameterSource*>& in_inputParameters,
                const std::vector<DSI::IParameterSource*>& in_outputParameters,
                const DSIExtParameterChunks* in_pushedData) final;

            bool HasBegun() const
            {
                return m_hasBegun;
            }

            /// The factory ended the execution itself.
            void ClearBegun()
            {
                m_hasBegun = false;
            }

        protected:
            /// The statement's execution begins, for the execution's number of sets.
            virtual void DoBeginExecution() = 0;

            /// Runs the parameter set of the 0-based index.
            virtual void DoExecuteCurrentParameterSet(std::uint32_t in_paramSetIndex) = 0;

            ETETreeReusingResultFactoryBase& GetFactory() const
            {
                return m_factory;
            }

        private:
            /// Ends the begun execution and drops the tree, also when the end fails.
            void EndAndDiscardTree();

            ETETreeReusingResultFactoryBase& m_factory;
            bool m_hasBegun = false;
        };

        ~ETETreeReusingResultFactoryBase() override;

        /// 0 sets raise SEInvalidArgumentException, an open execution
        /// SEInvalidOperationException ("Execute"). The tree is dropped (and made again at
        /// the next set) when the number of sets changes, when the application described a
        /// parameter anew, when a statement with parameters ran one set last time (its
        /// values may have been folded into the tree), or when the statement reads a table
        /// that cannot be read again (DSIExtResultSet::CanBeReadAgain: such a statement has
        /// no tree left between two executions anyway, each set drops its own).
        std::unique_ptr<ETResultFactory::Execution> Execute(
            std::uint32_t in_paramSetCount,
            bool in_hasDescriptorChanged,
            DSIExtExecutionContext& in_executionContext) final;

        /// The tree's text; without a tree SEInvalidOperationException ("GetETreeLog").
        Support::kelvo_wstring GetETreeLog() override;

    protected:
        /// The statement (not owned) outlives the factory.
        ETETreeReusingResultFactoryBase(
            AEStatement* in_statement,
            const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext,
            bool in_rowCountCumulative,
            bool in_resultSetCumulative);

        /// The kind's execution over the number of sets.
        virtual std::unique_ptr<Execution> CreateExecution(std::uint32_t in_paramSetCount) = 0;

        /// The statement's execution ends.
        virtual void DoEndExecution(Execution& io_execution) = 0;

        /// Whether the execution's end makes the one result of all its sets: such an
        /// execution cannot end after each set, and its sets share their tree (false here).
        virtual bool HasOneResultForAllSets() const
        {
            return false;
        }

        /// The statement as prepared.
        AEStatement* m_aeStatement;
        /// The copy the tree was made from; null while there is no tree.
        std::unique_ptr<AEStatement> m_aeStatementCopy;
        /// The copy's parameter data by parameter number minus 1 (null for numbers the tree
        /// does not read); empty while there is no tree.
        std::vector<ETParameterData*> m_parameterDatas;
        /// The tree; null before the first set and after a drop.
        Support::SharedPtr<ETStatement> m_materializedStmt;

    private:
        /// Makes the tree from a fresh copy of the statement and gives it the set's values.
        /// A failure leaves no tree; the next set tries again.
        void MaterializeETree(
            const std::vector<DSI::IParameterSource*>& in_inputParameters,
            const std::vector<DSI::IParameterSource*>& in_outputParameters,
            const DSIExtParameterChunks* in_pushedData);

        void DiscardETree();

        /// Whether the statement reads (not only inserts into) a table whose rows cannot be
        /// read again (DSIExtResultSet::CanBeReadAgain); found once.
        bool IsReadOnce();

        std::optional<bool> m_isReadOnce;
    };

    /// The tree-reusing factory of the statement kind T (T derives from it).
    template <typename T>
    class ETETreeReusingResultFactory : public ETETreeReusingResultFactoryBase
    {
    protected:
        using ETETreeReusingResultFactoryBase::ETETreeReusingResultFactoryBase;
    };
}
