/*
 * Computes the output columns of a query from the current row of its operand. Moving between rows
 * is left to the operand, while RetrieveData evaluates an item of the projection list. Items named
 * through SetValuesOfTheExecution are computed once in Open and held in m_keptValues, from which
 * RetrieveKeptValue answers when the requested type matches. SetValuesOfTheExecution therefore has
 * to be called before Open to affect that opening.
 */
#include "SQLEngine/Executor/ETree/Relational/ETProject.h"

#include "DSI/IColumns.h"
#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"
#include "Support/NumericCast.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    ETProject::ETProject(std::unique_ptr<ETRelationalExpr> in_operand, ETValueListPtr in_projectionList, DSI::IColumns* in_columns) :
        ETUnaryRelationalExpr(std::move(in_operand)),
        m_projectionList(std::move(in_projectionList)),
        m_columns(in_columns)
    {
        if (!m_operand || !m_projectionList)
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETProject::~ETProject()
    {
        m_projectionList.reset();
        m_operand.reset();
    }

    void ETProject::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETProject::GetChild(std::size_t in_index)
    {
        if (0 == in_index)
        {
            return m_operand.get();
        }
        if (1 == in_index)
        {
            return m_projectionList.get();
        }
        SETHROW_INVALID_ARG();
    }

    void ETProject::Open(const Context& in_context)
    {
        m_projectionList->Open();
        try
        {
            m_operand->Open(in_context);
        }
        catch (...)
        {
            m_projectionList->Close();
            KELVO_RETHROW();
        }
        // Values of an earlier opening must not reach the rows of this one.
        m_keptValues.clear();
        if (m_valuesOfTheExecution.empty())
        {
            return;
        }
        try
        {
            // The operand is open but has not been moved to a row yet, so the items listed here
            // must not depend on one.
            for (const auto& [item, type] : m_valuesOfTheExecution)
            {
                auto request = std::make_unique<ETDataRequest>(type, true);
                request->SetMaxSize(-1);
                // A true return means more data remains. Such an item gets no slot, and
                // RetrieveData then goes to the projection list for it.
                if (m_projectionList->RetrieveData(item, *request) || (nullptr == request->GetSqlData()))
                {
                    // Not read whole: computed for every row.
                    continue;
                }
                // The vector grows only as far as the highest kept column: keeping item 3 first
                // makes four slots, with 0 to 2 null. An item listed twice keeps its later value.
                if (m_keptValues.size() <= item)
                {
                    m_keptValues.resize(static_cast<std::size_t>(item) + 1);
                }
                m_keptValues[item] = std::move(request);
            }
        }
        catch (...)
        {
            // Both children are open at this point, so both are closed, and values kept before the
            // failing item are dropped.
            m_keptValues.clear();
            m_operand->Close();
            m_projectionList->Close();
            KELVO_RETHROW();
        }
    }

    // The caller must have checked that in_column lies within m_keptValues and that its slot is
    // not null.
    bool ETProject::RetrieveKeptValue(std::uint16_t in_column, ETDataRequest& io_request)
    {
        const ETDataRequest& kept = *m_keptValues[in_column];
        const Support::SqlTypeMetadata* const asked = io_request.GetMetadata();
        const Support::SqlTypeMetadata* const held = kept.GetMetadata();
        // The types have to agree in every attribute compared here, as the kept data is handed out
        // without conversion. A value held with scale 2 but asked for with scale 4 is computed by
        // the list instead.
        if ((nullptr == asked) || (nullptr == io_request.GetSqlData()) || (asked->GetSqlType() != held->GetSqlType()) ||
            (asked->IsUnsigned() != held->IsUnsigned()) || (asked->GetColumnSize() != held->GetColumnSize()) ||
            (asked->GetPrecision() != held->GetPrecision()) || (asked->GetScale() != held->GetScale()))
        {
            return m_projectionList->RetrieveData(in_column, io_request);
        }
        return SatisfyWith(io_request, *kept.GetSqlData());
    }

    bool ETProject::IsOpen() const
    {
        // There is no flag of its own: the projection counts as open exactly when its operand
        // does.
        return m_operand->IsOpen();
    }

    void ETProject::Close()
    {
        m_keptValues.clear();
        if (IsOpen())
        {
            m_operand->Close();
            m_projectionList->Close();
        }
    }

    void ETProject::Reset()
    {
        KELVO_ASSERT_MSG(IsOpen(), "IsOpen()");
        // Kept values survive a rewind, since they belong to the opening and not to a pass over
        // the rows.
        m_projectionList->Reset();
        m_operand->Reset();
    }

    DSI::IColumn* ETProject::GetColumn(std::uint16_t in_column) const
    {
        // The column descriptions may be null, as the constructor does not refuse that. GetColumns
        // then returns null, while GetColumnCount still works because it counts the list's items.
        if (nullptr == m_columns)
        {
            SETHROW_INVALID_ARG();
        }
        return m_columns->GetColumn(in_column);
    }

    DSI::IColumns* ETProject::GetColumns() const
    {
        return m_columns;
    }

    std::uint16_t ETProject::GetColumnCount() const
    {
        return Support::NumericCast<std::uint16_t>(m_projectionList->GetChildCount(), __func__, __FILE__, __LINE__);
    }
}
