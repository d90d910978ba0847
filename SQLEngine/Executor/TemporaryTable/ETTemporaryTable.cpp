#include "SQLEngine/Executor/TemporaryTable/ETTemporaryTable.h"

#include "DSI/IColumns.h"
#include "DSI/TemporaryTable/ISwapAssistant.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "DSI/DSIDirection.h"
#include "DSI/TemporaryTable/ITemporaryTable.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    ETTemporaryTableInfo::ETTemporaryTableInfo(DSI::IColumns* in_columns) : DSI::TemporaryTableInfo(in_columns)
    {
        const std::uint16_t nCols = (nullptr != in_columns) ? in_columns->GetColumnCount() : 0;
        KELVO_ASSERT(nCols > 0);
    }

    ETTemporaryTableInfo::ETTemporaryTableInfo(DSI::IColumns* in_columns, ETRelationalExpr* /*in_source*/, bool /*in_forceCache*/) :
        ETTemporaryTableInfo(in_columns)
    {
        m_hasSourceRelation = true;
    }

    ETTemporaryTable::ETTemporaryTable(
        DSI::IMemoryContext* in_memoryRequester,
        std::unique_ptr<ETTemporaryTableInfo> in_info,
        ETRelationalExpr* in_source,
        std::uint64_t in_hintBlockSize,
        std::uint32_t in_minBlockCount,
        std::unique_ptr<DSI::ISwapAssistant> in_swapAssistant,
        bool in_useCompression,
        DSI::MemoryManager* in_memoryManager) :
        DSI::TemporaryTable(in_memoryRequester, std::move(in_info), s_maxCachedLOBSize, in_hintBlockSize, in_minBlockCount,
                            std::move(in_swapAssistant), in_useCompression, in_memoryManager),
        m_srcRelExpr(in_source)
    {
    }

    ETTemporaryTable::~ETTemporaryTable() = default;

    void ETTemporaryTable::SetMappedIndex(std::uint16_t in_columnIndex, std::uint16_t in_sourceColumn)
    {
        KELVO_ASSERT(m_columnIndexMap.end() == m_columnIndexMap.find(in_columnIndex));
        m_columnIndexMap[in_columnIndex] = in_sourceColumn;
    }

    std::uint16_t ETTemporaryTable::GetSourceColumn(std::uint16_t in_column) const
    {
        const auto found = m_columnIndexMap.find(in_column);
        return (found == m_columnIndexMap.end()) ? in_column : found->second;
    }

    bool ETTemporaryTable::FillBlockFromSource()
    {
        KELVO_ASSERT(m_srcRelExpr);
        DSI::IColumns* columns = GetInfo().m_columns;
        if (m_dataRequests.empty())
        {
            for (std::uint16_t column = 0; column < columns->GetColumnCount(); ++column)
            {
                m_dataRequests.emplace_back(columns->GetColumn(column)->GetMetadata(), false);
                m_dataRequests.back().SetMaxSize(-1);
            }
        }
        const bool hadMoved = m_hasMoved;
        const std::uint64_t row = m_currentRow;
        bool copied = false;
        const ETMoveRequest next{DSI::DSI_DIR_NEXT, 1};
        while (m_srcRelExpr->Move(next))
        {
            AppendRow();
            copied = true;
            for (std::uint16_t column = 0; column < columns->GetColumnCount(); ++column)
            {
                ETDataRequest& request = m_dataRequests[column];
                ClearRequestValue(request);
                request.SetOffset(0);
                m_srcRelExpr->RetrieveData(GetSourceColumn(column), request);
                WriteData(column, request.GetSqlData(), nullptr);
            }
            if (IsLastBlockFull())
            {
                break;
            }
        }
        if (hadMoved)
        {
            Move(DSI::TEMP_TABLE_ABSOLUTE, static_cast<std::int64_t>(row));
        }
        else
        {
            ResetPosition();
        }
        return copied;
    }
}
