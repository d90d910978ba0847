/*
 * Sorts an operand's rows behind one interface over two kinds of table. Open picks the kind from
 * the column types, the row limit and the operand's row count; Sort fills and sorts the table, and
 * Move and RetrieveData then read it. m_useHeapTable records the choice and decides which concrete
 * type m_table is cast to, so the flag and the table must change together. GetRowCount and Close
 * also accept a wrapper that is not open.
 */
#include "SQLEngine/Executor/TemporaryTable/SortedTemporaryTableWrapper.h"

#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/TemporaryTable/RowProperties.h"
#include "DSI/TemporaryTable/TemporaryTable.h"
#include "SQLEngine/Executor/TemporaryTable/ETHeapTable.h"
#include "SQLEngine/Executor/TemporaryTable/ETRelationalRetriever.h"
#include "SQLEngine/Executor/TemporaryTable/ETSortedTemporaryTable.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    SortedTemporaryTableWrapper::SortedTemporaryTableWrapper(
        DSI::IMemoryContext* in_memoryRequester,
        ETRelationalExpr& in_operand,
        DSI::IColumns* in_columns,
        const std::vector<SESortSpec>& in_sortSpecs,
        const std::atomic<bool>* in_isCanceled,
        const DSIExtCustomBehaviorProvider* in_provider,
        std::uint32_t in_nullCollation,
        bool in_useCompression,
        DSI::MemoryManager* in_memoryManager) :
        m_memoryRequester(in_memoryRequester),
        m_operand(in_operand),
        m_columns(in_columns),
        m_sortSpecs(in_sortSpecs),
        m_isCanceled(in_isCanceled),
        m_provider(in_provider),
        m_nullCollation(in_nullCollation),
        m_useCompression(in_useCompression),
        m_memoryManager(in_memoryManager)
    {
    }

    // Defaulted here because the header merely forward-declares ITemporaryTable, and unique_ptr
    // needs the complete type to delete it.
    SortedTemporaryTableWrapper::~SortedTemporaryTableWrapper() = default;

    void SortedTemporaryTableWrapper::Open(const ETRelationalExpr::Context& in_context)
    {
        // The heap's rows are of fixed cells: it takes no long value, nor a text or binary
        // value, which no declared length bounds (a server's are declared shorter than they
        // may be).
        bool hasLob = false;
        for (std::uint16_t column = 0; column < m_columns->GetColumnCount(); ++column)
        {
            const Support::SqlTypeMetadata* const type = m_columns->GetColumn(column)->GetMetadata();
            // One such column is enough: an integer beside a short text column rules the heap out,
            // even under a row limit of 1.
            hasLob = hasLob || type->IsLOBType() || type->IsCharacterOrBinaryType();
        }
        // Reset for each Open, or a wrapper opened again would keep the choice of its previous
        // execution.
        m_useHeapTable = false;
        m_isLimitFromRowCount = false;
        std::uint64_t limit = 0;
        if (!hasLob)
        {
            const DSI::RowProperties layout(m_columns, nullptr, 0, false);
            // Rows count at their largest size and the division rounds down: at 100 bytes a row,
            // 2097152 / 100 gives 20971 rows.
            const std::uint64_t capacity = HEAP_TABLE_BYTES / layout.GetMaxRowSize();
            std::uint64_t rowCount = 0;
            // A limit that fits wins over the row count. One that is too large still leaves the
            // second test: with a limit of a million and an operand announcing 50 rows, the heap
            // is used with limit 50, marked as coming from the count.
            if (in_context.m_hasRowLimit && (in_context.GetRowLimit() <= capacity))
            {
                m_useHeapTable = true;
                limit = in_context.GetRowLimit();
            }
            else if (m_operand.GetRowCount(rowCount) && (rowCount <= capacity))
            {
                m_useHeapTable = true;
                m_isLimitFromRowCount = true;
                limit = rowCount;
            }
        }
        KELVO_ASSERT(m_operand.IsOpen());
        if (m_useHeapTable)
        {
            m_table = std::make_unique<ETHeapTable>(m_columns, m_provider, m_sortSpecs, m_nullCollation, &m_operand, limit, m_isLimitFromRowCount);
        }
        else
        {
            m_table = ETRelationalRetriever::CreateTable(
                m_memoryRequester, m_sortSpecs, m_columns, &m_operand, BLOCK_SIZE, MAX_BLOCKS, m_isCanceled, m_provider,
                m_nullCollation, m_useCompression, m_memoryManager);
        }
        // Set last, so that if creating the table throws, a closed wrapper stays closed.
        m_IsTableOpened = true;
    }

    void SortedTemporaryTableWrapper::Sort()
    {
        KELVO_ASSERT(m_IsTableOpened);
        if (m_useHeapTable)
        {
            // The heap table got the operand when it was made and pulls the rows itself; the other
            // kind is filled from outside before its Sort.
            static_cast<ETHeapTable&>(*m_table).RetrieveAndSort();
            return;
        }
        // The cast is unchecked: it relies on CreateTable having returned this type whenever
        // m_useHeapTable is false.
        auto& table = static_cast<ETSortedTemporaryTable&>(*m_table);
        ETRelationalRetriever::RetrieveAll(*m_columns, m_operand, table, m_isCanceled);
        table.Sort();
    }

    bool SortedTemporaryTableWrapper::Move(std::int32_t in_direction, std::int64_t in_offset)
    {
        KELVO_ASSERT(m_IsTableOpened);
        return m_table->Move(in_direction, in_offset);
    }

    void SortedTemporaryTableWrapper::SetCursorType(std::uint32_t in_cursorType)
    {
        KELVO_ASSERT(m_IsTableOpened);
        m_table->SetCursorType(in_cursorType);
    }

    std::uint64_t SortedTemporaryTableWrapper::GetCurrentRow() const
    {
        KELVO_ASSERT(m_IsTableOpened);
        if (m_useHeapTable)
        {
            return static_cast<ETHeapTable&>(*m_table).GetCurrentRow();
        }
        return static_cast<ETSortedTemporaryTable&>(*m_table).GetCurrentRow();
    }

    std::uint64_t SortedTemporaryTableWrapper::GetRowCount() const
    {
        if (!m_IsTableOpened)
        {
            // Before Open and after Close the count is 0, where the other readers assert.
            return 0;
        }
        if (m_useHeapTable)
        {
            return static_cast<ETHeapTable&>(*m_table).GetSize();
        }
        return static_cast<ETSortedTemporaryTable&>(*m_table).GetNumRows();
    }

    bool SortedTemporaryTableWrapper::RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize)
    {
        KELVO_ASSERT(m_IsTableOpened);
        return m_table->RetrieveData(in_column, io_data, in_offset, in_maxSize);
    }

    void SortedTemporaryTableWrapper::Close()
    {
        if (m_IsTableOpened)
        {
            // Cleared before the cursor is closed, so a second Close does nothing, even if
            // CloseCursor throws. The table object itself stays until the next Open replaces it or
            // the wrapper is destroyed.
            m_IsTableOpened = false;
            m_table->CloseCursor();
        }
    }
}
