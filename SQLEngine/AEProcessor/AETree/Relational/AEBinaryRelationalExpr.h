#pragma once

#include <vector>

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"

namespace Kelvo::SQLEngine
{
    using AEBinaryRelationalExprBase =
        AEBinaryExprT<AERelationalExpr, AERelationalExpr, AERelationalExpr, AERelationalExprPtr, AERelationalExprPtr>;

    /// A relational operator over two owned relations (joins, cross joins, set operations).
    class AEBinaryRelationalExpr : public AEBinaryRelationalExprBase
    {
    public:
        /// A chain of joins down the left operands is freed link by link, not a destructor
        /// call nested per join.
        ~AEBinaryRelationalExpr() override;

        bool IsBinaryRelationalExpr() const override
        {
            return true;
        }

        AE_OVERRIDE_CAST(BinaryRelationalExpr)

    protected:
        /// SEInvalidArgumentException for a null operand.
        AEBinaryRelationalExpr(AERelationalExprPtr in_left, AERelationalExprPtr in_right);

        AEBinaryRelationalExpr(const AEBinaryRelationalExpr& in_other) = default;

        /// The node state of in_pattern over the given operands (not copies of its own).
        AEBinaryRelationalExpr(
            const AEBinaryRelationalExpr& in_pattern,
            AERelationalExprPtr in_left,
            AERelationalExprPtr in_right);

        /// The operands side by side: the count (MaxColumnsInSelectExceeded past 65535), a
        /// column, the operand and position a column comes from, and the search of a
        /// qualified reference left first. AEInvalidAetException for a missing operand.
        std::uint16_t GetSideBySideColumnCount(const char* in_unit) const;
        DSI::IColumn* GetSideBySideColumn(std::uint16_t in_column, const char* in_unit) const;
        void SetSideBySideDataNeeded(std::uint16_t in_column, bool in_isNeeded, const char* in_unit);
        bool FindSideBySideQColumn(
            const AEQColumnName& in_name,
            bool in_plainCaseSensitive,
            bool in_quotedCaseSensitive,
            AEColumnInfo& io_columnInfo,
            const char* in_unit) const;

        void RequireOperands(const char* in_unit, int in_line) const;

        /// Frees the left operand now, a chain of joins down it link by link (the destructor
        /// then has none left to free).
        void ReleaseLeftOperand();

    private:
        /// This join and the joins down its left operands, outermost first (each with both
        /// operands), and the first left operand that is no join.
        const AERelationalExpr* GetSideBySideSpine(std::vector<const AEBinaryRelationalExpr*>& out_spine, const char* in_unit) const;
    };
}
