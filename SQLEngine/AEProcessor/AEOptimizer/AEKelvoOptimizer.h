#pragma once

#include <cstdint>

namespace Kelvo::SQLEngine
{
    class AEStatement;
    class DSIExtDataEngineContext;
    class DSIExtExecutorContext;
    class PassdownHandlerFactory;
    class PushDownInfo;

    /// The entry of the algebraic optimizer: runs the passes over one statement's tree in
    /// their fixed order, as the data-engine properties ask:
    /// - DEP_OPTIMIZE_TREE exactly "Y": De Morgan normalisation, then, for a query only, join
    ///   reordering, filter push-down and the COUNT simplification;
    /// - always: operation pass-down to the data engine;
    /// - DEP_RELATIONAL_POST_PASS exactly "Y": the relations that joins and correlated
    ///   sub-queries read again are marked for caching.
    /// DEP_TREE_LOG_STAGES chooses which of the tree dumps after each pass are written (only
    /// after a pass that ran); they go to the log folder and never fail the statement.
    ///
    /// Built on the stack for one Optimize call of the statement's thread; it borrows all it
    /// holds from the executor context.
    class AEKelvoOptimizer
    {
    public:
        /// The push-down policy and the data-engine context must be present (assertion
        /// "in_toCheckAndDeref"). A pass-down handler factory, when the data engine has one,
        /// is told the number of parameter sets one optimized tree serves.
        AEKelvoOptimizer(DSIExtExecutorContext* in_executorContext, std::int64_t in_parameterSetCount);

        virtual ~AEKelvoOptimizer() = default;

        AEKelvoOptimizer(const AEKelvoOptimizer&) = delete;
        AEKelvoOptimizer& operator=(const AEKelvoOptimizer&) = delete;

        /// Rewrites the statement (not null: assertion "io_node") in place. A pass's
        /// exception leaves unchanged, with the tree as far as the passes had rewritten it.
        virtual void Optimize(AEStatement* io_node);

    private:
        /// Writes the dump of the stage when its bit is set in in_stages.
        void DumpStage(const AEStatement& in_node, std::uint32_t in_stages, std::uint32_t in_stageBit) const;

        PassdownHandlerFactory* m_passdownFactory;
        PushDownInfo* m_pushDownInfo;
        DSIExtDataEngineContext* m_context;
    };
}
