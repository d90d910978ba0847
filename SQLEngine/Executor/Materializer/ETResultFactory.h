#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/DSIResults.h"
#include "SQLEngine/DSIExt/DSIExtParameterChunk.h"
#include "Support/SharedPtr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IColumns;
    class IParameterSetStatusSet;
    class IParameterSource;
}

namespace Kelvo::SQLEngine
{
    class AENode;
    class AEParameter;
    class AEStatement;
    class DSIExtExecutionContext;
    class DSIExtExecutorContext;
    class ETKelvoMaterializer;
    class ETStatement;

    /// Makes the executions of one prepared statement and collects their results: a query,
    /// row-count, modified-rows, procedure or DDL factory, chosen by the statement's kind.
    ///
    /// Besides the interface, the base carries what every factory kind shares: the
    /// per-parameter-set parameter step (type and default checks, copying the application's
    /// values and types into the statement's parameters, re-deriving the types that depend on
    /// them), marking the columns an execution must fetch and the execution-tree log.
    class ETResultFactory
    {
    public:
        /// One execution over the parameter sets of an Execute call.
        class Execution
        {
        public:
            /// An execution that no factory tracks.
            Execution() = default;

            /// Becomes the factory's one open execution; a factory that has one already
            /// refuses (SEInvalidOperationException "Execution").
            Execution(ETResultFactory& io_parent, std::uint32_t in_numParameterSets);

            Execution(const Execution&) = delete;
            Execution& operator=(const Execution&) = delete;

            /// Leaves the factory without an open execution.
            virtual ~Execution();

            /// Runs the statement with the values of one parameter set (1-based); the pushed
            /// data of the set's data-at-execution parameters, or null when it has none.
            /// Errors of the set are thrown.
            virtual void ExecuteCurrentParameterSet(
                std::uint32_t in_paramSet,
                const std::vector<DSI::IParameterSource*>& in_inputParameters,
                const std::vector<DSI::IParameterSource*>& in_outputParameters,
                const DSIExtParameterChunks* in_pushedData) = 0;

            ETResultFactory* GetParentFactory() const
            {
                return m_parent;
            }

            std::uint32_t GetNumParameterSets() const
            {
                return m_numParameterSets;
            }

        private:
            ETResultFactory* m_parent = nullptr;
            std::uint32_t m_numParameterSets = 0;
        };

        /// A factory without an executor context (a stand-in that runs nothing itself).
        ETResultFactory() = default;

        /// The factory of a statement of the executor; the two flags tell that the connection
        /// reports one row count, and one result set, for a whole parameter array.
        ETResultFactory(
            const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext,
            bool in_rowCountCumulative,
            bool in_resultSetCumulative);

        ETResultFactory(const ETResultFactory&) = delete;
        ETResultFactory& operator=(const ETResultFactory&) = delete;

        virtual ~ETResultFactory();

        /// The result columns known at prepare time, or null; the factory keeps them.
        virtual DSI::IColumns* GetPrepareMetadata() = 0;

        /// A new execution over the number of parameter sets; the flag tells that the
        /// application changed the description of a parameter.
        virtual std::unique_ptr<Execution> Execute(
            std::uint32_t in_paramSetCount,
            bool in_hasDescriptorChanged,
            DSIExtExecutionContext& in_executionContext) = 0;

        /// The results of a finished execution (taken over), with the status set of the call.
        virtual std::vector<DSI::DSIResults::Record> GetResults(
            std::unique_ptr<Execution> in_execution,
            DSI::IParameterSetStatusSet* in_paramSetStatusSet) = 0;

        /// The text form of the execution tree materialized last; before any,
        /// SEInvalidOperationException ("GetETreeLog").
        virtual Support::kelvo_wstring GetETreeLog();

        /// The nodes under and including in_root, every operand before the nodes that use it.
        /// Nodes are started in tree order (pre-order), so equal trees sort alike wherever
        /// they live in memory. Operands outside the subtree are left out; a cycle raises
        /// AEInvalidAetException. Iterative: deep trees use no stack.
        static std::vector<AENode*> TopologicalSort(AENode* in_root);

        /// Marks for fetching every column the statement references; for a query straight
        /// over one table, every column of it. A null node is an assertion failure "in_node".
        static void SetDataNeededAll(AEStatement* in_node);

        /// Sets the variability flag of every parameter (null: assertion "param").
        static void SetParameterVariabilty(const std::vector<AEParameter*>& in_parameters, bool in_isVariable);

        /// The first source with the parameter number; none raises SEInvalidArgumentException.
        static DSI::IParameterSource* GetParameterSource(
            const std::vector<DSI::IParameterSource*>& in_sources,
            std::uint16_t in_paramNumber);

    protected:
        /// The parameter step of one parameter set. On the first time the directions are
        /// validated; on every set the default markers are checked and the values copied into
        /// the statement's parameters. Before the first execution, and after the application
        /// described a parameter anew, the types are copied too and the types of the nodes
        /// from the first parameter on in operand order are derived again.
        void UpdateParameters(
            const std::vector<DSI::IParameterSource*>& in_inputParameters,
            const std::vector<DSI::IParameterSource*>& in_outputParameters,
            const DSIExtParameterChunks* in_pushedData,
            bool in_isFirstTime,
            bool in_wasExecutedBefore,
            AEStatement* in_statement);

        /// Every source's number must name a bound parameter (else "InvalidNumberParameters"
        /// with the bound count), and its direction must fit the parameter's.
        void ValidateParameterTypes(
            const std::vector<DSI::IParameterSource*>& in_inputParameters,
            const std::vector<DSI::IParameterSource*>& in_outputParameters);

