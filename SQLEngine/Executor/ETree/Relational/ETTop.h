#pragma once

#include <cstdint>
#include <memory>

#include "SQLEngine/Executor/ETree/Relational/ETUnaryRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

namespace Kelvo::SQLEngine
{
    /// TOP n, TOP n PERCENT, and LIMIT with OFFSET: the rows of the operand after the first
    /// offset ones, at most count of them. Offset and count are read once per Open.
    class ETTop : public ETUnaryRelationalExpr
    {
    public:
        /// LIMIT count OFFSET offset; a null count or offset raises
        /// SEInvalidArgumentException.
        ETTop(std::unique_ptr<ETRelationalExpr> in_operand, ETValueExprPtr in_offset, ETValueExprPtr in_count);

        /// TOP count [PERCENT]; a null count raises SEInvalidArgumentException.
        ETTop(std::unique_ptr<ETRelationalExpr> in_operand, ETValueExprPtr in_count, bool in_isPercent);

        ~ETTop() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_TOP;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETTop");
        }

        /// Reads offset and count (a NULL, negative or unreadable value raises 42000
        /// "InvalidValueForTopN"; a percentage that is NULL, NaN or outside 0 to 100
        /// "InvalidValueForTopPercent") and opens the operand with a row limit of offset plus
        /// count (or the caller's smaller limit).
        void Open(const Context& in_context) override;
        bool IsOpen() const override;
        void Close() override;
        /// Rewinds; offset and count are kept.
        void Reset() override;

        bool GetRowCount(std::uint64_t& out_count) override;

        std::uint64_t GetOffset() const
        {
            return m_offset;
        }

        std::uint64_t GetCount() const
        {
            return m_count;
        }

    protected:
        bool DoMove(const ETMoveRequest& in_request) override;

    private:
        /// Reads the count (and offset) or the percentage into m_count and m_offset.
        void ReadLimits();

        /// The row count of TOP n PERCENT over the operand's row count.
        std::uint64_t ComputePercentageRowCount(double in_percentage);

        /// offset + count, saturating.
        std::uint64_t End() const;

        ETValueExprPtr m_offsetExpr;
        ETValueExprPtr m_countExpr;
        /// The number of the operand row the operator stands on (0 before the first).
        std::uint64_t m_position = 0;
        bool m_isPercent;
        std::uint64_t m_offset = 0;
        std::uint64_t m_count = 0;
        double m_percentage = 0.0;
    };
}
