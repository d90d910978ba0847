#pragma once

#include <atomic>

#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/Relational/ETJoin.h"

namespace Kelvo::SQLEngine
{
    /// A join that the nested loops run: the right operand is read again for every left row.
    /// Bookmark preparation goes to the left operand only. Opening opens the condition (when
    /// there is one), then the left operand, then the right one.
    class ETNestedLoopJoin : public ETJoin
    {
    public:
        void Open(const Context& in_context) override;

        /// Closes nothing unless both operands and the condition are open.
        void Close() override;

        bool IsOpen() const override;

        /// Rewinds the left operand and the condition; the right operand is rewound when the
        /// next left row is read.
        void Reset() override;

        void PrepareBookmarks() override;

        /// The statement's cancel flag, polled every CANCEL_POLL_ROWS inner rows (none: never).
        void SetCancelFlag(const std::atomic<bool>* in_isCanceled)
        {
            m_isCanceled = in_isCanceled;
        }

        ETBooleanExpr* GetJoinCondition() const
        {
            return m_condition.get();
        }

        static constexpr std::uint32_t CANCEL_POLL_ROWS = 1024;

    protected:
        /// SEInvalidArgumentException for a null operand, and for a null condition when
        /// in_needsCondition holds.
        ETNestedLoopJoin(ETRelationalExprPtr in_left, ETRelationalExprPtr in_right, ETBooleanExprPtr in_condition,
                         bool in_needsCondition);

        /// Moves the right operand, polling the cancel flag as it goes.
        bool MoveRight(const ETMoveRequest& in_request);

        /// Whether the condition holds (TRUE) on the current pair.
        bool ConditionHolds();

        /// Back to the state after construction.
        virtual void ResetFlags() = 0;

        ETBooleanExprPtr m_condition;

    private:
        const std::atomic<bool>* m_isCanceled = nullptr;
        std::uint32_t m_innerRows = 0;
    };
}
