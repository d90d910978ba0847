#pragma once

#include <cstdint>

namespace Kelvo::DSI
{
    class IColumn;
}

namespace Kelvo::SQLEngine
{
    /// The execution kinds of the relations whose columns a column reference reads directly
    /// once the tree is materialized (their own result columns stand for the operand's).
    inline constexpr std::int32_t ET_MATERIALIZED_COLUMN_KINDS[] = {50, 52, 55, 58, 59, 61, 64, 68};

    /// What the algebraic tree asks of a relation of the execution tree: its kind and its
    /// result columns. The relations themselves are the execution tree's.
    class ETRelationalExpr
    {
    public:
        virtual ~ETRelationalExpr() = default;

        /// The execution node kind.
        virtual std::int32_t GetNodeKind() const = 0;

        /// The result column at the position (not owned).
        virtual DSI::IColumn* GetColumn(std::uint16_t in_column) const = 0;
    };
}