        /// A return value counts as output; a source bound input/output fits any direction,
        /// others must match ("IncompatibleParameterTypes" with the parameter number). The
        /// default marker is checked first.
        static void ValidateParameterType(DSI::IParameterSource* in_paramSource, AEParameter* in_aeParameter);

        /// Applies the application's default marker: an output parameter cannot take one
        /// ("InvalidDefaultParam"), a parameter without default neither
        /// ("DefaultSpecForNonDefaultParam"); both carry the 0-based index. An input/output
        /// parameter that uses its default keeps doing so.
        static void CheckAndResetDefaultParameter(DSI::IParameterSource* in_paramSource, AEParameter* in_aeParameter);

        /// The same for every input, then every output source.
        void CheckAndResetDefaultParameters(
            const std::vector<DSI::IParameterSource*>& in_inputParameters,
            const std::vector<DSI::IParameterSource*>& in_outputParameters);

        /// Copies values, output holders and, when asked, types from the sources into the
        /// bound parameters.
        void UpdateAEParameters(
            const std::vector<DSI::IParameterSource*>& in_inputParameters,
            const std::vector<DSI::IParameterSource*>& in_outputParameters,
            const DSIExtParameterChunks* in_pushedData,
            bool in_refreshTypes);

        /// One set's tree from a copy of the statement: the copy is optimized for one set,
        /// validated and materialized with the materializer, and its execution data takes the
        /// bound parameters' values. Never null.
        std::unique_ptr<ETStatement> MaterializeCopy(AEStatement& io_copy, ETKelvoMaterializer& io_materializer) const;

        /// One parameter set's execution tree: the set's values bound into the statement
        /// (UpdateParameters), then a copy of the statement materialized (optimization and
        /// materialization rewrite the tree they work on, so the prepared tree stays as it
        /// is). The copy comes back in out_copy; in_as names the tree's kind.
        template <typename TNode, typename TETNode>
        Support::SharedPtr<TETNode> MaterializeParameterSet(
            const std::vector<DSI::IParameterSource*>& in_inputParameters,
            const std::vector<DSI::IParameterSource*>& in_outputParameters,
            const DSIExtParameterChunks* in_pushedData,
            TNode* in_statement,
            ETKelvoMaterializer& io_materializer,
            std::unique_ptr<TNode>& out_copy,
            TETNode* (ETStatement::*in_as)())
        {
            UpdateParameters(
                in_inputParameters, in_outputParameters, in_pushedData, !m_executedBefore, m_executedBefore, in_statement);
            out_copy.reset(static_cast<TNode*>(in_statement->Clone()));
            std::unique_ptr<ETStatement> materialized = MaterializeCopy(*out_copy, io_materializer);
            TETNode* const node = (materialized.get()->*in_as)();
            static_cast<void>(materialized.release());
            return Support::SharedPtr<TETNode>(node);
        }

        /// A new execution of kind TExecution over the sets, made for io_self (the factory
        /// itself, as its derived kind), which becomes the factory's set count; 0 sets raise
        /// SEInvalidArgumentException, an open execution SEInvalidOperationException
        /// ("Execution").
        template <typename TExecution, typename TFactory>
        std::unique_ptr<Execution> StartExecution(TFactory& io_self, std::uint32_t in_paramSetCount, bool in_hasDescriptorChanged)
        {
            CheckParameterSetCount(in_paramSetCount);
            auto execution = std::make_unique<TExecution>(io_self, in_paramSetCount);
            m_numParameterSets = in_paramSetCount;
            m_hasDescriptorChanged = in_hasDescriptorChanged;
            return execution;
        }

        /// The execution handed back for its results, as the kind this factory made; a null
        /// execution raises SEInvalidOperationException ("GetResults").
        template <typename TExecution>
        static TExecution& ExecutionToFinish(const std::unique_ptr<Execution>& in_execution)
        {
            auto* const execution = dynamic_cast<TExecution*>(in_execution.get());
            CheckExecutionToFinish(in_execution.get(), nullptr != execution);
            return *execution;
        }

        /// The tree's text; without a tree (null) SEInvalidOperationException ("GetETreeLog").
        static Support::kelvo_wstring TreeLogOf(ETStatement* in_tree);

        /// Gives the execution data of a materialized statement the values now held by the
        /// bound parameters of the same numbers (default requests and output holders too).
        void PourParameterValues(AEStatement& io_materialized) const;

        /// Writes the tree to "ETree.log" in the log folder when data-engine property 8 is
        /// exactly "Y". The log is a debugging aid: its own failures never fail the statement.
        void LogETree(ETStatement* in_node) const;

        /// The statement has parameters the application binds.
        bool HasParameters() const;

        /// An execution of this factory is open.
        bool HasOpenExecution() const
        {
            return nullptr != m_currentExecution;
        }

        /// The statement is being executed directly rather than prepared first.
        bool IsDirectExecution() const;

        const Support::SharedPtr<DSIExtExecutorContext>& GetExecutorContext() const
        {
            return m_executorContext;
        }

        Support::SharedPtr<DSIExtExecutorContext> m_executorContext;
        std::uint32_t m_numParameterSets = 0;
        bool m_rowCountCumulative = false;
        bool m_resultSetCumulative = false;
        bool m_executedBefore = false;
        /// The application described a parameter anew for the execution in progress.
        bool m_hasDescriptorChanged = false;

    private:
        /// 0 sets raise SEInvalidArgumentException.
        static void CheckParameterSetCount(std::uint32_t in_paramSetCount);

        /// Null raises SEInvalidOperationException ("GetResults"); another factory's kind
        /// of execution is an internal error.
        static void CheckExecutionToFinish(const Execution* in_execution, bool in_isOfKind);

        Execution* m_currentExecution = nullptr;
    };
}
