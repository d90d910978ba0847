#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/TemporaryTable/TableInRowlist.h"
#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"

namespace Kelvo::DSI
{
    class IMemoryContext;
}

namespace Kelvo::SQLEngine
{
    /// The inner side of a block join: a row-list table that fills itself from its operand
    /// one block (one row-list view) at a time, in order, and revisits cached blocks from
    /// the row list. Only the operand columns the operand marks as needed are stored.
    class ETTableInRowlist : public DSI::TableInRowlist
    {
    public:
        /// The operand (not owned) and its columns; views of in_viewSize bytes in a file of
        /// the folder. Long values are cached under the memory requester (required when the
        /// operand has long columns).
        ETTableInRowlist(
            ETRelationalExpr* in_operand,
            DSI::IColumns* in_columns,
            std::uint64_t in_viewSize,
            const Support::kelvo_wstring& in_folder,
            DSI::IMemoryContext* in_memoryRequester = nullptr);

        ~ETTableInRowlist() override;

        /// Opens the operand (assertion "!m_isOpen").
        void Open(const ETRelationalExpr::Context& in_context);

        /// Forgets the cached blocks and closes the operand.
        void Close();

        /// The rows of the block, caching it from the operand first when it is the next one;
        /// -1 when the operand has no rows for it. A block beyond the next one is refused
        /// (SELogicErrorException): blocks are read from the operand strictly in order.
        std::int64_t MoveToBlock(std::uint64_t in_block);

        /// The cell of an operand column of the current row.
        bool RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize) override;
        using DSI::TableInRowlist::RetrieveData;

        /// Stores the whole long value of a cell in the table's long-data cache; the row keeps
        /// its first bytes and the cache row's bookmark. With in_isBookmarkOnly only the
        /// bookmark is recorded.
        void WriteLongData(std::uint16_t in_column, std::uint16_t in_sourceColumn, Support::SqlData* in_sqlData, bool in_isBookmarkOnly);

        bool WriteDataToCacheFromSource(std::uint16_t in_column, std::uint16_t in_sourceColumn, Support::SqlData* in_sqlData, DSI::IResult* in_source) override;

        std::uint64_t GetCachedBlockCount() const
        {
            return m_cachedBlocks;
        }

    private:
        bool CacheBlock(std::uint64_t in_block);

        ETRelationalExpr* m_operand;
        std::vector<std::uint16_t> m_mappedColumns;
        /// Per operand column its table column; UINT16_MAX when not stored.
        std::vector<std::uint16_t> m_columnMap;
        std::vector<ETDataRequest> m_dataRequests;
        /// Blocks read from the operand; the row list's own count of views is not used, since
        /// a view closed early for reading would count as a block that was never filled.
        std::uint64_t m_cachedBlocks = 0;
        bool m_isOpen = false;
    };
}
