#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/Relational/ETUnaryRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    /// WHERE or HAVING: passes on the operand's rows for which the condition is TRUE.
    class ETSelect : public ETUnaryRelationalExpr
    {
    public:
        /// Operand rows read between two looks at the cancel flag.
        static constexpr std::uint32_t CANCEL_CHECK_ROWS = 1024;

        /// Takes the operand and the condition (null: SEInvalidArgumentException). The cancel
        /// flag (may be null) is the statement's and stays its own.
        ETSelect(std::unique_ptr<ETRelationalExpr> in_operand, ETBooleanExprPtr in_condition,
                 const std::atomic<bool>* in_isCanceled = nullptr);

        /// The condition goes first, then the operand.
        ~ETSelect() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_SELECT;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETSelect");
        }

        std::size_t GetChildCount() const override
        {
            return 2;
        }

        /// 0 the operand, 1 the condition; others raise SEInvalidArgumentException.
        ETNode* GetChild(std::size_t in_index) override;

        /// The condition first; the operand gets the cursor type and no row limit (a limit on
        /// the selected rows says nothing about how many operand rows must be read).
        void Open(const Context& in_context) override;
        bool IsOpen() const override;
        void Close() override;
        void Reset() override;

        /// Lets a forward-only pass read only the operand rows whose in_innerKey equals
        /// in_outerKey, where the condition holds the equality of the two (integer values;
        /// in_innerKey reads the operand's row, in_outerKey an enclosing row that every
        /// Reset may move; neither is part of the condition). At the first move of an Open
        /// (of a nested filter: the first since ForgetKeptKeys), the operand's rows are read
        /// once and kept by their inner key (NULL keys left out, as they match nothing) with
        /// their bookmarks; each pass then visits the rows of its outer key and tests the
        /// whole condition on them. An operand without bookmarks, or rows whose keeping would
        /// pass about in_byteLimit bytes, keep the ordinary scan. Only for an operand whose
        /// rows do not change while the keys are kept. The types stay the caller's.
        void ProbeBy(ETValueExprPtr in_innerKey, Support::SqlTypeMetadata* in_innerType, ETValueExprPtr in_outerKey,
                     Support::SqlTypeMetadata* in_outerType, std::uint64_t in_byteLimit);

        /// Drops the operand's rows kept by key: a nested filter (one a correlated subquery
        /// closes and opens again for each enclosing row) keeps them over Close until this is
        /// called, as its subquery opens for a new run of the statement.
        void ForgetKeptKeys();

        /// Whether a pass may read the operand by a key (ProbeBy).
        bool HasProbeKey() const
        {
            return nullptr != m_keyIndex;
        }

        /// Unknown: the condition decides.
        bool GetRowCount(std::uint64_t& /*out_count*/) override
        {
            return false;
        }

    protected:
        /// Moves the operand until a row meets the condition. A rejected row reached by a
        /// positioning move (first, last, absolute, relative) is left in the direction that
        /// move took, one row at a time, so that the search never lands on it again.
        bool DoMove(const ETMoveRequest& in_moveRequest) override;

    private:
        class KeyIndex;

        /// The next row of the current outer key that meets the condition.
        bool MoveByKey();

        ETBooleanExprPtr m_condition;
        std::unique_ptr<KeyIndex> m_keyIndex;
        const std::atomic<bool>* m_isCanceled;
        std::uint32_t m_rowsSinceCancelCheck = 0;
    };

    /// ForgetKeptKeys on every filter at or under in_root.
    void ForgetKeptKeysUnder(ETNode* in_root);
}
