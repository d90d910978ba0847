#pragma once

#include <memory>

#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;
    class PSParseNode;

    /// Builds one parenthesised row of values into a value list, each value built in the scope.
    class AERowValueListBuilder
    {
    public:
        static std::unique_ptr<AEValueList> Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);
    };

    /// Builds the rows of a VALUES clause: one table constructor per row, chained left to right
    /// by unions that keep duplicates (rows 1 and 2 innermost). Rows of different widths are
    /// refused before any row is built.
    class AETableConstructorListBuilder
    {
    public:
        /// With io_names, every unnamed value gets the next generated name of that scope
        /// (EXPR_1, EXPR_2, ...) row by row, before the rows are chained: a union takes its
        /// columns' names from its left operand when it is made.
        static AERelationalExprPtr Build(
            const PSParseNode& in_node,
            const Support::SharedPtr<AEQueryScope>& in_scope,
            AEQueryScope* io_names = nullptr);
    };
}
