#pragma once

#include <cstdint>

namespace Kelvo::DSI
{
    class IColumn;
}

namespace Kelvo::SQLEngine
{
    /// What a column reference reads of the execution operator that delivers it once its
    /// relation is materialized. The execution tree stands above this tree: its relational
    /// operators implement this, and the execution tree's code that needs the operator itself
    /// takes it back with ETRelationalExpr::Of.
    class AEMaterializedRelation
    {
    public:
        /// The operator's column of that number.
        virtual DSI::IColumn* GetColumn(std::uint16_t in_column) const = 0;

        /// True when the operator's own result columns stand for its operand's, so a
        /// reference reads its value column from the operator directly.
        virtual bool PassesColumnsThrough() const = 0;

    protected:
        AEMaterializedRelation() = default;
        AEMaterializedRelation(const AEMaterializedRelation&) = default;
        AEMaterializedRelation& operator=(const AEMaterializedRelation&) = default;
        ~AEMaterializedRelation() = default;
    };
}
