#pragma once

#include <atomic>
#include <memory>

#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/MemManager/MemConsumer.h"
#include "SQLEngine/Executor/ETree/Relational/ETJoin.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/IJoinAlgorithm.h"

namespace Kelvo::SQLEngine
{
    /// A join whose pairing of rows is left to a join algorithm; it checks a residual
    /// condition on each candidate pair and produces the outer rows the algorithm flags.
    /// Forward-only; it takes part in the statement's memory budget through its algorithm.
    class ETConditionedJoin : public ETJoin, public MemConsumer
    {
    public:
        /// The condition may be null; the algorithm must not be. The cancel flag belongs to
        /// the executor context.
        ETConditionedJoin(ETBooleanExprPtr in_condition, ETRelationalExprPtr in_left, ETRelationalExprPtr in_right,
                          std::unique_ptr<IJoinAlgorithm> in_algorithm, const std::atomic<bool>* in_isCanceled);

        ~ETConditionedJoin() override;

        /// Replaces (and deletes) the residual condition.
        void SetJoinCondition(ETBooleanExprPtr in_condition);

        ETBooleanExpr* GetJoinCondition() const
        {
            return m_joinCondition.get();
        }

        IJoinAlgorithm* GetJoinAlgorithm() const
        {
            return m_joinAlgorithm.get();
        }

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_CONDITIONED_JOIN;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETConditionedJoin");
        }

        std::size_t GetChildCount() const override
        {
            return m_joinCondition ? 3 : 2;
        }

        ETNode* GetChild(std::size_t in_index) override;

        /// Requires a forward-only cursor (SEInvalidArgumentException otherwise).
        void Open(const Context& in_context) override;

        void Close() override;

        bool IsOpen() const override
        {
            return m_isOpen;
        }

        void Reset() override;

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        bool MarkCell(std::uint16_t /*in_column*/) override
        {
            return false;
        }

        bool GetRowCount(std::uint64_t& /*out_count*/) override
        {
            return false;
        }

        bool IsOffsetSupported() const override
        {
            return false;
        }

        std::uint32_t GetBookmarkSize() override
        {
            return 0;
        }

        const void* GetBookmark() override;

        bool GotoBookmark(const void* in_bookmark) override;

        void SetMemManagerAgent(MemManagerAgent* in_agent) override;

        std::uint64_t AssignMemory(std::uint64_t in_amount) override;

        std::uint64_t GetMemRequirement() override;

    protected:
        /// Only DSI_DIR_NEXT (SEInvalidArgumentException otherwise).
        bool DoMove(const ETMoveRequest& in_request) override;

    private:
        enum State : std::int32_t
        {
            LOAD_UNITS = 0,
            NEXT_MASTER_ROW = 1,
            SCAN_SLAVE = 2,
            UNMATCHED_SLAVE_ROWS = 3,
            UNMATCHED_MASTER_ROW = 4
        };

        void ReleaseUnits();

        std::unique_ptr<ETBooleanExpr> m_joinCondition;
        std::unique_ptr<IJoinAlgorithm> m_joinAlgorithm;
        IJoinUnit* m_leftUnit = nullptr;
        IJoinUnit* m_rightUnit = nullptr;
        bool m_isOpen = false;
        std::int32_t m_state = LOAD_UNITS;
        const std::atomic<bool>* m_isCanceled;
    };
}
