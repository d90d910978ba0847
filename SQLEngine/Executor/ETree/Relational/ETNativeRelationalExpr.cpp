/*
 * Runs a native query as a leaf of the execution tree and serves its rows. Open opens the
 * parameter values and has Execute hand them to the node's native result set; the result it gets
 * back is kept in m_result, and a non-null m_result is what being open means. Moves, cell reads
 * and bookmarks are then forwarded to that result, until Close drops it. Column metadata and the
 * bookmark size come from the node instead, so they are available before Open, and Execute checks
 * that each new result agrees with them.
 */
#include "SQLEngine/Executor/ETree/Relational/ETNativeRelationalExpr.h"

#include <algorithm>

#include "DSI/IColumns.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENativeRelationalExpr.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/DSIExt/DSIExtNativeResultSet.h"
#include "SQLEngine/DSIExt/DSIExtParameterValue.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/Relational/ETResultRetriever.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    ETNativeRelationalExpr::ETNativeRelationalExpr(const AENativeRelationalExpr* in_node, ETValueListPtr in_params) :
        m_node(in_node),
        m_params(std::move(in_params)),
        m_columns(*this)
    {
        // The tests run from left to right, so the size comparison is reached only with a node and
        // a list present.
        if ((nullptr == m_node) || !m_params || (m_params->GetChildCount() != m_node->GetParamMetadata().size()))
        {
            SETHROW_INVALID_ARG();
        }
        // Read once here, so that parents can size their bookmarks before Open; Execute rejects a
        // result with another size.
        m_bookmarkSize = m_node->GetNativeResultSet()->GetBookmarkSize();
    }

    ETNativeRelationalExpr::~ETNativeRelationalExpr()
    {
        try
        {
            Close();
        }
        catch (...)
        {
            // A destructor does not throw; the result is released with the operator anyway.
        }
    }

    void ETNativeRelationalExpr::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    // Asks the native result set to compare its own types with the node's and stores the answer
    // for GetTargetTypes. It does not touch m_result, so it works on a closed operator.
    bool ETNativeRelationalExpr::NeedsConversion()
    {
        const std::uint16_t count = m_node->GetColumnCount();
        if (0 == count)
        {
            // Nothing to convert.
            m_targetTypes.clear();
            return false;
        }
        std::vector<const Support::SqlTypeMetadata*> expected;
        expected.reserve(count);
        for (std::uint16_t column = 0; column < count; ++column)
        {
            expected.push_back(m_node->GetColumn(column)->GetMetadata());
        }
        // Starts with one null entry per column, so a column the result set leaves alone reads as
        // needing no conversion.
        std::vector<std::unique_ptr<Support::SqlTypeMetadata>> targets(count);
        if (!m_node->GetNativeResultSet()->NeedsConversion(expected, targets))
        {
            // Drops the types of an earlier call that answered yes, so that GetTargetTypes is
            // empty after a no.
            m_targetTypes.clear();
            return false;
        }
        // The data engine answers for every column the tree reads, no more and no fewer.
        if (targets.size() != count)
        {
            SETHROW_LOGIC_ERROR();
        }
        // Replaced only after the size check: when that throws, the previous types are still in
        // place.
        m_targetTypes = std::move(targets);
        return true;
    }

    // The pointers are valid until the next NeedsConversion call replaces or clears the types, or
    // the operator is destroyed.
    std::vector<Support::SqlTypeMetadata*> ETNativeRelationalExpr::GetTargetTypes() const
    {
        std::vector<Support::SqlTypeMetadata*> types;
        types.reserve(m_targetTypes.size());
        for (const auto& type : m_targetTypes)
        {
            types.push_back(type.get());
        }
        return types;
    }

    void ETNativeRelationalExpr::Open(const Context& in_context)
    {
        if (!m_result.IsNull())
        {
            SETHROW_LOGIC_ERROR();
        }
        // Stands outside the try block because the handler closes the parameters, which is right
        // only once they have been opened.
        m_params->Open();
        try
        {
            Execute();
            m_result->SetCursorType(static_cast<std::uint32_t>(in_context.m_cursorType));
        }
        catch (...)
        {
            // Execute stores the result before checking it, so a rejected result may be held here.
            // Dropping it makes IsOpen answer false again.
            m_result = nullptr;
            m_params->Close();
            throw;
        }
    }

    void ETNativeRelationalExpr::Close()
    {
        // A second Close, or the destructor's Close after an explicit one, ends here without
        // touching the parameters.
        if (m_result.IsNull())
        {
            return;
        }
        // The result goes whatever closing its cursor says: a closed operator holds none.
        const Support::SharedPtr<DSIExtResultSet> result = std::move(m_result);
        // IsOpen depends on this member alone, so it is set to null explicitly instead of relying
        // on what the move leaves behind.
        m_result = nullptr;
        m_params->Close();
        // Comes last because it may throw: by then the member is null and the parameters are
        // closed.
        result->CloseCursor();
    }

    // The query is not executed again, so changed parameter values take effect only with the next
    // Open.
    void ETNativeRelationalExpr::Reset()
    {
        if (m_result.IsNull())
        {
            SETHROW_LOGIC_ERROR();
        }
        m_params->Reset();
        m_result->Reset();
    }

    DSI::IColumn* ETNativeRelationalExpr::GetColumn(std::uint16_t in_column) const
    {
        return m_node->GetColumn(in_column);
    }

    std::uint16_t ETNativeRelationalExpr::GetColumnCount() const
    {
        return m_node->GetColumnCount();
    }

    bool ETNativeRelationalExpr::GetRowCount(std::uint64_t& out_count)
    {
        return !m_result.IsNull() && m_result->GetRowCount(out_count);
    }

    bool ETNativeRelationalExpr::IsOffsetSupported() const
    {
        if (m_result.IsNull())
        {
            SETHROW_LOGIC_ERROR();
        }
        return m_result->IsOffsetSupported();
    }

    bool ETNativeRelationalExpr::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        KELVO_ASSERT_MSG(nullptr != io_request.GetSqlData(), "io_dataRequest.GetSqlData()");
        if (m_result.IsNull())
        {
            SETHROW_INVALID_OPR("RetrieveData");
        }
        // The result may have more columns than the node; those are not the tree's.
        if (in_column >= m_node->GetColumnCount())
        {
            // With 3 node columns and 5 result columns, columns 3 and 4 are refused although the
            // result could supply them.
            SETHROW_INVALID_ARG();
        }
        return ETResultRetriever::Retrieve(*m_result, in_column, io_request);
    }

    bool ETNativeRelationalExpr::MarkCell(std::uint16_t in_column)
    {
        if (m_result.IsNull())
        {
            SETHROW_INVALID_OPR("MarkCell");
        }
        m_result->MarkCell(&in_column);
        return true;
    }

    const void* ETNativeRelationalExpr::GetBookmark()
    {
        if (m_result.IsNull())
        {
            SETHROW_LOGIC_ERROR();
        }
        return m_result->GetBookmark();
    }

    bool ETNativeRelationalExpr::GotoBookmark(const void* in_bookmark)
    {
        if (m_result.IsNull())
        {
            SETHROW_LOGIC_ERROR();
        }
        return m_result->GotoBookmark(in_bookmark);
    }

    // Only direction and offset reach the result; it keeps the cursor position, and this operator
    // holds none of its own.
    bool ETNativeRelationalExpr::DoMove(const ETMoveRequest& in_request)
    {
        if (m_result.IsNull())
        {
            SETHROW_INVALID_OPR("DoMove");
        }
        return m_result->Move(in_request.m_direction, in_request.m_offset);
    }

    // Names, types and values are matched by position, so the three lists must have the same
    // length and order. Open calls this after opening the parameters and cleans up when it throws.
    void ETNativeRelationalExpr::Execute()
    {
        KELVO_ASSERT_MSG(m_params, "!m_params.IsNull()");
        const std::vector<Support::SqlTypeMetadata*> paramMeta = m_node->GetParamMetadata();
        const std::vector<Support::kelvo_wstring>& paramNames = m_node->GetParamNames();
        KELVO_ASSERT_MSG(paramMeta.size() == paramNames.size(), "paramMeta.size() == paramNames.size()");
        if (paramMeta.size() != m_params->GetChildCount())
        {
            SETHROW_LOGIC_ERROR();
        }
        std::vector<DSIExtNamedParameterValue> values;
        values.reserve(paramMeta.size());
        for (std::size_t i = 0; i < paramMeta.size(); ++i)
        {
            // An untyped parameter cannot be handed over: the node's check lets none through.
            if (nullptr == paramMeta[i])
            {
                SETHROW_LOGIC_ERROR();
            }
            // The cast is unchecked and relies on the children of a value list being value
            // expressions.
            values.emplace_back(paramNames[i], paramMeta[i], static_cast<ETValueExpr*>(m_params->GetChild(i)));
        }
        Support::SharedPtr<DSIExtResultSet> result = m_node->GetNativeResultSet()->Execute(values);
        // Stored before the checks below; when one of them throws, Open's handler clears it.
        m_result = result;

        // The result must be the one the tree was built for.
        if (result.IsNull() || (result->GetBookmarkSize() != m_bookmarkSize))
        {
            SETHROW_LOGIC_ERROR();
        }
        const DSI::IColumns* columns = result->GetSelectColumns();
        // Extra columns are accepted, since RetrieveData hides them, but with fewer a column the
        // node promises would have no data.
        if ((nullptr == columns) || (columns->GetColumnCount() < m_node->GetColumnCount()))
        {
            SETHROW_LOGIC_ERROR();
        }
        const std::vector<bool>& needed = m_node->GetDataNeededColumns();
        // The two lists may differ in length. With 3 flags and 5 result columns, columns 0 to 2
        // are told and the other two keep the result's own setting.
        const std::size_t told = std::min<std::size_t>(needed.size(), columns->GetColumnCount());
        for (std::size_t column = 0; column < told; ++column)
        {
            result->SetDataNeeded(static_cast<std::uint16_t>(column), needed[column]);
        }
    }
}
