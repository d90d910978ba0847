/*
 * Stores the definitions of a WITH clause and finds them by name. Adding a definition first looks
 * its name up exactly, so an exact duplicate is refused, while names that differ just in case can
 * stand side by side. A lookup answers with a CTERef, which holds the clause and an index rather
 * than the definition itself, and goes back through the clause when asked for the definition or
 * the scope id. The scope id comes from the clause's parent, so the clause must already hang under
 * its scope by then.
 */
#include "SQLEngine/AEProcessor/AETree/Relational/AEWithClause.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExprScope.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* WITH_UNIT = "AEWithClause";

        kelvo_wstring NameOf(const AENamedRelationalExpr& in_definition)
        {
            kelvo_wstring name;
            in_definition.GetTableName(name);
            return name;
        }
    }

    std::uint32_t AEWithClause::CTERef::GetScopeIdentifier() const
    {
        // A default CTERef, the answer of a failed lookup, has a null clause and so ends in the
        // same logic error as a clause without a parent.
        const AENode* parent = (nullptr == m_clause) ? nullptr : m_clause->GetParent();
        if ((nullptr == parent) || (AE_NT_RX_COMMON_TABLE_EXPR_SCOPE != parent->GetNodeType()))
        {
            KELVO_THROW(SELogicErrorException(SEMakeSourceParams(WITH_UNIT, __LINE__)));
        }
        return static_cast<const AECommonTableExprScope*>(parent->GetAsRelationalExpr())->GetScopeId();
    }

    AENamedRelationalExpr* AEWithClause::CTERef::GetDefinition() const
    {
        KELVO_ASSERT(m_clause);
        return m_clause->GetElement(m_index);
    }

    // The list's own copy: given the clause itself, the list's forwarding constructor would
    // be chosen and copy no definition.
    AEWithClause::AEWithClause(const AEWithClause& in_other)
        : AEWithClauseBase(static_cast<const AEWithClauseBase&>(in_other)), m_clonedFrom(&in_other)
    {
    }

    void AEWithClause::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitWithClause(this);
    }

    AENode* AEWithClause::Clone() const
    {
        return new AEWithClause(*this);
    }

    kelvo_wstring AEWithClause::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_WITH_CLAUSE));
    }

    void AEWithClause::AddCommonTableExpression(AENamedRelationalExprPtr in_definition)
    {
        if (!in_definition)
        {
            PS_THROW_INVALID_ARG(WITH_UNIT);
        }
        const kelvo_wstring name = NameOf(*in_definition);
        // Adding "t" after "T" passes this exact check; a later case-insensitive lookup of either
        // name then throws for two matches.
        if (ResolveCommonTableExpression(name, true).m_isFound)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_CTE_NOT_UNIQUE_IN_WITH_CLAUSE), AEMakeTextParams({name}));
        }
        AddNode(std::move(in_definition));
    }

    AEWithClause::CTERef AEWithClause::ResolveCommonTableExpression(const kelvo_wstring& in_tableName, bool in_caseSensitive)
    {
        CTERef result;
        for (std::size_t index = 0; index < m_elements.size(); ++index)
        {
            if (!AEUtils::NamesEqual(in_tableName, NameOf(*m_elements[index]), in_caseSensitive))
            {
                continue;
            }
            if (result.m_isFound)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_TABLE_REF_MATCHES_MULT_CTES), AEMakeTextParams({in_tableName}));
            }
            result = CTERef{true, this, index};
            // An exact match can stop here because AddCommonTableExpression refuses a second one;
            // a case-insensitive search must run to the end to notice another match.
            if (in_caseSensitive)
            {
                break;
            }
        }
        return result;
    }
}
