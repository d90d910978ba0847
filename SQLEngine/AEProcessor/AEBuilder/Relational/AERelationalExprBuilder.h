#pragma once

#include <vector>

#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "Support/SharedPtr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;
    class ICoercionHandler;
    class PSParseNode;

    /// The coercion handler the data engine supplies for the scope's statement; a scope
    /// without one is SEInvalidArgumentException.
    ICoercionHandler& GetScopeCoercionHandler(const AEQueryScope& in_scope);

    /// Builds any query expression: a query specification, a sorted subquery, a set operation,
    /// a VALUES list or a query with a WITH clause. With in_childScope the query specification
    /// met is built in a new scope under the given one, otherwise in the given one itself.
    /// One object serves one Build.
    class AERelationalExprBuilder
    {
    public:
        /// A null scope is SEInvalidArgumentException.
        AERelationalExprBuilder(Support::SharedPtr<AEQueryScope> in_scope, bool in_childScope);

        /// A null node is SEInvalidArgumentException; a node that is no query expression is
        /// SEInvalidParseTreeException.
        AERelationalExprPtr Build(const PSParseNode* in_node);

        /// After Build: whether the expression refers to a column of an enclosing query.
        bool HasOuterReference() const
        {
            return m_hasOuterReference;
        }

        AERelationalExprPtr BuildSelectStatement(const PSParseNode& in_node);

        /// A parenthesised query with its own ORDER BY, which only means something when a TOP
        /// or LIMIT keeps its first rows (OrderByInSubQueryWithoutTop otherwise).
        AERelationalExprPtr BuildSortedSelectStatement(const PSParseNode& in_node);

        /// Native text of the data source, prepared by the data engine (AENativeRelationExprBuilder).
        AERelationalExprPtr BuildNativeQuery(const PSParseNode& in_node);

        /// WITH ... body: the definitions are built in order in a scope of their own, each
        /// seeing those before it, then the body sees them all.
        AERelationalExprPtr BuildCommonTableExprScope(const PSParseNode& in_node);

        /// One definition of a WITH list as a derived table named after it, its columns
        /// renamed by its column list when it has one.
        AENamedRelationalExprPtr BuildWithClauseElement(
            const PSParseNode& in_node,
            const Support::SharedPtr<AEQueryScope>& in_cteScope);

        /// The names of a column-name list in order; anything but identifiers is
        /// SEInvalidParseTreeException.
        static std::vector<Support::kelvo_wstring> BuildOverridenColumnNameList(const PSParseNode& in_node);

    private:
        /// The scope a query specification of this builder is built in.
        Support::SharedPtr<AEQueryScope> ScopeForQuery() const;

        Support::SharedPtr<AEQueryScope> m_scope;
        bool m_childScope;
        bool m_hasOuterReference = false;
    };

    /// Builds UNION, EXCEPT and INTERSECT (ALL or not). The left operand shares the set
    /// operation's scope exactly when the operation is built in place; every right operand
    /// gets a scope of its own. A chain of operations down the left operands is built link by
    /// link, not by one nested call per link.
    class AESetOperationBuilder
    {
    public:
        /// A null scope is SEInvalidArgumentException.
        AESetOperationBuilder(Support::SharedPtr<AEQueryScope> in_scope, bool in_childScope);

        /// Operands of two widths are InvalidNumberColumnsSet, a column pair of types that do
        /// not convert IncompColTypeForSet; a malformed node SEInvalidParseTreeException.
        AERelationalExprPtr Build(const PSParseNode* in_node);

        bool HasOuterReference() const
        {
            return m_hasOuterReference;
        }

        static bool IsSetOperationNode(const PSParseNode* in_node);

    private:
        Support::SharedPtr<AEQueryScope> m_scope;
        bool m_childScope;
        bool m_hasOuterReference = false;
    };
}
