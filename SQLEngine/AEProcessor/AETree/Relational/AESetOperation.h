#pragma once

#include <cstdint>
#include <memory>

#include "SQLEngine/AEProcessor/AETree/Relational/AEBinaryRelationalExpr.h"

namespace Kelvo::DSI
{
    class DSIResultSetColumns;
}

namespace Kelvo::SQLEngine
{
    class ICoercionHandler;

    /// The base of UNION, EXCEPT and INTERSECT: two relations of one width, the ALL option,
    /// and result columns of the two sides' coerced types (the handler, not owned, first).
    class AESetOperation : public AEBinaryRelationalExpr
    {
    public:
        ~AESetOperation() override;

        bool IsAllOptPresent() const
        {
            return m_isAll;
        }

        void SetIsAllOptPresent(bool in_isAll)
        {
            m_isAll = in_isAll;
        }

        std::uint16_t GetColumnCount() const override;

        /// SEInvalidArgumentException past the columns.
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

        /// The same column of both operands (of every link of a chain, without recursing).
        void SetDataNeeded(std::uint16_t in_column, bool in_isNeeded) override;

        /// A deep copy. A chain of set operations down the left operands (the rows of a long
        /// VALUES list, a long UNION) is copied without recursing once per link.
        AENode* Clone() const final;

    protected:
        /// SEInvalidArgumentException for a null operand. The result columns are not typed
        /// yet: typing a parameter operand looks at the nodes above it, which must then be
        /// whole, so each operator's constructor calls InitializeMetadata last.
        AESetOperation(
            ICoercionHandler* in_handler,
            AERelationalExprPtr in_left,
            AERelationalExprPtr in_right,
            bool in_isAll,
            std::int32_t in_lookupCode,
            std::int32_t in_sqlError);

        /// The settings of in_pattern (operator, ALL, handler) over the given operands; the
        /// columns are typed by InitializeMetadata as above.
        AESetOperation(const AESetOperation& in_pattern, AERelationalExprPtr in_left, AERelationalExprPtr in_right);

        /// Types the result columns from both operands. SEInvalidArgumentException for a null
        /// handler; the operator's incompatible-types error (both column names) when a column
        /// pair has no common type; InvalidNumberColumnsSet for operands of two widths.
        void InitializeMetadata();

    private:
        /// A typed node of the same operator and settings over the given operands.
        virtual AESetOperation* MakeOver(AERelationalExprPtr in_left, AERelationalExprPtr in_right) const = 0;

        bool m_isAll;
        ICoercionHandler* m_coercionHandler;
        std::int32_t m_lookupCode;
        std::int32_t m_sqlError;
        std::unique_ptr<DSI::DSIResultSetColumns> m_columns;
    };
}
