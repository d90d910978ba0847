/*
 * Reads one column of a relational operator's current row by handing each request, together with
 * the stored column index, to that operator. No value is kept here, so MarkCell and RetrieveData
 * answer for whatever row the operator stands on when they are called.
 */
#include "SQLEngine/Executor/ETree/Value/ETColumnRef.h"

#include "DSI/IColumn.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETColumnRef::ETColumnRef(ETRelationalExpr* in_relation, std::uint16_t in_columnIndex) :
        m_relation(in_relation),
        m_columnIndex(in_columnIndex)
    {
        // Tested once here because GetLogString, MarkCell and RetrieveData dereference m_relation
        // without a check.
        if (nullptr == in_relation)
        {
            SETHROW_INVALID_ARG();
        }
    }

    void ETColumnRef::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    ETNode* ETColumnRef::GetChild(std::size_t /*in_index*/)
    {
        SETHROW_INVALID_OPR("GetChild");
    }

    Support::kelvo_wstring ETColumnRef::GetLogString() const
    {
        const DSI::IColumn* column = m_relation->GetColumn(m_columnIndex);
        KELVO_ASSERT(column);

        Support::kelvo_wstring text;
        if (column->IsUnnamed())
        {
            text = m_relation->GetLogString() + Support::kelvo_wstring(" - column #") +
                   Support::kelvo_wstring(std::to_string(m_columnIndex).c_str());
        }
        else
        {
            const Support::kelvo_wstring dot(".");
            for (const Support::kelvo_wstring& qualifier :
                 {column->GetCatalogName(), column->GetSchemaName(), column->GetTableName()})
            {
                // An empty qualifier is left out together with its dot: with no catalog, schema S,
                // table T and column C give "S.T.C", and with no qualifier at all the text is just
                // "C".
                if (0 != qualifier.GetLength())
                {
                    text += qualifier;
                    text += dot;
                }
            }
            text += column->GetName();
        }
        return Support::kelvo_wstring("ETColumnRef: ") + text;
    }

    bool ETColumnRef::MarkCell()
    {
        return m_relation->MarkCell(m_columnIndex);
    }

    bool ETColumnRef::RetrieveData(ETDataRequest& io_request)
    {
        return m_relation->RetrieveData(m_columnIndex, io_request);
    }
}
