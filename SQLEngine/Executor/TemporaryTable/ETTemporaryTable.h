#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "DSI/TemporaryTable/TemporaryTable.h"
#include "DSI/TemporaryTable/TemporaryTableInfo.h"
#include "SQLEngine/Executor/ETree/Value/ETDataRequest.h"

namespace Kelvo::SQLEngine
{
    class ETRelationalExpr;

    /// The description of an engine table's columns. Long values are kept in the row up to
    /// the table's long-data width; a longer one is refused ("TempTableCellOverflow") rather
    /// than cut.
    class ETTemporaryTableInfo : public DSI::TemporaryTableInfo
    {
    public:
        /// Over a source result or no source; the column count must be above 0 ("nCols > 0").
        explicit ETTemporaryTableInfo(DSI::IColumns* in_columns);

        /// Over a source relation.
        ETTemporaryTableInfo(DSI::IColumns* in_columns, ETRelationalExpr* in_source, bool in_forceCache);

        bool m_hasSourceRelation = false;
    };

    /// A temporary table of the engine that knows the relation its rows come from, maps its
    /// columns to the source's, and can copy further source rows in block by block.
    class ETTemporaryTable : public DSI::TemporaryTable
    {
    public:
        /// The memory manager is the process-wide one unless another is given.
        ETTemporaryTable(
            DSI::IMemoryContext* in_memoryRequester,
            std::unique_ptr<ETTemporaryTableInfo> in_info,
            ETRelationalExpr* in_source,
            std::uint64_t in_hintBlockSize,
            std::uint32_t in_minBlockCount,
            std::unique_ptr<DSI::ISwapAssistant> in_swapAssistant,
            bool in_useCompression,
            DSI::MemoryManager* in_memoryManager = nullptr);

        ~ETTemporaryTable() override;

        /// A column read from another source column (assertion on a second mapping).
        void SetMappedIndex(std::uint16_t in_column, std::uint16_t in_sourceColumn);

        /// Copies source rows until the block receiving them is full; true when a row was
        /// copied. The table's position is kept.
        bool FillBlockFromSource();

    protected:
        std::uint16_t GetSourceColumn(std::uint16_t in_column) const;

        ETRelationalExpr* m_srcRelExpr;
        std::map<std::uint16_t, std::uint16_t> m_columnIndexMap;
        std::vector<ETDataRequest> m_dataRequests;
        /// 64-bit: a table may hold more than 2^32 rows.
        std::uint64_t m_lastBookmarkedRow = UINT64_MAX;
    };
}
