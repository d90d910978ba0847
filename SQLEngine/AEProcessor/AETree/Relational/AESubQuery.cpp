/*
 * Implements a named relation that wraps a query and presents the query's columns under a
 * correlation name. Column counts, base columns and data-needed marks are forwarded to the operand
 * with the index unchanged. The correlated flag and scope kind are fixed at construction and
 * carried into clones; the flag decides how MarkRescannedOperands spreads its mark.
 */
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"

#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* SUBQUERY_UNIT = "AESubQuery";
    }

    AESubQuery::AESubQuery(
        AERelationalExprPtr in_operand,
        const kelvo_wstring& in_correlationName,
        bool in_isCorrelated,
        std::int32_t in_scopeKind)
        : AESubQueryBase(std::move(in_operand)), m_isCorrelated(in_isCorrelated), m_scopeKind(in_scopeKind)
    {
        SetCorrelationName(in_correlationName);
    }

    AESubQuery::AESubQuery(const AESubQuery& in_other)
        : AESubQueryBase(in_other), m_isCorrelated(in_other.m_isCorrelated), m_scopeKind(in_other.m_scopeKind)
    {
        RebaseOverridingColumns();
    }

    void AESubQuery::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitSubQuery(this);
    }

    AENode* AESubQuery::Clone() const
    {
        return new AESubQuery(*this);
    }

    kelvo_wstring AESubQuery::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_RX_SUBQUERY)) + GetCorrelationName();
    }

    std::uint16_t AESubQuery::GetColumnCount() const
    {
        if (!m_operand)
        {
            AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(SUBQUERY_UNIT, __LINE__)));
        }
        return m_operand->GetColumnCount();
    }

    void AESubQuery::SetOperand(AERelationalExprPtr in_operand)
    {
        AESubQueryBase::SetOperand(std::move(in_operand));
        // Cached names belong to the previous operand, so they are dropped once the new one is in
        // place.
        ForgetColumnNames();
    }

    // No range check happens here; an index past the columns is left to the operand's GetColumn.
    DSI::IColumn* AESubQuery::GetBaseColumn(std::uint16_t in_column) const
    {
        if (!m_operand)
        {
            AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(SUBQUERY_UNIT, __LINE__)));
        }
        return m_operand->GetColumn(in_column);
    }

    void AESubQuery::GetCatalogName(kelvo_wstring& out_name) const
    {
        out_name = kelvo_wstring(u"");
    }

    void AESubQuery::GetSchemaName(kelvo_wstring& out_name) const
    {
        out_name = kelvo_wstring(u"");
    }

    void AESubQuery::GetTableName(kelvo_wstring& out_name) const
    {
        out_name = GetCorrelationName();
    }

    // Needs an operand to be present, unlike the column getters, which test for one and throw.
    void AESubQuery::SetDataNeeded(std::uint16_t in_column, bool in_isNeeded)
    {
        m_operand->SetDataNeeded(in_column, in_isNeeded);
    }

    void AESubQuery::MarkRescannedOperands()
    {
        // Without correlation, a single call on the top of the operand is enough and no walk is
        // made here.
        if (!m_isCorrelated)
        {
            m_operand->SetIsRescanned(true);
            return;
        }
        // In the correlated case only table nodes get the mark. For a filter over a join of two
        // tables, the two tables are marked, while the filter and the join are passed over.
        AETreeWalker walker(m_operand.get());
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            // The walk yields general tree nodes, so the type is tested before the node is used as
            // a relation.
            if (AE_NT_RX_TABLE == node->GetNodeType())
            {
                node->GetAsRelationalExpr()->SetIsRescanned(true);
            }
        }
    }
}
