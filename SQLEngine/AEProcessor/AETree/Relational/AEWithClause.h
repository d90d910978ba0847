#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"

namespace Kelvo::SQLEngine
{
    using AEWithClauseBase = AENodeListT<AENode, AENamedRelationalExpr, AENamedRelationalExprPtr>;

    /// The definitions of a WITH clause in order, each a named relation whose name is the
    /// definition's. Child 0 of a common-table-expression scope.
    class AEWithClause : public AEWithClauseBase
    {
    public:
        /// A lookup's answer: whether a definition was found, the clause (not owned) and the
        /// definition's index in it.
        struct CTERef
        {
            bool m_isFound = false;
            AEWithClause* m_clause = nullptr;
            std::size_t m_index = 0;

            /// The scope id of the common-table-expression scope holding the clause;
            /// SELogicErrorException for a clause under no such scope.
            std::uint32_t GetScopeIdentifier() const;

            /// The definition (not owned).
            AENamedRelationalExpr* GetDefinition() const;
        };

        AEWithClause() = default;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// Copies every definition and remembers this clause as the copy's origin.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_WITH_CLAUSE)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(WithClause)

        /// The clause this one was copied from; null for one built from SQL.
        const AEWithClause* GetClonedFrom() const
        {
            return m_clonedFrom;
        }

        /// Appends a definition; SEInvalidArgumentException for null; CTENotUniqueInWithClause
        /// (the name) when a definition has exactly that name (the clause is unchanged).
        void AddCommonTableExpression(AENamedRelationalExprPtr in_definition);

        /// The definition of the name: exact with in_caseSensitive, otherwise folding case
        /// alike under every locale, when TableRefMatchesMultipleCTEs (the name) refuses a
        /// name two definitions match.
        CTERef ResolveCommonTableExpression(const Support::kelvo_wstring& in_tableName, bool in_caseSensitive);

    private:
        AEWithClause(const AEWithClause& in_other);

        const AEWithClause* m_clonedFrom = nullptr;
    };
}
