#include "SQLEngine/Executor/ETree/Relational/ETTableConstructor.h"

#include <cstring>

#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/Materializer/ETMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerUtils.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETTableConstructor::ETTableConstructor(std::unique_ptr<DSI::IColumns> in_columns) :
        m_columns(std::move(in_columns)),
        m_cells(std::make_unique<ETValueList>()),
        m_numColumns((nullptr == m_columns) ? 0 : m_columns->GetColumnCount())
    {
        KELVO_ASSERT_MSG(0 != m_numColumns, "m_numColumns");
    }

    ETTableConstructor::~ETTableConstructor() = default;

    void ETTableConstructor::AddRow(AEValueList& in_row, ETMaterializer& in_materializer)
    {
        KELVO_ASSERT_MSG(in_row.GetChildCount() == m_numColumns, "in_row.GetChildCount() == m_numColumns");
        KELVO_ASSERT_MSG(!in_materializer.GetExecutorContext().IsNull(), "m_executorContext");
        for (std::uint16_t column = 0; column < m_numColumns; ++column)
        {
            AEValueExpr* valueAE = in_row.GetElement(column);
            ETValueExprPtr value = in_materializer.MaterializeValueExpr(valueAE);
            // DEFAULT and NULL stand for no value of any type: the consumer decides.
            if ((ET_NT_DEFAULT != value->GetNodeType()) && (ET_NT_NULL != value->GetNodeType()))
            {
                value = ETMaterializerUtils::AddConversionNode(
                    std::move(value),
                    valueAE->GetMetadata(),
                    m_columns->GetColumn(column)->GetMetadata(),
                    in_materializer.GetExecutorContext()->GetWarningListener(),
                    in_materializer.GetConnection());
            }
            m_cells->AddNode(std::move(value));
        }
    }

    void ETTableConstructor::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETTableConstructor::GetChild(std::size_t in_index)
    {
        if (0 != in_index)
        {
            SETHROW_INVALID_ARG();
        }
        return m_cells.get();
    }

    void ETTableConstructor::Open(const Context& in_context)
    {
        if (0 != in_context.m_cursorType)
        {
            SETHROW_INVALID_ARG();
        }
        m_cells->Open();
        m_currentRow = 0;
        m_isOpen = true;
    }

    bool ETTableConstructor::IsOpen() const
    {
        return m_isOpen;
    }

    void ETTableConstructor::Close()
    {
        if (m_isOpen)
        {
            m_cells->Close();
            m_currentRow = 0;
            m_isOpen = false;
        }
    }

    void ETTableConstructor::Reset()
    {
        KELVO_ASSERT_MSG(m_isOpen, "m_isOpen");
        m_cells->Reset();
        m_currentRow = 0;
    }

    DSI::IColumn* ETTableConstructor::GetColumn(std::uint16_t in_column) const
    {
        return m_columns->GetColumn(in_column);
    }

    DSI::IColumns* ETTableConstructor::GetColumns() const
    {
        return m_columns.get();
    }

    std::uint16_t ETTableConstructor::GetColumnCount() const
    {
        return m_numColumns;
    }

    bool ETTableConstructor::GetDataNeeded(std::uint16_t) const
    {
        return true;
    }

    std::uint64_t ETTableConstructor::RowCount() const
    {
        KELVO_ASSERT_MSG(0 == (m_cells->GetChildCount() % m_numColumns), "the cells make whole rows");
        return m_cells->GetChildCount() / m_numColumns;
    }

    bool ETTableConstructor::GetRowCount(std::uint64_t& out_count)
    {
        out_count = RowCount();
        return true;
    }

    bool ETTableConstructor::IsOffsetSupported() const
    {
        return false;
    }

    std::size_t ETTableConstructor::CellOf(std::uint16_t in_column) const
    {
        KELVO_ASSERT_MSG(m_isOpen, "m_isOpen");
        KELVO_ASSERT_MSG(0 != m_currentRow, "m_currentRow");
        return static_cast<std::size_t>(m_numColumns * (m_currentRow - 1) + in_column);
    }

    bool ETTableConstructor::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        return m_cells->RetrieveData(CellOf(in_column), io_request);
    }

    bool ETTableConstructor::MarkCell(std::uint16_t in_column)
    {
        return m_cells->MarkCell(CellOf(in_column));
    }

    std::uint32_t ETTableConstructor::GetBookmarkSize()
    {
        return sizeof(m_currentRow);
    }

    const void* ETTableConstructor::GetBookmark()
    {
        KELVO_ASSERT_MSG(m_isOpen, "m_isOpen");
        KELVO_ASSERT_MSG(0 != m_currentRow, "m_currentRow");
        return &m_currentRow;
    }

    bool ETTableConstructor::GotoBookmark(const void* in_bookmark)
    {
        KELVO_ASSERT_MSG(m_isOpen, "m_isOpen");
        KELVO_ASSERT_MSG(nullptr != in_bookmark, "in_bookmark");
        std::uint64_t row = 0;
        std::memcpy(&row, in_bookmark, sizeof(row));
        if ((0 == row) || (row > RowCount()))
        {
            return false;
        }
        m_currentRow = row;
        return true;
    }

    bool ETTableConstructor::DoMove(const ETMoveRequest&)
    {
        KELVO_ASSERT_MSG(m_isOpen, "m_isOpen");
        if (m_currentRow >= RowCount())
        {
            return false;
        }
        ++m_currentRow;
        return true;
    }
}
