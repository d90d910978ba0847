/*
 * Stands in for a column of another relation and answers column questions by delegation. GetColumn
 * is the hub: it picks the relation's column at the stored number when a relation is set and falls
 * back to the proxied expression otherwise, and ValueColumn and the log text both go through it.
 * Relations are held as raw pointers, so they must outlive the node, while the scope and the
 * proxied expression are shared. A clone starts without its proxied expression, which has to be
 * supplied through SetProxiedExpr.
 */
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"

#include <string>

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* PROXY_UNIT = "AEProxyColumn";
    }

    AEProxyColumn::AEProxyColumn(
        const AEValueExprPtr& in_proxiedExpr,
        const Support::SharedPtr<AEQueryScope>& in_scopeResolved,
        AERelationalExpr* in_relation,
        std::uint16_t in_column)
        : m_qsResolved(in_scopeResolved), m_proxiedExpr(in_proxiedExpr), m_relExpr(in_relation), m_colNum(in_column)
    {
        KELVO_ASSERT(!m_qsResolved.IsNull());
        if (m_proxiedExpr.IsNull())
        {
            PS_THROW_INVALID_ARG(PROXY_UNIT);
        }
        // Column numbers are zero-based: a relation with 3 columns accepts 0 to 2 and rejects 3.
        // Without a relation the number is not checked at all.
        if ((nullptr != in_relation) && (in_column >= in_relation->GetColumnCount()))
        {
            PS_THROW_INVALID_ARG(PROXY_UNIT);
        }
    }

    // The relation pointer is carried over, so until SetRelationalExpr is called a copy still
    // resolves its column through the source's relation and compares equal to the source.
    AEProxyColumn::AEProxyColumn(const AEProxyColumn& in_other)
        : AEForwardingColumnT<AETerminalExprT<AEValueExpr>>(in_other),
          m_qsResolved(in_other.m_qsResolved),
          m_relExpr(in_other.m_relExpr),
          m_colNum(in_other.m_colNum)
    {
    }

    void AEProxyColumn::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitProxyColumn(this);
    }

    AENode* AEProxyColumn::Clone() const
    {
        return new AEProxyColumn(*this);
    }

    kelvo_wstring AEProxyColumn::GetLogString() const
    {
        if (nullptr == m_relExpr)
        {
            KELVO_THROW(SELogicErrorException(SEMakeSourceParams(PROXY_UNIT, __LINE__)));
        }
        const DSI::IColumn& column = *GetColumn();
        std::u16string text;
        if (column.IsUnnamed())
        {
            text = m_relExpr->GetLogString().GetAsPlatformWString() + u" - column #";
            // The decimal digits are ASCII, so widening them one by one gives the right UTF-16
            // units.
            for (char digit : std::to_string(m_colNum))
            {
                text += static_cast<char16_t>(digit);
            }
        }
        else
        {
            // Empty qualifiers are dropped together with their dot: no catalog, schema S, table T
            // and column C give "S.T.C".
            for (const kelvo_wstring& part : {column.GetCatalogName(), column.GetSchemaName(), column.GetTableName()})
            {
                if (0 < part.GetLength())
                {
                    text += part.GetAsPlatformWString() + u".";
                }
            }
            text += column.GetName().GetAsPlatformWString();
        }
        return kelvo_wstring(AEGetNodeLogText(AE_NT_VX_PROXY_COLUMN)) + kelvo_wstring(text);
    }

    bool AEProxyColumn::IsEqual(const AENode* in_another) const
    {
        KELVO_ASSERT(in_another);
        KELVO_ASSERT((nullptr != m_relExpr) && (SE_INVALID_COLUMN_NUMBER != m_colNum));
        if (AE_NT_VX_PROXY_COLUMN != in_another->GetNodeType())
        {
            return false;
        }
        const AEProxyColumn& other = *in_another->GetAsValueExpr()->GetAsProxyColumn();
        // Relations are compared by identity, not structure; the proxied expression and the scope
        // play no part.
        return (m_colNum == other.m_colNum) && (m_relExpr == other.m_relExpr);
    }

    void AEProxyColumn::GetDependencies(std::vector<AENode*>& io_dependencies)
    {
        if (!m_proxiedExpr.IsNull())
        {
            io_dependencies.push_back(m_proxiedExpr.Get());
        }
        if (nullptr != m_relExpr)
        {
            io_dependencies.push_back(m_relExpr);
        }
    }

    // The column number is kept and not checked again, so the new relation must have the same
    // column at that position.
    void AEProxyColumn::SetRelationalExpr(AERelationalExpr* in_relation)
    {
        KELVO_ASSERT(in_relation);
        m_relExpr = in_relation;
    }

    // Kept apart from the main relation: column lookup, equality and dependencies go on using the
    // latter.
    void AEProxyColumn::SetMaterializedRelationalExpr(AERelationalExpr* in_relation)
    {
        KELVO_ASSERT(in_relation);
        m_materializedRelExpr = in_relation;
    }

    DSI::IColumn* AEProxyColumn::GetColumn() const
    {
        if (nullptr != m_relExpr)
        {
            if (SE_INVALID_COLUMN_NUMBER == m_colNum)
            {
                KELVO_THROW(SELogicErrorException(SEMakeSourceParams(PROXY_UNIT, __LINE__)));
            }
            return m_relExpr->GetColumn(m_colNum);
        }
        if (m_proxiedExpr.IsNull())
        {
            PS_THROW_INVALID_OPR("GetColumn", PROXY_UNIT);
        }
        return m_proxiedExpr.Get();
    }
}
