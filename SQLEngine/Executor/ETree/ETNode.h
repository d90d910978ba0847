#pragma once

#include <cstddef>

#include "SQLEngine/Executor/ETree/ETNodeType.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class ETNodeIterator;
    class ETNodeVisitor;

    /// Every object of an execution tree: relational operators, value and boolean expressions,
    /// lists and statements. A node answers its class's fixed type code, its children by index
    /// and a one-line description for the tree logs.
    class ETNode
    {
    public:
        virtual ~ETNode() = default;

        /// Calls the visitor's operation for the node's own class; a null visitor is an
        /// assertion failure "in_visitor".
        virtual void AcceptVisitor(ETNodeVisitor* in_visitor) = 0;

        virtual ETNodeType GetNodeType() const = 0;

        virtual std::size_t GetChildCount() const = 0;

        /// An index outside the children raises SEInvalidArgumentException or, in leaves,
        /// SEInvalidOperationException ("GetChild").
        virtual ETNode* GetChild(std::size_t in_index) = 0;

        virtual Support::kelvo_wstring GetLogString() const = 0;

        virtual bool IsRelationalExpr() const
        {
            return false;
        }

        virtual bool IsValueExpr() const
        {
            return false;
        }

        ETNodeIterator GetChildIterator();
    };
}
