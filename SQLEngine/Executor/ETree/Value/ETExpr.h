#pragma once

#include "SQLEngine/Executor/ETree/ETNode.h"
#include "Support/UnsafeSharedObject.h"

namespace Kelvo::SQLEngine
{
    /// A value or boolean expression. Value expressions are shared through SharedPtr on the
    /// intrusive, non-atomic count; boolean expressions have one owner (AutoPtr) and keep the
    /// count at 0.
    class ETExpr : public ETNode, public Support::UnsafeSharedObject
    {
    public:
        ~ETExpr() override;

        /// Leaves do nothing; composites close their operands, left first.
        virtual void Close()
        {
        }

        /// Leaves are always open; composites when every operand is.
        virtual bool IsOpen() const
        {
            return true;
        }

        virtual void Reset()
        {
        }
    };
}
