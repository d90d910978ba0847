#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExpr.h"

#include <string>

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* CTE_UNIT = "AECommonTableExpr";
    }

    AECommonTableExpr::AECommonTableExpr(const AEWithClause::CTERef& in_reference) : m_reference(in_reference)
    {
        KELVO_ASSERT(m_reference.m_clause);
        m_dataNeeded.assign(Definition().GetColumnCount(), 0);
    }

    AECommonTableExpr::AECommonTableExpr(const AECommonTableExpr& in_other)
        : AETerminalExprT<AENamedRelationalExpr>(in_other), m_reference(in_other.m_reference), m_dataNeeded(in_other.m_dataNeeded)
    {
        RebaseOverridingColumns();
    }

    void AECommonTableExpr::SetReferencedClause(AEWithClause* in_clause)
    {
        KELVO_ASSERT(in_clause);
        m_reference.m_clause = in_clause;
        RebaseOverridingColumns();
    }

    AENamedRelationalExpr& AECommonTableExpr::Definition() const
    {
        return *m_reference.GetDefinition();
    }

    void AECommonTableExpr::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitCommonTableExpr(this);
    }

    AENode* AECommonTableExpr::Clone() const
    {
        return new AECommonTableExpr(*this);
    }

    kelvo_wstring AECommonTableExpr::GetLogString() const
    {
        kelvo_wstring table;
        GetTableName(table);
        kelvo_wstring definitionName;
        Definition().GetTableName(definitionName);
        std::u16string quoted;
        for (char16_t unit : definitionName.GetAsPlatformWString())
        {
            quoted += unit;
            if (u'"' == unit)
            {
                quoted += unit;
            }
        }
        std::u16string scope;
        for (char digit : std::to_string(m_reference.GetScopeIdentifier()))
        {
            scope += static_cast<char16_t>(digit);
        }
        return kelvo_wstring(AEGetNodeLogText(AE_NT_RX_COMMON_TABLE_EXPR)) + table +
               kelvo_wstring(u" (CTE=\"" + quoted + u"\" Scope=" + scope + u")");
    }

    std::uint16_t AECommonTableExpr::GetColumnCount() const
    {
        return Definition().GetColumnCount();
    }

    DSI::IColumn* AECommonTableExpr::GetBaseColumn(std::uint16_t in_column) const
    {
        return Definition().GetColumn(in_column);
    }

    void AECommonTableExpr::GetCatalogName(kelvo_wstring& out_name) const
    {
        Definition().GetCatalogName(out_name);
    }

    void AECommonTableExpr::GetSchemaName(kelvo_wstring& out_name) const
    {
        Definition().GetSchemaName(out_name);
    }

    void AECommonTableExpr::GetTableName(kelvo_wstring& out_name) const
    {
        if (0 < GetCorrelationName().GetLength())
        {
            out_name = GetCorrelationName();
            return;
        }
        Definition().GetTableName(out_name);
    }

    void AECommonTableExpr::SetDataNeeded(std::uint16_t in_column, bool in_isNeeded)
    {
        if (in_column >= m_dataNeeded.size())
        {
            PS_THROW_INVALID_ARG(CTE_UNIT);
        }
        m_dataNeeded[in_column] = in_isNeeded ? 1 : 0;
    }

    bool AECommonTableExpr::IsDataNeeded(std::uint16_t in_column) const
    {
        if (in_column >= m_dataNeeded.size())
        {
            PS_THROW_INVALID_ARG(CTE_UNIT);
        }
        return 0 != m_dataNeeded[in_column];
    }
}
